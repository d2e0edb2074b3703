// CompuServe B+ against a host of the test's own, written from the packet
// format in the README (framing, quoting, checks, acknowledgements, the
// '+', 'T', 'N' and 'F' packets) over a socket pair standing in for the line.
#include "bplus_line.h"

#include <tvasciixfer.h>
#include <tvxferproto.h>

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// ---- The line: one end of a socket pair as a port --------------------------------

int Fd(XFER_PORT* port) { return static_cast<int>(reinterpret_cast<intptr_t>(port->Impl)); }

int PortRead(XFER_PORT* port, void* buffer, int count) {
    const int n = bplusline::ReadNow(Fd(port), buffer, count);
    return n < 0 ? XFER_PORT_CLOSED : n;
}

int PortWrite(XFER_PORT* port, const void* data, int count) {
    if (!data || count <= 0) return 0;
    const int n = bplusline::WriteNow(Fd(port), data, count);
    return n < 0 ? XFER_PORT_CLOSED : n;
}

int PortPending(XFER_PORT*) { return 0; }
int PortSetLine(XFER_PORT*, DWORD, char, int, int) { return 0; }

// ---- The host ------------------------------------------------------------------------

constexpr unsigned char ETX = 3, ENQ = 5, DLE = 0x10, NAK = 0x15;

class Host {
public:
    explicit Host(int fd) : fd_(fd) {}

    bool quoteAll = false;     // ask that every control byte be quoted
    bool corruptFirst = false; // spoil the first data packet once
    unsigned char cm = 0;      // the check method the host offers
    unsigned char fi = 0;      // the host offers file information
    std::string failure;       // the terminal's failure packet, when it sent one
    std::string fromTerminal;  // an upload's data
    long long announced = -1;  // an upload's size from its file information

