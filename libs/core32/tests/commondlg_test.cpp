/*
 * Opens the library's file, font and print dialogs and checks what they show, what they return and
 * which errors they report. WithDialog schedules a function that reads the open dialog into a
 * Shown record and then acts on it, while the wrapper under test blocks in its modal loop. The
 * helpers for splitting paths, making filter lists and choosing the dialog's look are tested
 * directly, without a window. Message boxes are collected by the driver, so a test can tell a
 * silent failure from a reported one.
 */
#include "../commondlg.h"
#include "control_fixture.h"

#include <platform/testing/cupsd.h>
#include <tvtest/sandbox.h>

#include <cstdlib>
#include <functional>

namespace {

class CommonDialogs : public ControlTest {
protected:
    // The test program's own module, whose string resources 110 to 113 play the part of a caller's
    // strings.
    HINSTANCE self = GetModuleHandleA(nullptr);

    void SetUp() override {
        ControlTest::SetUp();
        // Away from the screen's corner, so that a centred dialog is told
        // from one left where the dialog manager put it.
        MoveWindow(parent, 200, 150, 500, 400, FALSE);
        CreateDirectoryA("C:\\wrap", nullptr);
        // An open dialog accepts these as existing files. The mixed case of the first shows
        // whether a chosen name keeps its spelling.
        for (const char* name : {"C:\\wrap\\MixedCase.CFG", "C:\\wrap\\a.cfg", "C:\\top.cfg"}) {
            HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            CloseHandle(file);
        }
    }

    // What the file dialog showed when it came up.
    struct Shown {
        std::string title;
        std::string folder;
        std::string name;
        std::vector<std::string> filters;
        bool centred = false;
    };

