/*
 * Runs the Open and Save dialogs against a small folder tree on disk. The calls block while a
 * dialog is up, so a test schedules its user actions with drive.Later first and checks the results
 * after the call returns. The hooks leave window handles in function-local statics, where the
 * scheduled lambdas pick them up. Delays order the steps: what is due at 1000 relies on the state
 * left by what ran at 100. The last test uses the Explorer style, in which the hook belongs to a
 * child dialog, and has its own statics for what that hook receives.
 */
#include <platform/commdlg.h>
#include <platform/files.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

HWND& Dialog() {
    static HWND d = nullptr;
    return d;
}

class FileDialogs : public ::testing::Test {
protected:
    // Builds the tree that the expected lists and paths below are written against. Directory
    // results are ignored, so folders that already exist do no harm, and CREATE_ALWAYS empties a
    // file that is already there. Dialog() is cleared because the static outlives each test.
    void SetUp() override {
        root = "C:\\fdtest";
        CreateDirectoryA(root.c_str(), nullptr);
        CreateDirectoryA((root + "\\alpha").c_str(), nullptr);
        CreateDirectoryA((root + "\\alpha\\inner").c_str(), nullptr);
        CreateDirectoryA((root + "\\beta").c_str(), nullptr);
        for (const char* f : {"\\one.txt", "\\two.log", "\\alpha\\three.txt"}) {
            HANDLE h = CreateFileA((root + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            CloseHandle(h);
        }
        Dialog() = nullptr;
    }
    void TearDown() override { drive.DestroyAll(); }

    // Reads a control's entries in display order. The caller passes the count and text messages
    // that suit the control's class. An error count of -1 skips the loop and gives an empty list.
    static std::vector<std::string> Items(int id, UINT countMsg, UINT textMsg) {
        std::vector<std::string> out;
        int n = static_cast<int>(SendDlgItemMessageA(Dialog(), id, countMsg, 0, 0));
        for (int i = 0; i < n; ++i) {
            char buf[MAX_PATH] = "";
            SendDlgItemMessageA(Dialog(), id, textMsg, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
            out.push_back(buf);
        }
        return out;
    }
    static void Press(UINT vk) {
        platform::user::InjectKey(vk, true);
        platform::user::InjectKey(vk, false);
    }
    // Item rectangles are in the list's client coordinates, hence the conversion to screen before
    // injecting. The item has to be scrolled into view already, since the centre of its rectangle
    // is clicked as it stands.
    static void DoubleClickItem(int id, int index) {
        HWND l = GetDlgItem(Dialog(), id);
        RECT r{};
        SendMessageA(l, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(l, &p);
        platform::user::InjectMouseMove(p);
        // Two press and release pairs at one unmoved point make up the double click.
        for (int k = 0; k < 2; ++k) {
            platform::user::InjectMouseButton(0, true, p);
            platform::user::InjectMouseButton(0, false, p);
        }
    }
    static void ClickItem(int id) {
        RECT r;
        // GetWindowRect already answers in screen coordinates, so no conversion is needed here.
        GetWindowRect(GetDlgItem(Dialog(), id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        platform::user::InjectMouseMove(p);
        platform::user::InjectMouseButton(0, true, p);
        platform::user::InjectMouseButton(0, false, p);
    }

    // The structure of a dialog that starts in the test folder and gives
    // its answer in `file`.
    OPENFILENAMEA Request(char (&file)[MAX_PATH]) const {
        OPENFILENAMEA o{};
        o.lStructSize = sizeof o;
        o.lpstrFile = file;
        // Taking the array by reference keeps its real size, so this is MAX_PATH and not the size
        // of a pointer.
        o.nMaxFile = sizeof file;
        // The structure borrows this pointer: root must stay unchanged while the dialog uses it.
        o.lpstrInitialDir = root.c_str();
        return o;
    }

    platform::testing::Driver drive;
    std::string root;
};

// Returning 0 leaves every message, WM_INITDIALOG included, to the dialog's own handling.
UINT_PTR CALLBACK RememberHook(HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) Dialog() = d;
    return 0;
}

TEST_F(FileDialogs, OpenListsFilesAndFoldersAndReturnsTheChosenFile) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA o = Request(file);
    // The filter is a list of label and pattern pairs closed by an empty string; the literal's
    // implicit terminator supplies that last null.
    o.lpstrFilter = "Text files\0*.txt\0All files\0*.*\0";
    o.nFilterIndex = 1;
    o.Flags = OFN_ENABLEHOOK | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    o.lpfnHook = RememberHook;
    std::vector<std::string> files, folders, allFiles;
    std::string folderText;
    // The lists are copied while the dialog is up, because its controls are gone once the call
    // returns.
    drive.Later(100, [&] {
        files = Items(lst1, LB_GETCOUNT, LB_GETTEXT);
        folders = Items(lst2, LB_GETCOUNT, LB_GETTEXT);
        folderText = platform::testing::WindowText(GetDlgItem(Dialog(), stc1));
        // CB_SETCURSEL changes the selection without notifying the parent, so the CBN_SELCHANGE a
        // user's choice would cause is sent by hand. Without it the file list would not be
        // refilled.
        SendDlgItemMessageA(Dialog(), cmb1, CB_SETCURSEL, 1, 0);
        SendMessageA(Dialog(), WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(Dialog(), cmb1)));
        allFiles = Items(lst1, LB_GETCOUNT, LB_GETTEXT);
        SetDlgItemTextA(Dialog(), edt1, "missing.txt");
        SetFocus(GetDlgItem(Dialog(), edt1));
        Press(VK_RETURN);
    });
    // The box about missing.txt is answered with OK and the dialog stays open, which lets the step
    // at 1000 type a name that exists.
    drive.AnswerMessageBoxesWith(IDOK);
    drive.Later(1000, [&] {
        SetDlgItemTextA(Dialog(), edt1, "one.txt");
        Press(VK_RETURN);
    });
    size_t boxesBefore = drive.MessageBoxes().size();
    ASSERT_TRUE(GetOpenFileNameA(&o)) << CommDlgExtendedError();
    EXPECT_EQ(files, (std::vector<std::string>{"one.txt"}));
    // The folder list holds the path down to the current folder, root first, and then its
    // subfolders.
    EXPECT_EQ(folders, (std::vector<std::string>{"c:\\", "fdtest", "alpha", "beta"}));
    EXPECT_EQ(folderText, "c:\\fdtest");
    EXPECT_EQ(allFiles, (std::vector<std::string>{"one.txt", "two.log"}));
    EXPECT_EQ(drive.MessageBoxes().size(), boxesBefore + 1) << "the missing file was reported";
    EXPECT_STREQ(file, "C:\\fdtest\\one.txt");
    // "C:\fdtest\" is 10 characters, so the name starts at 10; "one." is 4 more, so the extension
    // starts at 14.
    EXPECT_EQ(o.nFileOffset, 10);
    EXPECT_EQ(o.nFileExtension, 14);
    // nFilterIndex counts from 1 while the combo box counts from 0, so selecting entry 1 comes
    // back as 2.
    EXPECT_EQ(o.nFilterIndex, 2u);
}

// The directory chooser: a hook hides the file column and moves the folder
// column by control id; a folder opened by a double click and OK comes
// back as the path with the dummy name.
UINT_PTR CALLBACK ChooserHook(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        Dialog() = d;
        // Hiding alone would leave the controls enabled, so they are disabled as well to keep them
        // from taking input.
        for (int id : {stc3, edt1, lst1, stc2, cmb1, pshHelp}) {
            HWND c = GetDlgItem(d, id);
            ShowWindow(c, SW_HIDE);
            EnableWindow(c, FALSE);
        }
        RECT nameLabel, foldersLabel, dlg;
        GetWindowRect(GetDlgItem(d, stc3), &nameLabel);
        GetWindowRect(GetDlgItem(d, 0xFFFF), &foldersLabel);
        GetWindowRect(d, &dlg);
        // The gap between the two columns is how far the folder column has to move left. It is
        // measured before the loop moves the label it is taken from.
        int distance = foldersLabel.left - nameLabel.left;
        int frame = GetSystemMetrics(SM_CXDLGFRAME);
        for (int id : {0xFFFF, stc1, lst2, stc4, cmb2, IDOK, IDCANCEL}) {
            HWND c = GetDlgItem(d, id);
            RECT r;
            GetWindowRect(c, &r);
            // SetWindowPos wants a child's position relative to the parent's client area.
            // Subtracting the dialog's corner, and the caption and border in the vertical,
            // approximates that from screen coordinates. With a control at x 300, the dialog at
            // 100, a distance of 150 and a frame of 3, the new x is 300 - 100 - 156 = 44.
            SetWindowPos(c, nullptr, r.left - dlg.left - (distance + 2 * frame),
                         r.top - dlg.top - (GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER)), 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER);
        }
        // The dialog narrows by the same amount the controls moved, using the rectangle read
        // before the moves.
        SetWindowPos(d, nullptr, 0, 0, dlg.right - dlg.left - distance - 2 * frame, dlg.bottom - dlg.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        return TRUE;
    }
    // OK closes the dialog from here unless focus is in the folder list or cmb2, where the dialog
    // alone decides what it means. Either way 0 is returned, so the dialog's own OK handling still
    // runs.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        HWND focus = GetFocus();
        if (focus != GetDlgItem(d, lst2) && focus != GetDlgItem(d, cmb2)) EndDialog(d, 1);
    }
    return 0;
}

TEST_F(FileDialogs, DirectoryChooserHookByControlIds) {
    // A dummy name that no file in the tree has; the must-exist flag is therefore left out below.
    char path[512] = "B.V";
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    o.lpstrFile = path;
    o.nMaxFile = sizeof path;
    o.lpstrInitialDir = root.c_str();
    o.lpstrTitle = "Directory";
    o.Flags = OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    o.lpfnHook = ChooserHook;
    bool fileColumnHidden = false;
    int folderListLeft = -1, nameLabelLeft = -1;
    std::string title;
    std::vector<std::string> foldersAfter;
    drive.Later(100, [&] {
        fileColumnHidden = !IsWindowVisible(GetDlgItem(Dialog(), lst1)) && !IsWindowVisible(GetDlgItem(Dialog(), edt1));
        RECT a, b;
        GetWindowRect(GetDlgItem(Dialog(), 0xFFFF), &a);
        // The hidden name label keeps its place, so it still marks where the file column was.
        GetWindowRect(GetDlgItem(Dialog(), stc3), &b);
        folderListLeft = a.left;
        nameLabelLeft = b.left;
        title = platform::testing::WindowText(Dialog());
        // "alpha" is the third entry: c:\, fdtest, alpha.
        DoubleClickItem(lst2, 2);
    });
    drive.Later(1000, [&] {
        foldersAfter = Items(lst2, LB_GETCOUNT, LB_GETTEXT);
        // The mouse press moves focus to the button, so the hook's focus test lets this OK end the
        // dialog.
        ClickItem(IDOK);
    });
    ASSERT_TRUE(GetOpenFileNameA(&o)) << CommDlgExtendedError();
    EXPECT_TRUE(fileColumnHidden);
    // The hook moves the column by the distance plus two frame widths, so the label may land up to
    // two frame widths from the old column's edge.
    EXPECT_LT(std::abs(folderListLeft - nameLabelLeft), 2 * GetSystemMetrics(SM_CXDLGFRAME) + 1)
        << "the folder column moved into the file column's place";
    EXPECT_EQ(title, "Directory");
    // "inner" is a subfolder of alpha, so its presence shows that the double click opened the
    // folder and not merely selected it.
    EXPECT_EQ(foldersAfter, (std::vector<std::string>{"c:\\", "fdtest", "alpha", "inner"}));
    EXPECT_STREQ(path, "C:\\fdtest\\alpha\\B.V");
    // The offset is 16, just past the last backslash; taking one less drops that backslash and
    // leaves the 15 characters of the folder.
    std::string chosen(path, o.nFileOffset - 1);
    EXPECT_EQ(chosen, "C:\\fdtest\\alpha");
}

TEST_F(FileDialogs, SaveAsksBeforeReplacingAndFileOkCanRefuse) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA o = Request(file);
    o.lpstrDefExt = "txt";
    o.Flags = OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
    // The hook must be a captureless lambda to convert to a function pointer, and a static can be
    // used without capturing. It is reset by assignment because its initial value applies just
    // once per process.
    static int refusals;
    refusals = 0;
    o.lpfnHook = [](HWND d, UINT msg, WPARAM, LPARAM) -> UINT_PTR {
        if (msg == WM_INITDIALOG) Dialog() = d;
        // Nonzero refuses the name: the first query sees 0 and is refused, the second sees 1 and
        // is accepted.
        if (msg == RegisterWindowMessageA(FILEOKSTRINGA)) return refusals++ == 0;
        return 0;
    };
    drive.AnswerMessageBoxesWith(IDNO);
    drive.Later(100, [&] {
        SetDlgItemTextA(Dialog(), edt1, "one");  // exists as one.txt: the prompt says no
        Press(VK_RETURN);
    });
    drive.Later(1000, [&] {
        SetDlgItemTextA(Dialog(), edt1, "new");  // refused once by the hook
        Press(VK_RETURN);
    });
    // The field still holds "new" after the refusal, so Enter by itself submits it again.
    drive.Later(2000, [&] { Press(VK_RETURN); });
    size_t boxesBefore = drive.MessageBoxes().size();
    ASSERT_TRUE(GetSaveFileNameA(&o));
    auto boxes = drive.MessageBoxes();
    // Only one.txt exists, so "new" brings up no second prompt.
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().text, "C:\\fdtest\\one.txt already exists.\nDo you want to replace it?");
    // Both queries were for "new". The attempt with "one" ended at the prompt's No and never
    // reached the hook; otherwise the count would be 3.
    EXPECT_EQ(refusals, 2);
    EXPECT_STREQ(file, "C:\\fdtest\\new.txt");
}

