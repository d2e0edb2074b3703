// The Change Icon dialog: which files the strip lists, its cells and
// scrolling, picking an entry or the default image, and the remembered
// icon folder.
#include "uikit_fixture.h"

#include "changeicon.h"

#include <cstdio>
#include <iterator>

namespace uikittest {
namespace {

constexpr const char* kIcons = "C:\\TVTEST\\ICONS";

// A 24-bit .bmp file of one colour.
void WriteBmp(const std::string& path, int w, int h) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 16 needs 48 and gets no
    // padding, a width of 17 would need 51 and get 52.
    const int row = (w * 3 + 3) & ~3;
    const int bits = row * h;
    // The 0x80 fill makes the pixels grey, but it also covers the 54 header bytes, so the header
    // fields that are zero have to be written out below as well.
    std::vector<BYTE> f(54 + static_cast<size_t>(bits), 0x80);
    // Header numbers are stored low byte first, whatever the byte order of the machine: 54 becomes
    // 54, 0, 0, 0.
    auto put32 = [&](size_t at, DWORD v) {
        for (int i = 0; i < 4; ++i) f[at + i] = static_cast<BYTE>(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, static_cast<DWORD>(f.size()));
    put32(6, 0);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<DWORD>(w));
    put32(22, static_cast<DWORD>(h));
    f[26] = 1;
    f[27] = 0;
    f[28] = 24;
    f[29] = 0;
    put32(30, 0);
    put32(34, static_cast<DWORD>(bits));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, 0);
    put32(50, 0);
    HANDLE h2 = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h2, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ::WriteFile(h2, f.data(), static_cast<DWORD>(f.size()), &put, nullptr);
    ::CloseHandle(h2);
}

