// A Hayes-style modem at the far end of a pseudo-terminal, for tests and
// for trying serial sessions without hardware. It holds the master side
// (whose termios are the port's), owns the port's line-state socket (DTR,
// RTS, breaks and framing come in; CD, DSR, CTS and RI go out), answers AT
// commands as its script says, and logs what it got with times.
//
// Plain Linux: it is the port's peer, not a user of the platform layer.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvmodemsim {

struct Script {
    // The speed the modem runs at: commands at another speed go unanswered,
    // as line noise would (0: any speed).
    std::uint32_t speed = 0;
    // Answers to ATD, one per dial in turn, the last repeated: "CONNECT 9600",
    // "BUSY", "NO CARRIER", "NO DIALTONE", "ERROR", or "" for silence.
    std::vector<std::string> dialAnswers{"CONNECT 9600"};
    // After ATS0=n (n > 0) a call rings this long after (-1: never).
    int ringAfterMs = -1;
    std::string answerConnect = "CONNECT 9600";
    // Silence before and after "+++" that makes it an escape.
    int guardMs = 1000;
    bool echo = true;
    // Online: once this many data bytes came, send XOFF (0: never).
    std::size_t xoffAfter = 0;

    // "speed 9600", "dial BUSY", "ring 500", "answer CONNECT 2400",
    // "guard 200", "echo 0", "xoff-after 4096"; '#' starts a comment.
    // False with `error` naming the bad line.
    bool Parse(const std::string& text, std::string* error);
};

struct LogEntry {
    long long ms;  // since the modem started
    std::string text;
};

class Modem {
public:
    // Opens the pseudo-terminal and listens on `linesPath`; throws when it cannot.
    Modem(Script script, std::string linesPath);
    ~Modem();
    Modem(const Modem&) = delete;
    Modem& operator=(const Modem&) = delete;

    const std::string& device() const { return device_; }
    const std::string& linesPath() const { return linesPath_; }

    bool Carrier() const;
    bool Online() const;
    // The far end's framing as the port last told it ("9600 E 7 1").
    std::string Line() const;
    // The speed the port's termios hold (the master sees the slave's).
    std::uint32_t MasterSpeed() const;

    // Data received while online, taken out.
    std::vector<std::uint8_t> TakeData();
    std::size_t DataCount() const;
    // Sends bytes to the port (as the remote side of a call would).
    void Send(const std::string& bytes);
    void SendXoff();
    void SendXon();

    std::vector<LogEntry> Log() const;
    // Waits until a log entry contains `text`; false after `ms`. The
    // limits are generous: a loaded machine can hold the modem's thread off
    // for seconds, and a wait that is met returns at once.
    bool WaitLog(const std::string& text, int ms = 10000) const;
    bool WaitData(std::size_t count, int ms = 10000) const;
    // Every new entry is also written to this file (a line each).
    void LogTo(const std::string& path);

private:
    void Run();
    void OnMaster();
    void OnLineText(const std::string& line);
    void ActOnLine(const std::string& line);
    void Command(std::string line);
    void Reply(const std::string& text);
    void WriteMaster(const std::string& bytes);
    void SetCarrier(bool on);
    void TellLines();
    void Note(const std::string& text);
    long long Now() const;

    Script script_;
    std::string linesPath_;
    std::string device_;
    int master_ = -1;
    int listen_ = -1;
    int conn_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> stop_{false};

    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    std::vector<LogEntry> log_;
    std::string logFile_;
    std::vector<std::uint8_t> data_;
    std::size_t dataTotal_ = 0;
    bool xoffSent_ = false;
    bool carrier_ = false;
    bool online_ = false;
    bool dtr_ = false;
    std::string line_;
    std::string command_;
    std::string linePartial_;
    std::size_t dials_ = 0;
    long long lastData_ = 0;
    int plusCount_ = 0;
    long long plusAt_ = 0;
    long long ringAt_ = -1;
    long long breakAt_ = -1;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace tvmodemsim
