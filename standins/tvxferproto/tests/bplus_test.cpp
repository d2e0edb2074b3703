// CompuServe B+ against a host of the test's own (bplus_host.h) over a
// socket pair standing in for the line.
#include "bplus_host.h"
#include "line_port.h"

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
using bplushost::Host;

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

// Byte count from which Idle marks the transfer as aborted; a negative value lets it run to its
// end.
std::atomic<int64_t> gStopAfter{-1};
// Idle keeps the newest progress in these two. SetUp does not reset them, so a test reads them
// after its own run.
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

// Each test gets a fresh socket pair, a zeroed instance and a new folder. The engine runs on the
// test's own thread over `ours`, while the thread in `host` plays the other side over `theirs`.
// Tests with several cases call TearDown and SetUp between them, so both have to work repeatedly
// on one object.
class BPlus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bplusline::Pair(&ours, &theirs));
        bplusline::AsPort(&port, ours);
        handle = std::make_unique<AFT_INSTANCE>();
        std::memset(handle.get(), 0, sizeof *handle);
        // The handle points at the fixture's own buffer, so a later strcpy into fileName changes
        // the name the engine sees.
        handle->FileName = fileName;
        handle->Protocol = AFT_PROTO_BPLUS;
        port.Owner = handle.get();
        // The count runs on across tests and across repeated SetUp calls, so no case finds a file
        // that an earlier one left behind.
        dir = tvtest::SandboxDir() + "/bplus" + std::to_string(++run);
        mkdir(dir.c_str(), 0755);
        mkdir((dir + "/in").c_str(), 0755);
        SetXferFileOpenFunctionPtr(AFT_file_open_routine);
        SetPortIdleFunctionPtr(nullptr);
        gStopAfter = -1;
        Messages().clear();
    }
    void TearDown() override {
        // The host thread uses `theirs`, so it has to end before the descriptors are closed.
        // Assigning a new thread over one still joinable would also end the process.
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
        // The closing 0 ends the list, so a run without options passes just that 0.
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
        // gtest has already called SetUp once before the body, so the first pass drops that unused
        // line and later passes drop the case before.
        TearDown();
        SetUp();
        Receiving();
        // The seed follows from the size, so a failing case comes back with the same bytes.
        const std::string content = Random(c.size, static_cast<unsigned>(c.size + 1));
        Host h(theirs);
        // rfind with position 0 can match only at the start of the name. The last case therefore
        // sets cm on the host although its crc is false, and Run is given no check option.
        h.cm = c.crc || std::string(c.name).rfind("host", 0) == 0 ? 1 : 0;
        h.quoteAll = c.quoteAll;
        h.corruptFirst = c.corrupt;
        bool ok = false;
        // The host needs a thread of its own because Run holds this one until the transfer ends.
        // `ok` is captured by reference, so it is read only after the join.
        host = std::thread([&] { ok = h.Download("file.bin", content); });
        const int r = c.crc ? Run({XFEROPT_ABORT_KEY, 27, XFEROPT_BPLUS_CHECK_METHOD}) : Run({XFEROPT_ABORT_KEY, 27});
        host.join();
        EXPECT_EQ(r, XFER_OK);
        EXPECT_TRUE(ok) << h.problem;
        // Compared inside EXPECT_TRUE, a difference prints the short message and not up to 70000
        // bytes of binary.
        EXPECT_TRUE(Slurp(dir + "/in/file.bin") == content) << "the file differs";
        if (c.corrupt) {
            EXPECT_GE(h.naks, 1) << "the spoilt packet was asked for again";
        }
        EXPECT_EQ(gLastBytes.load(), static_cast<int64_t>(c.size));
    }
}

TEST_F(BPlus, FullPathNamesGetTheirFoldersBelowTheReceiveFolder) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full);
        TearDown();
        SetUp();
        Receiving();
        handle->Bplus.UseFullPath = full ? 1 : 0;
        Host h(theirs);
        bool ok = false;
        // The name mixes both separators. With UseFullPath at 1 it becomes sub/deep/named.bin
        // below the receive folder; at 0 only named.bin is left. Both runs pass XFEROPT_FULL_PATH,
        // so the field in the handle makes the difference.
        host = std::thread([&] { ok = h.Download("sub\\deep/named.bin", "kept"); });
        EXPECT_EQ(Run({XFEROPT_FULL_PATH}), XFER_OK);
        host.join();
        EXPECT_TRUE(ok) << h.problem;
        EXPECT_EQ(Slurp(dir + (full ? "/in/sub/deep/named.bin" : "/in/named.bin")), "kept");
    }
}

