// Tabbed dialogs: the template merge, notifications, page switching and
// the calls on a running dialog.
#include "control_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace controltest;

namespace {

// One list shared by the page procedures, the frame procedure and the tests, so the order of its
// entries is the order in which messages arrived across all of them. It outlives a single test,
// hence the clear in SetUp; several tests clear it again after opening the dialog to drop the
// start-up entries.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Page notifications and control ids arrive in the same low word of WM_COMMAND. The three
// notification values get names; anything else is taken as a control id, so 505 becomes "command
// 505".
std::string Code(WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case TVTABN_INIT: return "init";
    case TVTABN_SETACTIVE: return "setactive";
    case TVTABN_KILLACTIVE: return "killactive";
    default: return "command " + std::to_string(LOWORD(wParam));
    }
}

// Each page number makes a separate procedure, so a log entry names the page that was called
// without asking the window. Control 505 reaching page 2 is logged as "2 command 505".
template <int Page>
INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_COMMAND) Log().push_back(std::to_string(Page) + " " + Code(wParam));
    return 1;
}

// What the frame does at initialisation, set by each test.
void (*g_onInit)(HWND dialog) = nullptr;

INT_PTR CALLBACK FrameProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        Log().push_back("frame init " +
                        std::to_string(reinterpret_cast<TVTabDialog*>(lParam)->parameter));
        // The hook runs while the dialog is still initialising. A test that wants something to
        // happen after that must post its messages rather than send them.
        if (g_onInit) g_onInit(dialog);
        return TRUE;
    case WM_COMMAND:
        Log().push_back("frame command " + std::to_string(LOWORD(wParam)));
        // The results 7 and 8 differ from the ids IDOK and IDCANCEL, so a caller that gets 7 has
        // received the value given to EndDialog and not the button's id.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam) == IDOK ? 7 : 8);
        return TRUE;
    default:
        return FALSE;
    }
}

class TabDialog : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        Log().clear();
        g_onInit = nullptr;
        module = GetModuleHandleA(nullptr);
        // Entry 0 is the frame and entries 1 to 3 are the pages, so a page number is an index into
        // this array. The user data is 100 plus that index, which makes a mix-up of pages visible
        // in the value.
        pages[0] = {"TAB_FRAME", FrameProc, nullptr, 100, 0};
        pages[1] = {"TAB_PAGE1", PageProc<1>, "General", 101, 0};
        pages[2] = {"TAB_PAGE2", PageProc<2>, "Advanced", 102, 0};
        pages[3] = {nullptr, PageProc<3>, "Empty", 103, 0};
    }
    // Hands the fixture's own context to the dialog so that tests can read its fields directly.
    // Pending messages are processed before the return; a failed creation comes back as null for
    // the caller to check.
    HWND Modeless(int count = 4, int current = 1) {
        HWND dialog = TV_CreateTabDialog(module, parent, pages, count, 10, current, &context);
        if (dialog) ShowWindow(dialog, SW_SHOW);
        drive.Idle();
        return dialog;
    }
    // The merged template's item with an id: its x and y in dialog units.
    bool MergedItem(WORD id, short& x, short& y) {
        // Takes a lock that the unlock at the end gives back, so a lookup leaves the lock count as
        // it found it. Without a locked block there is nothing to search or unlock.
        auto* base = static_cast<const BYTE*>(GlobalLock(context.dialogTemplate));
        if (!base) return false;
        DLGTEMPLATE header;
        // Template data is packed, so headers and words are copied out instead of being read
        // through pointers that might be misaligned.
        std::memcpy(&header, base, sizeof header);
        std::size_t size = GlobalSize(context.dialogTemplate);
        // Skip menu, class, caption (all plain here) and the font.
        std::size_t pos = sizeof header;
        // Moves pos past a string of 16-bit characters including its terminator. An empty string
        // is a lone zero word, so three empty ones advance pos by six bytes.
        auto skipString = [&] {
            WORD w;
            do {
                std::memcpy(&w, base + pos, 2);
                pos += 2;
            } while (w && pos < size);
        };
        for (int i = 0; i < 3; ++i) skipString();
        // The point size and the typeface name are present only with this style; skipping them
        // without it would lose the start of the first item.
        if (header.style & DS_SETFONT) {
            pos += 2;
            skipString();
        }
        bool found = false;
        for (WORD i = 0; i < header.cdit && pos < size; ++i) {
            // Each item header starts on a four-byte boundary: position 26 becomes 28, and 28
            // stays.
            pos = (pos + 3) & ~std::size_t(3);
            DLGITEMTEMPLATE item;
            std::memcpy(&item, base + pos, sizeof item);
            pos += sizeof item;
            // The two parts are the item's class and its title. Each is either a string or the
            // marker 0xFFFF followed by an ordinal word, four bytes together.
            for (int part = 0; part < 2; ++part) {
                WORD w;
                std::memcpy(&w, base + pos, 2);
                if (w == 0xFFFF)
                    pos += 4;
                else
                    skipString();
            }
            // A nonzero size of the creation data includes this word itself, so it is the whole
            // step; a zero still takes up two bytes.
            WORD extra;
            std::memcpy(&extra, base + pos, 2);
            pos += extra ? extra : 2;
            // The walk continues after a hit, so of several items with the same id the last one
            // counts. Without a hit x and y keep their old values.
            if (item.id == id) {
                x = item.x;
                y = item.y;
                found = true;
            }
        }
        GlobalUnlock(context.dialogTemplate);
        return found;
    }

    HINSTANCE module = nullptr;
    TVTabPage pages[4]{};
    // Lives in the fixture and not in the dialog, so its fields can still be read after the window
    // is destroyed.
    TVTabDialog context{};
};

