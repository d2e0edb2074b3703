// The modem simulator as a program: started with a script, it names its
// pseudo-terminal and socket, answers through a real port, logs with times
// and ends with its standard input.
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs the simulator binary as a child process and judges it only by its output, exit status and
// log. The first test forks it on two pipes, reads the names it prints, puts them in the
// environment, dials twice through COM3 and then closes its input. The log is read after the child
// has been waited for. The second test runs it through a shell with a script it must reject.
std::string Beside(const char* name) {
    char self[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so a failed readlink leaves the
    // bare name.
    return dir.substr(0, dir.rfind('/') + 1) + name;
}

TEST(ModemSimulatorProgram, AnswersThroughAPortAndLogs) {
    const char* tmpEnv = std::getenv("TMPDIR");
    std::string tmp = tmpEnv ? tmpEnv : "/tmp";
    std::string script = tmp + "/modem.script", log = tmp + "/modem.log", lines = tmp + "/modem.lines";
    // The temporary stream is destroyed at the end of this statement, so the script is on disk
    // before the fork.
    std::ofstream(script) << "# busy first, then a call\ndial BUSY\ndial CONNECT 14400\necho 0\n";
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    std::string program = Beside("tvmodemsim");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // If the child kept this write end, its own input would not reach end of file when the
        // parent closes in[1].
        close(in[1]);
        close(out[0]);
        execl(program.c_str(), program.c_str(), lines.c_str(), "--script", script.c_str(), "--log", log.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    // With the parent's copy closed, a child that dies early gives fscanf end of file instead of a
    // hang.
    close(out[1]);
    FILE* said = fdopen(out[0], "r");
    char device[256] = {}, socket[256] = {};
    ASSERT_EQ(fscanf(said, "DEVICE %255s LINES %255s", device, socket), 2);
    EXPECT_EQ(socket, lines);
    setenv("TARVIC_COM3", device, 1);
    setenv("TARVIC_COM3_LINES", socket, 1);

    HANDLE port = CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(port, INVALID_HANDLE_VALUE);
    // A read returns what is already there, or waits up to 100 ms for a first byte, so dial's loop
    // can check its three-second limit.
    COMMTIMEOUTS t{MAXDWORD, MAXDWORD, 100, 0, 1000};
    SetCommTimeouts(port, &t);
    auto dial = [&](const std::string& want) {
        DWORD done = 0;
        WriteFile(port, "ATDT5551234\r", 12, &done, nullptr);
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) {
            char buf[128];
            if (ReadFile(port, buf, sizeof buf, &done, nullptr)) got.append(buf, done);
        }
        return got;
    };
    EXPECT_NE(dial("BUSY").find("BUSY"), std::string::npos);
    EXPECT_NE(dial("CONNECT 14400").find("CONNECT 14400"), std::string::npos);
    DWORD status = 0;
    for (int i = 0; i < 300 && !(status & MS_RLSD_ON); ++i) {
        GetCommModemStatus(port, &status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(status & MS_RLSD_ON);
    CloseHandle(port);

    close(in[1]);  // the simulator ends with its input
    int wstatus = 0;
    // Waiting first means the log is complete when it is read below.
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    fclose(said);
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    std::string logged = text.str();
    EXPECT_NE(logged.find("got ATDT5551234"), std::string::npos);
    EXPECT_NE(logged.find("sent BUSY"), std::string::npos);
    EXPECT_NE(logged.find("carrier up"), std::string::npos);
    EXPECT_NE(logged.find("line DTR 0"), std::string::npos);  // the port's close
    // Each line starts with the seconds since the start.
    double seconds = -1;
    EXPECT_EQ(std::sscanf(logged.c_str(), "%lf", &seconds), 1);
    EXPECT_GE(seconds, 0);
}

TEST(ModemSimulatorProgram, ABadScriptLineIsNamed) {
    const char* tmpEnv = std::getenv("TMPDIR");
    std::string script = std::string(tmpEnv ? tmpEnv : "/tmp") + "/bad.script";
    std::ofstream(script) << "speed 9600\nredial 3\n";
    // popen captures only standard output, so the error stream is merged into it.
    std::string cmd = Beside("tvmodemsim") + " /tmp/unused.lines --script " + script + " 2>&1 </dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[256] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, p);
    int rc = pclose(p);
    EXPECT_NE(std::string(buf, n).find("bad script line: redial 3"), std::string::npos);
    EXPECT_EQ(WEXITSTATUS(rc), 2);
}

}  // namespace
