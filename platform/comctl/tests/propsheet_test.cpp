/*
 * Runs real property sheets and wizards and checks the order of the notifications their pages
 * receive. PropertySheetA does not return until the sheet closes, so each test first schedules its
 * clicks and observations with drive.Later, and these run inside the modal loop. PageProc logs
 * what each page hears in Events and takes its replies from Answers, keyed by page number. The
 * sheet's callback stores the frame window, which the scheduled steps use to find buttons, tabs
 * and the current page. Expectations on what the steps saw are checked after the sheet has closed.
 */
#include "fixture.h"

#include <platform/tabctrl.h>

#include <cstring>
#include <map>

using namespace comctltest;

namespace {

// An in-memory page template: `cx` x `cy` dialog units with one edit
// control (id 100).
std::vector<WORD> PageTemplate(short cx, short cy) {
    std::vector<WORD> t;
    // Appends a structure as 16-bit words, so its size must be even.
    auto put = [&](const void* p, size_t n) {
        const auto* w = static_cast<const WORD*>(p);
        t.insert(t.end(), w, w + n / 2);
    };
    DLGTEMPLATE head{};
    head.style = WS_CHILD | DS_CONTROL;
    // This count must match the number of item templates appended below.
    head.cdit = 1;
    head.cx = cx;
    head.cy = cy;
    put(&head, sizeof head);
    t.push_back(0);  // menu
    t.push_back(0);  // class
    t.push_back(0);  // title
    // Item templates must start on a DWORD boundary. The header is 9 words and the three empty
    // fields make 12, so no padding is added now; another field could change that.
    if (t.size() % 2) t.push_back(0);
    DLGITEMTEMPLATE item{};
    item.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    item.x = 10;
    item.y = 10;
    item.cx = 100;
    item.cy = 12;
    item.id = 100;
    put(&item, sizeof item);
    // 0xFFFF announces that the next word is the code of a predefined class instead of a class
    // name.
    t.push_back(0xFFFF);
    t.push_back(0x0081);  // EDIT
    t.push_back(0);       // text
    t.push_back(0);       // creation data
    return t;
}

// `page` counts from 1, as set in Pages(). The defaulted comparison lets whole event lists be
// compared.
struct Event {
    int page;
    std::string what;
    bool operator==(const Event&) const = default;
};

std::vector<Event>& Events() {
    static std::vector<Event> e;
    return e;
}
// Maps a page number to a function that receives the page window and the notification code and
// returns the notification's result. A page without an entry answers 0.
std::map<int, std::function<LRESULT(HWND, UINT)>>& Answers() {
    static std::map<int, std::function<LRESULT(HWND, UINT)>> a;
    return a;
}

// An unlisted code becomes "other", so an unexpected notification still shows up in the event
// list.
std::string Name(UINT code) {
    switch (code) {
    case PSN_SETACTIVE: return "setactive";
    case PSN_KILLACTIVE: return "killactive";
    case PSN_APPLY: return "apply";
    case PSN_RESET: return "reset";
    case PSN_WIZBACK: return "wizback";
    case PSN_WIZNEXT: return "wiznext";
    case PSN_WIZFINISH: return "wizfinish";
    case PSN_QUERYCANCEL: return "querycancel";
    default: return "other";
    }
}

// One dialog procedure serves all pages. It keeps the page number in DWLP_USER when the dialog is
// created, and the notification branch and the tests read it from there.
INT_PTR CALLBACK PageProc(HWND d, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        auto* pg = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
        SetWindowLongPtrA(d, DWLP_USER, pg->lParam);
        Events().push_back({static_cast<int>(pg->lParam), "init"});
        return TRUE;
    }
    if (msg == WM_NOTIFY) {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        int page = static_cast<int>(GetWindowLongPtrA(d, DWLP_USER));
        // The event is logged before the answer is worked out, so refused steps appear in the list
        // as well.
        Events().push_back({page, Name(hdr->code)});
        LRESULT r = 0;
        auto it = Answers().find(page);
        if (it != Answers().end()) r = it->second(d, hdr->code);
        // The return value of a dialog procedure only says that the message was handled; the
        // notification's result has to go through DWLP_MSGRESULT.
        SetWindowLongPtrA(d, DWLP_MSGRESULT, r);
        return TRUE;
    }
    return FALSE;
}

