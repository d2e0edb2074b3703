// The partner as a program of its own (tools/appc-host), as a developer
// runs it beside a caller.
#include "appcfixture.h"

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>

namespace {

using namespace appctest;

// Holds the pid of a forked partner so that it is ended even when an ASSERT leaves the test body
// early.
class AppcHostProcess : public AppcTest {
protected:
    void TearDown() override {
        AppcTest::TearDown();
        // The guard matters: kill with -1 would signal every process this user may signal, and
        // with 0 the whole process group. The waitpid reaps the child so no zombie stays behind.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid_ = -1;
};

TEST_F(AppcHostProcess, ServesAWinAppcSessionAndNeverPrintsThePassword) {
    const std::string dir = tvtest::SandboxDir();
    tvtest::WriteHostFile(dir + "/host.script", "allocate\ndata C8C5D3D3D6 what=1\n");
    const std::string out = dir + "/host.out";
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        execl(TV_APPC_HOST, TV_APPC_HOST, "--socket", socket_.c_str(), (dir + "/host.script").c_str(), nullptr);
        // Reached only when execl fails; _exit ends the child without running the test program's
        // exit handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    // The partner starts asynchronously, so the session is activated only once its output says it
    // is listening.
    ASSERT_TRUE(Pump([&] { return tvtest::ReadHostFile(out).find("listening") != std::string::npos; }));
    Activate(0, APPC_PROVIDER_WINAPPC);
    Connect(0, [](APPC_SESSION* r) {
        r->kind = 2;
        std::strcpy(r->partner, "HOSTA");
        std::strcpy(r->wDevice, "DSP01");
        std::strcpy(r->userId, "USER1");
        std::strcpy(r->password, "PASSWD");
    });
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessLuLuData")[0].data,
              (std::vector<std::uint8_t>{0xC8, 0xC5, 0xD3, 0xD3, 0xD6}));
    // The output is read only after the delivery is logged; read earlier, a missing password could
    // just mean that nothing had been printed yet.
    ASSERT_TRUE(Pump([&] { return tvtest::ReadHostFile(out).find("delivered") != std::string::npos; }));
    const std::string printed = tvtest::ReadHostFile(out);
    EXPECT_NE(printed.find("allocate system= partner=HOSTA"), std::string::npos) << printed;
    // Neither as text nor in EBCDIC (D7 C1 E2 E2 E6 C4).
    EXPECT_EQ(printed.find("PASSWD"), std::string::npos);
    EXPECT_EQ(printed.find("\xD7\xC1\xE2\xE2\xE6\xC4"), std::string::npos);
}

TEST_F(AppcHostProcess, ABadScriptIsRefusedWithItsLine) {
    const std::string dir = tvtest::SandboxDir();
    tvtest::WriteHostFile(dir + "/bad.script", "allocate\nfly away\n");
    const std::string command = std::string(TV_APPC_HOST) + " --socket " + socket_ + " " + dir + "/bad.script 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    char text[256] = {};
    // fread returns at end of file or after 255 bytes, so the short message, stderr included
    // through 2>&1, is complete before pclose collects the exit status.
    const std::size_t n = fread(text, 1, sizeof text - 1, p);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
    EXPECT_EQ(std::string(text, n), "appc-host: line 2: fly away\n");
}

}  // namespace