    // The terminal answers ENQ with DLE + + DLE 0, takes our parameters and
    // gives its own.
    bool Start() {
        Put(std::string(1, static_cast<char>(ENQ)));
        // What the terminal said about noise before (its NAKs) is not the answer.
        int b = 0;
        while ((b = Byte(5000)) >= 0 && b != DLE) {
        }
        std::string answer(1, static_cast<char>(b));
        if (b < 0 || !ReadBytes(&answer, 5, 5000) || answer != "\x10++\x10" "0") return Note("no B+ answer to ENQ");
        std::string params{1, 1, 4, static_cast<char>(cm)};
        const char quoteSet[8] = {0x14, 0, static_cast<char>(0xD4), 0, 0, 0, 0, 0};
        const char everything[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        params.append(quoteAll ? everything : quoteSet, 8);
        params += std::string{0, 0, static_cast<char>(fi)};
        if (!SendPacket('+', params)) return false;
        std::string theirs;
        char type = 0;
        if (!ReadPacket(&type, &theirs) || type != '+' || theirs.size() < 15) return Note("no parameters back");
        blockSize_ = static_cast<size_t>(static_cast<unsigned char>(theirs[2])) * 128;
        terminalFi_ = theirs[14] != 0;
        for (int i = 0; i < 8; ++i) qs_[i] = static_cast<unsigned char>(theirs[4 + i]);
        return true;
    }

    bool Download(const std::string& name, const std::string& content) {
        if (!Start()) return false;
        if (!SendPacket('T', "DB" + name)) return false;
        if (fi && terminalFi_ && !SendPacket('T', "I" + std::to_string(content.size()))) return false;
        for (size_t at = 0; at < content.size(); at += blockSize_) {
            if (!SendPacket('N', content.substr(at, blockSize_))) return false;
        }
        return SendPacket('T', "C");
    }

    bool Upload(const std::string& name) {
        if (!Start()) return false;
        if (!SendPacket('T', "UB" + name)) return false;
        for (;;) {
            char type = 0;
            std::string data;
            if (!ReadPacket(&type, &data)) return false;
            if (type == 'N') fromTerminal += data;
            if (type == 'T' && !data.empty() && data[0] == 'I') announced = std::atoll(data.c_str() + 1);
            if (type == 'T' && data == "C") return true;
            if (type == 'F') {
                failure = data;
                return false;
            }
        }
    }

    // Reads until the terminal's failure packet (or silence).
    void WaitForFailure(int ms) {
        char type = 0;
        std::string data;
        while (failure.empty() && ReadPacket(&type, &data, ms))
            if (type == 'F') failure = data;
    }

    void SendRaw(const std::string& bytes) { Put(bytes); }

    std::string problem;

private:
    bool Note(const std::string& what) {
        if (problem.empty()) problem = what;
        return false;
    }

    void Put(const std::string& bytes) { bplusline::WriteAll(fd_, bytes.data(), bytes.size()); }

    // One byte within `ms`; -1 on silence or a closed line.
    int Byte(int ms) { return bplusline::ReadByte(fd_, ms); }

    bool ReadBytes(std::string* out, size_t n, int ms) {
        while (out->size() < n) {
            const int b = Byte(ms);
            if (b < 0) return false;
            out->push_back(static_cast<char>(b));
        }
        return true;
    }

    static unsigned Sum(const std::string& s) {
        unsigned sum = 0;
        for (unsigned char c : s) {
            sum = sum * 2;
            if (sum > 0xFF) sum = (sum & 0xFF) + 1;
            sum = sum + c;
            if (sum > 0xFF) sum = (sum & 0xFF) + 1;
        }
        return sum;
    }

    static unsigned Crc(const std::string& s) {
        unsigned crc = 0xFFFF;
        for (unsigned char c : s) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool top = ((crc >> 15) & 1) != ((c >> bit) & 1);
                crc = (crc << 1) & 0xFFFF;
                if (top) crc ^= 0x1021;
            }
        }
        return crc;
    }

    bool Quoted(unsigned char c) const {
        if (c == ETX || c == ENQ || c == DLE || c == 0x11 || c == 0x13 || c == NAK) return true;
        if (c == 0x02) return false;  // DLE 'B' starts a packet
        int i = c < 0x20 ? c : (c >= 0x80 && c < 0xA0) ? 32 + c - 0x80 : -1;
        const unsigned char* set = quoteAll ? kAll : qs_;
        return i >= 0 && (set[i / 8] >> (7 - i % 8)) & 1;
    }

    void Quote(const std::string& s, std::string* out) const {
        for (unsigned char c : s) {
            if (Quoted(c)) {
                out->push_back(static_cast<char>(DLE));
                out->push_back(static_cast<char>(c < 0x20 ? c + '@' : c - 0x80 + '`'));
            } else {
                out->push_back(static_cast<char>(c));
            }
        }
    }

    std::string Framed(char type, const std::string& data) const {
        const std::string covered = std::string(1, seq_) + type + data + static_cast<char>(ETX);
        std::string check;
        if (checkInForce_) {
            const unsigned c = Crc(covered);
            check = {static_cast<char>(c >> 8), static_cast<char>(c)};
        } else {
            check = std::string(1, static_cast<char>(Sum(covered)));
        }
        std::string out = "\x10" "B";
        out += seq_;
        out += type;
        Quote(data, &out);
        out += static_cast<char>(ETX);
        Quote(check, &out);
        return out;
    }

    bool SendPacket(char type, const std::string& data) {
        std::string framed = Framed(type, data);
        if (corruptFirst && type == 'N') {
            corruptFirst = false;
            std::string spoilt = framed;
            spoilt[4] = static_cast<char>(spoilt[4] ^ 0x01);
            if (static_cast<unsigned char>(spoilt[4]) < 0x20) spoilt[4] = 'x';
            Put(spoilt);
        } else {
            Put(framed);
        }
        for (int tries = 0; tries < 20;) {
            const int b = Byte(12000);
            if (b < 0) return Note("no acknowledgement");
            if (b == NAK) {
                ++naks;
                ++tries;
                Put(framed);
                continue;
            }
            if (b != DLE) continue;
            const int next = Byte(2000);
            if (next == seq_) {
                seq_ = seq_ == '9' ? '0' : static_cast<char>(seq_ + 1);
                // The agreed check starts after both parameter packets.
                if (type == '+') pendingSwitch_ = true;
                return true;
            }
            if (next == 'B') {
                // The terminal sends a packet instead: its failure.
                std::string data2;
                char t = 0;
                if (ReadBody(&t, &data2) && t == 'F') {
                    failure = data2;
                    return false;
                }
            }
        }
        return Note("too many NAKs");
    }

    bool ReadPacket(char* type, std::string* data, int ms = 12000) {
        for (;;) {
            const int b = Byte(ms);
            if (b < 0) return false;
            if (b != DLE) continue;
            if (Byte(2000) != 'B') continue;
            return ReadBody(type, data);
        }
    }

    // After DLE B: the packet, acknowledged when its check holds.
    bool ReadBody(char* type, std::string* data) {
        const int seq = Byte(2000), t = Byte(2000);
        if (seq < 0 || t < 0) return false;
        data->clear();
        auto unquoted = [&](int* c) {
            *c = Byte(2000);
            if (*c == DLE) {
                const int q = Byte(2000);
                *c = q < 0x60 ? q - '@' : q - '`' + 0x80;
                return true;
            }
            return *c >= 0;
        };
        for (;;) {
            const int c = Byte(2000);
            if (c < 0) return false;
            if (c == ETX) break;
            if (c == DLE) {
                const int q = Byte(2000);
                data->push_back(static_cast<char>(q < 0x60 ? q - '@' : q - '`' + 0x80));
            } else {
                data->push_back(static_cast<char>(c));
            }
        }
        const std::string covered = std::string(1, static_cast<char>(seq)) + static_cast<char>(t) + *data + "\x03";
        int c1 = 0, c2 = 0;
        if (!unquoted(&c1)) return false;
        unsigned want = Sum(covered), got = static_cast<unsigned>(c1);
        if (checkInForce_) {
            if (!unquoted(&c2)) return false;
            want = Crc(covered);
            got = static_cast<unsigned>(c1) << 8 | static_cast<unsigned>(c2);
        }
        if (got != want) return Note("bad check from the terminal");
        Put(std::string{static_cast<char>(DLE), static_cast<char>(seq)});
        seq_ = seq == '9' ? '0' : static_cast<char>(seq + 1);
        *type = static_cast<char>(t);
        if (*type == '+' && pendingSwitch_) checkInForce_ = agreedCmAfter(*data);
        return true;
    }

    bool agreedCmAfter(const std::string& theirs) const { return theirs.size() > 3 && theirs[3] == 1; }

    static constexpr unsigned char kAll[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int fd_;
    char seq_ = '1';
    bool checkInForce_ = false;
    bool pendingSwitch_ = false;
    size_t blockSize_ = 512;
    bool terminalFi_ = false;
    unsigned char qs_[8] = {0x14, 0, 0xD4, 0, 0, 0, 0, 0};

public:
    int naks = 0;
};

