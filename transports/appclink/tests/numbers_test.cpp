// Shared session numbers across processes: sessions without a device name
// take the first free number of "SessionInfoShared"; helpers of this test
// program hold numbers in processes of their own.
#include "appcfixture.h"

#include <csignal>
#include <sys/wait.h>

namespace {

using namespace appctest;

void NoDevice(APPC_SESSION* r) {
    r->kind = 2;
    std::strcpy(r->routerSystem, "HOSTA");
}

// APPC_TEST_HELPER=claim:K: connects K sessions without device names,
// sets the event named by APPC_TEST_READY, then serves until killed; when
// the event APPC_TEST_RELEASE is set it deactivates its session 0 and sets
// APPC_TEST_RELEASED.
int RunHelper(const std::string& mode) {
    const int k = std::atoi(mode.c_str() + 6);
    for (int n = 0; n < k; ++n) {
        DWORD out[2] = {};
        if (ActConnDll(n, out, APPC_PROVIDER_ROUTER) != 1) return 2;
        tvds5250sim::QueueRequestWith(n, APPC_REQ_CONNECT, NoDevice);
        PostMessageA(reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0])), WM_APPC_REQUEST + n, 0, 0);
        if (!Pump([&] {
                APPC_SESSION* r = tvds5250sim::Record(n);
                return r && r->allocated;
            }, 10000))
            return 3;
    }
    HANDLE ready = OpenEvent(EVENT_MODIFY_STATE, FALSE, std::getenv("APPC_TEST_READY"));
    HANDLE release = OpenEvent(SYNCHRONIZE, FALSE, "APPC_TEST_RELEASE");
    if (!ready) return 4;
    SetEvent(ready);
    for (;;) {
        Pump([] { return false; }, 20);
        if (release && WaitForSingleObject(release, 0) == WAIT_OBJECT_0) {
            CloseHandle(release);
            release = nullptr;
            DWORD out = 0;
            DesactConnDll(0, &out);
            HANDLE released = OpenEvent(EVENT_MODIFY_STATE, FALSE, "APPC_TEST_RELEASED");
            if (released) SetEvent(released);
        }
    }
}

[[maybe_unused]] const bool g_helperRan = [] {
    if (const char* mode = std::getenv("APPC_TEST_HELPER")) _exit(RunHelper(mode));
    return false;
}();

class AppcNumbers : public AppcTest {
protected:
    void TearDown() override {
        for (pid_t pid : helpers_) {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
        AppcTest::TearDown();
    }

    pid_t Helper(int claims, const std::string& ready) {
        HANDLE event = CreateEvent(nullptr, TRUE, FALSE, ready.c_str());
        EXPECT_TRUE(event);
        const pid_t pid =
            tvtest::StartSelf({"APPC_TEST_HELPER=claim:" + std::to_string(claims), "APPC_TEST_READY=" + ready});
        EXPECT_GT(pid, 0);
        helpers_.push_back(pid);
        EXPECT_EQ(WaitForSingleObject(event, 60000), WAIT_OBJECT_0);
        CloseHandle(event);
        return pid;
    }

    // Asks session n for a connect without a device name; the suffix the
    // partner saw (two EBCDIC bytes), or empty when the connect failed.
    std::vector<std::uint8_t> ConnectUnnamed(int n) {
        const std::size_t allocations = Of(appchost::EventKind::Allocate).size();
        const int failures = Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_DISCONNECTED);
        tvds5250sim::QueueRequestWith(n, APPC_REQ_CONNECT, NoDevice);
        PostMessageA(windows_[n], WM_APPC_REQUEST + n, 0, 0);
        EXPECT_TRUE(Pump([&] {
            return Of(appchost::EventKind::Allocate).size() > allocations ||
                   Count(tvds5250sim::Calls(), "ProcessStatus", APPC_ST_DISCONNECTED) > failures;
        }));
        auto all = Of(appchost::EventKind::Allocate);
        if (all.size() == allocations) return {};
        return {all.back().data[87], all.back().data[88]};
    }

    std::vector<pid_t> helpers_;
};

using Suffix = std::vector<std::uint8_t>;

TEST_F(AppcNumbers, TwoSessionsOfOneProcessEachKeepTheirOwn) {
    StartHost("allocate\n");
    Activate(0);
    Activate(1);
    EXPECT_EQ(ConnectUnnamed(0), (Suffix{0xE2, 0xF1}));
    EXPECT_EQ(ConnectUnnamed(1), (Suffix{0xE2, 0xF2}));
    Deactivate(0);
    Activate(2);
    EXPECT_EQ(ConnectUnnamed(2), (Suffix{0xE2, 0xF1})) << "the number of the session that ended";
    Activate(3);
    EXPECT_EQ(ConnectUnnamed(3), (Suffix{0xE2, 0xF3})) << "session 1 still holds 2";
}

TEST_F(AppcNumbers, ClaimsOfOtherProcessesAreHonouredAndThoseOfKilledOnesFreed) {
    StartHost("allocate\n");
    // The helpers' calls of the data-stream side go to this file.
    WriteIni(socket_, "C:\\DS5250.LOG");
    const std::string log = tvtest::DriveC() + "/DS5250.LOG";
    const pid_t first = Helper(10, "APPC_TEST_READY_A");
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, "APPC_TEST_RELEASE");
    HANDLE released = CreateEvent(nullptr, TRUE, FALSE, "APPC_TEST_RELEASED");
    Helper(10, "APPC_TEST_READY_B");
    ASSERT_EQ(Of(appchost::EventKind::Allocate).size(), 20u);
    const std::string calls = tvtest::ReadHostFile(log);
    EXPECT_NE(calls.find(std::to_string(first) + " ProcessShowMess session=9 code=0 ind=0 reason=0 length=0 request=0 "
                                                 "text=Trying to connect to HOSTA"),
              std::string::npos)
        << calls.substr(0, 400);

    Activate(0);
    EXPECT_EQ(ConnectUnnamed(0), Suffix{}) << "all 20 are claimed";
    auto status = tvds5250sim::CallsOf("ProcessStatus");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back().code, APPC_ST_DISCONNECTED);
    EXPECT_EQ(status.back().reason, 31);

    // The second helper ends its session 0, which held 11.
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(released, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(ConnectUnnamed(0), (Suffix{0xE3, 0xF1}));

    // The first helper is killed holding 1 to 10.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    Activate(1);
    EXPECT_EQ(ConnectUnnamed(1), (Suffix{0xE2, 0xF1}));
    CloseHandle(release);
    CloseHandle(released);
}

}  // namespace
