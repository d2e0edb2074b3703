// The engine against a real TN3270 server: a mainframe emulator's 3270
// console devices, with nothing loaded, showing their logo screen.
#include "enginefixture.h"

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
}

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace hosttest {
namespace {

// Each test gets its own emulator process, on a free loopback port and with a directory named
// after the test process's id.
class HerculesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // GTEST_SKIP leaves SetUp here, but TearDown still runs. It then finds pid at -1 and dir
        // empty, which is why both have such starting values.
        if (!OnPath("hercules")) GTEST_SKIP() << "hercules is not installed (tools/setup)";
        port = FreeLoopbackPort();
        dir = "/tmp/hosteng-herc-" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        config = dir + "/herc.cnf";
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the emulator starts and reads it. The two device lines, 0700 and 0701,
        // give room for two terminals.
        std::ofstream(config) << "CPUSERIAL 000611\nCPUMODEL 3090\nMAINSIZE 16\nNUMCPU 1\nCNSLPORT 127.0.0.1:" << port
                              << "\n0700 3270\n0701 3270\n";
        pid = SpawnPeer({"hercules", "-f", config, "-d"}, dir + "/herc.out");
        ASSERT_GT(pid, 0);
    }
    void TearDown() override {
        StopPeer(pid);
        // After a failed test the directory stays, with the configuration and the emulator's
        // output in it.
        if (!dir.empty() && !HasFailure()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        EngineTest::TearDown();
    }

    // Connects `d` to the emulator, trying while it is still starting.
    bool ConnectTo(hosteng::DisplayInterface* d) {
        auto* block = static_cast<hosteng::DataBlock3270*>(d->GetSessionData());
        std::strcpy(block->connection.hostName, "127.0.0.1");
        block->connection.port = static_cast<uint16_t>(port);
        block->connection.model = 2;
        return d->ConnectHost();
    }

    int port = 0;
    pid_t pid = -1;
    std::string config;
    std::string dir;
};

TEST_F(HerculesTest, LogoScreenNamesVersionAndDevice) {
    OpenEngine();
    if (HasFatalFailure()) return;
    // The emulator opens its console port a moment after it starts.
    for (int attempt = 0; attempt < 40; ++attempt) {
        // A "state 4" left from the previous attempt would end the next Pump at once, before the
        // new connection had its chance.
        sink.events.clear();
        ASSERT_TRUE(ConnectTo(display));
        // Pump stops on either outcome, but just state 1 leaves the loop. After state 4 the loop
        // waits and connects again, up to 40 times.
        if (Pump([&] { return sink.Has("state 1") || sink.Has("state 4"); }) && sink.Has("state 1")) break;
        platform::loop::PollDescriptors(250);
    }
    ASSERT_TRUE(sink.Has("state 1"));
    ASSERT_TRUE(Pump([&] { return Screen().find("Device number") != std::string::npos; })) << Screen();
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows[0].substr(0, 25), " Hercules Version  : 3.13");
    EXPECT_EQ(rows[6].substr(0, 25), " Device number     : 0700");

    // A second terminal gets the second device.
    hosteng::DisplayInterface* second = GetDisplayInterface(nullptr);
    ASSERT_NE(second, nullptr);
    RecordingSink sink2;
    ASSERT_TRUE(second->Open(nullptr, "", 1, 1));
    RECT r{0, 0, 800, 600};
    CWnd* w2 = second->CreateEmulationWindow(nullptr, 1, &r);
    ASSERT_NE(w2, nullptr);
    second->SetEventSink(&sink2);
    ASSERT_TRUE(ConnectTo(second));
    // Asks the second engine's window for its text, since Screen() reads the first one. The answer
    // is copied out of the shared buffer before another call can overwrite it.
    auto text2 = [&] {
        platform::testing::RemoteTextAnswer answer{buffer, sizeof buffer, 0};
        ::SendMessageA(w2->GetSafeHwnd(), platform::testing::RemoteTextMessage(), 0, reinterpret_cast<LPARAM>(&answer));
        return std::string(buffer, answer.length);
    };
    EXPECT_TRUE(Pump([&] { return text2().find(" Device number     : 0701") != std::string::npos; })) << text2();
    // The second engine goes while sink2 is still in scope, because it was given a pointer to that
    // sink.
    ClearDisplayInterface(0, second);
}

}  // namespace
}  // namespace hosttest