// ---- The fixture ---------------------------------------------------------------------

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Random(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string data(size, 0);
    for (char& c : data) c = static_cast<char>(rng());
    return data;
}

std::atomic<int64_t> gStopAfter{-1};
std::atomic<int64_t> gLastBytes{0};
std::atomic<int64_t> gLastSize{0};

int Idle(XFER_STATUS* st) {
    gLastBytes = st->Bytes;
    gLastSize = st->Size;
    if (gStopAfter >= 0 && st->Bytes >= gStopAfter) st->Status = XFER_STATUS_ABORTED;
    return 0;
}

std::vector<std::string>& Messages() {
    static std::vector<std::string> m;
    return m;
}
void Message(XFER_MESSAGE* m) { Messages().push_back(m->Text ? m->Text : ""); }

class BPlus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bplusline::Pair(&ours, &theirs));
        port.Read = PortRead;
        port.Write = PortWrite;
        port.Pending = PortPending;
        port.SetLine = PortSetLine;
        port.Impl = reinterpret_cast<void*>(static_cast<intptr_t>(ours));
        handle = std::make_unique<AFT_INSTANCE>();
        std::memset(handle.get(), 0, sizeof *handle);
        handle->FileName = fileName;
        handle->Protocol = AFT_PROTO_BPLUS;
        port.Owner = handle.get();
        dir = tvtest::SandboxDir() + "/bplus" + std::to_string(++run);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/in").c_str(), 0755);
        SetXferFileOpenFunctionPtr(AFT_file_open_routine);
        SetPortIdleFunctionPtr(nullptr);
        gStopAfter = -1;
        Messages().clear();
    }
    void TearDown() override {
        if (host.joinable()) host.join();
        bplusline::Close(ours);
        bplusline::Close(theirs);
        ours = theirs = -1;
    }

    void Receiving() {
        handle->Direction = 1;
        std::strcpy(handle->Bplus.RFile, (dir + "/in").c_str());
        // What an earlier send left in FileName is no folder.
        std::strcpy(fileName, "/nowhere/earlier.txt");
    }

    void Sending(const std::string& file) {
        handle->Direction = 0;
        std::strcpy(fileName, file.c_str());
    }

    int Run(std::initializer_list<int32_t> options = {}) {
        std::vector<int32_t> list(options);
        list.push_back(0);
        return CompuServeBPlusWithOptions(&port, Message, Idle, list.data());
    }

    XFER_PORT port{};
    std::unique_ptr<AFT_INSTANCE> handle;
    char fileName[AFT_FILENAME_SIZE] = "";
    int ours = -1, theirs = -1;
    std::string dir;
    std::thread host;
    static inline int run = 0;
};