    // Runs `call` while the dialog it opens is read into `shown` and then
    // given `act` (typically a name and OK).
    BOOL WithDialog(Shown& shown, const std::function<void(HWND)>& act, const std::function<BOOL()>& call) {
        // The function is scheduled before `call` runs, because `call` does not return until the
        // dialog has closed.
        drive.Later(10, [&] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            shown.title = platform::testing::WindowText(dialog);
            shown.folder = platform::testing::WindowText(GetDlgItem(dialog, stc1));
            shown.name = platform::testing::WindowText(GetDlgItem(dialog, edt1));
            const int count = static_cast<int>(SendDlgItemMessageA(dialog, cmb1, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                char text[MAX_PATH] = "";
                SendDlgItemMessageA(dialog, cmb1, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                // The texts are appended, so a Shown passed to a second dialog still holds the
                // filters of the first. Use a fresh one where the filters are compared.
                shown.filters.push_back(text);
            }
            RECT before, after;
            GetWindowRect(dialog, &before);
            // Centring a dialog that is already centred does not move it, so equal rectangles
            // before and after mean that the library had centred it.
            TVCenterWindow(dialog, nullptr);
            GetWindowRect(dialog, &after);
            shown.centred = EqualRect(&before, &after);
            act(dialog);
        });
        return call();
    }
    static std::function<void(HWND)> Choose(const std::string& name) {
        // The name is captured by value, because the returned function runs later, from the
        // dialog's message loop.
        return [name](HWND dialog) {
            SetDlgItemTextA(dialog, edt1, name.c_str());
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        };
    }
    static void Cancel(HWND dialog) { SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }
};

using Wrapper = BOOL (*)(HWND, LPSTR, int, LPCSTR, HINSTANCE, WORD, WORD, WORD);

}  // namespace

TEST_F(CommonDialogs, OpenWithTheLibrarysDefaultsKeepsTheChosenNamesCase) {
    // Both functions share one signature and must behave alike, so the same checks run through a
    // pointer to each.
    for (Wrapper open : {&TVGetOpenFileName, &TVGetOpenFileName2}) {
        Shown shown;
        char result[MAX_PATH] = "";
        ASSERT_TRUE(WithDialog(shown, Choose("MixedCase.CFG"), [&] {
            // A null module and zero IDs ask for the library's own title, extension and filters.
            return open(parent, result, sizeof result, "C:\\wrap\\Start.cfg", nullptr, 0, 0, 0);
        }));
        EXPECT_EQ(shown.title, "Open Configuration File");
        EXPECT_EQ(shown.filters, (std::vector<std::string>{"Configuration (*.cfg)", "All Files (*.*)"}));
        EXPECT_EQ(shown.name, "Start.cfg") << "the initial path's file is proposed";
        EXPECT_EQ(shown.folder, "c:\\wrap") << "in the initial path's folder";
        EXPECT_TRUE(shown.centred);
        // The folder shown above is in lower case, but the returned path keeps the case of the
        // caller's folder and of the file name.
        EXPECT_STREQ(result, "C:\\wrap\\MixedCase.CFG");
    }
    EXPECT_TRUE(drive.MessageBoxes().empty());
}

TEST_F(CommonDialogs, InitialPathsOfTheDriveRootAndWithoutAFolder) {
    // With the current folder away from the root, a dialog that opened on the bare "C:" would show
    // c:\wrap and fail the check.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\wrap"));
    Shown root, bare;
    char result[MAX_PATH] = "";
    ASSERT_TRUE(WithDialog(root, Choose("top.cfg"), [&] {
        return TVGetOpenFileName(parent, result, sizeof result, "C:\\top.cfg", nullptr, 0, 0, 0);
    }));
    EXPECT_EQ(root.folder, "c:\\") << "\"C:\" gets its backslash: the root, not the current folder";
    EXPECT_EQ(root.name, "top.cfg");
    EXPECT_STREQ(result, "C:\\top.cfg");
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\wrap")) << "the dialog moved it";
    EXPECT_FALSE(WithDialog(bare, Cancel, [&] {
        // Without a backslash the initial path has no folder and is dropped whole, so "*.exe" is
        // not proposed as a name.
        return TVGetOpenFileName(parent, result, sizeof result, "*.exe", nullptr, 0, 0, 0);
    }));
    EXPECT_EQ(bare.folder, "c:\\wrap") << "the current folder";
    EXPECT_EQ(bare.name, "*.cfg") << "nothing proposed: the first filter's pattern shows";
}

TEST(CommonDialogPaths, InitialPathSplit) {
    // The split is at the last backslash, which belongs to neither part except at a drive's root.
    // "C:\dir\" therefore gives "C:\dir" and no name. A path without a backslash gives two empty
    // parts, not a name.
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\dir\\sub\\file.cfg", "C:\\dir\\sub", "file.cfg"},
        {"C:\\file.cfg", "C:\\", "file.cfg"},
        {"C:\\dir\\", "C:\\dir", ""},
        {"\\file.cfg", "", "file.cfg"},
        {"file.cfg", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const CoreInitialPath split = CORE_SplitInitialPath(c.path);
        EXPECT_EQ(split.folder, c.folder) << c.path;
        EXPECT_EQ(split.name, c.name) << c.path;
    }
    const CoreInitialPath none = CORE_SplitInitialPath(nullptr);
    EXPECT_TRUE(none.folder.empty() && none.name.empty());
}

TEST(CommonDialogPaths, ExplorerLookOnWindows95AndFromNt4) {
    // Family 0 gets the Explorer look and family 2 does not, whatever the build. Family 1 depends
    // on the build, and the rows 1233 and 1234 pin the boundary.
    const struct {
        WORD os;
        DWORD build;
        bool explorer;
    } cases[] = {{0, 950, true}, {2, 0, false}, {1, 1057, false}, {1, 1233, false}, {1, 1234, true}, {1, 1381, true}};
    for (const auto& c : cases) EXPECT_EQ(CORE_ExplorerLook(c.os, c.build), c.explorer) << c.os << " " << c.build;
}

TEST(CommonDialogPaths, FilterSeparatorsBecomeZeros) {
    // The list ends in a separator on purpose. Turned into a zero, it stands before the string's
    // own terminator and makes the double zero that ends a filter list.
    char at[] = "VBA Files (*.vba)@*.vba@All Files (*.*)@*.*@";
    CORE_MakeFilterList(at);
    // The comparison takes the whole array by length, because a C string comparison would stop at
    // the first zero.
    EXPECT_EQ(std::string(at, sizeof at), std::string("VBA Files (*.vba)\0*.vba\0All Files (*.*)\0*.*\0\0", sizeof at));
    char empty[] = "";
    CORE_MakeFilterList(empty);
    EXPECT_STREQ(empty, "");
}

// Shift-JIS: 0x83 0x5C and 0x83 0x7C are single characters whose second
// bytes are a backslash and a bar.
class CommonDialogDoubleByte : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARVIC_SYSTEM_LOCALE", "ja-JP", 1);
        // Confirms that the setting took effect. In a single-byte code page the tests below would
        // treat the second bytes as real separators.
        ASSERT_EQ(GetACP(), 932u);
    }
    // The variable belongs to the whole process, so it is removed before other tests run.
    void TearDown() override { unsetenv("TARVIC_SYSTEM_LOCALE"); }
};

