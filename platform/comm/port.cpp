// Serial port objects: the DCB over termios, reads and writes under the
// Windows time-out rules (waits are poll()), modem lines, and notices to a
// window from the message loop.
#include "comm/port.h"

#include <platform/internal/loop.h>
#include <platform/user.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace platform::comm {

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock, so that setting the system time cannot stretch or cut a time-out.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Waits for `events` on `fd` (and for anything on `other` when >= 0) at most
// `ms` (-1: for ever). The revents of fd, 0 on time-out.
short WaitFor(int fd, short events, int other, long long ms) {
    // Entry 1 is there to wake the caller; its revents are not returned. A result of 0 can
    // therefore also mean that `other` became ready, so callers look at the clock or their state
    // again before they call it a time-out.
    pollfd p[2] = {{fd, events, 0}, {other, POLLIN, 0}};
    int n = other >= 0 ? 2 : 1;
    int wait = ms < 0 ? -1 : static_cast<int>(std::min<long long>(ms, 1 << 30));
    int r;
    do {
        r = ::poll(p, static_cast<nfds_t>(n), wait);
    } while (r < 0 && errno == EINTR);
    return r > 0 ? p[0].revents : 0;
}

// The framing rules of Windows: 1.5 stop bits go with 5 data bits only, and 2 stop bits with
// anything but 5. The parity check also bounds the index that TellLine uses into its five letters.
bool ValidDcb(const DCB& d) {
    if (d.BaudRate == 0) return false;
    if (d.ByteSize < 5 || d.ByteSize > 8) return false;
    if (d.Parity > SPACEPARITY) return false;
    switch (d.StopBits) {
    case ONESTOPBIT: break;
    case ONE5STOPBITS:
        if (d.ByteSize != 5) return false;
        break;
    case TWOSTOPBITS:
        if (d.ByteSize == 5) return false;
        break;
    default: return false;
    }
    if ((d.fOutX || d.fInX) && d.XonChar == d.XoffChar) return false;
    return true;
}

// What GetState reports until the first SetState: 9600 baud, 8 bits, no parity, 1 stop bit. Start
// applies a default tty::Line and not this DCB, so the two have to describe the same line.
DCB DefaultDcb() {
    DCB d{};
    d.DCBlength = sizeof(DCB);
    d.BaudRate = CBR_9600;
    d.fBinary = 1;
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fTXContinueOnXoff = 1;
    d.XonLim = 2048;
    d.XoffLim = 512;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = ONESTOPBIT;
    d.XonChar = 0x11;
    d.XoffChar = 0x13;
    return d;
}

const char* StopText(const DCB& d) {
    switch (d.StopBits) {
    case ONE5STOPBITS: return "1.5";
    case TWOSTOPBITS: return "2";
    default: return "1";
    }
}

}  // namespace

CommPort::CommPort(int fd, int number) : fd_(fd), number_(number), dcb_(DefaultDcb()) {}

// The object owns fd_. Notices end first, so that a registration made on this thread does not
// outlive its descriptor; the socket of link_ closes after this body, when the members go.
CommPort::~CommPort() {
    EndNotification();
    tty::Close(fd_);
}

bool CommPort::Start(const PortPlace& place) {
    std::lock_guard lk(mu_);
    tty::Modem m;
    // Has to be known before DTR and RTS are raised below, as without a link it decides whether
    // they go to the device.
    modemDevice_ = tty::GetModem(fd_, &m);
    if (!place.lines.empty()) {
        if (!link_.Connect(place.lines)) return false;
        // Stays set when the peer goes away later. ModemBits then reports the link's lines, now
        // off, and does not fall back to the lines of a direct connection.
        hasLink_ = true;
    }
    // The starting point for ClearError, so that errors counted before this open are not reported
    // as new.
    tty::GetCounts(fd_, &counts_);
    tty::Line line;
    std::uint32_t actual = 0;
    if (!tty::Apply(fd_, line, &actual)) return false;
    // Windows raises DTR and RTS when it opens a port.
    SetDtrLocked(true);
    SetRtsLocked(true);
    TellLine();
    link_.Drain();
    lastModem_ = ModemBits();
    return true;
}

bool CommPort::OnClose() {
    std::lock_guard lk(mu_);
    // As on Windows, closing the port drops the lines it raised.
    if (break_) SetBreakLocked(false);
    SetDtrLocked(false);
    SetRtsLocked(false);
    return true;
}

