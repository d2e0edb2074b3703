// The running wizard under the headless driver: field layout and value
// exchange, the pages' buttons and mandatory check, the attachment summary
// and the Modify Attachments dialog, and the sheet's run modes.
#include <gtest/gtest.h>
#include <helpdesk/helpdesk.h>
#include <platform/internal/gdi_support.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// Added to the y where a field's area starts, label included. In an area starting at 20 the first
// edit has id 1046, though the edit itself stands at 34, under its 14 pixel label.
constexpr int kControlIdBase = 1026;

// A plain window that field controls can live on.
class FieldTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    HWND parent = nullptr;
    CWnd host;
    CWnd* wnd = &host;

    void SetUp() override {
        parent = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
        host.Attach(parent);
    }
    void TearDown() override {
        // The wrapper lets go of the handle before the windows are destroyed. A CWnd still
        // attached would destroy the window again in its own destructor.
        host.Detach();
        drive.DestroyAll();
    }

    // The top of a child in the parent's client coordinates.
    int Top(int id) const {
        HWND h = GetDlgItem(parent, id);
        // Expected tops are never negative, so a missing control shows up as a failed comparison
        // with -1.
        if (h == nullptr) return -1;
        RECT r{};
        GetWindowRect(h, &r);
        POINT p{r.left, r.top};
        ScreenToClient(parent, &p);
        return p.y;
    }
};


}  // namespace

// Works through the layout sum with a row of 22, a label of 14 and a gap of 10. Starting at 20,
// the fields begin at 20, 66 and 112, and the fourth follows from the height the drop-down list
// reports.
TEST_F(FieldTest, FieldsAdvanceByTheirHeightsAndTheGaps) {
    CPageDataInfo page;
    CFieldEdit a;
    a.SetName("A");
    page.AddField(&a, -1);
    CFieldCheck b;
    b.SetName("B");
    page.AddField(&b, -1);
    CFieldSelection c;
    c.SetName("C");
    page.AddField(&c, -1);
    CFieldEdit d;
    d.SetName("D");
    page.AddField(&d, -1);
    ASSERT_TRUE(page.CreateFields(wnd, RECT{10, 20, 320, 300}, 22, 14, 10));
    // Control ids are the field's top + 1026; a check box has no label.
    EXPECT_EQ(Top(20 + kControlIdBase), 20 + 14) << "edit under its label";
    EXPECT_EQ(Top(66 + kControlIdBase), 66) << "edit and label advance 22 + 14 + 10";
    EXPECT_EQ(Top(112 + kControlIdBase), 112 + 14) << "the check box advanced 46 too";
    // Asked of the page's field, not of the local c, since the page's field is the one that got a
    // control.
    CFieldBase* sel = page.GetField("C");
    const int closed = sel->GetHeight();
    // The exact closed height is not fixed here, only held between 1 and 43. The list part, if
    // counted, would push it past two rows.
    EXPECT_GT(closed, 0);
    EXPECT_LT(closed, 2 * 22) << "a drop-down list counts with its closed height";
    // The 24 is the label's 14 and the gap's 10. With a closed height of 22, say, the last field
    // would begin at 158 and its edit would stand at 172.
    EXPECT_EQ(Top(112 + closed + 24 + kControlIdBase), 112 + closed + 24 + 14);
    page.DestroyFields();
    EXPECT_EQ(GetDlgItem(parent, 20 + kControlIdBase), nullptr);
}

TEST_F(FieldTest, InvisibleWhenFilledTakesNoRoomAndReadOnlyWhenFilledIsDisabled) {
    CPageDataInfo page;
    CFieldEdit hidden;
    hidden.SetName("Hidden");
    hidden.SetValue("there");
    hidden.SetInvisibleWhenFilled(1);
    page.AddField(&hidden, -1);
    CFieldEdit shown;
    shown.SetName("Shown");
    // This field has the same flag as the one before but no value, so it shows that the flag alone
    // does not hide a field.
    shown.SetInvisibleWhenFilled(1);
    page.AddField(&shown, -1);
    CFieldCheck locked;
    locked.SetName("Locked");
    locked.SetValue("yes");
    locked.SetReadonlyWhenFilled(1);
    page.AddField(&locked, -1);
    ASSERT_TRUE(page.CreateFields(wnd, RECT{0, 0, 310, 300}, 22, 14, 10));
    // The empty one takes the first place; the check box follows it.
    EXPECT_NE(GetDlgItem(parent, 0 + kControlIdBase), nullptr);
    // 46 is one edit's advance, 22 + 14 + 10. Had the hidden field taken room as well, the check
    // box would have id 92 + 1026 instead.
    HWND check = GetDlgItem(parent, 46 + kControlIdBase);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(IsWindowEnabled(check));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED) << "Yes is compared without case";
    page.DestroyFields();
}

