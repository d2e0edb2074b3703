// Xmodem, Xmodem-1K, Ymodem and Zmodem through the system's lrzsz programs.
#include "child.h"

#include <tvasciixfer.h>

#include <glob.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace xferproto {
namespace {

// lrzsz's cancel: eight CAN, then as many backspaces to rub them out on a
// terminal that shows them.
const std::string kCancel = std::string(8, '\x18') + std::string(8, '\x08');

// How long a stop-and-wait sender's next block waits after the host's
// answer (Pacer): none until the host loses a block. lrzsz's receivers empty
// their terminal's input queue (TCIFLUSH) right after each answer they send,
// and a block that reaches the host's terminal before that flush is thrown
// away: the host then waits out its 5 s time-out and asks again. Measured
// on the host's rx behind telnetd (8192 answers a run): the flush follows
// the answer by 21 us (median), 0.15 ms for one answer in a hundred, and
// only when every core of the machine is busy by more than the round trip
// (up to 4 ms). A fixed 0.5 ms hold doubled each block's time and still
// lost 1-4 blocks a run with every core busy, where none were lost without
// it in 7 runs; on a machine busy with other work, 7 blocks in 6 runs with
// the hold and 2 without.
constexpr std::chrono::microseconds kHoldStep{500};
constexpr std::chrono::microseconds kHoldMost{8000};

// How long a Zmodem receiver that has answered the sender's ZFIN waits for
// the sender's closing "OO" at the most before it is handed one. A Telnet
// server mostly throws away what the host's program wrote last when that
// program flushes its terminal as it ends, which sz does right after its
// "OO": rz would wait out its own 10 s time-out, up to three times, with the
// file long complete. When the "OO" comes, it comes as the host's answer
// before it came (to rz's ZRINIT, with the ZFIN), so the wait is a few times
// that (bridge.cpp): behind telnetd on loopback the "OO" came 0.3-0.7 ms
// after rz's answer, or (5 runs in 6) never.
constexpr std::chrono::milliseconds kClosingWait{100};

}  // namespace

void ReportReader::Feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char ch = data[i];
        if (ch == '\r' || ch == '\n') {
            size_t first = line_.find_first_not_of(' ');
            if (first != std::string::npos) Line(line_.substr(first));
            line_.clear();
        } else if (line_.size() < 1024) {
            line_ += ch;
        }
    }
}

void ReportReader::StartFile(const std::string& fileName) {
    name = fileName;
    st_->FileName = name.c_str();
    st_->FileNumber += 1;
    st_->Bytes = 0;
    st_->Size = 0;
    st_->ErrorCount = 0;
}

// "Sending: NAME" / "Receiving: NAME" start a file, "Bytes Sent: N/ SIZE"
// and "Bytes received: N/ SIZE" move it on.
void LrzszReports::Line(std::string l) {
    for (const char* head : {"Sending: ", "Receiving: "}) {
        if (l.rfind(head, 0) == 0) {
            // Ymodem's closing header has no name: every file before it
            // was acknowledged.
            if (l.size() == std::strlen(head)) {
                if (ending_) *ending_ = true;
                return;
            }
            StartFile(l.substr(std::strlen(head)));
            Say(port_, message_, l);
            return;
        }
    }
    for (const char* head : {"Bytes Sent:", "Bytes received:"}) {
        if (l.rfind(head, 0) == 0) {
            const char* p = l.c_str() + std::strlen(head);
            char* end = nullptr;
            long long bytes = std::strtoll(p, &end, 10);
            if (end == p || bytes < 0) return;
            st_->Bytes = bytes;
            if (*end == '/') {
                long long size = std::strtoll(end + 1, nullptr, 10);
                if (size > 0) st_->Size = size;
            }
            return;
        }
    }
    // Xmodem and Ymodem count 128-byte sectors as they go.
    size_t sectors = l.find("sectors/kbytes sent:");
    if (sectors != std::string::npos) {
        long long n = std::strtoll(l.c_str() + sectors + 20, nullptr, 10);
        if (n > 0 && n < (1LL << 50))
            st_->Bytes = st_->Size > 0 ? std::min(n * 128, static_cast<long long>(st_->Size)) : n * 128;
        return;
    }
    if (l.find("Retry") != std::string::npos || l.find("retry") != std::string::npos) st_->ErrorCount += 1;
    Say(port_, message_, l);
}


// Follows an Xmodem sender's blocks, so that its closing EOT is known: a
// header byte where a block could start, sent alone as the sender's last
// word before it waits.
void XmodemEnd::FromReceiver(const char* data, size_t n) {
    if (blocks_ > 0) return;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == 'C') crc_ = true;
        if (data[i] == '\x15') crc_ = false;
    }
}