TEST_F(TabDialog, PageControlsLandBelowTheTabsWithPageIds) {
    HWND dialog = Modeless();
    ASSERT_NE(dialog, nullptr);
    short x = 0, y = 0;
    ASSERT_TRUE(MergedItem(2505, x, y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 33);
    ASSERT_TRUE(MergedItem(1501, x, y));
    EXPECT_EQ(x, 12);
    // The merge adds 1000 times the page number to a control's id: 505 on page 2 becomes 2505, and
    // the plain id is no longer in the template.
    EXPECT_FALSE(MergedItem(505, x, y));
    EXPECT_EQ(context.pageControlCount, 4);
    EXPECT_EQ(context.stripId, 50);
    // The height is given as 10 vertical dialog units, each an eighth of the base height. A base
    // height of 16 gives 10 * 16 / 8 = 20 pixels.
    EXPECT_EQ(context.tabHeight, 10 * HIWORD(GetDialogBaseUnits()) / 8);
    EXPECT_NE(GetDlgItem(dialog, 2505), nullptr);
    EXPECT_NE(GetDlgItem(dialog, 1501), nullptr);
    EXPECT_EQ(context.lockedTemplate, nullptr) << "unlocked once the modeless window exists";
    TV_DestroyTabDialog(dialog);
    EXPECT_EQ(context.dialogTemplate, nullptr) << "freed with the window";
}

TEST_F(TabDialog, NotificationOrderAtStart) {
    pages[1].enabled = 0;  // overwritten at start
    HWND dialog = Modeless();
    // Every page hears init, even page 3 without a template, but only the current one hears
    // setactive. All of that comes before the frame's own initialisation.
    EXPECT_EQ(Log(), (std::vector<std::string>{"1 init", "2 init", "3 init", "1 setactive", "frame init 0"}));
    EXPECT_EQ(TV_IsTabEnabled(dialog, 1), 1);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 1501)));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 2505)));
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, CommandsOfPageControlsReachTheCurrentPageWithTheirOwnIds) {
    HWND dialog = Modeless(4, 2);
    Log().clear();
    drive.Click(GetDlgItem(dialog, 2505), {5, 5});
    drive.Idle();
    ASSERT_FALSE(Log().empty());
    // The window has the merged id 2505 while the page sees its own 505. Only the last entry is
    // compared, so other commands caused by the click do not matter.
    EXPECT_EQ(Log().back(), "2 command 505");
    Log().clear();
    // Id 2 belongs to no page control, so the command goes to the frame although page 2 is
    // current.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"frame command 2"}));
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, TabGetId) {
    HWND dialog = Modeless();
    EXPECT_EQ(TV_TabGetID(dialog, 505, "TAB_PAGE2"), 2505);
    EXPECT_EQ(TV_TabGetID(dialog, 505, "tab_page2"), 2505);
    EXPECT_EQ(TV_TabGetID(dialog, 505, "NO_SUCH_PAGE"), 505) << "an unknown key leaves the id";
    EXPECT_EQ(TV_TabGetID(dialog, 505, "TAB_FRAME"), 505);
    EXPECT_EQ(TV_TabGetID(parent, 505, "TAB_PAGE2"), 0) << "not a tabbed dialog";
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, SelectingPages) {
    HWND dialog = Modeless();
    Log().clear();
    // The count of 4 includes the frame, which makes 3 the last page. The result is 1 for a
    // refused page too, so the current page and the log have to show that nothing happened.
    EXPECT_EQ(SendMessageA(dialog, WM_TVTABSELECT, 4, 0), 1) << "beyond the count";
    EXPECT_EQ(context.current, 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(SendMessageA(dialog, WM_TVTABSELECT, 1, 0), 1) << "the current page again";
    EXPECT_TRUE(Log().empty());

    SendMessageA(dialog, WM_TVTABSELECT, 2, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"1 killactive", "2 setactive"}));
    EXPECT_EQ(context.current, 2);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 1501)));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2505)));
    EXPECT_EQ(TV_TabGetCurrentUserData(dialog), 102);

    // A page without a template has a tab, no controls, and its notifications.
    Log().clear();
    SendMessageA(dialog, WM_TVTABSELECT, 3, 0);
    EXPECT_EQ(Log(), (std::vector<std::string>{"2 killactive", "3 setactive"}));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 2505)));

    // The strip notifies itself and says so.
    Log().clear();
    // With 1 in lParam the page still changes, but the dialog sends no killactive or setactive;
    // otherwise the pages would hear of a click on the strip twice.
    SendMessageA(dialog, WM_TVTABSELECT, 1, 1);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(context.current, 1);
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, ClickOnTheStripSwitchesPages) {
    HWND dialog = Modeless();
    HWND strip = GetDlgItem(dialog, 50);
    RECT r;
    GetClientRect(strip, &r);
    Log().clear();
    // Three tabs share the width, so this point lies five pixels into the second one: x is 105 on
    // a strip 300 pixels wide.
    drive.Click(strip, {r.right / 3 + 5, 3});
    EXPECT_EQ(Log(), (std::vector<std::string>{"1 killactive", "2 setactive"}));
    EXPECT_EQ(context.current, 2);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 2505)));
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, EnableTab) {
    HWND dialog = Modeless();
    HWND strip = GetDlgItem(dialog, 50);
    EXPECT_EQ(TV_EnableTab(dialog, 2, FALSE), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2505)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 2506)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1501)));
    EXPECT_EQ(TV_IsTabEnabled(dialog, 2), 0);
    EXPECT_TRUE(IsWindowEnabled(strip));
    // Page 3 alone is now enough to keep the strip enabled; it is disabled only when the last
    // enabled page goes, and comes back with the first one enabled again.
    TV_EnableTab(dialog, 1, FALSE);
    EXPECT_TRUE(IsWindowEnabled(strip));
    TV_EnableTab(dialog, 3, FALSE);
    EXPECT_FALSE(IsWindowEnabled(strip)) << "no page left to choose";
    EXPECT_EQ(context.current, 1) << "disabling the current page does not switch";
    TV_EnableTab(dialog, 3, TRUE);
    EXPECT_TRUE(IsWindowEnabled(strip));
    EXPECT_EQ(TV_EnableTab(dialog, 4, TRUE), 0);
    EXPECT_EQ(TV_EnableTab(parent, 1, TRUE), 0);
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, Queries) {
    HWND dialog = Modeless();
    EXPECT_STREQ(TV_TabName(dialog, 2), "Advanced");
    EXPECT_EQ(TV_TabName(dialog, 9), nullptr);
    EXPECT_EQ(TV_TabGetUserData(dialog, 3), 103);
    // All stored user data is nonzero, so 0 can only mean a bad index or a window that is not a
    // tabbed dialog.
    EXPECT_EQ(TV_TabGetUserData(dialog, -1), 0);
    EXPECT_EQ(TV_TabGetUserData(nullptr, 1), 0);
    EXPECT_EQ(TV_TabName(parent, 1), nullptr);
    EXPECT_EQ(TV_IsTabEnabled(parent, 1), 0);
    EXPECT_EQ(TV_TabGetCurrentUserData(parent), 0);
    EXPECT_EQ(TV_TabGetCurrentUserData(dialog), 101);
    TV_DestroyTabDialog(dialog);
    // The second call gets the handle of a window that is already gone and has to tolerate it.
    TV_DestroyTabDialog(dialog);
}