// The limit equals five rows of 22; the label's 14 and the gap's 10 do not raise it. One pixel
// less and CreateFields returns false without leaving the field's control behind.
TEST_F(FieldTest, AFiveLineEditNeedsAHundredAndTenPixels) {
    for (int bottom : {110, 109}) {
        CPageDataInfo page;
        CFieldEdit notes;
        notes.SetName("Notes");
        notes.SetLineCount(5);
        page.AddField(&notes, -1);
        EXPECT_EQ(page.CreateFields(wnd, RECT{0, 0, 310, bottom}, 22, 14, 10), bottom == 110) << bottom;
        EXPECT_EQ(GetDlgItem(parent, kControlIdBase) != nullptr, bottom == 110) << bottom;
        // Also called after the refused layout. Both passes use the same parent and the same id
        // 1026, so a control left over from the first would spoil the second pass's lookup.
        page.DestroyFields();
    }
}

TEST_F(FieldTest, ValuesGoToTheControlsAndBack) {
    CPageDataInfo page;
    CFieldSelection product;
    product.SetName("Product");
    product.AddItem("Terminal");
    product.AddItem("Printer");
    // Matches neither item. The list falls back to its first entry, and saving then replaces this
    // text with "Terminal".
    product.SetValue("no such item");
    page.AddField(&product, -1);
    CFieldEdit notes;
    notes.SetName("Notes");
    notes.SetLineCount(3);
    // Fields hold bare line feeds while a Windows edit control needs carriage return and line
    // feed, so the text is converted on the way in and again on the way out.
    notes.SetValue("one\n\ntwo");
    page.AddField(&notes, -1);
    CFieldCheck call;
    call.SetName("Call");
    call.SetValue("No");
    page.AddField(&call, -1);
    ASSERT_TRUE(page.CreateFields(wnd, RECT{0, 0, 310, 300}, 22, 14, 10));
    CFieldBase* notesField = page.GetField("Notes");
    // A field's height leaves out its label and gap, hence the extra 24 to reach the start of the
    // next field. The check box below is found by the same sum.
    const int notesTop = page.GetField("Product")->GetHeight() + 24;
    HWND edit = GetDlgItem(parent, notesTop + kControlIdBase);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(platform::testing::WindowText(edit), "one\r\n\r\ntwo");
    // Only the empty line at the start is dropped on saving; the one between the two words
    // survives as "\n\n".
    SetWindowTextA(edit, "\r\nfirst\r\n\r\nlast");
    HWND check = GetDlgItem(parent, notesTop + notesField->GetHeight() + 24 + kControlIdBase);
    ASSERT_NE(check, nullptr);
    SendMessageA(check, BM_SETCHECK, BST_CHECKED, 0);
    // Reads the live controls, so it has to come before DestroyFields. The field values change
    // only here, not when the controls are altered.
    page.SaveFields();
    EXPECT_EQ(page.GetField("Product")->GetValue(), CString("Terminal")) << "an unmatched value saves item 0";
    EXPECT_EQ(notesField->GetValue(), CString("first\n\nlast")) << "a leading empty line is lost";
    EXPECT_EQ(page.GetField("Call")->GetValue(), CString("Yes"));
    page.DestroyFields();
}

// ---- a whole run ---------------------------------------------------------------

namespace {

// A run is modal: Preview and Start return only when the sheet has closed. What a test does to the
// sheet is therefore queued with drive.Later beforehand, and the helpers that go through Sheet()
// are for use inside that callback. Collected pages can still be read after the run.
class WizardRun : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CWizard wizard;

    void TearDown() override { drive.DestroyAll(); }

