// The SNA layer over the real coax data link and the simulated adapter,
// with the scripted host's engine on a thread of this process behind the
// adapter's host socket. The caller's loop runs on real time here: the
// data link polls the adapter from its own thread.
#include "caller.h"

#include "snahost.h"
#include "tvtest/sandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using snatest::Bytes;

// Runs the host's script on host_ while the test thread is the caller's message loop. The two meet
// through the socket and through ready_, done_ and outcome_.
class Coax : public ::testing::Test {
protected:
    void SetUp() override { tvsnacoresim::Reset(); }
    void TearDown() override {
        if (c_.comm) c_.Call(SNA_RESET, 0);
        c_.Unload();
        // The thread writes members of this fixture, and a std::thread destroyed while joinable
        // ends the process, so it is joined here, after the link is down.
        if (host_.joinable()) host_.join();
    }

    // Starts the host on `script`, then configures and starts the link.
    void Start(const std::string& script, int kind = 0, bool lowLevel = false) {
        const std::string sock = tvtest::SandboxDir() + "/coax.sock";
        ASSERT_TRUE(WritePrivateProfileStringA("Adapter", "HostSocket", sock.c_str(), "TVHWACCESS.INI"));
        // Path and script are captured by value because the thread outlives this call.
        host_ = std::thread([this, sock, script] {
            outcome_ = snahost::Serve(sock, script, "", 8000, &ready_);
            // Set after outcome_ is stored, so a test that has seen done_ can read the outcome.
            done_ = true;
        });
        // Waits at most 400 times 5 ms, two seconds, for the host to be ready before the link is
        // started against it.
        for (int i = 0; i < 400 && !ready_; ++i) Sleep(5);
        c_.linkType = 0;
        ASSERT_TRUE(c_.Load());
        const Bytes cfg = snatest::Config(0, kind, 521, false, lowLevel);
        ASSERT_EQ(c_.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c_.window)), 0, 0, 0,
                          cfg.data()),
                  1);
        ASSERT_EQ(c_.Call(SNA_START_LINK, 0), 1);
    }

    // Runs the caller's loop until `until` holds (at most `ms`).
    bool Pump(const std::function<bool()>& until, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
            // Tested after the queue is drained, so the condition sees what the pumps called from
            // the window procedure have just done.
            if (until()) return true;
            Sleep(2);
        }
        return false;
    }
    bool HostDone() {
        // The loop keeps running while waiting, since the host's expected replies depend on the
        // pumps.
        return Pump([this] { return done_.load(); });
    }

    snatest::Caller c_;
    std::thread host_;
    volatile bool ready_ = false;
    std::atomic<bool> done_{false};
    snahost::Outcome outcome_;
};

// Each line gives the LT address, then TH, address pair, sequence number, RH and RU. Replies swap
// the address pair and set the response bit: 0200 with 6B8000 is answered by 0002 with EB8000.
constexpr char kActivate[] =
    "send 02 2D00 0000 0001 6B8000 110101\n"
    "expect 02 2D00 0000 0001 EB8000 *\n"
    "send 02 2D00 0200 0001 6B8000 0D0101\n"
    "expect 02 2D00 0002 0001 EB8000 0D020100 85 *\n";
// A BIND RU of 20 bytes; byte 14, the 02, is the LU type.
constexpr char kBind[] = "send 02 2D00 0201 0001 6B8000 3101 0303 B190 3080 0001 8585 0000 02 0000000000\n";

// The first BIND is refused and the second accepted. The three segments 28, 20 and 24 form one
// request with its RH in the first alone, and they get one response, numbered 3 like the last
// segment.
TEST_F(Coax, AKindZeroSessionByteForByte) {
    std::string script = std::string("link up 00 00 02 03 FF 05 06\n") + kActivate + kBind +
                         "expect 02 2D00 0102 0001 EF9000 08350009 31\n"
                         "wait 400\n" +
                         kBind +
                         "expect 02 2D00 0102 0001 EB8000 31\n"
                         "send 02 2D00 0201 0002 6B8000 A0\n"
                         "expect 02 2D00 0102 0002 EB8000 A0\n"
                         "send 02 2800 0201 0001 038000 F5C1\n"
                         "send 02 2000 0201 0002 112233\n"
                         "send 02 2400 0201 0003 44\n"
                         "expect 02 2C00 0102 0003 838000\n"
                         "send 02 2C00 0201 0004 4B8000 70\n"
                         "expect 02 2C00 0102 0004 CF9000 084C0000\n"
                         "send 02 2C00 0201 0005 038000 7D\n"
                         "expect 02 2C00 0102 0005 838000\n"
                         "send 02 2D00 0201 0003 6B8000 3201\n"
                         "expect 02 2D00 0102 0003 EB8000 32\n"
                         "send 02 2D00 0200 0002 6B8000 0E\n"
                         "expect 02 2D00 0002 0002 EB8000 0E\n";
    tvsnacoresim::SetBindRefusal(9);
    Start(script);
    // The refusal must be lifted between the core's first check and the second BIND; the script's
    // wait of 400 leaves room for that.
    ASSERT_TRUE(Pump([] { return !snatest::Reports(SNACORE_BIND_CHECK).empty(); }));
    tvsnacoresim::SetBindRefusal(0);
    ASSERT_TRUE(HostDone());
    EXPECT_TRUE(outcome_.ok) << outcome_.error;
    auto fmd = snatest::Reports(SNACORE_FMD);
    // Three segments and the 7D unit make four; the 70 request is refused with 084C and is not
    // delivered.
    ASSERT_EQ(fmd.size(), 4u);
    EXPECT_EQ(fmd[0].a, 256u);
    EXPECT_EQ(fmd[1].a, 256u);
    EXPECT_EQ(fmd[2].a, 259u);
    EXPECT_EQ(snatest::Reports(SNACORE_UNBIND).size(), 1u);
}