TEST_F(TabDialog, ModalDialogEndsWithItsResultAndTheCurrentPage) {
    // Both messages wait in the queue until the modal loop runs and are then handled in order, so
    // page 2 is current by the time IDOK ends the dialog.
    g_onInit = [](HWND dialog) {
        PostMessageA(dialog, WM_TVTABSELECT, 2, 0);
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    };
    int current = 1;
    EXPECT_EQ(TV_TabDialogBoxParam(module, parent, pages, 4, 10, &current, 42), 7);
    EXPECT_EQ(current, 2);
    EXPECT_EQ(Log().front(), "1 init");
    EXPECT_NE(std::find(Log().begin(), Log().end(), "frame init 42"), Log().end());
    // The merged template was freed once, with the window (ASan sees a second free).
}

struct FailureCase {
    const char* name;
    int count;
    LPCSTR frame;
    LPCSTR page2;
};

TEST_F(TabDialog, MergeFailuresShowNothing) {
    const FailureCase cases[] = {
        {"one entry", 1, "TAB_FRAME", "TAB_PAGE2"},
        {"no frame template", 4, nullptr, "TAB_PAGE2"},
        {"frame without a strip", 4, "TAB_NOSTRIP", "TAB_PAGE2"},
        {"missing page template", 4, "TAB_FRAME", "NO_SUCH_TEMPLATE"},
    };
    for (const FailureCase& c : cases) {
        // Both templates are set in every round, so no case inherits the failure of the one
        // before.
        pages[0].dialogTemplate = c.frame;
        pages[2].dialogTemplate = c.page2;
        int current = 2;
        EXPECT_EQ(TV_TabDialogBox(module, parent, pages, c.count, 10, &current), -1) << c.name;
        EXPECT_EQ(current, 2) << c.name;
        EXPECT_EQ(TV_CreateTabDialog(module, parent, pages, c.count, 10, 1, &context), nullptr) << c.name;
        EXPECT_TRUE(Log().empty()) << c.name;
    }
}

TEST_F(TabDialog, MoreThanTheIdTableHoldsIsRefused) {
    TVTabPage big[] = {
        {"TAB_FRAME", FrameProc, nullptr, 0, 0},
        {"TAB_BIGPAGE", nullptr, "A", 0, 0},
        {"TAB_BIGPAGE", nullptr, "B", 0, 0},
    };
    int current = 1;
    // Two pages of 129 controls make 258, which is refused before anything is shown, while the
    // single page below is accepted.
    EXPECT_EQ(TV_TabDialogBox(module, parent, big, 3, 10, &current), -1);
    EXPECT_EQ(TV_CreateTabDialog(module, parent, big, 2, 10, 1, &context) != nullptr, true)
        << "one page of 129 controls fits";
    EXPECT_EQ(context.pageControlCount, 129);
    drive.DestroyAll();
}

}  // namespace
