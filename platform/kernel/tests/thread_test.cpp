/*
 * Checks threads through their handles: a test starts one, waits on the handle and then reads the
 * exit code, once for a thread that returns and once for one that calls ExitThread. An atomic flag
 * keeps the second thread running while its unfinished state is examined. The last test covers the
 * creation requests that are turned down.
 */
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

DWORD WINAPI ReturnParam(LPVOID p) { return static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(p)); }

DWORD WINAPI WaitThenExit(LPVOID p) {
    auto* go = static_cast<std::atomic<bool>*>(p);
    while (!go->load()) Sleep(1);
    ExitThread(77);
}

TEST(Threads, HandleSignalsAtEndWithExitCode) {
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, ReturnParam, reinterpret_cast<LPVOID>(42), 0, &id);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_TRUE(CloseHandle(h));
}

TEST(Threads, StillActiveUntilExitThread) {
    std::atomic<bool> go{false};
    HANDLE h = CreateThread(nullptr, 0, WaitThenExit, &go, 0, nullptr);
    ASSERT_NE(h, nullptr);
    // The flag is still false, so these 30 ms must run out, and the STILL_ACTIVE check below does
    // not depend on timing.
    EXPECT_EQ(WaitForSingleObject(h, 30), static_cast<DWORD>(WAIT_TIMEOUT));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(h), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_FALSE(SetThreadPriority(h, 7));
    go = true;
    HANDLE both[] = {h};
    // A successful wait also means the thread has stopped reading `go`, which lives on this stack.
    EXPECT_EQ(WaitForMultipleObjects(1, both, TRUE, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(h, &code));
    EXPECT_EQ(code, 77u);
    CloseHandle(h);
}

TEST(Threads, RefusesNoStartAndSuspended) {
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, ReturnParam, nullptr, CREATE_SUSPENDED, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
