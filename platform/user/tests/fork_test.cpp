// A test process that forks while it has windows: the child carries on the
// forking thread's windows; windows of threads that did not come along
// answer nothing instead of keeping the child waiting.
#include "dialogs_ids.h"
#include "msglog.h"

#include <platform/internal/user_internal.h>
#include <tvtest/sandbox.h>

#include <thread>

using namespace usertest;

namespace {

// Copies the typed name to the owner's title and ends with the id of the button, so that the title
// can be checked after the dialog is gone.
INT_PTR CALLBACK NameProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        char name[64];
        GetDlgItemTextA(dlg, IDC_NAME, name, sizeof name);
        SetWindowTextA(GetWindow(dlg, GW_OWNER), name);
        EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class Fork : public UserTest {};

TEST_F(Fork, TheChildRunsADialogOwnedByAWindowMadeBeforeTheFork) {
    HWND owner = Top("Owner");
    drive.Idle();
    // The lambda runs in the forked child and its return value comes back as rc. Each failing step
    // returns its own number, which shows the parent where the child stopped.
    const int rc = tvtest::RunInChild([&] {
        drive.Later(10, [] {
            for (char c : std::string("Kim")) {
                // The mask drops the shift flag and keeps the key. Shift is held for every letter
                // regardless, so "Kim" arrives as "KIM", the text expected below.
                const UINT vk = static_cast<UINT>(platform::user::KeyForChar(static_cast<BYTE>(c)) & 0xff);
                platform::user::InjectKey(VK_SHIFT, true);
                platform::user::InjectKey(vk, true);
                platform::user::InjectKey(vk, false);
                platform::user::InjectKey(VK_SHIFT, false);
            }
            platform::user::InjectKey(VK_RETURN, true);
            platform::user::InjectKey(VK_RETURN, false);
        });
        const INT_PTR r = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, NameProc, 0);
        // Shifted by 10 to stay apart from the codes below: a cancelled dialog gives 12, one that
        // could not be created gives 9.
        if (r != IDOK) return 10 + static_cast<int>(r);
        if (platform::testing::WindowText(owner) != "KIM") return 2;
        // Posting and then fetching the message shows that the window's queue still works in the
        // child.
        if (!PostMessageA(owner, WM_USER, 0, 0)) return 3;
        MSG m;
        if (!PeekMessageA(&m, owner, WM_USER, WM_USER, PM_REMOVE)) return 4;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(platform::testing::WindowText(owner), "Owner") << "the child changed its own copy";
    MSG m;
    // Another message may still be waiting here; only the child's WM_USER must not turn up in the
    // parent.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD) && m.message == WM_USER);
}

TEST_F(Fork, WindowsOfThreadsLeftBehindAnswerNothing) {
    HWND other = nullptr;
    DWORD otherThread = 0;
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread t([&] {
        other = CreateWindowExA(0, kLogClass, "Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
        otherThread = GetCurrentThreadId();
        // Set only after the handle and the thread id are stored, so the waiting thread can read
        // both.
        SetEvent(ready);
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
        DestroyWindow(other);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    const int rc = tvtest::RunInChild([&] {
        SetLastError(0);
        // The window's thread does not exist in the child. Sending must return 0 rather than wait
        // for an answer that cannot come.
        if (SendMessageA(other, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("changed")) != 0) return 1;
        if (PostMessageA(other, WM_USER, 0, 0)) return 2;
        // Posting fails with the error for an invalid window, as if the window had been destroyed.
        if (GetLastError() != ERROR_INVALID_WINDOW_HANDLE) return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(platform::testing::WindowText(other), "Other");
    // WM_QUIT makes GetMessageA return 0, so the thread leaves its loop and destroys its window
    // itself, as only the creating thread may. Joining before this would wait forever.
    PostThreadMessageA(otherThread, WM_QUIT, 0, 0);
    t.join();
    CloseHandle(ready);
}

}  // namespace