TEST_F(BPlus, DownloadsArriveWholeWithEitherCheckAndAnyQuoting) {
    struct Case {
        const char* name;
        size_t size;
        bool crc;  // both sides ask for CRC-16
        bool quoteAll;
        bool corrupt;  // one data packet is spoilt on the way
    };
    const Case cases[] = {
        {"empty", 0, false, false, false},      {"one block", 512, false, false, false},
        {"checksum", 70000, false, false, true}, {"crc", 70000, true, false, true},
        {"quote all", 20000, true, true, false}, {"host wants crc, we do not", 3000, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Receiving();
        const std::string content = Random(c.size, static_cast<unsigned>(c.size + 1));
        Host h(theirs);
        h.cm = c.crc || std::string(c.name).rfind("host", 0) == 0 ? 1 : 0;
        h.quoteAll = c.quoteAll;
        h.corruptFirst = c.corrupt;
        bool ok = false;
        host = std::thread([&] { ok = h.Download("file.bin", content); });
        const int r = c.crc ? Run({XFEROPT_ABORT_KEY, 27, XFEROPT_BPLUS_CHECK_METHOD}) : Run({XFEROPT_ABORT_KEY, 27});
        host.join();
        EXPECT_EQ(r, XFER_OK);
        EXPECT_TRUE(ok) << h.problem;
        EXPECT_TRUE(Slurp(dir + "/in/file.bin") == content) << "the file differs";
        if (c.corrupt) {
            EXPECT_GE(h.naks, 1) << "the spoilt packet was asked for again";
        }
        EXPECT_EQ(gLastBytes.load(), static_cast<int64_t>(c.size));
    }
}

TEST_F(BPlus, FileInformationGivesTheSizeBothWays) {
    Receiving();
    const std::string content = Random(5000, 3);
    Host h(theirs);
    h.fi = 1;
    host = std::thread([&] { h.Download("sized.bin", content); });
    EXPECT_EQ(Run({XFEROPT_BPLUS_SEND_FILE_INFO}), XFER_OK);
    host.join();
    EXPECT_EQ(gLastSize.load(), 5000);

    TearDown();
    SetUp();
    const std::string file = dir + "/up.bin";
    std::ofstream(file, std::ios::binary) << Random(1234, 4);
    Sending(file);
    Host up(theirs);
    up.fi = 1;
    host = std::thread([&] { up.Upload("UP.BIN"); });
    EXPECT_EQ(Run({XFEROPT_BPLUS_SEND_FILE_INFO}), XFER_OK);
    host.join();
    EXPECT_EQ(up.announced, 1234);
    EXPECT_EQ(up.fromTerminal, Slurp(file));
}

TEST_F(BPlus, UploadsSendTheChosenFileWhateverNameTheHostGives) {
    for (size_t size : {size_t{0}, size_t{100}, size_t{66000}}) {
        SCOPED_TRACE(size);
        TearDown();
        SetUp();
        const std::string file = dir + "/mine.bin";
        std::ofstream(file, std::ios::binary) << Random(size, static_cast<unsigned>(size));
        Sending(file);
        Host h(theirs);
        h.cm = 1;
        bool ok = false;
        // The host's name never picks a local file to read.
        host = std::thread([&] { ok = h.Upload("/etc/passwd"); });
        EXPECT_EQ(Run({XFEROPT_BPLUS_CHECK_METHOD}), XFER_OK);
        host.join();
        EXPECT_TRUE(ok) << h.problem;
        EXPECT_EQ(h.fromTerminal, Slurp(file));
    }
}

TEST_F(BPlus, RefusalsTellTheHostWhy) {
    struct Case {
        const char* name;
        bool sending;
        bool upload;       // the host asks for an upload, else a download
        const char* file;  // the host's name
        int result;
    };
    const Case cases[] = {
        {"name out of the folder", false, false, "../../escape.bin", XFER_FILE_ERROR},
        {"download during a send", true, false, "x.bin", XFER_FAILED},
        {"upload during a receive", false, true, "x.bin", XFER_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.sending) {
            std::ofstream(dir + "/mine.bin") << "data";
            Sending(dir + "/mine.bin");
        } else {
            Receiving();
        }
        Host h(theirs);
        host = std::thread([&] {
            if (c.upload) {
                h.Upload(c.file);
            } else {
                h.Download(c.file, "secret");
            }
        });
        EXPECT_EQ(Run(), c.result);
        host.join();
        EXPECT_FALSE(h.failure.empty()) << "a failure packet went to the host";
        struct stat sb {};
        EXPECT_NE(stat((tvtest::SandboxDir() + "/escape.bin").c_str(), &sb), 0);
        EXPECT_NE(stat((dir + "/../escape.bin").c_str(), &sb), 0);
    }
}

TEST_F(BPlus, AStopTellsTheHostAndAClosedLineEndsTheRun) {
    Receiving();
    const std::string content = Random(200000, 5);
    gStopAfter = 20000;
    Host h(theirs);
    host = std::thread([&] {
        if (!h.Download("big.bin", content)) h.WaitForFailure(2000);
    });
    EXPECT_EQ(Run(), XFER_ABORTED);
    host.join();
    ASSERT_FALSE(h.failure.empty());
    EXPECT_EQ(h.failure[0], 'A');
    EXPECT_TRUE(std::find(Messages().begin(), Messages().end(), "Aborting") != Messages().end());

    TearDown();
    SetUp();
    Receiving();
    host = std::thread([&] {
        Host gone(theirs);
        gone.Start();
        bplusline::Close(theirs);
        theirs = -1;
    });
    const auto start = Clock::now();
    EXPECT_EQ(Run(), XFER_ABORTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(BPlus, AnEnqIsAnsweredAndGarbageIsNoPacket) {
    XFER_PORT none{};
    EXPECT_EQ(CompuServeBPlusRespond(nullptr, 1), 0);
    EXPECT_EQ(CompuServeBPlusWithOptions(nullptr, Message, Idle, nullptr), XFER_REFUSED);
    none.Owner = nullptr;
    EXPECT_EQ(CompuServeBPlusWithOptions(&none, Message, Idle, nullptr), XFER_REFUSED);
    EXPECT_EQ(CompuServeBPlusRespond(&port, 1), 1);
    std::string got;
    for (int b; got.size() < 5 && (b = bplusline::ReadByte(theirs, 2000)) >= 0;) got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, "\x10++\x10" "0");

    // Noise before the host's start, a packet with a bad check and one cut
    // short: the download still comes through.
    Receiving();
    Host h(theirs);
    h.SendRaw(std::string("\x10" "BxNab\x03\x01" "\x10" "B1Nxyz\x05", 17));
    bool ok = false;
    host = std::thread([&] { ok = h.Download("after-noise.bin", "payload"); });
    EXPECT_EQ(Run(), XFER_OK);
    host.join();
    EXPECT_TRUE(ok) << h.problem;
    EXPECT_EQ(Slurp(dir + "/in/after-noise.bin"), "payload");
}

}  // namespace