// The BIND is answered EB9000, yet A0 still gets its positive response, and the LT's F2 status
// reaches the host as the one-byte RU 60.
TEST_F(Coax, BindOnAKindOneSessionAndAnLtStatusSendsTheAid) {
    std::string script = std::string("link up 00 00 02 03 FF 05 06\n") + kActivate + kBind +
                         "expect 02 2D00 0102 0001 EB9000 31\n"
                         "send 02 2D00 0201 0002 6B8000 A0\n"
                         "expect 02 2D00 0102 0002 EB8000 A0\n"
                         "lt status 02 F2\n"
                         "expect 02 2C00 0102 0001 03 ?? ?? 60\n";
    Start(script, 1);
    ASSERT_TRUE(HostDone());
    EXPECT_TRUE(outcome_.ok) << outcome_.error;
}

TEST_F(Coax, ModeC0DeliversRusWithTheFrameFlag) {
    Start("link up C0 00 02 03 FF 05 06\n"
          "send 02 flag=40 F1C31140\n"
          "send 02 flag=00 F1C3\n"
          "send 09 F1\n"
          "wait 300\n");
    // The unit for LT 09 is sent last, so its failure report is awaited together with the two
    // deliveries before anything is counted.
    ASSERT_TRUE(Pump([] { return snatest::Reports(SNACORE_FMD).size() >= 2 && !snatest::Reports(SNACORE_LINK_FAILED).empty(); }));
    auto fmd = snatest::Reports(SNACORE_FMD);
    ASSERT_EQ(fmd.size(), 2u);
    EXPECT_EQ(fmd[0].a, 258u);
    EXPECT_EQ(fmd[0].bytes, (Bytes{0xF1, 0xC3, 0x11, 0x40}));
    EXPECT_EQ(fmd[1].a, 256u);
    EXPECT_EQ(snatest::Reports(SNACORE_SESSION_UP).size(), 1u);
    auto failed = snatest::Reports(SNACORE_LINK_FAILED);
    ASSERT_EQ(failed.size(), 1u) << "the unit for no LT";
    EXPECT_EQ(failed[0].a, 225u);
    ASSERT_TRUE(HostDone());
}

std::string ReadTrace() {
    // Shared for writing because the file is read while the link that writes it is still running.
    HANDLE f = CreateFileA("lltrace.log", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return "(none)";
    char buf[512];
    DWORD n = 0;
    ReadFile(f, buf, sizeof buf, &n, nullptr);
    CloseHandle(f);
    return std::string(buf, n);
}

TEST_F(Coax, LowLevelTraceAndLtStartAndEnd) {
    // The wait of 1500 keeps the host on the link while the calls below are made.
    Start("link up 00 00 02 03 FF 05 06\nwait 1500\n", 0, true);
    const std::string header = "Initialize Low level trace\r\n";
    EXPECT_EQ(ReadTrace(), header);
    EXPECT_EQ(header.size(), 28u);
    // The link up's marker, then an LT start's.
    Pump([] { return false; }, 200);  // the link up comes on the poll thread
    c_.Call(SNA_FLUSH_TRACE);
    EXPECT_EQ(ReadTrace(), header + "1111\r\n");
    EXPECT_EQ(c_.Call(SNA_COAX_START, 1, 0, 1, 0, 0), 1);
    c_.Call(SNA_FLUSH_TRACE);
    EXPECT_EQ(ReadTrace(), header + "1111\r\n2222\r\n");
    c_.Call(SNA_FLUSH_TRACE);
    EXPECT_EQ(ReadTrace(), header + "1111\r\n2222\r\n") << "nothing pending, nothing written";
    // The script's address list is 02 03 FF 05 06: LT 1 has 03, LT 2 has FF, which counts as none,
    // and index 5 is past the end.
    EXPECT_EQ(c_.Call(SNA_COAX_START, 2, 0, 2, 0, 0), 0) << "LT 2 has no address";
    EXPECT_EQ(c_.Call(SNA_COAX_START, 3, 0, 5, 0, 0), -1) << "only five LTs";
    EXPECT_EQ(c_.Call(SNA_COAX_END, 1, 0), 0);
    c_.Call(SNA_FLUSH_TRACE);
    // The two refused starts left no marker; just the end's 3333 is added.
    EXPECT_EQ(ReadTrace(), header + "1111\r\n2222\r\n3333\r\n");
    ASSERT_TRUE(HostDone());
}

}  // namespace