// A user's keys from a scheduled call, pressed through the driver (which
// pumps them at once): the Save dialog takes the typed name and Enter as
// from its own loop.
TEST_F(FileDialogs, SaveTakesANameAndEnterPressedThroughTheDriverFromAScheduledCall) {
    char file[MAX_PATH] = "";
    OPENFILENAMEA o = Request(file);
    o.lpstrDefExt = "txt";
    o.Flags = OFN_ENABLEHOOK | OFN_OVERWRITEPROMPT;
    o.lpfnHook = RememberHook;
    drive.Later(100, [&] {
        // Typed keys go to the window with focus, so the name field needs it first.
        SetFocus(GetDlgItem(Dialog(), edt1));
        drive.Type("typed");
        drive.Key(VK_RETURN);
    });
    ASSERT_TRUE(GetSaveFileNameA(&o)) << CommDlgExtendedError();
    EXPECT_STREQ(file, "C:\\fdtest\\typed.txt");
}

// A name typed without an extension: opening tries it with the default
// extension when the bare name is not there, and only then checks that the
// file exists; saving always takes the default extension.
struct DefaultExtensionCase {
    bool save;
    // Added to the hook and hide-read-only flags that every case gets.
    DWORD flags;
    const char* typed;
    const char* chosen;        // what the dialog gives back
    const char* complaint;     // the first message box's text, or null
    // Whether OFN_EXTENSIONDIFFERENT should be set on return: true when the chosen name's
    // extension is missing or is not "txt".
    bool extensionDifferent;
};