class ChangeIconTest : public UikitTest {
protected:
    void SetUp() override {
        UikitTest::SetUp();
        Bind(FALSE);
        ::CreateDirectoryA(kIcons, nullptr);
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA((std::string(kIcons) + "\\*.bmp").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do ::DeleteFileA((std::string(kIcons) + "\\" + fd.cFileName).c_str());
            while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
        WriteProfile(kMnu, "Icon Directory", kIcons);
    }
    // Writes i0.bmp and up at 16 by 15, the size the strip accepts; a second call with a larger n
    // overwrites the earlier names and adds the rest.
    void Icons(int n) {
        for (int i = 0; i < n; ++i) WriteBmp(std::string(kIcons) + "\\i" + std::to_string(i) + ".bmp", 16, 15);
    }
    // Runs the dialog with its strip 180 pixels wide, acting in it.
    INT_PTR Run(CChangeIconDlg& dlg, const std::function<void(CChangeIconDlg&, HWND)>& fn) {
        // DoModal does not return until the dialog ends, so the work is queued first and runs
        // inside its message loop. fn has to post IDOK or IDCANCEL as its last act, or the test
        // would hang here.
        drive.Later(20, [&dlg, fn] {
            if (dlg.m_hWnd == nullptr) return;
            CRect rc = dlg.GetItemClientRect(1075);
            ::SetWindowPos(::GetDlgItem(dlg.m_hWnd, 1075), nullptr, 0, 0, 180, rc.Height(),
                           SWP_NOMOVE | SWP_NOZORDER);
            // The strip was filled for its old width; filling it again recomputes the visible
            // cells, six at 180 pixels.
            dlg.FillStrip();
            fn(dlg, dlg.m_hWnd);
        });
        return dlg.DoModal();
    }
    static bool ScrollShown(HWND h) { return ::IsWindowVisible(::GetDlgItem(h, 1073)) != FALSE; }
    // Sends what the scroll bar itself would send to the dialog. The position half stays 0 because
    // line and page steps carry none.
    static void Scroll(HWND h, UINT code) {
        ::SendMessageA(h, WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(::GetDlgItem(h, 1073)));
    }
};

TEST_F(ChangeIconTest, OnlyImagesOfTheButtonSizeFillTheCells) {
    Icons(3);
    WriteBmp(std::string(kIcons) + "\\big.bmp", 32, 32);
    WriteBmp(std::string(kIcons) + "\\square.bmp", 16, 16);
    CChangeIconDlg dlg(&frame);
    EXPECT_EQ(Run(dlg,
                  [](CChangeIconDlg& d, HWND h) {
                      // Five bitmaps lie in the folder; the 32 by 32 and 16 by 16 ones are left
                      // out, so one wrong dimension is enough to reject a file.
                      EXPECT_EQ(d.m_entries.size(), 3u);
                      // Six cells would fit, but the count stops at the entries there are.
                      EXPECT_EQ(d.m_nVisibleCells, 3);
                      EXPECT_FALSE(ScrollShown(h));
                      char sz[300] = {};
                      ::GetDlgItemTextA(h, 1043, sz, sizeof sz);
                      EXPECT_STREQ(sz, kIcons);
                      ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                  }),
              IDCANCEL);

    Icons(10);
    CChangeIconDlg more(&frame);
    Run(more, [](CChangeIconDlg& d, HWND h) {
        EXPECT_EQ(d.m_entries.size(), 10u);
        EXPECT_EQ(d.m_nVisibleCells, 6);
        EXPECT_TRUE(ScrollShown(h));
        int lo = -1, hi = -1;
        ::GetScrollRange(::GetDlgItem(h, 1073), SB_CTL, &lo, &hi);
        EXPECT_EQ(lo, 0);
        // The last position is the one that still fills the strip: 10 entries less 6 cells.
        EXPECT_EQ(hi, 4);
        ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
    });
}

TEST_F(ChangeIconTest, ScrolledClickPicksTheEntryUnderIt) {
    Icons(10);
    CChangeIconDlg dlg(&frame);
    std::string expected;
    EXPECT_EQ(Run(dlg,
                  [&](CChangeIconDlg& d, HWND h) {
                      Scroll(h, SB_LINELEFT);  // at the first position: nothing
                      EXPECT_EQ(d.m_nFirstVisible, 0);
                      Scroll(h, SB_LINERIGHT);
                      Scroll(h, SB_PAGERIGHT);
                      EXPECT_EQ(d.m_nFirstVisible, 2);
                      EXPECT_EQ(::GetScrollPos(::GetDlgItem(h, 1073), SB_CTL), 2);
                      // The clicks go to the dialog, so they use the strip's place in dialog
                      // coordinates. Forty pixels in lies in the second cell, and first visible 2
                      // plus 1 gives entry 3.
                      CRect rc = d.GetItemClientRect(1075);
                      ::SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 40, rc.top + 5));
                      ::SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 40, rc.top + 5));
                      EXPECT_EQ(d.m_nSelected, 3);
                      expected = std::string((*std::next(d.m_entries.begin(), 3))->m_strPath);
                      for (int i = 0; i < 5; ++i) Scroll(h, SB_LINERIGHT);  // stops at the last position
                      // Five steps from 2 would give 7; the limit is 10 - 6 = 4. The selection is
                      // an entry index, so this scrolling must not change which file OK returns.
                      EXPECT_EQ(d.m_nFirstVisible, 4);
                      ::PostMessageA(h, WM_COMMAND, IDOK, 0);
                  }),
              IDOK);
    EXPECT_EQ(std::string(dlg.m_strChosenFile), expected);
    EXPECT_FALSE(dlg.m_bDefaultChosen);
}

TEST_F(ChangeIconTest, DefaultThenOkGivesNoFileAndTheFlag) {
    Icons(2);
    CChangeIconDlg dlg(&frame);
    dlg.m_nBitmapId = 187;
    dlg.m_hImageModule = uikit::State().hLibInstance;
    // A file other than the default is set beforehand, so that the current image starts out
    // different and the button has something to replace.
    dlg.m_strChosenFile = std::string(kIcons).append("\\i0.bmp").c_str();
    EXPECT_EQ(Run(dlg,
                  [](CChangeIconDlg& d, HWND h) {
                      EXPECT_NE(d.m_hDefault, nullptr);
                      EXPECT_NE(d.m_hCurrent, nullptr);
                      EXPECT_NE(d.m_hCurrent, d.m_hDefault);
                      ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(1054, BN_CLICKED),
                                     reinterpret_cast<LPARAM>(::GetDlgItem(h, 1054)));
                      EXPECT_EQ(d.m_hCurrent, d.m_hDefault);
                      ::PostMessageA(h, WM_COMMAND, IDOK, 0);
                  }),
              IDOK);
    EXPECT_TRUE(dlg.m_strChosenFile.IsEmpty());
    EXPECT_TRUE(dlg.m_bDefaultChosen);
}