    CWizardUI* Sheet() { return wizard.GetSheet(); }
    HWND SheetWnd() { return Sheet()->GetSafeHwnd(); }
    HWND Page() { return Sheet()->GetActivePage()->GetSafeHwnd(); }
    // Sent, not posted, so the sheet has dealt with the button by the time this returns and its
    // state can be checked on the next line. The command reaches the sheet even if the button is
    // hidden or disabled.
    void Press(UINT id) { SendMessageA(SheetWnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::string ButtonText(int id) { return platform::testing::WindowText(GetDlgItem(SheetWnd(), id)); }
    bool Visible(int id) { return IsWindowVisible(GetDlgItem(SheetWnd(), id)) != FALSE; }

    // Runs act while the sheet is up and returns what Preview returned. A sheet that act leaves
    // open is cancelled, so the result is then IDCANCEL. A failed ASSERT inside act leaves only
    // that lambda, so the cancel is still pressed and the test cannot hang on an open sheet.
    INT_PTR Run(int mode, const std::function<void()>& act, const char* start = nullptr) {
        // Capturing act by reference is sound because Preview stays in its modal loop until the
        // callback has run.
        drive.Later(10, [&] {
            act();
            if (IsWindow(SheetWnd())) Press(IDCANCEL);
        });
        return wizard.Preview(mode, start);
    }

    // Adds a page of edit fields, given as pairs of name and mandatory flag. The page's own
    // mandatory flag is separate from those of its fields.
    void AddInfo(const char* name, std::initializer_list<std::pair<const char*, int>> fields, int mandatory = 0,
                 int hidden = 0) {
        CPageDataInfo page;
        page.SetName(name);
        page.SetCaption(CString(name) + " caption");
        page.SetMandatory(mandatory);
        page.SetHidden(hidden);
        for (const auto& [fieldName, fieldMandatory] : fields) {
            // Lives for one pass of the loop while the page is used later, so the page has to keep
            // a copy. The same holds for the pages handed to AddPage in these helpers.
            CFieldEdit f;
            f.SetName(fieldName);
            f.SetMandatory(fieldMandatory);
            page.AddField(&f, -1);
        }
        // With -1 the page goes to the end, so tests get their pages in the order of their Add
        // calls.
        wizard.GetWizInput()->AddPage(&page, -1);
    }
    void AddText(const char* name, int mandatory = 0) {
        CPageDataText page;
        page.SetName(name);
        page.SetCaption(name);
        page.SetText("Some text");
        page.SetMandatory(mandatory);
        wizard.GetWizInput()->AddPage(&page, -1);
    }
    // The page gets one registry key and no files. Like the other helpers, it leaves the page
    // visible and optional unless told otherwise.
    void AddAttach(const char* name, int mandatory = 0, int hidden = 0) {
        CPageDataAttach page;
        page.SetName(name);
        page.SetCaption(name);
        page.SetMandatory(mandatory);
        page.SetHidden(hidden);
        CKeyAttachment key;
        key.SetName("HKEY_CURRENT_USER\\Software\\Tarvic");
        key.SetDescription("Tarvic");
        page.AddRegistryKey(&key);
        wizard.GetWizInput()->AddPage(&page, -1);
    }
    // Names the pages that the running sheet holds, in sheet order. The cast is unchecked and
    // relies on each page of the sheet being a CPageBase.
    std::vector<std::string> ShownPages() {
        std::vector<std::string> names;
        for (int i = 0; i < Sheet()->GetPageCount(); ++i)
            names.emplace_back(static_cast<CPageBase*>(Sheet()->GetPage(i))->GetPageData()->GetName());
        return names;
    }
    // The page's edit boxes, in layout order.
    std::vector<HWND> Edits() {
        // Collects by window class, so an edit box of any other origin on the page would count
        // too. Both callers check the number before they index into the result.
        std::vector<HWND> edits;
        for (HWND c = GetWindow(Page(), GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            if (_stricmp(platform::testing::ClassName(c).c_str(), "Edit") == 0) edits.push_back(c);
        }
        return edits;
    }
    // Lists the wizard's collected pages, which a run copies from the input pages. Hidden pages
    // can appear here although the sheet never showed them.
    std::vector<std::string> CollectedPages() {
        std::vector<std::string> names;
        for (POSITION pos = wizard.GetWizData()->GetPageHeadPosition(); pos != nullptr;)
            names.emplace_back(wizard.GetWizData()->GetPageNext(pos)->GetName());
        return names;
    }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(WizardRun, TheFirstEmptyMandatoryFieldIsNamedFocusedAndNextRefused) {
    AddInfo("Ident", {{"First", 1}, {"Second", 1}, {"Else", 0}}, 1);
    AddText("After");
    std::vector<int> pages;
    HWND focused = nullptr, firstEdit = nullptr;
    Run(PreviewAllPages, [&] {
        Press(ID_WIZNEXT);
        pages.push_back(Sheet()->GetActiveIndex());
        // Read straight after the refused Next, once its message box has been answered, so this is
        // where the wizard itself left the focus.
        focused = GetFocus();
        const auto edits = Edits();
        ASSERT_EQ(edits.size(), 3u);
        firstEdit = edits[0];
        // With the first filled, the next Next names the second.
        SetWindowTextA(edits[0], "Ann");
        Press(ID_WIZNEXT);
        pages.push_back(Sheet()->GetActiveIndex());
    });
    const auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Please fill in the First field.");
    EXPECT_EQ(boxes[0].caption, "Quorvis");
    // The low four bits of a message box type hold its button set; masking them leaves icon and
    // other flags out of the comparison.
    EXPECT_EQ(boxes[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(boxes[1].text, "Please fill in the Second field.");
    EXPECT_EQ(pages, (std::vector<int>{0, 0}));
    EXPECT_EQ(focused, firstEdit) << "the focus went to the empty field";
}

TEST_F(WizardRun, BackSavesWithoutTheCheckAndFinishIsRefusedTheSameWay) {
    AddText("Start");
    // The page is not mandatory, only its Name field is. The field's own flag is enough to have
    // Finish refused.
    AddInfo("Ident", {{"Name", 1}, {"Notes", 0}});
    INT_PTR result = Run(PreviewAllPages, [&] {
        Press(ID_WIZNEXT);
        ASSERT_EQ(Sheet()->GetActiveIndex(), 1);
        EXPECT_EQ(ButtonText(ID_WIZFINISH), "Quor&vis") << "the last page's Finish";
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(SheetWnd(), ID_WIZBACK)));
        const auto edits = Edits();
        ASSERT_EQ(edits.size(), 2u);
        SetWindowTextA(edits[1], "typed");
        // Name is still empty here. Back neither asks for it nor loses the text typed in Notes,
        // which is checked in the collected page after the run.
        Press(ID_WIZBACK);
        EXPECT_EQ(Sheet()->GetActiveIndex(), 0);
        Press(ID_WIZNEXT);
        Press(ID_WIZFINISH);
        EXPECT_TRUE(IsWindow(SheetWnd())) << "Finish refused with Name empty";
    });
    EXPECT_EQ(result, IDCANCEL);
    // Two attempts to leave the page with Name empty give just one box: Finish asked, Back did
    // not.
    ASSERT_EQ(drive.MessageBoxes().size(), 1u) << "Back asked nothing";
    EXPECT_EQ(drive.MessageBoxes()[0].text, "Please fill in the Name field.");
    // The typed text is in the collected page even though the run ended with Cancel, because Back
    // had already saved it.
    auto* page = static_cast<CPageDataInfo*>(wizard.GetWizData()->GetPage("Ident"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetField("Notes")->GetValue(), CString("typed"));
    EXPECT_EQ(static_cast<CPageDataInfo*>(wizard.GetWizInput()->GetPage("Ident"))->GetField("Notes")->GetValue(),
              CString("")) << "the run fills the collected copy";
}

TEST_F(WizardRun, OnePageShowsOnlyTheFinishButton) {
    AddInfo("Only", {{"Name", 0}});
    std::string finish, caption;
    // Each flag starts as the opposite of what is expected, so the test also fails if the callback
    // never runs.
    bool back = true, next = true, finishShown = false;
    drive.Later(10, [&] {
        finish = ButtonText(ID_WIZFINISH);
        finishShown = Visible(ID_WIZFINISH);
        back = Visible(ID_WIZBACK);
        next = Visible(ID_WIZNEXT);
        caption = platform::testing::WindowText(SheetWnd());
        // Name is optional, so Finish is accepted with the field empty and Preview returns the
        // button's id.
        Press(ID_WIZFINISH);
    });
    const INT_PTR result = wizard.Preview(PreviewAllPages, nullptr);
    EXPECT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(finish, "Quor&vis");
    EXPECT_TRUE(finishShown);
    EXPECT_FALSE(back);
    EXPECT_FALSE(next);
    EXPECT_EQ(caption, "Only caption") << "the page's caption is the sheet's title";
}

TEST_F(WizardRun, TheModifyButtonStandsLeftOfBackOrRightUnderHebrew) {
    AddText("Start");
    AddAttach("Files");
    for (LCID locale : {LCID{0x0409}, LCID{0x040D}}) {
        // The locale belongs to the thread, so it is set before the sheet is built and put back
        // after the run. A failed ASSERT in the callback leaves only the lambda and does not skip
        // the restoring.
        const LCID before = GetThreadLocale();
        SetThreadLocale(locale);
        RECT modify{}, back{};
        bool shownOnText = true, shownOnFiles = false;
        Run(PreviewAllPages, [&] {
            Press(ID_WIZNEXT);
            HWND button = GetDlgItem(SheetWnd(), 1027);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(platform::testing::WindowText(button), "&Modify...");
            shownOnFiles = IsWindowVisible(button) != FALSE;
            // Both rectangles are in screen coordinates and are taken while the attachment page is
            // active. With Back from 300 to 375, say, the button spans 215 to 290, or starts at
            // 385 under Hebrew.
            GetWindowRect(button, &modify);
            GetWindowRect(GetDlgItem(SheetWnd(), ID_WIZBACK), &back);
            Press(ID_WIZBACK);
            // The same window handle is still valid after Back: the button belongs to the sheet
            // and is hidden, not destroyed, on other pages.
            shownOnText = IsWindowVisible(button) != FALSE;
        });
        SetThreadLocale(before);
        EXPECT_TRUE(shownOnFiles);
        EXPECT_FALSE(shownOnText) << "only attachment pages show it";
        EXPECT_EQ(modify.top, back.top);
        EXPECT_EQ(modify.right - modify.left, back.right - back.left);
        if (locale == 0x040D) {
            EXPECT_EQ(modify.left, back.right + 10);
        } else {
            EXPECT_EQ(modify.right, back.left - 10);
        }
    }
}

// One input covers each kind of page, and the table gives what each mode shows and what it
// collects. Hidden pages are collected in every mode and shown in none. Text pages are collected
// only in the mandatory modes, and then only if mandatory themselves, as TM is.
TEST_F(WizardRun, ModesShowAndCopyTheirPages) {
    AddText("T");
    AddInfo("I", {{"a", 0}});
    AddInfo("IM", {{"b", 0}}, 1);
    AddAttach("A");
    AddAttach("AM", 1);
    AddInfo("H", {{"c", 0}}, 0, 1);
    AddAttach("AH", 0, 1);
    // This page is not marked hidden, yet no mode shows it. The two mandatory modes collect it;
    // PreviewAllPages leaves it out.
    CPageDataPredefined predefined;
    predefined.SetName("System Attributes");
    CFieldSystem user;
    user.SetName("User");
    user.SetInfoType(1);
    predefined.AddField(&user, -1);
    wizard.GetWizInput()->AddPage(&predefined, -1);
    AddText("TM", 1);
    struct Case {
        int mode;
        Names shown, copied;
    };
    const Case cases[] = {
        {PreviewAllPages, {"T", "I", "IM", "A", "AM", "TM"}, {"I", "IM", "A", "AM", "H", "AH"}},
        {PreviewMandatoryPages, {"IM", "AM", "TM"}, {"IM", "AM", "H", "AH", "System Attributes", "TM"}},
        {PreviewMandatoryAndAttachPages, {"IM", "A", "AM", "TM"}, {"IM", "A", "AM", "H", "AH", "System Attributes", "TM"}},
    };
    // The cases share one wizard, so each run must begin its collection anew. "I" from the first
    // case, for example, must be gone in the second.
    for (const Case& c : cases) {
        Names shown;
        EXPECT_EQ(Run(c.mode, [&] { shown = ShownPages(); }), IDCANCEL);
        EXPECT_EQ(shown, c.shown) << c.mode;
        EXPECT_EQ(CollectedPages(), c.copied) << c.mode;
    }
    // An unknown mode changes nothing.
    EXPECT_EQ(wizard.Preview(3, nullptr), -1);
    // The list is still that of the third case. A refused mode returns -1 without opening a sheet,
    // so nothing needs to be queued to close one.
    EXPECT_EQ(CollectedPages(), cases[2].copied);
    EXPECT_EQ(wizard.Start(3), -1);
    EXPECT_EQ(CollectedPages(), cases[2].copied);
    // Looked up in the input pages, since the refused Start did not renew the collected ones.
    auto* system = static_cast<CPageDataInfo*>(wizard.GetWizInput()->GetPage("System Attributes"));
    EXPECT_FALSE(system->GetField("User")->GetValue().IsEmpty()) << "Start filled the system fields first";
}

TEST_F(WizardRun, AStartPageThatIsNotShownStartsOnPageZero) {
    AddText("T");
    AddInfo("H", {{"c", 0}}, 0, 1);
    AddAttach("A");
    AddInfo("I", {{"a", 0}});
    // The shown pages are T, A and I, at 0, 1 and 2. The start names are in lower case and still
    // match; "h" names a hidden page and falls back to 0, as does no name at all.
    for (const auto& [start, index] : std::vector<std::pair<const char*, int>>{{"h", 0}, {"a", 1}, {"i", 2}, {nullptr, 0}}) {
        int active = -1;
        Run(PreviewAllPages, [&] { active = Sheet()->GetActiveIndex(); }, start);
        EXPECT_EQ(active, index) << (start ? start : "(none)");
    }
}

TEST_F(WizardRun, StartFillsOnlyTheSystemFieldsOfItsPage) {
    CPageDataPredefined system;
    system.SetName("System Attributes");
    system.SetHidden(1);
    CFieldEdit note;
    note.SetName("Note");
    // An ordinary field on the system page. Start must leave its value alone while filling the
    // CFieldSystem beside it.
    note.SetValue("kept");
    system.AddField(&note, -1);
    CFieldSystem path;
    path.SetName("Search path");
    path.SetInfoType(14);
    system.AddField(&path, -1);
    wizard.GetWizInput()->AddPage(&system, -1);
    // The system page is hidden, so this mandatory page is what the sheet has to show in this
    // mode.
    AddText("T", 1);
    // Queued by hand because Run goes through Preview, and it is Start that fills the system
    // fields.
    drive.Later(10, [&] { Press(IDCANCEL); });
    EXPECT_EQ(wizard.Start(PreviewMandatoryPages), IDCANCEL);
    auto* input = static_cast<CPageDataInfo*>(wizard.GetWizInput()->GetPage("System Attributes"));
    EXPECT_EQ(input->GetField("Note")->GetValue(), CString("kept"));
    EXPECT_FALSE(input->GetField("Search path")->GetValue().IsEmpty());
    auto* copy = static_cast<CPageDataInfo*>(wizard.GetWizData()->GetPage("System Attributes"));
    ASSERT_NE(copy, nullptr) << "a hidden page is copied in mode 1";
    // Equal values show that the fields were filled before the page was copied; the other order
    // would leave the copy empty.
    EXPECT_EQ(copy->GetField("Search path")->GetValue(), input->GetField("Search path")->GetValue());
}

// ---- attachments ---------------------------------------------------------------

namespace {

class Attachments : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CPageDataAttach page;

    void SetUp() override {
        // Written below the sandbox's C drive, so the code under test finds the files as
        // C:\x\a.cfg and C:\x\a.cfg.old. The first name is the beginning of the second, which
        // catches comparisons by prefix.
        tvtest::WriteHostFile(tvtest::DriveC() + "/x/a.cfg", "a");
        tvtest::WriteHostFile(tvtest::DriveC() + "/x/a.cfg.old", "old");
        page.SetName("Files");
    }
    void TearDown() override { drive.DestroyAll(); }
    void AddFile(const char* name, const char* description) {
        CFileAttachment f(&page);
        f.SetName(name);
        f.SetDescription(description);
        page.AddFile(&f);
    }
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        for (POSITION pos = page.GetFileHeadPosition(); pos != nullptr;) names.emplace_back(page.GetFileNext(pos)->GetName());
        // Sorted so that tests compare which files the page holds, not the order in which it holds
        // them.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> Items(HWND list) {
        std::vector<std::string> items;
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETTEXT is given no buffer size, so this must be longer than the longest entry a
            // test adds.
            char text[512] = {};
            SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.emplace_back(text);
        }
        return items;
    }
};

}  // namespace

// A file whose description equals its name is listed by name alone; otherwise the name follows in
// brackets. The last two files were never written to the sandbox, so they get the "Not Found"
// ending.
TEST_F(Attachments, TheSummaryListsFoundAndMissingFilesAndTheKeys) {
    AddFile("C:\\x\\a.cfg", "Configuration");
    AddFile("C:\\x\\a.cfg.old", "C:\\x\\a.cfg.old");
    AddFile("C:\\x\\gone.log", "C:\\x\\gone.log");
    AddFile("C:\\x\\lost.ini", "Lost settings");
    CKeyAttachment key;
    key.SetName("HKEY_CURRENT_USER\\Software\\Tarvic");
    page.AddRegistryKey(&key);
    CPageAttach shown(&page);
    shown.UpdateSummary();
    const std::string summary = static_cast<LPCSTR>(shown.GetSummary());
    for (const char* line : {"Files:\r\n", "    Configuration (C:\\x\\a.cfg)\r\n", "    C:\\x\\a.cfg.old\r\n",
                             "    C:\\x\\gone.log - Not Found\r\n", "    Lost settings (C:\\x\\lost.ini) - Not Found\r\n",
                             "\r\nRegistry Keys:\r\n    HKEY_CURRENT_USER\\Software\\Tarvic\r\n"}) {
        EXPECT_NE(summary.find(line), std::string::npos) << line << " in\n" << summary;
    }
    // The loop above accepts its lines anywhere in the text; this one pins the heading to the very
    // start.
    EXPECT_EQ(summary.rfind("Files:\r\n", 0), 0u);
}

TEST_F(Attachments, APathAddedAgainInAnotherCaseIsSelectedNotAdded) {
    AddFile("C:\\x\\a.cfg", "C:\\x\\a.cfg");
    CModifyAttachDlg dlg(&page);
    std::vector<std::string> items;
    int selected = -1, selCount = 0;
    drive.Later(10, [&] {
        HWND d = dlg.GetSafeHwnd();
        HWND files = GetDlgItem(d, 1028);
        // An index of -1 applies to every entry, so the whole selection is cleared and whatever is
        // selected later was selected by AddPaths.
        SendMessageA(files, LB_SETSEL, FALSE, -1);
        CStringList paths;
        paths.AddTail("c:\\X\\A.CFG");
        paths.AddTail("C:\\x\\a.cfg.old");
        dlg.AddPaths(paths);
        items = Items(files);
        // Two entries are selected, the one that was already there and the one just added.
        selCount = static_cast<int>(SendMessageA(files, LB_GETSELCOUNT, 0, 0));
        selected = static_cast<int>(SendMessageA(files, LB_GETSEL, 0, 0));
        SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(items, (std::vector<std::string>{"C:\\x\\a.cfg", "C:\\x\\a.cfg.old"}));
    EXPECT_EQ(selCount, 2);
    EXPECT_GT(selected, 0) << "the existing entry is selected";
    // OK has written the list back to the page, and the existing file keeps its old spelling, not
    // the one typed later.
    EXPECT_EQ(Files(), (std::vector<std::string>{"C:\\x\\a.cfg", "C:\\x\\a.cfg.old"}));
}

TEST_F(Attachments, AFileRemovedBesideOneItsNameBeginsIsGone) {
    AddFile("C:\\x\\a.cfg", "C:\\x\\a.cfg");
    AddFile("C:\\x\\a.cfg.old", "C:\\x\\a.cfg.old");
    CKeyAttachment key;
    key.SetName("HKEY_CURRENT_USER\\Software\\Tarvic");
    page.AddRegistryKey(&key);
    CModifyAttachDlg dlg(&page);
    bool keysButton = true;
    drive.Later(10, [&] {
        HWND d = dlg.GetSafeHwnd();
        HWND files = GetDlgItem(d, 1028);
        const auto items = Items(files);
        // The list's order is not assumed; the index of the shorter name is looked up, which gives
        // 0 or 1.
        const int at = items[0] == "C:\\x\\a.cfg" ? 0 : 1;
        SendMessageA(files, LB_SETSEL, FALSE, -1);
        SendMessageA(files, LB_SETSEL, TRUE, at);
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(209, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 209)));
        // The test selects no key first; the only one in the list is removed all the same.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(210, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 210)));
        // Read before OK is sent, because the dialog's windows are gone afterwards.
        keysButton = IsWindowEnabled(GetDlgItem(d, 210)) != FALSE;
        SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(Files(), (std::vector<std::string>{"C:\\x\\a.cfg.old"}));
    EXPECT_EQ(page.GetRegistryKey("HKEY_CURRENT_USER\\Software\\Tarvic"), nullptr);
    EXPECT_FALSE(keysButton) << "an emptied list disables its Remove button";
}

TEST_F(Attachments, CancelChangesNothing) {
    AddFile("C:\\x\\a.cfg", "C:\\x\\a.cfg");
    CModifyAttachDlg dlg(&page);
    drive.Later(10, [&] {
        HWND d = dlg.GetSafeHwnd();
        // Removal works on the dialog's list only. The page is changed by OK, so after Cancel it
        // still has its file.
        SendMessageA(d, WM_COMMAND, MAKEWPARAM(209, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 209)));
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(Files(), (std::vector<std::string>{"C:\\x\\a.cfg"}));
}

TEST_F(WizardRun, EveryPageShowsThePictureInItsFrame) {
    AddText("T");
    size_t colours = 0;
    Run(PreviewAllPages, [&] {
        // The page must have been painted before its pixels are captured below.
        drive.Idle();
        HWND frame = GetDlgItem(Page(), 202);
        ASSERT_NE(frame, nullptr);
        RECT r{};
        GetWindowRect(frame, &r);
        POINT tl{r.left, r.top};
        ScreenToClient(Page(), &tl);
        const platform::Surface shot = platform::testing::CapturePixels(Page());
        // Saves the picture only if the variable is set; the check itself does not depend on it.
        if (const char* keep = getenv("TV_SCREENSHOT_DIR")) {
            platform::gdi::Pixels pixels{shot.width, shot.height, shot.pixels};
            platform::gdi::WritePng(pixels, std::string(keep) + "/helpdesk-page.png");
        }
        std::set<std::uint32_t> seen;
        // Stays two pixels inside the frame so that its border adds no colours, and stops at the
        // edge of the capture. A frame 100 wide at x 10 is read from 12 to 107. The mask drops the
        // top byte, so pixels differing only there count as one colour.
        for (int y = tl.y + 2; y < tl.y + (r.bottom - r.top) - 2 && y < shot.height; ++y) {
            for (int x = tl.x + 2; x < tl.x + (r.right - r.left) - 2 && x < shot.width; ++x)
                seen.insert(shot.pixels[static_cast<size_t>(y) * (shot.stride ? shot.stride : shot.width) + x] & 0xFFFFFF);
        }
        colours = seen.size();
    });
    EXPECT_GT(colours, 20u) << "the stretched picture, not an empty frame";
}

TEST_F(Attachments, RemovingSelectsTheItemBeforeOrTheFirst) {
    for (const char* f : {"C:\\x\\1", "C:\\x\\2", "C:\\x\\3", "C:\\x\\4", "C:\\x\\5"}) AddFile(f, f);
    CModifyAttachDlg dlg(&page);
    std::vector<int> afterOne, afterThree;
    auto selection = [](HWND list) {
        std::vector<int> sel;
        const int n = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i) {
            // LB_GETSEL returns a negative value on error, so only a positive one counts as
            // selected.
            if (SendMessageA(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) sel.push_back(i);
        }
        return sel;
    };
    drive.Later(10, [&] {
        HWND d = dlg.GetSafeHwnd();
        HWND files = GetDlgItem(d, 1028);
        auto remove = [&] {
            SendMessageA(d, WM_COMMAND, MAKEWPARAM(209, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, 209)));
        };
        SendMessageA(files, LB_SETSEL, FALSE, -1);
        // Removing index 3 of five leaves four entries and selects index 2, the one before it.
        SendMessageA(files, LB_SETSEL, TRUE, 3);
        remove();
        afterOne = selection(files);
        // Clears the selection the first removal left at 2, so that exactly the three entries set
        // next are removed. Of four entries only index 0 then remains, and it becomes the selected
        // one.
        SendMessageA(files, LB_SETSEL, FALSE, -1);
        for (int i : {1, 2, 3}) SendMessageA(files, LB_SETSEL, TRUE, i);
        remove();
        afterThree = selection(files);
        SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    dlg.DoModal();
    EXPECT_EQ(afterOne, std::vector<int>{2});
    EXPECT_EQ(afterThree, std::vector<int>{0});
}