TEST_F(FileDialogs, ATypedNameWithoutExtensionTakesTheDefaultOne) {
    // A file with no extension separates the two rules: opening "plain" finds it as typed, while
    // saving "plain" still gives plain.txt.
    HANDLE h = CreateFileA((root + "\\plain").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // "ONE" shows that the result keeps the typed case although the file on disk is one.txt. For
    // "missing" with a complaint, the chosen file is one.txt because that is the second name
    // typed.
    const DefaultExtensionCase cases[] = {
        {false, OFN_FILEMUSTEXIST, "one", "C:\\fdtest\\one.txt", nullptr, false},
        {false, OFN_FILEMUSTEXIST, "ONE", "C:\\fdtest\\ONE.txt", nullptr, false},
        {false, OFN_FILEMUSTEXIST, "plain", "C:\\fdtest\\plain", nullptr, true},
        {false, OFN_FILEMUSTEXIST, "two.log", "C:\\fdtest\\two.log", nullptr, true},
        {false, OFN_FILEMUSTEXIST, "alpha\\three", "C:\\fdtest\\alpha\\three.txt", nullptr, false},
        {false, OFN_FILEMUSTEXIST, "missing", "C:\\fdtest\\one.txt",
         "C:\\fdtest\\missing.txt\nFile not found.\nPlease verify the correct file name was given.", false},
        {false, 0, "missing", "C:\\fdtest\\missing.txt", nullptr, false},
        {true, 0, "plain", "C:\\fdtest\\plain.txt", nullptr, false},
        {true, 0, "notes.md", "C:\\fdtest\\notes.md", nullptr, true},
        // Saving makes the file: a caller's must-exist option means nothing there.
        {true, OFN_FILEMUSTEXIST, "fresh", "C:\\fdtest\\fresh.txt", nullptr, false},
    };
    drive.AnswerMessageBoxesWith(IDOK);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.save ? "save " : "open ") + c.typed);
        char file[MAX_PATH] = "";
        OPENFILENAMEA o = Request(file);
        o.lpstrDefExt = "txt";
        // Left from an earlier use of the structure: the dialog says afresh.
        o.Flags = c.flags | OFN_ENABLEHOOK | OFN_HIDEREADONLY | (c.extensionDifferent ? 0 : OFN_EXTENSIONDIFFERENT);
        o.lpfnHook = RememberHook;
        drive.Later(100, [&] {
            SetDlgItemTextA(Dialog(), edt1, c.typed);
            Press(VK_RETURN);
        });
        // A refused name leaves the dialog open, so such a case needs a second, valid name to end
        // the call. The other cases close on the first Enter.
        if (c.complaint) {
            drive.Later(1000, [&] {
                SetDlgItemTextA(Dialog(), edt1, "one.txt");
                Press(VK_RETURN);
            });
        }
        size_t boxesBefore = drive.MessageBoxes().size();
        ASSERT_TRUE(c.save ? GetSaveFileNameA(&o) : GetOpenFileNameA(&o)) << CommDlgExtendedError();
        EXPECT_STREQ(file, c.chosen);
        auto boxes = drive.MessageBoxes();
        if (c.complaint) {
            ASSERT_EQ(boxes.size(), boxesBefore + 1);
            EXPECT_EQ(boxes.back().text, c.complaint);
        } else {
            EXPECT_EQ(boxes.size(), boxesBefore);
        }
        // The flag went in with the opposite value, so a dialog that left it untouched would fail
        // in every case.
        EXPECT_EQ((o.Flags & OFN_EXTENSIONDIFFERENT) != 0, c.extensionDifferent);
        std::string chosen = c.chosen;
        size_t dot = chosen.find_last_of('.');
        size_t slash = chosen.find_last_of('\\');
        EXPECT_EQ(o.nFileExtension, dot != std::string::npos && dot > slash + 1 ? dot + 1 : chosen.size());
    }
}

