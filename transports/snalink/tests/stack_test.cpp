// The whole stack: the SNA layer over the real coax data link and the
// simulated adapter, whose host socket leads to the scripted host running
// in another process. The host's pcap is then decoded by tshark.
#include "caller.h"

#include "snahost.h"
#include "tvtest/sandbox.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

using snatest::Bytes;

// Both counts feed the script's repeat blocks and the totals checked at the end, so a change here
// carries through. Each direction moves the same amount: 200 * 1024 = 800 * 256 = 204800 bytes.
constexpr int kHostUnits = 200;      // of 1024 RU bytes each way in
constexpr int kTerminalUnits = 800;  // of 256 RU bytes out

// Two upper-case digits per byte with nothing between them, so 0x0A gives 0A.
std::string HexOf(const Bytes& b) {
    std::string s;
    char t[4];
    for (auto v : b) {
        std::snprintf(t, sizeof t, "%02X", v);
        s += t;
    }
    return s;
}

// Sessions come up from the outside in (ACTPU, ACTLU, BIND, SDT) and go down in reverse. The
// terminal's data is expected only after the whole host block, so the test must hold its own sends
// back until then.
std::string Script() {
    std::ostringstream s;
    // The third group holds the destination and then the origin address, so a request sent with
    // 0201 is answered with 0102. The sequence number comes back unchanged.
    s << "link up 00 00 02 03 FF 05 06\n"
         "send 02 2D00 0000 0001 6B8000 110101\n"
         "expect 02 2D00 0000 0001 EB8000 1112 4040404040404040 00000701 000000000000\n"
         "send 02 2D00 0200 0001 6B8000 0D0101\n"
         "expect 02 2D00 0002 0001 EB8000 0D020100 85000000 0C060300 01000000\n"
         // BIND, LU type 2, secondary receive pacing 1.
         "send 02 2D00 0201 0001 6B8000 3101 0303 B190 3080 0001 8585 0000 02 0000000000\n"
         "expect 02 2D00 0102 0001 EB8000 31\n"
         "send 02 2D00 0201 0002 6B8000 A0\n"
         "expect 02 2D00 0102 0002 EB8000 A0\n";
    // 13 is odd, so each run of 256 bytes holds every byte value once; the RU repeats that run
    // four times.
    Bytes ru(1024);
    for (std::size_t i = 0; i < ru.size(); ++i) ru[i] = static_cast<std::uint8_t>(i * 13 + 1);
    // Host data asking a definite response with pacing.
    s << "repeat " << kHostUnits << "\n"
      << "send 02 2C00 0201 0005 038100 " << HexOf(ru) << "\n"
      << "expect 02 2C00 0102 0005 838100\n"
      << "end\n";
    // The terminal's data, each unit as it comes.
    s << "repeat " << kTerminalUnits << "\n"
      << "expect 02 2C00 0102 ???? 03 ?? ?? *\n"
      << "end\n";
    s << "send 02 2D00 0201 0003 6B8000 3201\n"
         "expect 02 2D00 0102 0003 EB8000 32\n"
         "send 02 2D00 0200 0002 6B8000 0E\n"
         "expect 02 2D00 0002 0002 EB8000 0E\n"
         "send 02 2D00 0000 0002 6B8000 1201\n"
         "expect 02 2D00 0000 0002 EB8000 12\n";
    return s.str();
}

// The argv pointers borrow from args, which outlives the call. posix_spawn does not search PATH,
// so args[0] must be a path. The caller has to reap the pid; -1 means nothing was started.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Only the text comes back, not the exit status. A command that could not be started gives an
// empty string.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

bool HaveTshark() { return std::system("command -v tshark >/dev/null 2>&1") == 0; }

