// The file name request: the dialog it shows, the Append box and the name
// it gives back.
#include "../filespec.h"
#include "../tnapp.h"

#include <platform/commdlg.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(FileNameRequest, OnlyTheFileNamesDoubledDotIsCut) {
    // Two dots that belong to a folder stay, whether they lead the path or sit inside a folder's
    // name as in a..b. In the last part x..log the cut starts at the second dot, which leaves
    // "x.", and LOG in capitals is cut alike.
    const struct {
        const char* chosen;
        const char* given;
    } cases[] = {
        {"..\\logs\\x.log", "..\\logs\\x.log"},
        {"C:\\a..b\\x.log", "C:\\a..b\\x.log"},
        {"C:\\logs\\x..log", "C:\\logs\\x."},
        {"x..LOG", "x."},
        {".\\telnet.cap", ".\\telnet.cap"},
        {"../up/y.cap", "../up/y.cap"},
        {"C:\\plain", "C:\\plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(FILESPEC_CutDoubledDot(c.chosen), c.given) << c.chosen;
}

// Runs the request against a folder holding one existing file. Ask notes the title, folder and
// name the dialog opened with, so a test can check them after the dialog has gone.
class FileNameDialog : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND owner = nullptr;
    std::string title, folder, name;

    void SetUp() override {
        TNAPP_SetInstance(::GetModuleHandleA(nullptr));
        owner = ::CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                  nullptr, nullptr);
        ::CreateDirectoryA("C:\\caps", nullptr);
        // An empty old.cap is enough for the overwrite question. Its folder then becomes the
        // current one, which is what the "." in ".\telnet.cap" stands for.
        HANDLE f = ::CreateFileA("C:\\caps\\old.cap", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ::CloseHandle(f);
        ::SetCurrentDirectoryA("C:\\caps");
        // Set ahead of the dialog, since the overwrite question comes up inside the OK press. No
        // sends the user back to the open dialog.
        drive.AnswerMessageBoxesWith(IDNO);
    }
    void TearDown() override { ::DestroyWindow(owner); }
    // Runs the request while `act` fills and closes the dialog.
    int Ask(char* path, const std::function<void(HWND dialog, HWND child)>& act, int* checked) {
        // Queued before the request, which does not return until the dialog closes. That also
        // keeps the locals captured by reference alive while the action runs.
        drive.Later(10, [&, act] {
            HWND dialog = ::GetActiveWindow();
            // The three texts are read before act, because act closes the dialog.
            title = platform::testing::WindowText(dialog);
            folder = platform::testing::WindowText(::GetDlgItem(dialog, stc1));
            name = platform::testing::WindowText(::GetDlgItem(dialog, edt1));
            HWND child = ::FindWindowExA(dialog, nullptr, nullptr, nullptr);
            // The Append box sits in a child window of the dialog, not directly on it, so the
            // children are walked until one owns the control. If none does, child ends as null and
            // act has to cope with that.
            while (child != nullptr && ::GetDlgItem(child, static_cast<int>(IDC_FILESPEC_CHECK)) == nullptr) {
                child = ::FindWindowExA(dialog, child, nullptr, nullptr);
            }
            act(dialog, child);
        });
        return FILESPEC_GetFileName(owner, path, 11109, 11110, 0, "Append", checked);
    }
};

TEST_F(FileNameDialog, StartsInThePathsFolderAndAppendAsksNoOverwriteQuestion) {
    char path[260] = ".\\telnet.cap";
    // Starts at -1, which is neither checked nor unchecked, so the 1 seen later must have been
    // written by the request.
    int checked = -1;
    ASSERT_EQ(Ask(path,
                  [](HWND dialog, HWND child) {
                      ASSERT_NE(child, nullptr) << "the Append box's template";
                      ::CheckDlgButton(child, static_cast<int>(IDC_FILESPEC_CHECK), BST_CHECKED);
                      ::SendMessageA(child, WM_COMMAND, IDC_FILESPEC_CHECK, 0);
                      ::SetDlgItemTextA(dialog, edt1, "C:\\caps\\old.cap");
                      ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                  },
                  &checked),
              1);
    EXPECT_EQ(title, "Capture incoming data to file");
    EXPECT_EQ(name, "telnet.cap");
    EXPECT_EQ(folder, "c:\\caps") << "the folder \".\" is the current one";
    EXPECT_EQ(checked, 1);
    EXPECT_STREQ(path, "C:\\caps\\old.cap");
    EXPECT_TRUE(drive.MessageBoxes().empty()) << "appending replaces nothing";
}

TEST_F(FileNameDialog, UncheckedAnExistingFileIsAskedAboutAndCancelKeepsThePath) {
    char path[260] = "C:\\caps\\new.cap";
    int checked = -1;
    EXPECT_EQ(Ask(path,
                  [](HWND dialog, HWND) {
                      ::SetDlgItemTextA(dialog, edt1, "C:\\caps\\old.cap");
                      ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
                      // Answered No: the dialog stays; cancel it.
                      ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
                  },
                  &checked),
              0);
    // One question in total: OK raised it, and the Cancel that followed asked nothing more.
    EXPECT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_STREQ(path, "C:\\caps\\new.cap");
    // A cancelled request writes neither the path nor the check state, so the starting -1 is still
    // there.
    EXPECT_EQ(checked, -1);
}

}  // namespace