// Browse through the directory chooser: a cancelled chooser changes
// nothing; a chosen folder with fewer files restarts the strip at its first
// entry, drops the selection, keeps the process's current folder and is
// remembered even after Cancel.
TEST_F(ChangeIconTest, BrowseToAFolderWithFewerFilesRestartsTheStrip) {
    Icons(10);
    // SetUp does not clear this folder; fixed names make a later run overwrite the same two files
    // and keep the count at 2.
    constexpr const char* kFewer = "C:\\TVTEST\\FEWER";
    ::CreateDirectoryA(kFewer, nullptr);
    for (int i = 0; i < 2; ++i) WriteBmp(std::string(kFewer) + "\\f" + std::to_string(i) + ".bmp", 16, 15);
    char before[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof before, before);
    auto chooser = [] { return ::FindWindowA(nullptr, "Directory"); };
    auto browse = [&](HWND h, const char* answer) {
        // The command sent below blocks while the chooser is open, so the answer is queued
        // beforehand. When browse returns, the chooser has closed and the result can be checked.
        drive.Later(100, [chooser, answer] {
            HWND d = chooser();
            ASSERT_NE(d, nullptr);
            if (answer == nullptr) {
                ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return;
            }
            ::SetWindowTextA(::GetDlgItem(d, 1153), answer);
            ::SetFocus(::GetDlgItem(d, IDOK));
            ::SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
        ::SendMessageA(h, WM_COMMAND, MAKEWPARAM(1041, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(h, 1041)));
    };
    {
        CChangeIconDlg dlg(&frame);
        Run(dlg, [&](CChangeIconDlg& d, HWND h) {
            Scroll(h, SB_LINERIGHT);
            Scroll(h, SB_LINERIGHT);
            ASSERT_EQ(d.m_nFirstVisible, 2);
            d.m_nSelected = 3;
            browse(h, nullptr);
            char now[MAX_PATH] = {};
            ::GetCurrentDirectoryA(sizeof now, now);
            EXPECT_STREQ(now, before);
            EXPECT_EQ(d.m_entries.size(), 10u);
            EXPECT_EQ(d.m_nFirstVisible, 2);
            EXPECT_EQ(d.m_nSelected, 3);
            browse(h, kFewer);
            char sz[300] = {};
            ::GetDlgItemTextA(h, 1043, sz, sizeof sz);
            EXPECT_STRCASEEQ(sz, kFewer);
            EXPECT_EQ(d.m_entries.size(), 2u);
            // Position 2 would lie past the two entries, numbered 0 and 1.
            EXPECT_EQ(d.m_nFirstVisible, 0);
            EXPECT_EQ(d.m_nSelected, -1);
            EXPECT_FALSE(ScrollShown(h));
            ::GetCurrentDirectoryA(sizeof now, now);
            EXPECT_STREQ(now, before);
            ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
        });
    }
    EXPECT_STRCASEEQ(Profile(kMnu, "Icon Directory").c_str(), kFewer);
}

TEST_F(ChangeIconTest, WithoutAStoredFolderTheConfigurationFolderIsUsedAndRemembered) {
    WriteProfile(kMnu, "Icon Directory", nullptr);
    {
        // No window is opened: the constructor alone settles the folder, and the profile is read
        // once the object is gone.
        CChangeIconDlg dlg(&frame);
        std::string dir = dlg.m_szDirectory;
        // The suffix has 8 characters; on a shorter string size() - 8 would wrap round and substr
        // would throw.
        ASSERT_GE(dir.size(), 8u);
        EXPECT_EQ(dir.substr(dir.size() - 8), "\\MenuBmp");
    }
    std::string stored = Profile(kMnu, "Icon Directory");
    EXPECT_EQ(stored.substr(stored.size() - 8), "\\MenuBmp");
}

}  // namespace
}  // namespace uikittest
