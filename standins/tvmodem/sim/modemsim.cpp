/*
 * Plays the modem's side of a serial port: one background thread polls the pseudo-terminal, the
 * line-state socket and a wake pipe, and acts on what comes in. Bytes from the port are kept as
 * call data while online_ is set and gathered into AT commands otherwise; answers go back through
 * Reply, and events go to the log that WaitLog watches. State that other threads read sits under
 * mu_, which is not recursive, so Note, SetCarrier and Carrier must be called with it released.
 * The rest, such as conn_ and the command buffer, belongs to the thread until it is joined.
 */
#include "modemsim.h"

#include <asm/termios.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Declared by hand: <sys/ioctl.h> defines structures that clash with those of <asm/termios.h>,
// which is needed here for termios2 and TCGETS2.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace tvmodemsim {

// Settings change line by line, so a bad line returns false with the lines before it already
// applied.
bool Script::Parse(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    bool firstDial = true;
    while (std::getline(in, raw)) {
        std::string line = raw.substr(0, raw.find('#'));
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        line.erase(0, b);
        size_t sp = line.find(' ');
        // Only the first space splits: "dial CONNECT 9600" gives the key "dial" and the value
        // "CONNECT 9600".
        std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
        char* end = nullptr;
        long n = std::strtol(value.c_str(), &end, 10);
        // strtol must use up the whole value: "ring 500ms" stops at the 'm' and so ends in the
        // error branch.
        bool number = !value.empty() && end && *end == '\0';
        if (key == "speed" && number)
            speed = static_cast<std::uint32_t>(n);
        else if (key == "dial") {
            if (firstDial) dialAnswers.clear();
            firstDial = false;
            dialAnswers.push_back(value == "silence" ? "" : value);
        } else if (key == "ring" && number)
            ringAfterMs = static_cast<int>(n);
        else if (key == "answer" && !value.empty())
            answerConnect = value;
        else if (key == "guard" && number)
            guardMs = static_cast<int>(n);
        else if (key == "echo" && number)
            echo = n != 0;
        else if (key == "xoff-after" && number)
            xoffAfter = static_cast<std::size_t>(n);
        else {
            if (error) *error = raw;
            return false;
        }
    }
    return true;
}

Modem::Modem(Script script, std::string linesPath)
    : script_(std::move(script)), linesPath_(std::move(linesPath)), start_(std::chrono::steady_clock::now()) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
    device_ = ::ptsname(master_);
    sockaddr_un a{};
    if (linesPath_.size() >= sizeof a.sun_path) throw std::runtime_error("line socket path too long");
    ::unlink(linesPath_.c_str());
    listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, linesPath_.c_str(), linesPath_.size() + 1);
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0)
        throw std::runtime_error("no line socket");
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("no pipe");
    thread_ = std::thread([this] { Run(); });
}

