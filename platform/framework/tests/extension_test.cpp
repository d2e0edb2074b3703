// Extension libraries: their classes and strings while loaded, nothing after.
#include <framework/afx.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>

TEST(ExtensionLibrary, JoinsAndLeavesTheResourceChain) {
    CString s;
    EXPECT_FALSE(s.LoadString(3000));
    HMODULE hExt = LoadLibraryA("TVFWEXT.DLL");
    ASSERT_NE(hExt, nullptr);
    ASSERT_TRUE(s.LoadString(3000));
    EXPECT_EQ(s, "From the extension");
    // The program's own strings come first.
    ASSERT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, "Hello from the table");
    EXPECT_EQ(AfxFindStringResourceHandle(3000), hExt);
    CObject* pOb = CRuntimeClass::CreateObject("CExtThing");
    ASSERT_NE(pOb, nullptr);
    delete pOb;
    EXPECT_TRUE(FreeLibrary(hExt));
    EXPECT_FALSE(s.LoadString(3000));
    EXPECT_EQ(CRuntimeClass::FromName("CExtThing"), nullptr);
}

TEST(ExtensionLibrary, StartsAtTheFirstFrameworkCallOfAProgramThatDidNotStartItEarly) {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = '\0';
    std::string program = self;
    program = program.substr(0, program.rfind('/')) + "/fwlatestart";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Its entry routine joins the resource chain from inside the
    // framework's first call: that must not wait on the chain's own lock.
    int status = -1;
    for (int waited = 0; waited < 20000 && waitpid(pid, &status, WNOHANG) != pid; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        FAIL() << "the program hung in its first framework call";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