class PropSheet : public ComctlTest {
protected:
    void SetUp() override {
        ComctlTest::SetUp();
        // Both containers are function statics that outlive a test, so leftovers from the previous
        // one are removed here.
        Events().clear();
        Answers().clear();
        // The pages are 150, 160 and 170 units wide, so the sheet is given pages of different
        // sizes.
        for (int i = 0; i < 3; ++i) templates.push_back(PageTemplate(static_cast<short>(150 + 10 * i), 80));
    }
    void TearDown() override {
        // The answers may refer to locals of the finished test, so they are dropped before the
        // windows are destroyed.
        Answers().clear();
        ComctlTest::TearDown();
    }
    // The returned structures point into `templates` and `titles`, so both must stay unchanged
    // while the sheet is in use. Call this once per test: another call appends to `titles` and can
    // move the strings the first result points to.
    std::vector<PROPSHEETPAGEA> Pages() {
        std::vector<PROPSHEETPAGEA> pages(templates.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            PROPSHEETPAGEA& p = pages[i];
            p.dwSize = sizeof p;
            p.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
            p.pResource = reinterpret_cast<LPCDLGTEMPLATE>(templates[i].data());
            p.pfnDlgProc = PageProc;
            p.lParam = static_cast<LPARAM>(i + 1);
            titles.push_back("Page " + std::to_string(i + 1));
        }
        // The title pointers are taken in a second loop because push_back may reallocate the
        // vector and move the strings.
        for (size_t i = 0; i < pages.size(); ++i) pages[i].pszTitle = titles[i].c_str();
        return pages;
    }
    // The slot is static because the sheet's callback is a plain function with no access to the
    // fixture object.
    static HWND& FrameSlot() {
        static HWND frame = nullptr;
        return frame;
    }
    static HWND Frame() { return FrameSlot(); }
    static int CALLBACK SheetCallback(HWND frame, UINT msg, LPARAM) {
        if (msg == PSCB_INITIALIZED) FrameSlot() = frame;
        return 0;
    }
    // Every sheet of these tests reports its window through the callback
    // and is cancelled if a test leaves it open.
    void Prepare(PROPSHEETHEADERA& h) {
        // The flag is added to those already there, so a test must assign its own dwFlags before
        // calling Prepare.
        h.dwFlags |= PSH_USECALLBACK;
        h.pfnCallback = SheetCallback;
        // The delay must stay longer than a test's own steps, the last of which comes at 7000.
        // Once the sheet has closed, the IsWindow check makes this do nothing.
        drive.Later(20000, [] {
            if (IsWindow(Frame())) PostMessageA(Frame(), WM_COMMAND, IDCANCEL, 0);
        });
    }
    // Clicks a control of the sheet the way the mouse does, from inside
    // the modal loop.
    static void ClickItem(int id) {
        HWND b = GetDlgItem(Frame(), id);
        ASSERT_TRUE(b) << id;
        RECT r;
        GetWindowRect(b, &r);
        // GetWindowRect gives screen coordinates, so the centre can be passed to the injected
        // mouse input as it is.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        platform::user::InjectMouseMove(p);
        platform::user::InjectMouseButton(0, true, p);
        platform::user::InjectMouseButton(0, false, p);
    }
    static void Type(const std::string& text) {
        for (char c : text) {
            // Only the low byte is used as the key and no modifier is pressed, so this suits text
            // that needs no Shift.
            SHORT k = platform::user::KeyForChar(static_cast<BYTE>(c));
            platform::user::InjectKey(k & 0xFF, true);
            platform::user::InjectKey(k & 0xFF, false);
        }
    }
    std::vector<std::vector<WORD>> templates;
    std::vector<std::string> titles;
};