// Tells a device that is gone from an ordinary failure by its errno. The mark stays for the life
// of the object: from then on Read and Write fail at their start, and WaitEvent ends with an
// error.
bool CommPort::Gone(int err) {
    if (err != EIO && err != ENXIO && err != ENODEV && err != EBADF) return false;
    vanished_ = true;
    return true;
}

// Reading the lines also takes what waits on the socket. Several callers do so, hence each one
// that looks for changes compares the bits with its own copy (lastModem_ or waitModem_) and does
// not rely on what Drain returns.
DWORD CommPort::ModemBits() {
    DWORD bits = 0;
    if (hasLink_) {
        link_.Drain();
        if (link_.cts) bits |= MS_CTS_ON;
        if (link_.dsr) bits |= MS_DSR_ON;
        if (link_.cd) bits |= MS_RLSD_ON;
        if (link_.ri) bits |= MS_RING_ON;
        return bits;
    }
    tty::Modem m;
    if (modemDevice_ && tty::GetModem(fd_, &m)) {
        if (m.cts) bits |= MS_CTS_ON;
        if (m.dsr) bits |= MS_DSR_ON;
        if (m.cd) bits |= MS_RLSD_ON;
        if (m.ri) bits |= MS_RING_ON;
        return bits;
    }
    // A pseudo-terminal without a far end to ask: a direct line whose
    // other side is always there.
    return MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
}

void CommPort::SetDtrLocked(bool on) {
    dtr_ = on;
    if (hasLink_)
        link_.Send(on ? "DTR 1" : "DTR 0");
    else if (modemDevice_)
        tty::SetDtr(fd_, on);
}

void CommPort::SetRtsLocked(bool on) {
    rts_ = on;
    if (hasLink_)
        link_.Send(on ? "RTS 1" : "RTS 0");
    else if (modemDevice_)
        tty::SetRts(fd_, on);
}

// Unlike DTR and RTS, a break goes to the device even where it has no modem lines.
void CommPort::SetBreakLocked(bool on) {
    break_ = on;
    if (hasLink_)
        link_.Send(on ? "BREAK 1" : "BREAK 0");
    else
        tty::SetBreak(fd_, on);
}

void CommPort::TellLine() {
    if (!hasLink_) return;
    static const char kParity[] = "NOEMS";
    std::string text = "LINE " + std::to_string(dcb_.BaudRate) + " " + kParity[dcb_.Parity] + " " +
                       std::to_string(dcb_.ByteSize) + " " + StopText(dcb_);
    link_.Send(text);
}

// Output the far end's lines hold back: CTS and DSR flow are ours to keep
// where the lines come over the link (a real device's CTS is the driver's).
bool CommPort::OutputHeld() {
    // With neither a link nor DSR flow nothing here can hold output, so the usual write is spared
    // a look at the modem lines on each pass.
    if (!hasLink_ && !dcb_.fOutxDsrFlow) return false;
    DWORD bits = ModemBits();
    if (dcb_.fOutxDsrFlow && !(bits & MS_DSR_ON)) return true;
    if (hasLink_ && dcb_.fOutxCtsFlow && !(bits & MS_CTS_ON)) return true;
    return false;
}

bool CommPort::GetState(DCB* dcb) {
    std::lock_guard lk(mu_);
    *dcb = dcb_;
    return true;
}