TEST_F(CommonDialogDoubleByte, NeitherTheSplitNorTheFilterBreaksACharacter) {
    // A search byte by byte would take 0x5C for the last backslash, cut the character in half and
    // leave "x.cfg" as the name.
    const CoreInitialPath split = CORE_SplitInitialPath("C:\\\x83\x5C" "x.cfg");
    EXPECT_EQ(split.folder, "C:\\");
    EXPECT_EQ(split.name, "\x83\x5C" "x.cfg");
    // The bar in 0x83 0x7C must stay, while the two real bars become zeros.
    char filter[] = "\x83\x7C (*.cfg)|*.cfg|";
    CORE_MakeFilterList(filter);
    EXPECT_EQ(std::string(filter, sizeof filter), std::string("\x83\x7C (*.cfg)\0*.cfg\0\0", sizeof filter));
}

TEST_F(CommonDialogs, CallersStringsWithAtSeparatorsAndAFiveCharacterExtension) {
    Shown open;
    char result[MAX_PATH] = "";
    EXPECT_FALSE(WithDialog(open, Cancel, [&] {
        // The module is the test program here, so the IDs are looked up in its strings and not in
        // the library's.
        return TVGetOpenFileName(parent, result, sizeof result, nullptr, self, 110, 111, 112);
    }));
    EXPECT_EQ(open.title, "Open Script File");
    EXPECT_EQ(open.filters, (std::vector<std::string>{"VBA Files (*.vba)", "Text Files (*.txt)", "All Files (*.*)"}));

    const struct {
        WORD extensionId;
        const char* expected;
    } saves[] = {{111, "C:\\wrap\\notes.VBA"}, {113, "C:\\wrap\\notes.LONGE"}, {0, "C:\\wrap\\notes.CFG"}};
    for (const auto& save : saves) {
        Shown shown;
        ASSERT_TRUE(WithDialog(shown, Choose("C:\\wrap\\notes"), [&] {
            return TVGetSaveFileName(parent, result, sizeof result, nullptr, self, 110, save.extensionId, 112);
        }));
        EXPECT_STREQ(result, save.expected);
    }
    Shown library;
    ASSERT_TRUE(WithDialog(library, Choose("C:\\wrap\\x"), [&] {
        return TVGetSaveFileName(parent, result, sizeof result, nullptr, nullptr, 110, 111, 112);
    }));
    EXPECT_EQ(library.title, "Save Configuration File As") << "no module: the library's strings";
    EXPECT_STREQ(result, "C:\\wrap\\x.CFG");
}

TEST_F(CommonDialogs, SavingOverAFileAsksFirst) {
    // The answer is set in advance because the question appears while the save dialog is still
    // running.
    drive.AnswerMessageBoxesWith(IDYES);
    Shown shown;
    char result[MAX_PATH] = "";
    ASSERT_TRUE(WithDialog(shown, Choose("a.cfg"), [&] {
        return TVGetSaveFileName(parent, result, sizeof result, "C:\\wrap\\a.cfg", nullptr, 0, 0, 0);
    }));
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_NE(drive.MessageBoxes()[0].text.find("already exists"), std::string::npos);
    EXPECT_STREQ(result, "C:\\wrap\\a.cfg");

    ASSERT_TRUE(WithDialog(shown, Choose("a.cfg"), [&] {
        // The driver's list grows over the whole test, so a count that stays at 1 means that this
        // second dialog asked nothing.
        return CORE_GetFileName(CoreFileDialog::Append, parent, result, sizeof result, "C:\\wrap\\a.cfg", nullptr, 0,
                                0, 0);
    }));
    EXPECT_EQ(drive.MessageBoxes().size(), 1u) << "a file appended to is no question";
}