TEST_F(BPlus, FileInformationGivesTheSizeBothWays) {
    Receiving();
    const std::string content = Random(5000, 3);
    Host h(theirs);
    // Both sides take part: the host through fi, the engine through its option. The size then
    // shows up in Idle for the download and in the host's `announced` for the upload.
    h.fi = 1;
    host = std::thread([&] { h.Download("sized.bin", content); });
    EXPECT_EQ(Run({XFEROPT_BPLUS_SEND_FILE_INFO}), XFER_OK);
    host.join();
    EXPECT_EQ(gLastSize.load(), 5000);

    TearDown();
    SetUp();
    const std::string file = dir + "/up.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // upload opens it.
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
    // An empty file, a short one, and one of more than 65535 bytes, where a 16-bit count would
    // wrap.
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
        // Each refusal has to show on both sides: in Run's result here and as a failure kept by
        // the host.
        EXPECT_FALSE(h.failure.empty()) << "a failure packet went to the host";
        struct stat sb {};
        // Two steps up from dir/in is the sandbox folder, so a file that escaped would land there.
        // The second check reaches the same place by way of dir.
        EXPECT_NE(stat((tvtest::SandboxDir() + "/escape.bin").c_str(), &sb), 0);
        EXPECT_NE(stat((dir + "/../escape.bin").c_str(), &sb), 0);
    }
}

TEST_F(BPlus, AStopTellsTheHostAndAClosedLineEndsTheRun) {
    Receiving();
    const std::string content = Random(200000, 5);
    // A tenth of the content, so Idle asks for the stop in the middle of the transfer.
    gStopAfter = 20000;
    Host h(theirs);
    host = std::thread([&] {
        // A download cut short may return before the failure packet has come in, so the host then
        // waits for it; the checks on h.failure below depend on it.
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
        // Keeps TearDown from closing this descriptor number again, when it might already belong
        // to something else. TearDown joins this thread before it looks at the value.
        theirs = -1;
    });
    const auto start = Clock::now();
    EXPECT_EQ(Run(), XFER_ABORTED);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
}

TEST_F(BPlus, AnEnqIsAnsweredAndGarbageIsNoPacket) {
    XFER_PORT none{};
    // A missing port gives 0 from the responder and XFER_REFUSED from the transfer, and so does a
    // port without an owner for the latter.
    EXPECT_EQ(CompuServeBPlusRespond(nullptr, 1), 0);
    EXPECT_EQ(CompuServeBPlusWithOptions(nullptr, Message, Idle, nullptr), XFER_REFUSED);
    none.Owner = nullptr;
    EXPECT_EQ(CompuServeBPlusWithOptions(&none, Message, Idle, nullptr), XFER_REFUSED);
    EXPECT_EQ(CompuServeBPlusRespond(&port, 1), 1);
    std::string got;
    // Stops at the five bytes of the answer or after 2 s of silence, so a missing answer fails the
    // comparison and does not hang. It also empties the line before the host below uses the same
    // end.
    for (int b; got.size() < 5 && (b = bplusline::ReadByte(theirs, 2000)) >= 0;) got.push_back(static_cast<char>(b));
    // The literal is in two parts because a hex escape takes in every hex digit after it, and the
    // 0 would become part of it.
    EXPECT_EQ(got, "\x10++\x10" "0");

    // Noise before the host's start, a packet with a bad check and one cut
    // short: the download still comes through.
    Receiving();
    Host h(theirs);
    // Sent before the host's thread starts, so the noise is ahead of everything the host says. The
    // literal breaks after each \x10 because B is a hex digit too.
    h.SendRaw(std::string("\x10" "BxNab\x03\x01" "\x10" "B1Nxyz\x05", 17));
    bool ok = false;
    host = std::thread([&] { ok = h.Download("after-noise.bin", "payload"); });
    EXPECT_EQ(Run(), XFER_OK);
    host.join();
    EXPECT_TRUE(ok) << h.problem;
    EXPECT_EQ(Slurp(dir + "/in/after-noise.bin"), "payload");
}

}  // namespace