TEST_F(PropSheet, WizardStepsBackNextFinishWithPageNotificationsInOrder) {
    auto pages = Pages();
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE;
    h.hwndParent = host;
    h.pszCaption = "Setup";
    h.nPages = static_cast<UINT>(pages.size());
    h.ppsp = pages.data();
    // The steps store their findings here for checking after the sheet closes. A step that never
    // ran leaves its key missing, which reads as false and fails the check.
    std::map<std::string, bool> seen;
    // Page 1 allows only Next; page 3 Back and Finish; page 2 refuses Next
    // while its field is empty.
    Answers()[1] = [](HWND d, UINT code) -> LRESULT {
        if (code == PSN_SETACTIVE) PropSheet_SetWizButtons(GetParent(d), PSWIZB_NEXT);
        return 0;
    };
    Answers()[2] = [](HWND d, UINT code) -> LRESULT {
        if (code == PSN_SETACTIVE) PropSheet_SetWizButtons(GetParent(d), PSWIZB_BACK | PSWIZB_NEXT);
        // -1 keeps the wizard on this page and 0 lets it go on.
        if (code == PSN_WIZNEXT) return GetWindowTextLengthA(GetDlgItem(d, 100)) ? 0 : -1;
        return 0;
    };
    Answers()[3] = [](HWND d, UINT code) -> LRESULT {
        if (code == PSN_SETACTIVE) PropSheet_SetWizButtons(GetParent(d), PSWIZB_BACK | PSWIZB_FINISH);
        return 0;
    };
    DWORD t = 0;
    // Each call adds 1000 to `t`, so the steps run at 1000, 2000 and so on, in the order they are
    // written here.
    auto at = [&](std::function<void()> fn) { drive.Later(t += 1000, std::move(fn)); };
    at([&] {
        seen["back disabled on page 1"] = !IsWindowEnabled(GetDlgItem(Frame(), IDC_PSBACK));
        // The caption in the header is "Setup", but a wizard shows the title of its current page.
        seen["title"] = platform::testing::WindowText(Frame()) == "Page 1";
        ClickItem(IDC_PSNEXT);
    });
    at([&] { ClickItem(IDC_PSNEXT); });  // refused: the field is empty
    at([&] {
        HWND page = PropSheet_GetCurrentPageHwnd(Frame());
        seen["still page 2"] = GetWindowLongPtrA(page, DWLP_USER) == 2;
        // Type sends keys to whatever has the focus, so the field must be focused first.
        SetFocus(GetDlgItem(page, 100));
        Type("x");
    });
    at([&] { ClickItem(IDC_PSNEXT); });
    at([&] {
        seen["finish shown"] = IsWindowVisible(GetDlgItem(Frame(), IDC_PSFINISH)) &&
                               !IsWindowVisible(GetDlgItem(Frame(), IDC_PSNEXT));
        ClickItem(IDC_PSBACK);
    });
    // Page 2 still exists with the "x" in its field, so this time Next is accepted at once.
    at([&] { ClickItem(IDC_PSNEXT); });
    at([&] { ClickItem(IDC_PSFINISH); });
    Prepare(h);
    INT_PTR r = PropertySheetA(&h);
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(seen["back disabled on page 1"]);
    EXPECT_TRUE(seen["title"]);
    EXPECT_TRUE(seen["still page 2"]);
    EXPECT_TRUE(seen["finish shown"]);
    // "init" appears only on the first visit to a page. A refused Next gives "wiznext" alone, with
    // no "killactive" after it.
    std::vector<Event> expected{
        {1, "init"},     {1, "setactive"},                                           // start
        {1, "wiznext"},  {1, "killactive"}, {2, "init"},       {2, "setactive"},  // Next
        {2, "wiznext"},                                                              // refused
        {2, "wiznext"},  {2, "killactive"}, {3, "init"},       {3, "setactive"},  // Next
        {3, "wizback"},  {3, "killactive"}, {2, "setactive"},                       // Back
        {2, "wiznext"},  {2, "killactive"}, {3, "setactive"},                       // Next
        {3, "wizfinish"},                                                            // Finish
    };
    // This has to stop the test on a mismatch, because the loop indexes Events() by the expected
    // size.
    ASSERT_EQ(Events().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(Events()[i], expected[i]) << i << ": " << Events()[i].page << " " << Events()[i].what;
}

TEST_F(PropSheet, WizardPagesCanSkipAndCancelIsAskedFirst) {
    // Page 2 skips itself (-1 from PSN_SETACTIVE); Cancel asks the page first.
    auto pages = Pages();
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_WIZARD | PSH_PROPSHEETPAGE;
    h.hwndParent = host;
    h.nPages = static_cast<UINT>(pages.size());
    h.ppsp = pages.data();
    int cancelAsked = 0;
    Answers()[2] = [](HWND, UINT code) -> LRESULT { return code == PSN_SETACTIVE ? -1 : 0; };
    Answers()[3] = [&](HWND, UINT code) -> LRESULT {
        // The comparison gives 1 on the first call, which refuses the cancel, and 0 on the second,
        // which allows it.
        if (code == PSN_QUERYCANCEL) return ++cancelAsked == 1;  // the first Cancel is refused
        return 0;
    };
    int currentAfterNext = 0;
    drive.Later(1000, [&] { ClickItem(IDC_PSNEXT); });
    drive.Later(2000, [&] {
        // Page 2 turned activation down, so one click on Next from page 1 should already have
        // reached page 3.
        currentAfterNext = static_cast<int>(GetWindowLongPtrA(PropSheet_GetCurrentPageHwnd(Frame()), DWLP_USER));
        ClickItem(IDCANCEL);
    });
    drive.Later(3000, [&] { ClickItem(IDCANCEL); });
    Prepare(h);
    EXPECT_EQ(PropertySheetA(&h), 0);
    EXPECT_EQ(currentAfterNext, 3);
    EXPECT_EQ(cancelAsked, 2);
    int resets = 0;
    for (auto& e : Events()) resets += e.what == "reset";
    // Page 2 counts too: it was created before it could decline to be shown.
    EXPECT_EQ(resets, 3) << "every page that was made hears of the cancel";
}

TEST_F(PropSheet, TabbedSheetAppliesEveryCreatedPageOnOk) {
    auto pages = Pages();
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE | PSH_PROPTITLE;
    h.hwndParent = host;
    h.pszCaption = "Session";
    h.nPages = static_cast<UINT>(pages.size());
    // The start page is a zero-based index, so the sheet opens on the page that logs itself as 2.
    h.nStartPage = 1;
    h.ppsp = pages.data();
    bool applyEnabledAfterChange = false;
    std::string title;
    drive.Later(1000, [&] {
        title = platform::testing::WindowText(Frame());
        // Reporting a change is what enables the Apply button, which is read on the next line.
        PropSheet_Changed(Frame(), PropSheet_GetCurrentPageHwnd(Frame()));
        applyEnabledAfterChange = IsWindowEnabled(GetDlgItem(Frame(), IDC_PSAPPLYNOW));
        // With no page handle given, the index 0 selects the page. This creates page 1, so two
        // pages exist when OK is clicked.
        PropSheet_SetCurSel(Frame(), nullptr, 0);
    });
    drive.Later(2000, [&] { ClickItem(IDOK); });
    Prepare(h);
    EXPECT_EQ(PropertySheetA(&h), 1);
    EXPECT_EQ(title, "Session Properties");
    EXPECT_TRUE(applyEnabledAfterChange);
    // OK first asks the active page 1 whether it can be left. Then the pages are applied in sheet
    // order, 1 before 2, although page 2 was created first.
    std::vector<Event> expected{
        {2, "init"}, {2, "setactive"}, {2, "killactive"}, {1, "init"}, {1, "setactive"},
        {1, "killactive"}, {1, "apply"}, {2, "apply"},
    };
    EXPECT_EQ(Events(), expected) << "page 3 was never made, so it is not asked";
}

TEST_F(PropSheet, TabbedSheetChangesPagesByItsTabControl) {
    auto pages = Pages();
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.dwFlags = PSH_PROPSHEETPAGE;
    h.hwndParent = host;
    h.pszCaption = "Session";
    h.nPages = static_cast<UINT>(pages.size());
    h.ppsp = pages.data();
    bool refuse = false;
    // A nonzero answer to PSN_KILLACTIVE keeps the page active. Other codes get 0, so the final
    // cancel goes through even while `refuse` is set.
    Answers()[1] = [&](HWND, UINT code) -> LRESULT { return code == PSN_KILLACTIVE && refuse; };
    std::string cls;
    int count = 0;
    std::string secondTitle;
    std::vector<int> current;
    auto clickTab = [&](int i) {
        HWND tabs = PropSheet_GetTabControl(Frame());
        RECT r{};
        SendMessageA(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        // The tab's rectangle is in client coordinates of the tab control, while injected mouse
        // input needs screen coordinates.
        ClientToScreen(tabs, &p);
        platform::user::InjectMouseMove(p);
        platform::user::InjectMouseButton(0, true, p);
        platform::user::InjectMouseButton(0, false, p);
    };
    // Records a pair: the selected tab, counted from 0, and the number of the page shown, counted
    // from 1. Tab and page agree when the second is one higher.
    auto note = [&] {
        HWND tabs = PropSheet_GetTabControl(Frame());
        current.push_back(static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0)));
        HWND page = PropSheet_GetCurrentPageHwnd(Frame());
        current.push_back(static_cast<int>(GetWindowLongPtrA(page, DWLP_USER)));
    };
    drive.Later(1000, [&] {
        HWND tabs = PropSheet_GetTabControl(Frame());
        cls = platform::testing::ClassName(tabs);
        count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
        char buf[32] = "";
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = buf;
        item.cchTextMax = sizeof buf;
        SendMessageA(tabs, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
        secondTitle = buf;
        note();
        clickTab(2);
    });
    // Each step first notes the outcome of the previous step's click and then makes its own, since
    // the click is handled only after the step returns to the modal loop.
    drive.Later(1100, [&] {
        note();
        clickTab(0);
    });
    drive.Later(1200, [&] {
        note();
        // From here page 1 will not be left, so the click on tab 1 must change neither the tab nor
        // the page, and the last pair stays 0, 1.
        refuse = true;
        clickTab(1);
    });
    drive.Later(1300, [&] {
        note();
        PostMessageA(Frame(), WM_COMMAND, IDCANCEL, 0);
    });
    Prepare(h);
    EXPECT_EQ(PropertySheetA(&h), 0);
    EXPECT_EQ(cls, WC_TABCONTROLA);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(secondTitle, "Page 2");
    EXPECT_EQ(current, (std::vector<int>{0, 1, 2, 3, 0, 1, 0, 1})) << "a page that will not be left keeps its tab";
}

TEST_F(PropSheet, BadHeadersAreRefused) {
    PROPSHEETHEADERA h{};
    // A structure size too small for the header is refused, as is a null header. Below, a header
    // of the right size still fails because it has no pages.
    h.dwSize = 8;
    EXPECT_EQ(PropertySheetA(&h), -1);
    EXPECT_EQ(PropertySheetA(nullptr), -1);
    h.dwSize = sizeof h;
    h.nPages = 0;
    EXPECT_EQ(PropertySheetA(&h), -1);
    PROPSHEETPAGEA p{};
    // A page structure with too small a size yields no page handle.
    p.dwSize = 4;
    EXPECT_EQ(CreatePropertySheetPageA(&p), nullptr);
}

}  // namespace
