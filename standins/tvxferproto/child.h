// A protocol program of the system run as a child, its standard input and
// output bridged to a port, and the loop that runs a transfer through it.
#pragma once

#include "internal.h"

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace xferproto {

// How the program is started: an argument vector of a /usr/bin program (no
// shell), the folder it runs in.
struct ChildSpec {
    std::vector<std::string> argv;
    std::string folder;
    // Give the program a pseudo-terminal pair instead of a socket pair (for
    // programs that refuse a pipe); `console` a second one for its console.
    bool pty = false;
};

// In a pty child's argument vector: replaced by the line's path.
constexpr const char* kLineArg = "\x01line";

struct Child {
    pid_t pid = -1;
    int io = -1;       // our end of its standard input and output (or the pty master)
    int err = -1;      // its standard error (or the console pty master)
    int console = -1;  // the console pty's master, when it has one
    int line = -1;     // the line's slave, held open so it never hangs up
    int status = 0;    // exit status once reaped
    bool reaped = false;
};

// Starts the program: clean environment, no descriptors but its three, its
// own process group. False when it cannot be started.
bool StartChild(const ChildSpec& spec, Child* child);
// SIGTERM to its group, SIGKILL after `graceMs`, always reaped.
void StopChild(Child* child, int graceMs);
// Reaps it when it has ended; true once it has.
bool ChildEnded(Child* child);
void CloseChild(Child* child);

// What a protocol adds to the bridge: reading its program's reports, and
// how it cancels.
struct Protocol {
    // A chunk of the program's standard error or console.
    std::function<void(const char* data, size_t n)> report;
    // Bytes to the port that make the peer give up.
    std::string cancelToPort;
    // Bytes to the program's console that make it give up (Kermit's E).
    std::string cancelToConsole;
    // The program's bytes on their way to the port, and the port's on their
    // way to the program, for a protocol that follows the exchange itself.
    std::function<void(const char* data, size_t n)> fromProgram;
    std::function<void(const char* data, size_t n)> toProgram;
    // Set once the program has sent its closing message with every file
    // acknowledged. A Telnet server throws away what the host's program
    // wrote last when that program flushes its terminal as it ends, which
    // lrzsz does: its last acknowledgement may never come. From then on the
    // port closing, or no end within a few seconds, counts as done.
    bool ending = false;
    // Whether the program's bytes may wait after the port's last bytes
    // before they go out (a stop-and-wait sender; see Pacer): the first hold
    // after a lost block, and the longest (0: never held).
    std::chrono::microseconds holdStep{0}, holdMost{0};
    // Set once the program has answered the host's end of the session and
    // waits only for the host's closing word: when that has not come within
    // a few times the host's last answer (at most `closingWait`), the
    // program is handed `closingWord` itself.
    bool awaitingClose = false;
    std::string closingWord;
    std::chrono::milliseconds closingWait{0};
};

// How long a stop-and-wait sender's next block waits after the host's
// answer. None at first: the host's receiver empties its terminal's input
// right after each answer, and only a block that reaches it before that
// flush is lost, which the answer's round trip through a Telnet server
// nearly always outlasts; a fixed hold cost far more (every block) than the
// rare loss it did not prevent when the host was busy. An answer that took
// more than a second (the host threw the block away and waited out its
// time-out) starts a hold of `step`, or doubles it, up to `most`; every 2048
// answers in time halve it again, and a hold below `step` is none, so a
// host that keeps losing blocks gets them later while a loss now and then
// costs nothing after it.
class Pacer {
public:
    using Clock = std::chrono::steady_clock;
    Pacer(std::chrono::microseconds step, std::chrono::microseconds most) : step_(step), most_(most) {}
    // The host answered a block that went out `after` ago.
    void Answered(Clock::duration after) {
        if (after > std::chrono::seconds(1)) {
            hold_ = hold_ < step_ ? step_ : std::min(hold_ * 2, most_);
            inTime_ = 0;
        } else if (hold_.count() > 0 && ++inTime_ >= 2048) {
            hold_ = hold_ / 2 < step_ ? std::chrono::microseconds(0) : hold_ / 2;
            inTime_ = 0;
        }
    }
    std::chrono::microseconds Hold() const { return hold_; }

private:
    std::chrono::microseconds hold_{0}, step_, most_;
    int inTime_ = 0;
};

// Follows a Zmodem receiver's output for its answer to the sender's ZFIN (a
// hex header, split anywhere): after it the receiver only waits for the
// sender's "OO".
class ZmodemEnd {
public:
    void FromReceiver(const char* data, size_t n);
    bool answered = false;

private:
    std::string tail_;
};

// Follows an Xmodem sender's blocks (the receiver's first word picks CRC or
// checksum) to know when its closing EOT went out.
class XmodemEnd {
public:
    void FromReceiver(const char* data, size_t n);
    void FromSender(const char* data, size_t n);
    bool ending = false;  // the sender's last word was EOT

private:
    bool crc_ = true;
    size_t skip_ = 0;
    long blocks_ = 0;
};

// Reads a protocol program's report lines into the status record; what it
// does not take goes to the message routine.
class ReportReader {
public:
    ReportReader(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_STATUS* st)
        : port_(port), message_(message), st_(st) {}
    virtual ~ReportReader() = default;
    // Each CR or LF ends a line (a longer one is cut at 1024 characters).
    void Feed(const char* data, size_t n);
    std::string name;  // the current file's

protected:
    virtual void Line(std::string line) = 0;
    // A new file of the batch: its name, counts from zero.
    void StartFile(const std::string& fileName);
    XFER_PORT* port_;
    XFER_MESSAGE_ROUTINE message_;
    XFER_STATUS* st_;

private:
    std::string line_;
};

// lrzsz's standard error; a sender's empty closing header sets `*ending`.
class LrzszReports : public ReportReader {
public:
    LrzszReports(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_STATUS* st, bool* ending)
        : ReportReader(port, message, st), ending_(ending) {}

private:
    void Line(std::string line) override;
    bool* ending_;
};

// C-Kermit's CRT display: a file's name and size, its bytes so far.
class KermitReports : public ReportReader {
public:
    using ReportReader::ReportReader;

private:
    void Line(std::string line) override;
};

// A path's folder ("." when it has none) and its last part.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
// A name as an argument: never one that reads as an option.
std::string AsArgument(const std::string& name);

// Runs the transfer until the program ends; the XFER_ result. `status` is
// kept current by `protocol.report` and handed to the idle routine.
int RunBridge(XFER_PORT* port, Child* child, Protocol& protocol, XFER_STATUS* status, XFER_IDLE_ROUTINE idle,
              XFER_MESSAGE_ROUTINE message);

// Writes what the descriptor takes now and erases it from `from`.
void WriteSome(int fd, std::string& from);
// Reads what waits, up to `limit` held; false at end of file or error.
bool ReadSome(int fd, std::string& into, size_t limit);
void Sleep10();

// The files of a send pattern (a plain name, or one with wildcards; with
// sub-folders each folder's matches too).
std::vector<std::string> FilesOf(const std::string& pattern, bool subFolders);

// Handles every message that waits; false once WM_QUIT came (put back).
bool Pump();
// One step of an engine of our own: messages, the idle routines, then a wait
// on the loop of up to `waitMs`. False when the run is to stop.
bool Step(XFER_PORT* port, XFER_STATUS* st, XFER_IDLE_ROUTINE idle, int waitMs);

// A text of a program, control characters replaced, to the message routine.
void Say(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, const std::string& text);

}  // namespace xferproto