void XmodemEnd::FromSender(const char* data, size_t n) {
    bool eot = false;
    for (size_t i = 0; i < n; ++i) {
        if (skip_ > 0) {
            size_t k = std::min(skip_, n - i);
            skip_ -= k;
            i += k - 1;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(data[i]);
        eot = false;
        if (b == 0x01 || b == 0x02) {
            skip_ = 2 + (b == 0x01 ? 128u : 1024u) + (crc_ ? 2u : 1u);
            ++blocks_;
        } else if (b == 0x04) {
            eot = i + 1 == n;
        }
    }
    ending = eot;
}

void ZmodemEnd::FromReceiver(const char* data, size_t n) {
    // ZPAD ZPAD ZDLE, 'B' for a hex header, then the type: 08 is ZFIN.
    static const std::string kZfin = "**\x18" "B08";
    if (answered) return;
    tail_.append(data, n);
    answered = tail_.find(kZfin) != std::string::npos;
    if (tail_.size() >= kZfin.size()) tail_.erase(0, tail_.size() - (kZfin.size() - 1));
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name as an argument: never one that reads as an option.
std::string AsArgument(const std::string& name) { return name[0] == '-' ? "./" + name : name; }

namespace {

// How the program's exchange with the host goes.
enum class Exchange {
    kStreaming,    // a Zmodem send, Xmodem and Ymodem receives
    kStopAndWait,  // a Ymodem send: each block after the host's answer
    kXmodemSend,   // the same, and the closing EOT followed
    kZmodemReceive,  // the sender's closing "OO" waited for a moment only
};

int Run(XFER_PORT* port, ChildSpec spec, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle, bool sending,
        Exchange exchange = Exchange::kStreaming) {
    if (!port) return XFER_REFUSED;
    XFER_STATUS st{};
    st.Port = port;
    st.Sending = sending ? 1 : 0;
    Protocol protocol;
    LrzszReports reports(port, message, &st, sending ? &protocol.ending : nullptr);
    protocol.report = [&](const char* d, size_t n) { reports.Feed(d, n); };
    protocol.cancelToPort = kCancel;
    if (exchange == Exchange::kStopAndWait || exchange == Exchange::kXmodemSend) {
        protocol.holdStep = kHoldStep;
        protocol.holdMost = kHoldMost;
    }
    XmodemEnd xmodem;
    ZmodemEnd zmodem;
    if (exchange == Exchange::kZmodemReceive) {
        protocol.closingWord = "OO";
        protocol.closingWait = kClosingWait;
        protocol.fromProgram = [&](const char* d, size_t n) {
            zmodem.FromReceiver(d, n);
            protocol.awaitingClose = zmodem.answered;
        };
    }
    if (exchange == Exchange::kXmodemSend) {
        protocol.toProgram = [&](const char* d, size_t n) { xmodem.FromReceiver(d, n); };
        protocol.fromProgram = [&](const char* d, size_t n) {
            xmodem.FromSender(d, n);
            protocol.ending = xmodem.ending;
        };
    }
    Child child;
    if (!StartChild(spec, &child)) {
        Say(port, message, "cannot run " + spec.argv[0]);
        return XFER_NO_PROGRAM;
    }
    return RunBridge(port, &child, protocol, &st, idle, message);
}

int Send(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
         const int32_t* list, const char* program, std::vector<std::string> flags,
         Exchange exchange = Exchange::kStreaming) {
    if (!port || !file || !*file) return XFER_REFUSED;
    Options o(list);
    bool fullPath = o.Has(XFEROPT_FULL_PATH);
    std::vector<std::string> files = FilesOf(file, o.Has(XFEROPT_INCLUDE_SUBDIRS));
    if (files.empty()) {
        Say(port, message, std::string("no such file: ") + file);
        return XFER_FILE_ERROR;
    }
    ChildSpec spec;
    spec.argv = {program, "-b"};
    spec.argv.insert(spec.argv.end(), flags.begin(), flags.end());
    if (fullPath) spec.argv.push_back("-f");
    spec.argv.push_back("--");
    // The names the receiver sees are those given here: plain names from the
    // pattern's folder unless the full path is to go along.
    std::string folder = FolderOf(file);
    for (const std::string& f : files) {
        if (fullPath) {
            spec.argv.push_back(AsArgument(f));
        } else {
            std::string rel = f.substr(folder == "." && f.find('/') == std::string::npos ? 0 : folder.size() + 1);
            spec.argv.push_back(AsArgument(rel));
        }
    }
    spec.folder = folder;
    return Run(port, spec, message, idle, true, exchange);
}

int Receive(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle, const char* program,
            std::vector<std::string> flags, Exchange exchange = Exchange::kStreaming) {
    std::string folder = ReceiveFolder(port);
    if (folder.empty()) {
        Say(port, message, "no receive folder");
        return XFER_REFUSED;
    }
    ChildSpec spec;
    spec.argv = {program, "-b"};
    spec.argv.insert(spec.argv.end(), flags.begin(), flags.end());
    spec.folder = folder;
    return Run(port, spec, message, idle, false, exchange);
}

}  // namespace

// The files of a send pattern (a plain name, or one with wildcards; with
// sub-folders each folder's matches too).
std::vector<std::string> FilesOf(const std::string& pattern, bool subFolders) {
    std::vector<std::string> out;
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) {
        for (size_t i = 0; i < g.gl_pathc; ++i) {
            struct stat sb {};
            if (::stat(g.gl_pathv[i], &sb) == 0 && S_ISREG(sb.st_mode)) out.push_back(g.gl_pathv[i]);
        }
    }
    ::globfree(&g);
    if (subFolders) {
        std::string folder = FolderOf(pattern), base = BaseOf(pattern);
        glob_t d{};
        if (::glob((folder + "/*").c_str(), GLOB_ONLYDIR, nullptr, &d) == 0) {
            for (size_t i = 0; i < d.gl_pathc; ++i) {
                struct stat sb {};
                if (::stat(d.gl_pathv[i], &sb) == 0 && S_ISDIR(sb.st_mode)) {
                    std::vector<std::string> more = FilesOf(std::string(d.gl_pathv[i]) + "/" + base, true);
                    out.insert(out.end(), more.begin(), more.end());
                }
            }
        }
        ::globfree(&d);
    }
    return out;
}

}  // namespace xferproto