Modem::~Modem() {
    // stop_ is set before the wake byte, so the thread finds it on waking; the descriptors are
    // closed only after the join, when the thread can no longer use them.
    stop_ = true;
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
    for (int fd : {master_, listen_, conn_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
    ::unlink(linesPath_.c_str());
}

long long Modem::Now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
}

std::uint32_t Modem::MasterSpeed() const {
    struct termios2 t {};
    if (ioctl(master_, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}

bool Modem::Carrier() const {
    std::lock_guard lk(mu_);
    return carrier_;
}

bool Modem::Online() const {
    std::lock_guard lk(mu_);
    return online_;
}

std::string Modem::Line() const {
    std::lock_guard lk(mu_);
    return line_;
}

std::vector<std::uint8_t> Modem::TakeData() {
    std::lock_guard lk(mu_);
    // Moving out empties data_ but not dataTotal_, so DataCount, WaitData and the xoff-after limit
    // go by everything received since the start.
    return std::move(data_);
}

std::size_t Modem::DataCount() const {
    std::lock_guard lk(mu_);
    return dataTotal_;
}

void Modem::Send(const std::string& bytes) { WriteMaster(bytes); }

void Modem::SendXoff() {
    WriteMaster("\x13");
    Note("sent XOFF");
}

void Modem::SendXon() {
    WriteMaster("\x11");
    Note("sent XON");
}

std::vector<LogEntry> Modem::Log() const {
    std::lock_guard lk(mu_);
    return log_;
}

bool Modem::WaitLog(const std::string& text, int ms) const {
    std::unique_lock lk(mu_);
    // The search starts at the first log entry, so text logged before the call counts at once.
    // `seen` outlives each wake-up, and as the log only grows, no entry is searched twice.
    size_t seen = 0;
    return changed_.wait_for(lk, std::chrono::milliseconds(ms), [&] {
        for (; seen < log_.size(); ++seen)
            if (log_[seen].text.find(text) != std::string::npos) return true;
        return false;
    });
}

bool Modem::WaitData(std::size_t count, int ms) const {
    std::unique_lock lk(mu_);
    return changed_.wait_for(lk, std::chrono::milliseconds(ms), [&] { return dataTotal_ >= count; });
}

void Modem::LogTo(const std::string& path) {
    std::lock_guard lk(mu_);
    logFile_ = path;
}

void Modem::Note(const std::string& text) {
    std::string file;
    LogEntry e{Now(), text};
    {
        std::lock_guard lk(mu_);
        log_.push_back(e);
        file = logFile_;
    }
    changed_.notify_all();
    if (!file.empty()) {
        if (FILE* f = std::fopen(file.c_str(), "a")) {
            std::fprintf(f, "%lld.%03lld %s\n", e.ms / 1000, e.ms % 1000, e.text.c_str());
            std::fclose(f);
        }
    }
}

void Modem::WriteMaster(const std::string& bytes) {
    size_t off = 0;
    // A full pty is waited on for up to 10 ms a try, so a port that stops reading holds the caller
    // for about 10 s before the rest is dropped. Errors other than EAGAIN and EINTR drop it at
    // once.
    for (int tries = 0; off < bytes.size() && tries < 1000; ++tries) {
        ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
        if (n > 0)
            off += static_cast<size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        else {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

void Modem::Reply(const std::string& text) {
    WriteMaster("\r\n" + text + "\r\n");
    Note("sent " + text);
}

void Modem::TellLines() {
    if (conn_ < 0) return;
    bool cd;
    {
        std::lock_guard lk(mu_);
        cd = carrier_;
    }
    // A new link gets the whole line state, as it has missed any earlier CD change; DSR and CTS
    // are fixed on.
    std::string t = std::string("CD ") + (cd ? "1" : "0") + "\nDSR 1\nCTS 1\nRI 0\n";
    ::send(conn_, t.data(), t.size(), MSG_NOSIGNAL);
}

void Modem::SetCarrier(bool on) {
    {
        std::lock_guard lk(mu_);
        // Both flags move together: a call starts in data mode, and hanging up returns the port to
        // commands. They are set before the log entry, so Carrier() is already true when a waiter
        // sees "carrier up".
        carrier_ = on;
        online_ = on;
    }
    if (conn_ >= 0) {
        std::string t = std::string("CD ") + (on ? "1" : "0") + "\n";
        ::send(conn_, t.data(), t.size(), MSG_NOSIGNAL);
    }
    Note(on ? "carrier up" : "carrier down");
}

void Modem::Run() {
    char buf[65536];
    while (!stop_) {
        pollfd p[4] = {{master_, POLLIN, 0}, {listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}, {conn_, POLLIN, 0}};
        nfds_t n = conn_ >= 0 ? 4 : 3;
        // With no traffic the loop still turns about every 50 ms, which is how the guard time and
        // the ring below come due; either can be late by about that much.
        int wait = 50;
        if (::poll(p, n, wait) < 0 && errno != EINTR) break;
        if (p[0].revents & POLLIN) OnMaster();
        // The link polled is read before a new one is taken: a port that
        // closes and opens again between two polls hangs up the old link
        // and connects the new one in the same round.
        if (n == 4 && (p[3].revents & (POLLIN | POLLHUP))) {
            ssize_t r = ::recv(conn_, buf, sizeof buf, 0);
            if (r < 0 && (errno == EAGAIN || errno == EINTR)) {
                // Nothing to read after all; the link stays.
            } else if (r <= 0) {
                ::close(conn_);
                conn_ = -1;
                Note("line link down");
            } else {
                // The stream keeps no message bounds: "DTR 0\nBRE" runs one line and leaves "BRE"
                // in linePartial_ for the next read to finish.
                for (ssize_t i = 0; i < r; ++i) {
                    if (buf[i] == '\n') {
                        OnLineText(linePartial_);
                        linePartial_.clear();
                    } else if (linePartial_.size() < 256)
                        linePartial_ += buf[i];
                }
            }
        }
        if (p[1].revents & POLLIN) {
            int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                // The newest link wins; clearing the partial line keeps a cut-off tail of the old
                // link from joining the new one's first line.
                if (conn_ >= 0) ::close(conn_);
                conn_ = c;
                linePartial_.clear();
                Note("line link up");
                TellLines();
            }
        }
        const long long now = Now();
        // "+++" followed by the guard time of silence: back to commands.
        if (plusCount_ == 3 && now - plusAt_ >= script_.guardMs) {
            // Zeroed so the escape fires once. With a guard of 1000 and the third '+' read at
            // 5000, it fires in the first round at or after 6000, unless more data has reset the
            // count.
            plusCount_ = 0;
            {
                std::lock_guard lk(mu_);
                // Only online_ falls; carrier_ stays, so the call is still up and ATO can return
                // to it.
                online_ = false;
            }
            Note("escape");
            Reply("OK");
        }
        if (ringAt_ >= 0 && now >= ringAt_) {
            // One ATS0 setting gives one call, answered after a single RING whatever number of
            // rings was asked for.
            ringAt_ = -1;
            if (conn_ >= 0) ::send(conn_, "RI 1\n", 5, MSG_NOSIGNAL);
            Reply("RING");
            if (conn_ >= 0) ::send(conn_, "RI 0\n", 5, MSG_NOSIGNAL);
            Reply(script_.answerConnect);
            SetCarrier(true);
        }
    }
}

void Modem::OnMaster() {
    char buf[65536];
    ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    const long long now = Now();
    bool online;
    {
        std::lock_guard lk(mu_);
        // Sampled once: the whole chunk is data or commands, even if a command in it connects a
        // call.
        online = online_;
    }
    if (online) {
        bool sendXoff = false;
        {
            std::lock_guard lk(mu_);
            data_.insert(data_.end(), buf, buf + n);
            dataTotal_ += static_cast<size_t>(n);
            // xoffSent_ limits this to once per modem, not once per call. The XOFF goes out after
            // the lock is released, as Note takes mu_ itself.
            if (script_.xoffAfter && !xoffSent_ && dataTotal_ >= script_.xoffAfter) sendXoff = xoffSent_ = true;
        }
        changed_.notify_all();
        if (sendXoff) SendXoff();
        // The escape: "+++" alone, after the guard time of silence.
        for (ssize_t i = 0; i < n; ++i) {
            // Only the first '+' needs silence before it, measured from the previous chunk, as
            // lastData_ changes after the loop. With a guard of 1000 and data last read at 3500,
            // "+++" read at 4500 counts to 3, while at 4400 it stays at 0. Another byte, or a
            // fourth '+', resets the count.
            if (buf[i] == '+' && (plusCount_ > 0 || now - lastData_ >= script_.guardMs) && plusCount_ < 3) {
                ++plusCount_;
                plusAt_ = now;
            } else {
                plusCount_ = 0;
            }
        }
        lastData_ = now;
        return;
    }
    // Commands are heard only at the modem's speed.
    if (script_.speed && MasterSpeed() != script_.speed) {
        Note("noise at " + std::to_string(MasterSpeed()));
        return;
    }
    if (script_.echo) WriteMaster(std::string(buf, static_cast<size_t>(n)));
    for (ssize_t i = 0; i < n; ++i) {
        char c = buf[i];
        if (c == '\r') {
            std::string line = command_;
            command_.clear();
            Command(line);
        } else if (c != '\n' && command_.size() < 256) {
            // Line feeds are dropped, so the one in "AT\r\n" does not head the next command; past
            // 256 characters the rest of the line is lost.
            command_ += c;
        }
    }
}

void Modem::OnLineText(const std::string& line) {
    ActOnLine(line);
    // Logged once acted on: whoever waits for the line sees what it did
    // (a dropped DTR has hung the call up).
    Note("line " + line);
}

void Modem::ActOnLine(const std::string& line) {
    if (line.rfind("LINE ", 0) == 0) {
        std::lock_guard lk(mu_);
        line_ = line.substr(5);
        return;
    }
    if (line == "BREAK 1") breakAt_ = Now();
    if (line == "BREAK 0" && breakAt_ >= 0) {
        // BREAK 1 at 1200 and BREAK 0 at 1450 log "break 250 ms". A breakAt_ of -1 means no break
        // is open, so a stray BREAK 0 is ignored.
        Note("break " + std::to_string(Now() - breakAt_) + " ms");
        breakAt_ = -1;
    }
    if (line == "DTR 1") dtr_ = true;
    if (line == "DTR 0") {
        dtr_ = false;
        // A modem hangs up when the terminal drops DTR.
        bool cd;
        {
            std::lock_guard lk(mu_);
            cd = carrier_;
        }
        if (cd) {
            SetCarrier(false);
            Reply("NO CARRIER");
        }
    }
}

void Modem::Command(std::string line) {
    std::string cmd;
    for (char c : line)
        if (c != ' ') cmd += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (cmd.empty()) return;
    Note("got " + line);
    if (cmd.rfind("AT", 0) != 0) {
        Reply("ERROR");
        return;
    }
    std::string rest = cmd.substr(2);
    if (rest.empty()) {
        Reply("OK");
        return;
    }
    // Only the first letter after AT picks the action, and what follows is not run as further
    // commands: "ATZ E0" answers OK and leaves the echo as it was.
    switch (rest[0]) {
    case 'D': {
        // With the answers BUSY and CONNECT 9600, three dials get BUSY, CONNECT 9600 and CONNECT
        // 9600. The empty list is tested first because size() - 1 would wrap.
        std::string answer = script_.dialAnswers.empty()
                                 ? "NO CARRIER"
                                 : script_.dialAnswers[std::min(dials_, script_.dialAnswers.size() - 1)];
        ++dials_;
        Note("dial " + rest.substr(1));
        if (answer.empty()) return;
        Reply(answer);
        if (answer.rfind("CONNECT", 0) == 0) SetCarrier(true);
        return;
    }
    case 'H':
        if (Carrier()) SetCarrier(false);
        Reply("OK");
        return;
    case 'A':
        Reply(script_.answerConnect);
        SetCarrier(true);
        return;
    case 'O':
        if (Carrier()) {
            {
                std::lock_guard lk(mu_);
                online_ = true;
            }
            Reply("CONNECT");
        } else {
            Reply("NO CARRIER");
        }
        return;
    case 'S':
        if (rest.rfind("S0=", 0) == 0) {
            int rings = std::atoi(rest.c_str() + 3);
            // The call is only timed here; Run makes it when the time comes. S0=0, or a script
            // without a ring time, sets none.
            if (rings > 0 && script_.ringAfterMs >= 0) ringAt_ = Now() + script_.ringAfterMs;
        }
        Reply("OK");
        return;
    case 'E':
        script_.echo = rest.size() < 2 || rest[1] != '0';
        Reply("OK");
        return;
    case 'Z':
    case '&':
    case 'V':
    case 'Q':
    case 'X':
    case 'L':
    case 'M':
    case 'I': Reply("OK"); return;
    default: Reply("ERROR"); return;
    }
}

}  // namespace tvmodemsim