// Checks the DCB, puts it on the device, compares the speed the device took, and only then stores
// it. GetState thus gives back the last DCB that was accepted.
bool CommPort::SetState(const DCB& d) {
    if (!ValidDcb(d)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lk(mu_);
    tty::Line line;
    line.baud = d.BaudRate;
    line.dataBits = d.ByteSize;
    line.parity = d.Parity;
    // termios has one flag for more than one stop bit, so 1.5 and 2 both set it; the data bits
    // tell them apart.
    line.twoStopBits = d.StopBits != ONESTOPBIT;
    line.checkParity = d.fParity;
    line.hardwareFlow = !hasLink_ && (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE);
    line.xonOutput = d.fOutX;
    line.xonInput = d.fInX;
    line.xonChar = d.XonChar;
    line.xoffChar = d.XoffChar;
    // On a pseudo-terminal with a far end, RTS/CTS is ours (the link's
    // lines); the flag still shows on the device as it would on a UART.
    if (hasLink_ && (d.fOutxCtsFlow || d.fRtsControl == RTS_CONTROL_HANDSHAKE)) line.hardwareFlow = true;
    std::uint32_t actual = 0;
    if (!tty::Apply(fd_, line, &actual)) {
        // A device that is gone is reported as a general failure, so that the caller does not take
        // its own settings for wrong.
        if (Gone(errno)) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A device that cannot run the speed gives another (within a UART's
    // divisor error it is the same speed).
    const double asked = d.BaudRate;
    // Three per cent either way: for 9600 asked, anything from 9312 to 9888 is accepted.
    if (actual == 0 || actual < asked * 0.97 || actual > asked * 1.03) {
        line.baud = dcb_.BaudRate;
        tty::Apply(fd_, line, nullptr);
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    dcb_ = d;
    dcb_.DCBlength = sizeof(DCB);
    // Anything but DISABLE raises the line, handshake included. A DTR dropped with CLRDTR
    // therefore comes up again with the next SetState that has it enabled.
    SetDtrLocked(d.fDtrControl != DTR_CONTROL_DISABLE);
    SetRtsLocked(d.fRtsControl != RTS_CONTROL_DISABLE);
    TellLine();
    return true;
}

bool CommPort::Setup(DWORD in, DWORD out) {
    // The kernel's queues have their own sizes; absurd ones are refused as
    // Windows refuses them.
    if (in > 0x7fffffffu || out > 0x7fffffffu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

void CommPort::GetTimeouts(COMMTIMEOUTS* t) {
    std::lock_guard lk(mu_);
    *t = timeouts_;
}

void CommPort::SetTimeouts(const COMMTIMEOUTS& t) {
    std::lock_guard lk(mu_);
    timeouts_ = t;
}

// Takes what the descriptor has and waits in between, until the count is reached or a time-out
// rule ends it. A time-out is a success with fewer bytes, perhaps none; failure means the device
// gave an error before the first byte.
bool CommPort::Read(void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) {
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    COMMTIMEOUTS t;
    {
        std::lock_guard lk(mu_);
        if (vanished_) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        // A copy, so that the waits below run without the lock. New time-outs set meanwhile count
        // from the next read.
        t = timeouts_;
    }
    const DWORD I = t.ReadIntervalTimeout, M = t.ReadTotalTimeoutMultiplier, C = t.ReadTotalTimeoutConstant;
    // The two special forms with an interval of MAXDWORD: with both totals zero the read never
    // waits; with a multiplier of MAXDWORD as well it waits up to the constant for a first byte.
    const bool immediate = I == MAXDWORD && M == 0 && C == 0;
    const bool firstByte = I == MAXDWORD && M == MAXDWORD && C > 0 && C < MAXDWORD;
    const long long start = NowMs();
    // -1 stands for no limit. A multiplier of 2 and a constant of 100 give a read of 50 bytes 2 *
    // 50 + 100 = 200 ms. The product is taken in 64 bits, as two DWORDs can overflow 32.
    long long total = -1;
    if (firstByte)
        total = C;
    else if (M || C)
        total = static_cast<long long>(M) * count + C;
    // Runs from the last byte received, so it has no effect until the first one is in: with an
    // interval of 50 and no totals, a read on a silent line waits without end.
    const long long interval = (!immediate && !firstByte && I && I != MAXDWORD) ? I : -1;

    auto* out = static_cast<BYTE*>(buffer);
    DWORD got = 0;
    long long lastByte = 0;
    bool ok = true;
    while (got < count) {
        ssize_t n = ::read(fd_, out + got, count - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastByte = NowMs();
            // Ends after the first read that gave something, which may be more than one byte.
            if (firstByte) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes count as a hang-up, like EIO. What was already read is still handed over as a
        // success, and it is then the next call that fails.
        if (n == 0 || (n < 0 && errno != EAGAIN)) {
            std::lock_guard lk(mu_);
            Gone(n == 0 ? EIO : errno);
            if (got == 0) {
                SetLastError(ERROR_GEN_FAILURE);
                ok = false;
            }
            break;
        }
        if (immediate) break;
        long long wait = -1;
        const long long now = NowMs();
        // The nearer limit wins. With start 1000, total 200, interval 50 and the last byte at
        // 1180, at 1190 the total leaves 10 ms and the interval 40, so the wait is 10.
        if (total >= 0) wait = std::max(0LL, start + total - now);
        if (interval >= 0 && got > 0) {
            long long w = std::max(0LL, lastByte + interval - now);
            wait = wait < 0 ? w : std::min(wait, w);
        }
        if (wait == 0) break;
        short ev = WaitFor(fd_, POLLIN, -1, wait);
        // Time is measured again because WaitFor shortens very long waits; waking from such a
        // piece is not yet the time-out.
        if (ev == 0 && wait >= 0 && NowMs() - now >= wait) break;
    }
    if (done) *done = got;
    std::lock_guard lk(mu_);
    // Once a notice was posted the port is not watched until its queue is empty. A reader that
    // leaves bytes behind gets no further notice, so window code has to read until nothing is
    // left.
    if (dataTold_ && (vanished_ || tty::InQueue(fd_) <= 0)) Rearm();
    return ok;
}

// Each pass asks first whether flow control holds the output, then writes what the device takes.
// As with Read, a time-out is a success with a smaller count, but a device error fails the call
// even after some bytes went out, and *done still tells how many.
bool CommPort::Write(const void* buffer, DWORD count, DWORD* done, LPOVERLAPPED overlapped) {
    if (overlapped) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    COMMTIMEOUTS t;
    {
        std::lock_guard lk(mu_);
        if (vanished_) {
            SetLastError(ERROR_GEN_FAILURE);
            return false;
        }
        t = timeouts_;
    }
    long long total = -1;
    if (t.WriteTotalTimeoutMultiplier || t.WriteTotalTimeoutConstant)
        total = static_cast<long long>(t.WriteTotalTimeoutMultiplier) * count + t.WriteTotalTimeoutConstant;
    const long long start = NowMs();
    const auto* in = static_cast<const BYTE*>(buffer);
    DWORD sent = 0;
    bool ok = true;
    while (sent < count) {
        bool held;
        int linkFd;
        {
            // Held just for the look at the lines; the waits and the write run without it, so
            // other threads can still change the port's state.
            std::lock_guard lk(mu_);
            held = OutputHeld();
            // A socket whose peer has gone is always ready to read and would turn the waits into a
            // busy loop, so it is left out.
            linkFd = hasLink_ && link_.Connected() ? link_.fd() : -1;
        }
        long long wait = total < 0 ? -1 : std::max(0LL, start + total - NowMs());
        if (held) {
            if (wait == 0) break;
            // A line change comes over the link; a real device's DSR is
            // looked at again every few milliseconds.
            long long step = linkFd >= 0 ? wait : (wait < 0 ? 10 : std::min(wait, 10LL));
            // With a link, poll wakes on a line message, and OutputHeld reads it at the top of the
            // next pass. Without one no event is asked for, so the poll serves as a sleep of at
            // most 10 ms.
            pollfd p{linkFd >= 0 ? linkFd : fd_, static_cast<short>(linkFd >= 0 ? POLLIN : 0), 0};
            ::poll(&p, 1, step < 0 ? -1 : static_cast<int>(step));
            continue;
        }
        ssize_t n = ::write(fd_, in + sent, count - sent);
        if (n > 0) {
            sent += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            std::lock_guard lk(mu_);
            Gone(errno);
            SetLastError(ERROR_GEN_FAILURE);
            ok = false;
            break;
        }
        if (wait == 0) break;
        // The result is not needed: room in the device, a line change and the time-out are each
        // looked at again from the top.
        WaitFor(fd_, POLLOUT, linkFd, wait);
    }
    if (done) *done = sent;
    return ok;
}

bool CommPort::Flush() {
    // Waits until the device has sent what it took (bounded, so a line held
    // by flow control does not stop the caller for ever).
    for (int i = 0; i < 500; ++i) {
        int q = tty::OutQueue(fd_);
        // A queue size that cannot be read (negative) ends the wait as an empty queue does. The
        // full 500 steps of 2 ms come to about a second, and running out of them is no error
        // either.
        if (q <= 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool CommPort::Escape(DWORD function) {
    std::lock_guard lk(mu_);
    switch (function) {
    case SETXOFF: return tty::HoldOutput(fd_, true);
    case SETXON: return tty::HoldOutput(fd_, false);
    case SETRTS:
    case CLRRTS:
        // Under handshake the line belongs to flow control, so setting it by hand is refused with
        // the error at the end.
        if (dcb_.fRtsControl == RTS_CONTROL_HANDSHAKE) break;
        SetRtsLocked(function == SETRTS);
        return true;
    case SETDTR:
    case CLRDTR:
        if (dcb_.fDtrControl == DTR_CONTROL_HANDSHAKE) break;
        SetDtrLocked(function == SETDTR);
        return true;
    case SETBREAK:
    case CLRBREAK: SetBreakLocked(function == SETBREAK); return true;
    default: break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

bool CommPort::ModemStatus(DWORD* status) {
    std::lock_guard lk(mu_);
    *status = ModemBits();
    return true;
}

bool CommPort::Purge(DWORD flags) {
    // Any bit outside the four purge flags fails the call before something is discarded.
    if (flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard lk(mu_);
    tty::Discard(fd_, flags & PURGE_RXCLEAR, flags & PURGE_TXCLEAR);
    // The receive queue was just emptied, so new data may be told again, as after a read that took
    // everything.
    if ((flags & PURGE_RXCLEAR) && dataTold_) Rearm();
    return true;
}

// The device's counts only grow, so an error is a difference from the last call: frame errors
// going from 3 to 5 give CE_FRAME once, and the next call starts from 5. Both outputs are filled
// before a vanished device fails the call.
bool CommPort::ClearError(DWORD* errors, COMSTAT* stat) {
    std::lock_guard lk(mu_);
    DWORD e = 0;
    tty::Counts now;
    if (tty::GetCounts(fd_, &now)) {
        if (now.frame != counts_.frame) e |= CE_FRAME;
        if (now.overrun != counts_.overrun) e |= CE_OVERRUN;
        if (now.parity != counts_.parity) e |= CE_RXPARITY;
        if (now.brk != counts_.brk) e |= CE_BREAK;
        if (now.bufOverrun != counts_.bufOverrun) e |= CE_RXOVER;
        counts_ = now;
    }
    if (errors) *errors = e;
    if (stat) {
        *stat = COMSTAT{};
        int in = tty::InQueue(fd_), out = tty::OutQueue(fd_);
        // A queue size that could not be read shows as 0, not as a huge unsigned number.
        stat->cbInQue = in > 0 ? static_cast<DWORD>(in) : 0;
        stat->cbOutQue = out > 0 ? static_cast<DWORD>(out) : 0;
        DWORD bits = ModemBits();
        stat->fCtsHold = dcb_.fOutxCtsFlow && !(bits & MS_CTS_ON);
        stat->fDsrHold = dcb_.fOutxDsrFlow && !(bits & MS_DSR_ON);
    }
    if (vanished_) {
        SetLastError(ERROR_GEN_FAILURE);
        return false;
    }
    return true;
}

bool CommPort::TransmitChar(char c) {
    std::lock_guard lk(mu_);
    // With input flow control on, the two flow characters go out as flow control and not as data.
    if (dcb_.fInX && (c == dcb_.XoffChar || c == dcb_.XonChar))
        return tty::SendFlowChar(fd_, c == dcb_.XoffChar);
    // At most 100 tries with waits of 10 ms, so a blocked line holds the caller, and mu_ with it,
    // for about a second.
    for (int tries = 0; tries < 100; ++tries) {
        ssize_t n = ::write(fd_, &c, 1);
        if (n == 1) return true;
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        WaitFor(fd_, POLLOUT, -1, 10);
    }
    SetLastError(ERROR_GEN_FAILURE);
    return false;
}

void CommPort::SetMask(DWORD mask) {
    std::lock_guard lk(mu_);
    mask_ = mask;
    // Counts up even when the mask is the same as before, because the call itself has to end a
    // WaitEvent in progress.
    ++maskGeneration_;
    // Only changes from here on count; those before the call are not reported by the next wait.
    waitModem_ = ModemBits();
}

DWORD CommPort::Mask() {
    std::lock_guard lk(mu_);
    return mask_;
}

// Received data and an empty output queue are conditions: where they already hold, the call
// returns at once. A modem line needs a change since SetMask or since the last look here.
bool CommPort::WaitEvent(DWORD* events) {
    unsigned generation;
    DWORD mask;
    {
        std::lock_guard lk(mu_);
        generation = maskGeneration_;
        mask = mask_;
    }
    if (mask == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    for (;;) {
        DWORD got = 0;
        int linkFd;
        {
            std::lock_guard lk(mu_);
            // A new mask ends the wait as a success with no events, so callers have to expect 0.
            if (maskGeneration_ != generation) {
                *events = 0;
                return true;
            }
            if (vanished_) {
                SetLastError(ERROR_GEN_FAILURE);
                return false;
            }
            if ((mask_ & EV_RXCHAR) && tty::InQueue(fd_) > 0) got |= EV_RXCHAR;
            if ((mask_ & EV_TXEMPTY) && tty::OutQueue(fd_) == 0) got |= EV_TXEMPTY;
            DWORD bits = ModemBits();
            DWORD changed = bits ^ waitModem_;
            // Stored before the mask is applied, so a change on a line nobody asked for is used up
            // here and does not turn up later.
            waitModem_ = bits;
            if ((mask_ & EV_CTS) && (changed & MS_CTS_ON)) got |= EV_CTS;
            if ((mask_ & EV_DSR) && (changed & MS_DSR_ON)) got |= EV_DSR;
            if ((mask_ & EV_RLSD) && (changed & MS_RLSD_ON)) got |= EV_RLSD;
            if ((mask_ & EV_RING) && (changed & MS_RING_ON)) got |= EV_RING;
            linkFd = hasLink_ && link_.Connected() ? link_.fd() : -1;
        }
        if (got) {
            *events = got;
            return true;
        }
        // Short steps: SetCommMask from another thread and a real device's
        // lines are looked at between them.
        WaitFor(fd_, (mask & EV_RXCHAR) ? POLLIN : 0, linkFd, 20);
    }
}

// Lets the next data be told again. The loop's entry is touched only on the thread that made it,
// and not for a vanished device, which has nothing more to read.
void CommPort::Rearm() {
    dataTold_ = false;
    if (dataReg_ && notifyThread_ == GetCurrentThreadId() && !vanished_)
        platform::loop::SetFdEvents(dataReg_, POLLIN);
}

// Called with mu_ held, except from the destructor. An id of 0 means no registration, so a second
// call finds nothing to undo.
void CommPort::EndNotification() {
    if (notifyThread_ == GetCurrentThreadId()) {
        if (dataReg_) platform::loop::UnregisterFd(dataReg_);
        if (lineReg_) platform::loop::UnregisterFd(lineReg_);
    }
    dataReg_ = lineReg_ = 0;
    notifyWindow_ = nullptr;
    dataTold_ = false;
}

bool CommPort::EnableNotification(HANDLE self, HWND hwnd) {
    std::lock_guard lk(mu_);
    if (notifyThread_ && notifyThread_ != GetCurrentThreadId()) {
        // Registrations belong to the loop of the thread that made them.
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    // The old registrations go first, so a second call replaces the window and does not double the
    // notices. A null window stops here; one that is not a window fails with the old notices
    // already ended.
    EndNotification();
    if (!hwnd) return true;
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    notifyWindow_ = hwnd;
    self_ = self;
    notifyThread_ = GetCurrentThreadId();
    // Received data: told once, then not watched until a read empties the
    // queue, so a burst costs one message and an idle port nothing.
    dataReg_ = platform::loop::RegisterFd(fd_, POLLIN, [this](int, short revents) {
        HWND w;
        HANDLE h;
        {
            std::lock_guard g(mu_);
            // Stops watching before the notice is posted. Unread data would otherwise keep the
            // descriptor ready and post again on each turn of the loop; dataTold_ tells Read and
            // Purge to turn it back on.
            platform::loop::SetFdEvents(dataReg_, 0);
            dataTold_ = true;
            // A hang-up is told like data, so the window reads and learns of the failure from that
            // call.
            if (revents & (POLLHUP | POLLERR | POLLNVAL)) Gone(EIO);
            w = notifyWindow_;
            h = self_;
        }
        // Posted from copies after the lock is gone, so no window call is made while mu_ is held.
        if (w) PostMessageA(w, WM_COMMNOTIFY, reinterpret_cast<WPARAM>(h), CN_RECEIVE | CN_COMMEVENT);
    });
    if (hasLink_ && link_.Connected()) {
        // The starting point for the callback, so lines that are already on post nothing.
        lastModem_ = ModemBits();
        lineReg_ = platform::loop::RegisterFd(link_.fd(), POLLIN, [this](int, short) {
            HWND w;
            HANDLE h;
            bool changed;
            {
                std::lock_guard g(mu_);
                DWORD bits = ModemBits();
                changed = bits != lastModem_;
                lastModem_ = bits;
                // The socket of a dead peer stays readable and would call this on each turn, so it
                // is dropped. The lines going off with it are still told once below.
                if (!link_.Connected()) {
                    platform::loop::UnregisterFd(lineReg_);
                    lineReg_ = 0;
                }
                w = notifyWindow_;
                h = self_;
            }
            if (changed && w) PostMessageA(w, WM_COMMNOTIFY, reinterpret_cast<WPARAM>(h), CN_COMMEVENT);
        });
    }
    return true;
}

}  // namespace platform::comm