TEST(Stack, CoaxSessionAgainstTheScriptedHostAndTsharkDecodesIt) {
    const std::string dir = tvtest::SandboxDir();
    const std::string sock = dir + "/host.sock", script = dir + "/stack.script", pcap = dir + "/stack.pcap";
    {
        // The block closes the stream, so the script is complete on disk before the host is
        // started.
        std::ofstream f(script);
        f << Script();
    }
    // The adapter and the host's --socket must get the same path.
    ASSERT_TRUE(WritePrivateProfileStringA("Adapter", "HostSocket", sock.c_str(), "TVHWACCESS.INI"));
    const pid_t host = Spawn({TV_SNA_HOST, "--socket", sock, "--script", script, "--pcap", pcap, "--timeout", "20000"});
    ASSERT_GT(host, 0);
    // Waits up to 200 * 10 ms, about two seconds, for the host to create its socket.
    for (int i = 0; i < 200 && access(sock.c_str(), F_OK) != 0; ++i) Sleep(10);

    tvsnacoresim::Reset();
    snatest::Caller c;
    c.linkType = 0;
    ASSERT_TRUE(c.Load());
    const Bytes cfg = snatest::Config(0, 0, 521, false);
    ASSERT_EQ(c.Call(SNA_CONFIGURE, 0, static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(c.window)), 0, 0, 0, cfg.data()), 1);
    ASSERT_EQ(c.Call(SNA_START_LINK, 0), 1);

    Bytes out(256);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(0xF0 ^ i);
    int queued = 0, status = -1;
    bool ended = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (!ended && std::chrono::steady_clock::now() < until) {
        // Messages posted to c.window are handled only when this thread dispatches them, so each
        // pass empties the queue first.
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        // Lets one unit out at a time, and none before all host units are in. With queued at 5,
        // the sixth waits for the fifth SNACORE_GET_DATA report and an empty queue.
        if (queued < kTerminalUnits && tvsnacoresim::Queued() == 0 &&
            static_cast<int>(snatest::Reports(SNACORE_FMD).size()) >= kHostUnits &&
            static_cast<int>(snatest::Reports(SNACORE_GET_DATA).size()) == queued) {
            tvsnacoresim::QueueData(out, 3);
            if (c.Call(SNA_ENTER, 0) == 0) ++queued;
        }
        // waitpid gives 0 while the host runs and its pid once it has exited. That also reaps it,
        // so the kill below is only for a host still running at the deadline.
        ended = waitpid(host, &status, WNOHANG) == host;
        if (!ended) Sleep(2);
    }
    if (!ended) {
        kill(host, SIGKILL);
        waitpid(host, &status, 0);
    }
    // Shutdown comes before the checks, because a failed ASSERT leaves the test at once and would
    // skip it.
    c.Call(SNA_RESET, 0);
    c.Unload();
    ASSERT_TRUE(ended) << "the host's script did not end";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the host's script failed";
    auto fmd = snatest::Reports(SNACORE_FMD);
    // Must be an ASSERT, as fmd[0] is read next.
    ASSERT_EQ(static_cast<int>(fmd.size()), kHostUnits);
    EXPECT_EQ(fmd[0].bytes.size(), 1024u);
    EXPECT_EQ(fmd[0].a, 259u) << "only unit, no CDI or EBI, a response asked";
    EXPECT_EQ(snatest::Reports(SNACORE_UNBIND).size(), 1u);

    // The session checks above have already run; only the decoding is skipped.
    if (!HaveTshark()) GTEST_SKIP() << "tshark is not installed";
    // A hand-made ACTPU first: this tshark must take SAP 0x04 for SNA.
    const std::string hand = dir + "/hand.pcap";
    {
        snahost::Pcap p;
        ASSERT_TRUE(p.Open(hand));
        // The same 12 bytes as the script's first send.
        const std::uint8_t actpu[] = {0x2D, 0, 0, 0, 0, 1, 0x6B, 0x80, 0, 0x11, 0x01, 0x01};
        p.Write(true, 2, actpu, sizeof actpu);
    }
    const std::string protocols = CommandOutput("tshark -r '" + hand + "' -T fields -e frame.protocols -e sna.th.fid 2>/dev/null");
    // Empty output from tshark also ends here as a skip.
    if (protocols.find("llc:sna") == std::string::npos || protocols.find("0x02") == std::string::npos)
        GTEST_SKIP() << "this tshark does not dissect SAP 0x04 as SNA: " << protocols;
    // Every frame an SNA FID2 PIU, none malformed.
    const std::string fields = CommandOutput("tshark -r '" + pcap +
                                   "' -T fields -e sna.th.fid -e sna.rh.rri -e sna.rh.ru_category -e _ws.malformed 2>/dev/null");
    std::istringstream lines(fields);
    std::string line;
    int frames = 0, requests = 0, responses = 0;
    while (std::getline(lines, line)) {
        ++frames;
        // Columns are tab-separated and empty when a frame lacks the field. The category is read
        // only to step over it to the malformed column.
        std::istringstream cols(line);
        std::string fid, rri, category, malformed;
        std::getline(cols, fid, '\t');
        std::getline(cols, rri, '\t');
        std::getline(cols, category, '\t');
        std::getline(cols, malformed, '\t');
        EXPECT_EQ(fid, "0x02") << "frame " << frames;
        EXPECT_TRUE(malformed.empty()) << "frame " << frames << " malformed";
        (rri == "1" ? responses : requests)++;
    }
    // Four requests bring the session up and three take it down, each answered like the host data;
    // the terminal's units get no response. That makes 2 * 207 + 800 = 1214 frames: 1007 requests
    // and 207 responses.
    const int want = 2 * (4 + kHostUnits + 3) + kTerminalUnits;
    EXPECT_EQ(frames, want);
    EXPECT_EQ(requests, 4 + kHostUnits + 3 + kTerminalUnits);
    EXPECT_EQ(responses, 4 + kHostUnits + 3);
}

}  // namespace
