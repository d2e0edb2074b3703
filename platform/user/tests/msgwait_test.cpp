// MsgWaitForMultipleObjects: objects, the thread's messages and the
// time-out end the wait, whichever comes first.
#include <platform/msgwait.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, from a clock that does not jump when the system time is set.
long long Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

TEST(MsgWait, AnObjectAMessageOrTheTimeOutEndsTheWait) {
    // Manual-reset and unsignalled: the waits before SetEvent cannot end through it, and a wait
    // that it ends does not reset it.
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    auto start = Clock::now();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 120, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    // Ten milliseconds less than the time-out, to allow for rounding and coarse timers.
    EXPECT_GE(Since(start), 110);

    // A post from another thread wakes the wait at once, not after a slice.
    const DWORD self = GetCurrentThreadId();
    std::thread poster([self] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        PostThreadMessageA(self, WM_USER + 5, 0, 0);
    });
    start = Clock::now();
    // The queue's index comes after the last object's, so with one object a message gives
    // WAIT_OBJECT_0 + 1 and the event would give WAIT_OBJECT_0.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    EXPECT_LT(Since(start), 1000);
    poster.join();
    // A message already waiting counts, until it is taken.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    MSG msg;
    // Taking the message empties the queue; otherwise the wait below would report it again instead
    // of timing out.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 5));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));

    std::thread setter([event] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        SetEvent(event);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    // Without objects it is a wait for the queue alone.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    // A null window posts to the calling thread's own queue. With no objects the queue's index is
    // 0, so the result is plain WAIT_OBJECT_0.
    PostMessageA(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT), WAIT_OBJECT_0);
    // Removed so that a later test in this process does not find it waiting.
    PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
    CloseHandle(event);
}

TEST(MsgWait, AStartedProcessIsWaitedFor) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // An array rather than a literal, because CreateProcess takes a writable command line. The 0.2
    // second sleep outlasts the first wait of 10 ms and ends well inside the second of 5000 ms.
    char line[] = "\"Z:\\bin\\sh\" -c \"sleep 0.2; exit 3\"";
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 10, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0) << "an ended process stays signalled";
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, 3u);
    // Thread and process handles are both the caller's to close; the exit code had to be read
    // before the process handle went.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}