using namespace xferproto;

int ZmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                          const int32_t* options) {
    Options o(options);
    std::vector<std::string> flags;
    struct {
        int32_t code;
        const char* flag;
    } constexpr kOverwrite[] = {{XFEROPT_OVERWRITE_APPEND, "-+"},
                                {XFEROPT_OVERWRITE_ALWAYS, "-y"},
                                {XFEROPT_OVERWRITE_NEVER, "-p"},
                                {XFEROPT_OVERWRITE_NEWER, "-n"},
                                {XFEROPT_OVERWRITE_NEWER_OR_LONGER, "-N"}};
    for (const auto& row : kOverwrite)
        if (o.Has(row.code)) flags.push_back(row.flag);
    return Send(port, file, message, idle, options, "/usr/bin/sz", flags);
}

int ZmodemReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                             const int32_t* options) {
    Options o(options);
    std::vector<std::string> flags;
    // rz's restricted mode (-R) also keeps it off existing files, so it
    // cannot resume one: a resume runs in its default mode, which still
    // refuses ".." and absolute names.
    if (o.Has(XFEROPT_CRASH_RECOVERY)) flags.push_back("-r");
    else if (!o.Has(XFEROPT_FULL_PATH)) flags.push_back("-R");
    return Receive(port, message, idle, "/usr/bin/rz", flags, Exchange::kZmodemReceive);
}

int YmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                          const int32_t* options) {
    // Ymodem's blocks are 1 KB; lrzsz's sb sends 128 bytes unless told.
    return Send(port, file, message, idle, options, "/usr/bin/sb", {"-k"}, Exchange::kStopAndWait);
}

int YmodemReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                             const int32_t* options) {
    Options o(options);
    std::vector<std::string> flags;
    if (!o.Has(XFEROPT_FULL_PATH)) flags.push_back("-R");
    return Receive(port, message, idle, "/usr/bin/rb", flags);
}

namespace {

int XSend(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle, bool oneK) {
    if (!port || !file || !*file) return XFER_REFUSED;
    ChildSpec spec;
    spec.argv = {"/usr/bin/sx", "-b"};
    if (oneK) spec.argv.push_back("-k");
    spec.argv.push_back("--");
    spec.argv.push_back(AsArgument(BaseOf(file)));
    spec.folder = FolderOf(file);
    return Run(port, spec, message, idle, true, Exchange::kXmodemSend);
}

int XReceive(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle, bool crc) {
    if (!port || !file || !*file || BaseOf(file).empty()) return XFER_REFUSED;
    // rx refuses absolute names: it runs in the file's folder.
    ChildSpec spec;
    spec.argv = {"/usr/bin/rx", "-b"};
    if (crc) spec.argv.push_back("-c");
    spec.argv.push_back("--");
    spec.argv.push_back(AsArgument(BaseOf(file)));
    spec.folder = FolderOf(file);
    return Run(port, spec, message, idle, false);
}

}  // namespace

int XmodemSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                          const int32_t*) {
    return XSend(port, file, message, idle, false);
}

int XmodemReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                             const int32_t* options) {
    return XReceive(port, file, message, idle, !Options(options).Has(XFEROPT_ADDITIVE_CHECKSUM));
}

int Xmodem1KSendWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                            const int32_t*) {
    return XSend(port, file, message, idle, true);
}

int Xmodem1KReceiveWithOptions(XFER_PORT* port, const char* file, XFER_MESSAGE_ROUTINE message,
                               XFER_IDLE_ROUTINE idle, const int32_t*) {
    return XReceive(port, file, message, idle, true);
}
