// The directory chooser over the classic open-file dialog.
#include "control_fixture.h"

#include <platform/commdlg.h>
#include <platform/user_input.h>

#include <cstring>
#include <string>

using namespace controltest;

namespace {

// Checks the folder chooser by answering its dialog from inside the call. TV_GetDirectory does not
// return until the dialog closes, so the click on OK or Cancel is queued first with drive.Later,
// and the dialog is found by its title. The path buffer is both input and output: it names the
// starting folder and receives the chosen one.
class Directory : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateDirectoryA("C:\\dirtest", nullptr);
        CreateDirectoryA("C:\\dirtest\\alpha", nullptr);
    }
    static HWND Dialog() { return FindWindowA(nullptr, "Directory"); }
    static void Ok() { SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
};

TEST_F(Directory, ChosenFolderWithoutTheDummyName) {
    bool fileColumnHidden = false;
    drive.Later(100, [&] {
        // The file list and the name field must be hidden, since only a folder is chosen. This is
        // read now because the dialog is gone once the call returns.
        fileColumnHidden =
            !IsWindowVisible(GetDlgItem(Dialog(), lst1)) && !IsWindowVisible(GetDlgItem(Dialog(), edt1));
        SetFocus(GetDlgItem(Dialog(), IDOK));
        Ok();
    });
    char path[512] = "C:\\dirtest\\alpha";
    EXPECT_EQ(TV_GetDirectory(path, parent), path);
    EXPECT_TRUE(fileColumnHidden);
    EXPECT_STRCASEEQ(path, "C:\\dirtest\\alpha");
}

TEST_F(Directory, DriveRootIsTheLetterAndColon) {
    drive.Later(100, [] {
        SetFocus(GetDlgItem(Dialog(), IDOK));
        Ok();
    });
    char path[512] = "C:\\";
    EXPECT_EQ(TV_GetDirectory(path, parent), path);
    // The root comes back without its backslash, whereas TV_GetDirectoryEx keeps it.
    EXPECT_STRCASEEQ(path, "C:");
}

TEST_F(Directory, CancelLeavesThePath) {
    drive.Later(100, [] { SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
    char path[512] = "C:\\dirtest";
    // Cancelling returns null instead of the buffer's address and leaves the text in the buffer as
    // it was.
    EXPECT_EQ(TV_GetDirectory(path, parent), nullptr);
    EXPECT_STREQ(path, "C:\\dirtest");
}

}  // namespace
