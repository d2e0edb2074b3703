// The loop that runs a transfer: bytes between the port and the program,
// the caller's messages, its idle routines and its abort.
#include "child.h"

#include <platform/internal/loop.h>
#include <platform/win32.h>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace xferproto {
namespace {

using Clock = std::chrono::steady_clock;

// How often the idle routines run at the least.
constexpr int kIdleMs = 50;
// The loop's wake-up when nothing else wakes it. The connection tells
// nothing while a transfer reads it (no data notices), so a reply from the
// host is seen at the latest this long after it came: a stop-and-wait
// protocol's round trip.
constexpr int kWakeMs = 10;
// Bytes held in each direction before reading stops.
constexpr size_t kHeld = 65536;
// How long bytes still owed to the port may take once the program ended.
constexpr int kDrainMs = 10000;
// How long the host's last acknowledgement may take once the program sent
// its closing message with every file acknowledged. A Telnet server mostly
// throws that acknowledgement away (the host's program flushes its terminal
// as it ends), so this is spent at the end of nearly every Xmodem and Ymodem
// send; an answer takes a round trip, milliseconds.
constexpr int kEndingMs = 1000;

// Hands the loop a reason to come back when a descriptor is ready.
struct Watch {
    explicit Watch(int fd) : fd_(fd) {
        if (fd_ < 0) return;
        DWORD thread = GetCurrentThreadId();
        id_ = platform::loop::RegisterFd(fd_, 0, [this, thread](int, short) {
            platform::loop::SetFdEvents(id_, 0);
            PostThreadMessageA(thread, WM_NULL, 0, 0);
        });
    }
    ~Watch() {
        if (id_) platform::loop::UnregisterFd(id_);
    }
    void Arm(short events) {
        if (id_) platform::loop::SetFdEvents(id_, events);
    }
    int fd_;
    int id_ = 0;
};

// Wakes the loop at a given time, finer than a timer's milliseconds.
struct Alarm {
    Alarm() : fd_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)), watch_(fd_) {}
    ~Alarm() {
        if (fd_ >= 0) ::close(fd_);
    }
    Alarm(const Alarm&) = delete;
    Alarm& operator=(const Alarm&) = delete;
    // Rings once, `after` from now (setting it again clears a ring not yet
    // taken).
    void Set(std::chrono::nanoseconds after) {
        if (fd_ < 0) return;
        itimerspec t{};
        const long long ns = std::max<long long>(after.count(), 1);
        t.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
        t.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
        ::timerfd_settime(fd_, 0, &t, nullptr);
        watch_.Arm(POLLIN);
    }
    int fd_;
    Watch watch_;
};

// How long the host's closing word may take: its answer comes the way the
// host's last answer came, so a few times that with a margin for a busy
// machine, never more than `most` (all of it before the host ever answered).
std::chrono::milliseconds ClosingWait(std::chrono::milliseconds most, Clock::duration lastAnswer) {
    if (lastAnswer <= Clock::duration::zero()) return most;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(4 * lastAnswer) + std::chrono::milliseconds(2);
    return std::min(most, wait);
}

}  // namespace

// Handles every message that waits; false once WM_QUIT came (put back).
bool Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return true;
}


void Say(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, const std::string& text) {
    if (!message || text.empty()) return;
    std::string clean = text;
    for (char& ch : clean)
        if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';
    XFER_MESSAGE m{port, clean.c_str()};
    message(&m);
}