// One structure is corrected step by step, so each call gets past the previous error and meets the
// next. The order of the blocks matters for that reason.
TEST_F(FileDialogs, ErrorsAndCancel) {
    OPENFILENAMEA o{};
    o.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    char small[4] = "";
    o.lStructSize = sizeof o;
    o.lpstrFile = small;
    o.nMaxFile = sizeof small;
    o.lpstrInitialDir = root.c_str();
    // The hook flag is set while lpfnHook is still null, which is the error expected here.
    o.Flags = OFN_ENABLEHOOK;
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
    o.lpfnHook = RememberHook;
    drive.Later(100, [&] {
        SetDlgItemTextA(Dialog(), edt1, "one.txt");
        Press(VK_RETURN);
    });
    EXPECT_FALSE(GetOpenFileNameA(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD need = 0;
    // When the buffer is too small, its first two bytes carry the required size. They are copied
    // out because a char array need not be aligned for a WORD.
    std::memcpy(&need, small, 2);
    // "C:\fdtest\one.txt" is 17 characters, plus 1 for the terminator.
    EXPECT_EQ(need, 18) << "the size the name needs";
    char file[MAX_PATH] = "";
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    drive.Later(100, [] { Press(VK_ESCAPE); });
    EXPECT_FALSE(GetOpenFileNameA(&o));
    // The previous call left FNERR_BUFFERTOOSMALL, so 0 also shows that a new call clears the old
    // error.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancel is no error";
    char title[16] = "";
    // Here 0 means success, unlike the dialog calls, where 0 is failure or cancel.
    EXPECT_EQ(GetFileTitleA("C:\\a\\name.txt", title, sizeof title), 0);
    EXPECT_STREQ(title, "name.txt");
}

}  // namespace

namespace {

// Notification codes in order of arrival. The hook only appends, so a test has to clear the list
// before opening a dialog.
std::vector<UINT>& Cdns() {
    static std::vector<UINT> v;
    return v;
}
HWND& Child() {
    static HWND c = nullptr;
    return c;
}
int& OkCalls() {
    static int n = 0;
    return n;
}
std::string& FolderSeen() {
    static std::string s;
    return s;
}

// A child template with one check box (id 2000), as a caller's own.
std::vector<WORD> ChildTemplate() {
    std::vector<WORD> t;
    auto put = [&](const void* p, size_t n) {
        const auto* w = static_cast<const WORD*>(p);
        t.insert(t.end(), w, w + n / 2);
    };
    DLGTEMPLATE head{};
    // WS_CHILD lets the dialog be placed inside the file dialog, and DS_CONTROL lets Tab move into
    // and out of its controls.
    head.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    head.cdit = 1;
    head.cx = 200;
    head.cy = 30;
    put(&head, sizeof head);
    // Empty menu, class and title. DS_SETFONT is not set, so no font data may follow.
    t.insert(t.end(), {0, 0, 0});
    // The item must be 4-byte aligned. The header is 9 words and the three zeros make 12, so
    // nothing is added as it stands; a title of another length could need it.
    if (t.size() % 2) t.push_back(0);
    DLGITEMTEMPLATE item{};
    item.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    item.x = 6;
    item.y = 6;
    item.cx = 100;
    item.cy = 10;
    item.id = 2000;
    put(&item, sizeof item);
    // 0xFFFF marks the next word as a predefined class number, here the button class, in place of
    // a class name.
    t.insert(t.end(), {0xFFFF, 0x0080});
    for (char c : std::string("Keep size")) t.push_back(static_cast<WORD>(c));
    // The first zero ends the text, the second says that there is no creation data.
    t.insert(t.end(), {0, 0});
    return t;
}

// In the Explorer style the hook is given the child dialog made from the template, and the file
// dialog itself is its parent. Both are kept: standard controls are looked up in Dialog(), the
// caller's check box in Child().
UINT_PTR CALLBACK ExplorerHook(HWND c, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        Child() = c;
        Dialog() = GetParent(c);
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* n = reinterpret_cast<OFNOTIFYA*>(lParam);
        Cdns().push_back(n->hdr.code);
        if (n->hdr.code == CDN_FOLDERCHANGE) {
            char dir[MAX_PATH] = "";
            // CDM messages are answered by the file dialog, so this goes to the parent and not to
            // c.
            SendMessageA(GetParent(c), CDM_GETFOLDERPATH, sizeof dir, reinterpret_cast<LPARAM>(dir));
            FolderSeen() = dir;
        }
        return 0;
    }
    if (msg == RegisterWindowMessageA(FILEOKSTRINGA)) {
        // The first answer is refused, as a caller checking the name would.
        SetWindowLongPtrA(c, DWLP_MSGRESULT, OkCalls()++ == 0);
        return TRUE;
    }
    return 0;
}

TEST_F(FileDialogs, ExplorerSaveWithAChildTemplateAndFileNameOk) {
    auto child = ChildTemplate();
    char file[MAX_PATH] = "icon.ico";
    OPENFILENAMEA o{};
    o.lStructSize = sizeof o;
    // With OFN_ENABLETEMPLATEHANDLE this field carries the template's memory instead of a module,
    // so child must outlive the call.
    o.hInstance = reinterpret_cast<HINSTANCE>(child.data());
    o.lpstrFile = file;
    o.nMaxFile = sizeof file;
    o.lpstrInitialDir = root.c_str();
    o.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    o.lpfnHook = ExplorerHook;
    Cdns().clear();
    OkCalls() = 0;
    bool childBelow = false, checkBoxThere = false;
    drive.Later(100, [&] {
        RECT ok, box;
        GetWindowRect(GetDlgItem(Dialog(), IDOK), &ok);
        GetWindowRect(GetDlgItem(Child(), 2000), &box);
        // Screen y grows downwards, so this holds when the child sits under the standard buttons.
        childBelow = box.top > ok.bottom;
        checkBoxThere = IsWindowVisible(GetDlgItem(Child(), 2000));
        Press(VK_RETURN);  // refused by the registered message
    });
    drive.Later(1000, [] { Press(VK_RETURN); });
    // A fallback: if the two Enters don't close the dialog, Cancel ends the modal call and the
    // test fails instead of hanging.
    drive.Later(5000, [] {
        if (IsWindow(Dialog())) PostMessageA(Dialog(), WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_TRUE(GetSaveFileNameA(&o)) << CommDlgExtendedError() << " ok calls " << OkCalls() << " notes "
                                      << Cdns().size() << " focus on name " << childBelow;
    EXPECT_TRUE(childBelow);
    EXPECT_TRUE(checkBoxThere);
    EXPECT_EQ(OkCalls(), 2);
    EXPECT_EQ(FolderSeen(), root);
    // An assertion that stops the test, so the indexing below stays within the list.
    ASSERT_GE(Cdns().size(), 3u);
    EXPECT_EQ(Cdns()[0], CDN_INITDONE);
    EXPECT_EQ(Cdns()[1], CDN_FOLDERCHANGE);
    // Each Enter brings one CDN_FILEOK. The hook answers it with 0, so the refusal comes from the
    // registered message alone.
    EXPECT_EQ(std::count(Cdns().begin(), Cdns().end(), CDN_FILEOK), 2);
    EXPECT_STREQ(file, "C:\\fdtest\\icon.ico");
}

}  // namespace