TEST_F(CommonDialogs, ANameThatDoesNotFitTheCallersBufferGivesNothing) {
    // "C:\wrap\a.cfg" is 13 characters.
    const struct {
        // The size is what the wrapper is told; the real buffer is larger, so its old text can be
        // checked in full. The name needs 13 characters and a terminator: 13 fails and 14
        // succeeds.
        int size;
        BOOL chosen;
        const char* left;
    } cases[] = {{13, FALSE, "untouched"}, {14, TRUE, "C:\\wrap\\a.cfg"}};
    for (const auto& c : cases) {
        char result[MAX_PATH] = "untouched";
        Shown shown;
        EXPECT_EQ(WithDialog(shown, Choose("a.cfg"), [&] {
                      return TVGetOpenFileName(parent, result, c.size, "C:\\wrap\\", nullptr, 0, 0, 0);
                  }),
                  c.chosen)
            << c.size;
        EXPECT_STREQ(result, c.left) << c.size;
    }
    EXPECT_TRUE(drive.MessageBoxes().empty()) << "a name too long for the caller is no error to report";
}

TEST_F(CommonDialogs, CancelIsSilentAndRealErrorsAreReported) {
    char result[MAX_PATH] = "untouched";
    Shown shown;
    EXPECT_FALSE(WithDialog(shown, Cancel, [&] {
        return TVGetSaveFileName(parent, result, sizeof result, nullptr, nullptr, 0, 0, 0);
    }));
    EXPECT_TRUE(drive.MessageBoxes().empty());
    EXPECT_STREQ(result, "untouched");

    // Past the dialog's own 256 characters the system fails the call.
    const std::string longName(250, 'n');
    EXPECT_FALSE(WithDialog(shown, Choose(longName), [&] {
        return TVGetSaveFileName(parent, result, sizeof result, "C:\\wrap\\x", nullptr, 0, 0, 0);
    }));
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    // 0x3003 is the common dialogs' code for a file name buffer that is too small. The caller's
    // buffer is left alone in this case too.
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Error Code: 0x3003");
    EXPECT_EQ(drive.MessageBoxes()[0].caption, "Kestrova");
    EXPECT_STREQ(result, "untouched");
}

namespace {

// Counts calls to the caller's hook. The tests that use it reset it first, as it lives as long as
// the process.
int gCallerHookCalls = 0;
UINT_PTR CALLBACK CallerHook(HWND, UINT, WPARAM, LPARAM) {
    ++gCallerHookCalls;
    // Zero leaves the message to the dialog's own handling, so the hook would change nothing if it
    // were called.
    return 0;
}

}  // namespace

TEST_F(CommonDialogs, WrappersPutTheLibrarysHookInPlaceOfTheCallers) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = parent;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrInitialDir = "C:\\wrap";
    record.Flags = OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
    record.lpfnHook = CallerHook;
    gCallerHookCalls = 0;
    Shown shown;
    ASSERT_TRUE(WithDialog(shown, Choose("a.cfg"), [&] { return TVGetOpenFileNameWrapper(&record); }));
    EXPECT_STREQ(file, "C:\\wrap\\a.cfg");
    EXPECT_EQ(gCallerHookCalls, 0);
    // The caller's record itself is changed and stays so after the call, unlike the font dialog's,
    // which gets its hook back.
    EXPECT_EQ(record.lpfnHook, &FileCommonDlgHook);
    EXPECT_TRUE(shown.centred);

    record.lpfnHook = nullptr;
    // This time no hook is asked for, and the wrapper must set the flag as well as the pointer.
    record.Flags = 0;
    ASSERT_TRUE(WithDialog(shown, Choose("C:\\wrap\\b.cfg"), [&] { return TVGetSaveFileNameWrapper(&record); }));
    EXPECT_STREQ(file, "C:\\wrap\\b.cfg");
    EXPECT_TRUE(record.Flags & OFN_ENABLEHOOK);

    // A wrong structure size fails before a dialog opens, so the call is made without WithDialog.
    // Code 0x1 is the system's error for that size.
    record.lStructSize = 10;
    EXPECT_FALSE(TVGetOpenFileNameWrapper(&record));
    ASSERT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Error Code: 0x1");
}