int RunBridge(XFER_PORT* port, Child* c, Protocol& protocol, XFER_STATUS* st, XFER_IDLE_ROUTINE idle,
              XFER_MESSAGE_ROUTINE message) {
    std::string toChild, toPort, reports;
    bool ioOpen = true, errOpen = true, aborted = false, ended = false;
    Clock::time_point endingSince{}, closingSince{};
    bool closingGiven = false;
    Watch ioWatch(c->io), errWatch(c->err);
    Alarm holdEnd;
    Pacer pacer(protocol.holdStep, protocol.holdMost);
    // The program's bytes go out no sooner than this; when the last of them
    // went out, while the host has not answered them; how long the host took
    // to answer last (zero before it ever did).
    Clock::time_point heldUntil{}, sentAt{};
    Clock::duration lastAnswer{};
    UINT_PTR timer = SetTimer(nullptr, 0, kWakeMs, nullptr);
    auto lastIdle = Clock::now() - std::chrono::milliseconds(kIdleMs);
    Clock::time_point drainEnd{};
    char buf[16384];
    for (;;) {
        size_t moved = 0;
        if (!Pump()) {
            aborted = true;
            break;
        }
        // From the port to the program.
        if (toChild.size() < kHeld) {
            int n = port->Read(port, buf, sizeof buf);
            if (n == XFER_PORT_CLOSED) {
                // The host went away after it had every file: done.
                (protocol.ending ? ended : aborted) = true;
                break;
            }
            if (n > 0 && protocol.toProgram) protocol.toProgram(buf, static_cast<size_t>(n));
            if (n > 0 && ioOpen) toChild.append(buf, static_cast<size_t>(n));
            if (n > 0) moved += static_cast<size_t>(n);
            if (n > 0 && sentAt != Clock::time_point{}) {
                const auto now = Clock::now();
                lastAnswer = now - sentAt;
                sentAt = {};
                if (protocol.holdMost.count() > 0) {
                    pacer.Answered(lastAnswer);
                    heldUntil = pacer.Hold().count() > 0 ? now + pacer.Hold() : Clock::time_point{};
                }
            }
        }
        size_t waiting = toChild.size();
        if (ioOpen) WriteSome(c->io, toChild);
        moved += waiting - toChild.size();
        // From the program to the port.
        size_t had = toPort.size();
        if (ioOpen && !ReadSome(c->io, toPort, kHeld)) ioOpen = false;
        moved += toPort.size() - had;
        if (toPort.size() > had && protocol.fromProgram) protocol.fromProgram(toPort.data() + had, toPort.size() - had);
        bool holding = false;
        if (!toPort.empty() && heldUntil != Clock::time_point{}) {
            const auto left = heldUntil - Clock::now();
            if (left > Clock::duration::zero()) {
                holding = true;
                holdEnd.Set(left);
            } else {
                heldUntil = {};
            }
        }
        while (!holding && !toPort.empty()) {
            int k = port->Write(port, toPort.data(), static_cast<int>(toPort.size()));
            if (k == XFER_PORT_CLOSED) {
                aborted = true;
                break;
            }
            if (k <= 0) break;
            moved += static_cast<size_t>(k);
            toPort.erase(0, static_cast<size_t>(k));
            sentAt = Clock::now();
        }
        if (aborted) break;
        if (errOpen) {
            reports.clear();
            if (!ReadSome(c->err, reports, kHeld)) errOpen = false;
            if (!reports.empty() && protocol.report) protocol.report(reports.data(), reports.size());
        }
        // The idle routines: progress, and the caller's abort.
        auto now = Clock::now();
        if (now - lastIdle >= std::chrono::milliseconds(kIdleMs)) {
            lastIdle = now;
            st->Port = port;
            if (idle) idle(st);
            XFER_PORT_IDLE_ROUTINE portIdle = PortIdle();
            int portState = portIdle ? portIdle(port) : 0;
            if (st->Status == XFER_STATUS_ABORTED || portState == XFER_STATUS_ABORTED) {
                aborted = true;
                break;
            }
        }
        if (protocol.awaitingClose && !closingGiven) {
            if (closingSince == Clock::time_point{}) {
                closingSince = now;
            } else if (now - closingSince >= ClosingWait(protocol.closingWait, lastAnswer)) {
                toChild += protocol.closingWord;
                closingGiven = true;
            }
        }
        if (!protocol.ending) {
            endingSince = {};
        } else if (endingSince == Clock::time_point{}) {
            endingSince = now;
        } else if (now - endingSince > std::chrono::milliseconds(kEndingMs) && !ChildEnded(c)) {
            ended = true;
            break;
        }
        if (ChildEnded(c)) {
            // Its last bytes still go out before the run ends.
            if (ioOpen && !ReadSome(c->io, toPort, kHeld)) ioOpen = false;
            if (drainEnd == Clock::time_point{}) drainEnd = Clock::now() + std::chrono::milliseconds(kDrainMs);
            if ((toPort.empty() && port->Pending(port) == 0) || Clock::now() > drainEnd) break;
        }
        // Wait on the loop: the program's descriptors, the connection's
        // messages and the timer.
        ioWatch.Arm(static_cast<short>((ioOpen && toPort.size() < kHeld ? POLLIN : 0) |
                                       (ioOpen && !toChild.empty() ? POLLOUT : 0)));
        errWatch.Arm(errOpen ? POLLIN : 0);
        if (moved == 0) WaitMessage();
    }
    KillTimer(nullptr, timer);
    if (aborted) {
        Say(port, message, "transfer stopped");
        if (!protocol.cancelToConsole.empty() && c->console >= 0) {
            std::string s = protocol.cancelToConsole;
            WriteSome(c->console, s);
            auto end = Clock::now() + std::chrono::milliseconds(2000);
            while (!ChildEnded(c) && Clock::now() < end) {
                std::string out;
                ReadSome(c->io, out, kHeld);
                if (!out.empty()) port->Write(port, out.data(), static_cast<int>(out.size()));
                Pump();
                Sleep10();
            }
        }
        if (!protocol.cancelToPort.empty()) {
            const std::string& s = protocol.cancelToPort;
            port->Write(port, s.data(), static_cast<int>(s.size()));
        }
        StopChild(c, 2000);
        // The cancel reaches the line before the run returns.
        auto end = Clock::now() + std::chrono::milliseconds(2000);
        while (port->Pending(port) > 0 && Clock::now() < end) {
            Pump();
            port->Write(port, nullptr, 0);
            Sleep10();
        }
        CloseChild(c);
        return XFER_ABORTED;
    }
    StopChild(c, 2000);
    CloseChild(c);
    if (WIFEXITED(c->status) && WEXITSTATUS(c->status) == 0) return XFER_OK;
    if (ended || protocol.ending) {
        Say(port, message, "the host's last acknowledgement did not come; it had acknowledged every file");
        return XFER_OK;
    }
    return XFER_FAILED;
}

bool Step(XFER_PORT* port, XFER_STATUS* st, XFER_IDLE_ROUTINE idle, int waitMs) {
    UINT_PTR timer = SetTimer(nullptr, 0, static_cast<UINT>(waitMs > 0 ? waitMs : 1), nullptr);
    auto end = Clock::now() + std::chrono::milliseconds(waitMs);
    bool go = true;
    do {
        if (!Pump()) {
            go = false;
            break;
        }
        st->Port = port;
        if (idle) idle(st);
        XFER_PORT_IDLE_ROUTINE portIdle = PortIdle();
        if (st->Status == XFER_STATUS_ABORTED || (portIdle && portIdle(port) == XFER_STATUS_ABORTED)) {
            go = false;
            break;
        }
        if (Clock::now() >= end) break;
        WaitMessage();
    } while (Clock::now() < end);
    KillTimer(nullptr, timer);
    return go;
}

}  // namespace xferproto
