// A modal loop that a test leaves waiting with nothing that could end it
// fails that test at once; one that something can still wake waits on.
#include "dialogs_ids.h"
#include "msglog.h"

#include <platform/kernel.h>
#include <tvtest/sandbox.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace usertest;

namespace {

// Ends the dialog on IDCANCEL and in no other case, so without that command the modal loop goes
// on. Returning TRUE for WM_INITDIALOG leaves the initial focus to the system.
INT_PTR CALLBACK QuietProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(d, IDCANCEL);
        return TRUE;
    }
    return msg == WM_INITDIALOG;
}

class StuckLoop : public UserTest {};

TEST_F(StuckLoop, ADialogNobodyEndsFailsTheTestAtOnce) {
    HWND owner = Top("Owner");
    const std::string output = tvtest::SandboxDir() + "/stuck.txt";
    // The expected failure ends the process it happens in, so it is provoked in a child whose
    // stderr goes to a file for the checks below.
    const int rc = tvtest::RunInChild([&] {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        alarm(60);  // without the check the dialog would wait for ever
        DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, QuietProc, 0);
        return 0;
    });
    // The child's function returns 0 if the dialog ever ends, so 1 cannot come from there.
    EXPECT_EQ(rc, 1);
    const std::string said = tvtest::ReadHostFile(output);
    EXPECT_NE(said.find("StuckLoop.ADialogNobodyEndsFailsTheTestAtOnce"), std::string::npos) << said;
    EXPECT_NE(said.find("nothing that could ever wake it"), std::string::npos) << said;
}

TEST_F(StuckLoop, AnotherThreadCanStillEndIt) {
    HANDLE idle = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND owner = Top("Owner");
    Handlers()[owner] = [&](HWND, UINT msg, WPARAM, LPARAM lParam, LRESULT&) {
        if (msg == WM_ENTERIDLE) {
            *reinterpret_cast<HWND*>(GetWindowLongPtrA(owner, GWLP_USERDATA)) = reinterpret_cast<HWND>(lParam);
            // Set after the handle is stored, so the other thread does not read it too early.
            SetEvent(idle);
        }
        return false;
    };
    HWND dialog = nullptr;
    SetWindowLongPtrA(owner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&dialog));
    std::thread closer([&] {
        // Posted, not sent, so that EndDialog runs on the dialog's own thread from its modal loop.
        if (WaitForSingleObject(idle, 10000) == WAIT_OBJECT_0) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDD_ORDER), owner, QuietProc, 0), IDCANCEL);
    // The thread uses idle and dialog, so it must finish before either goes.
    closer.join();
    CloseHandle(idle);
}

}  // namespace