TEST_F(CommonDialogs, FontDialogIsCalledFontsAndGivesTheRecordBack) {
    LOGFONTA font{};
    CHOOSEFONTA record{};
    // The size and owner are both wrong on purpose. The wrapper must correct them for the dialog
    // to open, and the corrected values stay in the record.
    record.lStructSize = 60;
    record.hwndOwner = reinterpret_cast<HWND>(0x7777);  // no window: the owner argument serves
    record.lpLogFont = &font;
    record.Flags = CF_SCREENFONTS;
    record.lpfnHook = CallerHook;
    gCallerHookCalls = 0;
    std::string caption;
    bool centred = false;
    HWND owner = nullptr;
    const auto look = [&](bool choose) {
        // `choose` is copied because `look` has already returned when the function runs. The other
        // locals belong to the test and can be captured by reference.
        drive.Later(10, [&, choose] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            caption = platform::testing::WindowText(dialog);
            owner = GetWindow(dialog, GW_OWNER);
            RECT before, after;
            GetWindowRect(dialog, &before);
            TVCenterWindow(dialog, nullptr);
            GetWindowRect(dialog, &after);
            centred = EqualRect(&before, &after);
            SendMessageA(dialog, WM_COMMAND, choose ? IDOK : IDCANCEL, 0);
        });
    };
    look(false);
    EXPECT_FALSE(TVChooseFont(parent, &record));
    EXPECT_TRUE(drive.MessageBoxes().empty()) << "a cancel is silent";
    EXPECT_EQ(caption, "Fonts");
    EXPECT_TRUE(centred);
    EXPECT_EQ(owner, parent);
    EXPECT_EQ(record.hwndOwner, parent);
    EXPECT_EQ(record.lStructSize, sizeof record);
    EXPECT_EQ(record.lpfnHook, &CallerHook) << "the caller's hook is put back";
    EXPECT_FALSE(record.Flags & CF_ENABLEHOOK);
    EXPECT_EQ(gCallerHookCalls, 0) << "and not called";

    look(true);
    EXPECT_TRUE(TVChooseFont(parent, &record));
    // The font record was all zeros, so a face name can only have come from the confirmed dialog.
    EXPECT_NE(font.lfFaceName[0], '\0');
}

TEST_F(CommonDialogs, PrintSetupAndItsProfileKey) {
    // The printers are a private print server's.
    if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
    // The listener is declared first, so it outlives the server whose queue sends to its port.
    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.Start());
    ASSERT_TRUE(cupsd.AddRawQueue("tvprinter", listener.Port(), true));
    std::string caption;
    const auto answer = [&](int id) {
        // As in the font test, the ID is copied because `answer` returns before the dialog opens.
        drive.Later(10, [&, id] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            caption = platform::testing::WindowText(dialog);
            SendMessageA(dialog, WM_COMMAND, id, 0);
        });
    };
    answer(IDCANCEL);
    EXPECT_FALSE(TVPrintSetup(parent));
    EXPECT_EQ(caption, "Print Setup");
    answer(IDOK);
    EXPECT_TRUE(TVPrintSetup(parent));

    // TRUE reads the kept printer and FALSE stores the current one. The first read finds no key
    // and returns 0; after the store it returns 9, the length of "tvprinter".
    EXPECT_EQ(TVGetPrivateProfilePrintSetup("C:\\print.ini", nullptr, TRUE), 0) << "nothing kept yet";
    EXPECT_TRUE(TVGetPrivateProfilePrintSetup("C:\\print.ini", nullptr, FALSE));
    EXPECT_EQ(TVGetPrivateProfilePrintSetup("C:\\print.ini", nullptr, TRUE),
              static_cast<int>(std::strlen("tvprinter")));
    char kept[64] = "";
    // The printer's name is kept in the same section as the custom colours, under its own key.
    GetPrivateProfileStringA("COLOR TEMPLATE", "Printer", "", kept, sizeof kept, "C:\\print.ini");
    EXPECT_STREQ(kept, "tvprinter");
}
