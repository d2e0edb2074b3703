// The extended directory chooser: the path field, its checks and creating
// missing folders.
#include "control_fixture.h"

#include <platform/commdlg.h>

#include <string>

using namespace controltest;

namespace {

// Checks the chooser that has an editable path field, including its error messages and the
// creation of folders. Each call to TV_GetDirectoryEx blocks while the dialog is open, so typing,
// confirming and cancelling are queued beforehand at rising delays. Message boxes are answered
// automatically with the button set through the driver, and LastBoxText reads back what the latest
// one said. A nonzero result means a folder was accepted; cancelling gives 0.
class DirectoryEx : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        CreateDirectoryA("C:\\direx", nullptr);
        // A message box would otherwise hold up the test, so the answer is set before any dialog
        // opens. Tests that expect a question replace it.
        drive.AnswerMessageBoxesWith(IDOK);
    }
    static HWND Dialog() { return FindWindowA(nullptr, "Directory"); }
    // Types a path into the path field and confirms it with OK from elsewhere.
    static void Confirm(const char* path) {
        HWND field = GetDlgItem(Dialog(), 1153);
        SetWindowTextA(field, path);
        SetFocus(GetDlgItem(Dialog(), IDOK));
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    static void Cancel() { SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }
    // Gives an empty string when no box has appeared, so a search for a message fails normally.
    std::string LastBoxText() {
        auto boxes = drive.MessageBoxes();
        return boxes.empty() ? std::string() : boxes.back().text;
    }
};

// The start folder and the typed path are both the root, and the backslash must survive in the
// result.
TEST_F(DirectoryEx, DriveRootKeepsItsSeparator) {
    drive.Later(100, [] { Confirm("C:\\"); });
    char buffer[64];
    EXPECT_NE(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, 0), 0);
    EXPECT_STRCASEEQ(buffer, "C:\\");
}

TEST_F(DirectoryEx, ExistingFolderAndAShortBuffer) {
    drive.Later(100, [] { Confirm("C:\\direx"); });
    char buffer[64];
    EXPECT_NE(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, 0), 0);
    EXPECT_STRCASEEQ(buffer, "C:\\direx");
    // The queued step runs once, so the second call needs its own.
    drive.Later(100, [] { Confirm("C:\\direx"); });
    // Six bytes hold five characters and the terminator, so C:\direx is cut to C:\di. The call
    // still reports success.
    char shortBuffer[6];
    EXPECT_NE(TV_GetDirectoryEx(parent, "C:\\", shortBuffer, sizeof shortBuffer, 0), 0);
    EXPECT_STRCASEEQ(shortBuffer, "C:\\di");
    // Nothing is queued to close a dialog here: without a buffer the call has to return 0 by
    // itself.
    EXPECT_EQ(TV_GetDirectoryEx(parent, "C:\\", nullptr, 10, 0), 0);
}

struct WrongCase {
    const char* typed;
    const char* message;
};

TEST_F(DirectoryEx, WrongPathsAreReportedAndKept) {
    // One case for each check: a character not allowed in a path, a drive that is missing, and a
    // folder missing on a drive that exists.
    const WrongCase cases[] = {
        {"C:\\dir*", "This pathname is not valid."},
        {"Q:\\nowhere", "The drive does not exist."},
        {"C:\\direx\\missing", "This path does not exist."},
    };
    for (const WrongCase& c : cases) {
        std::string field;
        drive.Later(100, [&] { Confirm(c.typed); });
        // The rejected path must leave the dialog open with the typed text still in the field.
        // This later step reads the field and then cancels, which lets the call return.
        drive.Later(300, [&] {
            field = platform::testing::WindowText(GetDlgItem(Dialog(), 1153));
            Cancel();
        });
        // The text put in beforehand shows that a cancelled call writes nothing to the buffer.
        char buffer[64] = "kept";
        EXPECT_EQ(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, 0), 0) << c.typed;
        EXPECT_NE(LastBoxText().find(c.message), std::string::npos) << c.typed << ": " << LastBoxText();
        EXPECT_EQ(field, c.typed);
        EXPECT_STREQ(buffer, "kept");
    }
}

TEST_F(DirectoryEx, MissingFolderIsCreatedLevelByLevelWithItsCase) {
    // With TVDIR_ALLOWCREATE a missing folder leads to a question instead of an error, and IDYES
    // agrees to it. Both New and Deeper are missing, so two levels have to be created.
    drive.AnswerMessageBoxesWith(IDYES);
    drive.Later(100, [] { Confirm("C:\\direx\\New\\Deeper"); });
    char buffer[64];
    EXPECT_NE(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, TVDIR_ALLOWCREATE), 0);
    EXPECT_NE(LastBoxText().find("Do you want to create it?"), std::string::npos);
    EXPECT_STRCASEEQ(buffer, "C:\\direx\\New\\Deeper");
    DWORD attributes = GetFileAttributesA("C:\\direx\\New\\Deeper");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    WIN32_FIND_DATAA found{};
    // Looking the folder up returns its name as stored on disk. The comparison below minds upper
    // and lower case, unlike the one on the returned path.
    HANDLE h = FindFirstFileA("C:\\direx\\New", &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(found.cFileName, "New") << "created as typed";
    FindClose(h);
}

// The name exists but belongs to a plain file, and the dialog answers as if the path were missing.
TEST_F(DirectoryEx, ReadOnlyFileIsNotAFolder) {
    HANDLE f = CreateFileA("C:\\direx\\plain", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    SetFileAttributesA("C:\\direx\\plain", FILE_ATTRIBUTE_READONLY);
    drive.Later(100, [] { Confirm("C:\\direx\\plain"); });
    drive.Later(300, [] { Cancel(); });
    char buffer[64];
    EXPECT_EQ(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, 0), 0);
    EXPECT_NE(LastBoxText().find("This path does not exist."), std::string::npos) << LastBoxText();
    // Windows refuses to delete a read-only file, so the attribute is taken off again.
    SetFileAttributesA("C:\\direx\\plain", FILE_ATTRIBUTE_NORMAL);
}

}  // namespace

namespace {

TEST_F(DirectoryEx, CreateButton) {
    bool hasButton = false;
    std::string afterExisting;
    // Three steps run inside one open dialog: Create on an existing folder, Create on a new one,
    // then Cancel. The delays keep them in that order.
    drive.Later(100, [&] {
        HWND button = GetDlgItem(Dialog(), 1026);
        hasButton = button && platform::testing::WindowText(button) == "&Create";
        SetWindowTextA(GetDlgItem(Dialog(), 1153), "C:\\direx");
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(1026, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    });
    drive.Later(300, [&] {
        // Read before the second click, which could bring up a box of its own.
        afterExisting = LastBoxText();
        SetWindowTextA(GetDlgItem(Dialog(), 1153), "C:\\direx\\Made");
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(1026, BN_CLICKED), 0);
    });
    drive.Later(600, [] { Cancel(); });
    char buffer[64];
    // The result is 0 because the dialog was cancelled, yet the folder made by the button stays on
    // disk.
    EXPECT_EQ(TV_GetDirectoryEx(parent, "C:\\", buffer, sizeof buffer, TVDIR_ALLOWCREATE), 0);
    EXPECT_TRUE(hasButton);
    EXPECT_NE(afterExisting.find("Directory already exists."), std::string::npos) << afterExisting;
    DWORD attributes = GetFileAttributesA("C:\\direx\\Made");
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
