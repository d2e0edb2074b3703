// Tool bars in their profile section and the default tool bar; labelled
// buttons, wrapping and the bar's dock and float place.
#include "toolbar_fixture.h"

#include <uikit/tbrecord.h>

#include <platform/hostinfo.h>

#include <sys/stat.h>

using namespace uikittest;

// Checks that a customisable tool bar survives being written out, read back, rebuilt and moved.
// BindBar ties the engine, and with it the profile section, to the bar, so the tests that read or
// write the profile call it first. Saving turns live buttons into numbered records, loading parses
// such records into buttons, and a switch of labelled buttons rebuilds the bar's window and ends
// in a save. Layout, Labels and Tips turn the live bar into text for comparison, while the closing
// tests follow the library's one remembered frame through its destruction.
TEST_F(ToolBarTest, ButtonsAreWrittenOneKeyEach) {
    BindBar();
    bar.InsertButton(200, 1, CString("Label"), CString("Tip"), App(), TBSTATE_ENABLED, nullptr, -1);
    Sep();
    bar.InsertButton(251, 2, CString("Disc"), CString("Disc tip"), App(), TBSTATE_ENABLED, nullptr, -1);
    // The mapping affects only what is saved: the record for live button 251 with image 2 and
    // label "Disc" comes out as 250, image 3 and "Connect", without the ampersand. The bar itself
    // keeps 251, which is why Remove(251) further down still finds the button.
    engine->SetDefaultID(251, 250, "&Connect", 3, 8019, 250);
    bar.SaveCurrentTB();
    EXPECT_EQ(Profile(kTlb, "button0"), "1 200 1 4 $Label$Tip$");
    EXPECT_EQ(Profile(kTlb, "button1"), "0 0 0 4 $$$");
    EXPECT_EQ(Profile(kTlb, "button2"), "1 250 3 4 $Connect$Connect tip$");
    std::string first = Section();
    // Saved again as it stands, the bar leaves the file as it is: not even
    // rewritten with the same bytes (every program start saves its bar).
    struct stat before {}, after {};
    ASSERT_EQ(::stat(platform::kernel::HostPath(kProfile).c_str(), &before), 0);
    bar.SaveCurrentTB();
    EXPECT_EQ(Section(), first);
    ASSERT_EQ(::stat(platform::kernel::HostPath(kProfile).c_str(), &after), 0);
    // Equal text would not show a file replaced by an identical copy; a changed inode does.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // With two buttons left, the old button2 key has to be deleted, or the next load, which counts
    // up from button0, would bring the removed button back.
    bar.Remove(251);
    bar.SaveCurrentTB();
    EXPECT_EQ(Profile(kTlb, "button2"), "<none>");
}

// Loading replaces 203 with the stored buttons and counts up until a key is absent: button2 is, so
// button3 is never reached. The fourth number of a record is its state, yet 0 and 8 both come back
// as plain TBSTATE_ENABLED.
TEST_F(ToolBarTest, LoadStopsAtTheFirstGapAndTakesNoState) {
    BindBar();
    Add(203, 3);
    WriteProfile(kTlb, "button0", "1 200 1 0 $A$Tip A$");
    WriteProfile(kTlb, "button1", "1 201 2 8 $B$Tip B$");
    WriteProfile(kTlb, "button3", "1 202 3 4 $C$Tip C$");
    bar.LoadCurrentTB();
    EXPECT_EQ(Layout(), "200 201");
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, 200), TBSTATE_ENABLED);
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, 201), TBSTATE_ENABLED);
    EXPECT_EQ(Labels(), "A;B;");
    EXPECT_EQ(Tips(), "Tip A;Tip B;");
}

// The load gives up at button0 before it clears anything, so 203 stays and the valid button1 is
// not looked at.
TEST_F(ToolBarTest, EmptyFirstKeyLeavesTheHostsBar) {
    BindBar();
    Add(203, 3);
    WriteProfile(kTlb, "button0", "");
    WriteProfile(kTlb, "button1", "1 201 2 4 $B$Tip B$");
    bar.LoadCurrentTB();
    EXPECT_EQ(Layout(), "203");
}

TEST_F(ToolBarTest, RecordsReadField) {
    struct Case {
        const char* value;
        BOOL ok;
        UINT id;
        const char* label;
        const char* tip;
        const char* file;
    };
    // The text after the numbers is split at the dollars into label, tip and file. The file takes
    // the whole rest, so "$L$a$b$c" gives "b$c", and missing parts are empty. Without a dollar the
    // entire value becomes the label. Parse fails when a number cannot be read, as with "1 200 x".
    const Case cases[] = {
        {"1 200 1 4 $L$T$C:\\x.bmp", TRUE, 200, "L", "T", "C:\\x.bmp"},
        {"0 0 0 4 $$$", TRUE, 0, "", "", ""},
        {"1 200 1 4 $L$T", TRUE, 200, "L", "T", ""},
        {"1 200 1 4 no dollars", TRUE, 200, "1 200 1 4 no dollars", "", ""},
        {"1 200 1 4 $L$a$b$c", TRUE, 200, "L", "a", "b$c"},
        {"1 200 x", FALSE, 0, "", "", ""},
        {"", FALSE, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        ToolBarButtonProfileRecord rec;
        ASSERT_EQ(rec.Parse(c.value), c.ok) << c.value;
        // The id and strings in the failing rows are mere fillers; what Parse leaves in the record
        // then is not checked.
        if (!c.ok) continue;
        EXPECT_EQ(rec.nID, c.id) << c.value;
        EXPECT_STREQ(rec.strLabel, c.label) << c.value;
        EXPECT_STREQ(rec.strTip, c.tip) << c.value;
        EXPECT_STREQ(rec.strFile, c.file) << c.value;
    }
}

TEST_F(ToolBarTest, DefaultIsTheFirstBarStored) {
    BindBar();
    // With no default stored yet, restoring must leave the bar as it is.
    bar.RestoreDefaultTB();
    EXPECT_EQ(Layout(), "");
    Add(200, 1);
    Sep();
    Add(201, 2, -1, TBSTATE_ENABLED | TBSTATE_CHECKED);
    bar.StoreDefaultTB();
    bar.Remove(200);
    Add(202, 3);
    // The second store is ignored: the count stays at 3 for 200, the separator and 201, although
    // 200 has gone and 202 has come.
    bar.StoreDefaultTB();
    EXPECT_EQ(bar.m_nDefaultButtons, 3);
    // Edits the stored default, not the live bar. The entry for 201 gets id 203 and the label
    // "New"; the null tip keeps "Tip of 201", and the checked state stays too.
    bar.ModifyDefaultTB(201, 203, App(), 0, "New", nullptr);
    bar.RestoreDefaultTB();
    EXPECT_EQ(Layout(), "200 | 203");
    // Separators have no entry in the label and tip lists, so three buttons give two labels, the
    // first of them empty.
    EXPECT_EQ(Labels(), ";New;");
    EXPECT_EQ(Tips(), "Tip of 200;Tip of 201;");
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, 203), TBSTATE_ENABLED | TBSTATE_CHECKED);
    // Restoring neither uses up the default nor adds to the bar, so a second call gives the same
    // layout.
    bar.RestoreDefaultTB();
    EXPECT_EQ(Layout(), "200 | 203");
}

TEST_F(ToolBarTest, LabelledButtonsOnAndOffGiveTheBarBack) {
    BindBar();
    // An empty bar refuses the switch, and the flag stays off.
    bar.SmartButtons(TRUE);
    EXPECT_FALSE(bar.m_bSmartButtons);
    Add(200, 1);
    Sep();
    bar.InsertButton(201, 2, 9003u, 9004u, App(), TBSTATE_ENABLED | TBSTATE_CHECKED, nullptr, -1);
    std::string file = "Z:" + std::string(TV_UIKIT_TEST_DATA) + "/yellow4.bmp";
    bar.InsertButton(202, 0, 0u, 0u, App(), TBSTATE_ENABLED, file.c_str(), -1);
    CRect rc;
    bar.SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc.Width(), 24);

    // Floated before the switch, so that the rebuilt window has a place other than the fixture's
    // top dock to return to.
    frame.FloatControlBar(&bar, CPoint(300, 200));
    ASSERT_TRUE(bar.IsFloating());
    CControlBarInfo before;
    bar.GetBarInfo(&before);
    std::string layout = Layout(), labels = Labels(), tips = Tips();
    std::vector<int> images;
    // Only whether each button has an image is remembered, since a rebuilt bar may number its
    // images differently.
    for (int i = 0; i < bar.GetCount(); ++i) images.push_back(Button(i).iBitmap >= 0);

    bar.SmartButtons(TRUE);
    ASSERT_TRUE(bar.m_hWnd != nullptr);
    bar.SendMessage(TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&rc));
    EXPECT_EQ(rc.Width(), 80);
    EXPECT_EQ(Layout(), layout);
    bar.SmartButtons(FALSE);
    EXPECT_EQ(Layout(), layout);
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(Tips(), tips);
    EXPECT_EQ(bar.SendMessage(TB_GETSTATE, 201), TBSTATE_ENABLED | TBSTATE_CHECKED);
    for (int i = 0; i < bar.GetCount(); ++i) EXPECT_EQ(Button(i).iBitmap >= 0, images[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(bar.IsFloating());
    CControlBarInfo after;
    bar.GetBarInfo(&after);
    EXPECT_EQ(after.m_ptMRUFloatPos, before.m_ptMRUFloatPos);
    // The switch ends with the bar saved.
    EXPECT_EQ(Profile(kTlb, "button2"), "1 201 2 5 $Label B$Tip B$");
}

TEST_F(ToolBarTest, FailedRebuildKeepsTheSavedBar) {
    BindBar();
    Add(200, 1);
    Add(201, 2);
    bar.SaveCurrentTB();
    std::string saved = Section();
    // Without a frame the bar cannot be built again, so the switch leaves it with no window. The
    // profile must still hold both buttons, not a bar emptied halfway through the rebuild.
    uikit::State().pFrame = nullptr;
    bar.SmartButtons(TRUE);
    EXPECT_EQ(bar.m_hWnd, nullptr);
    EXPECT_EQ(Section(), saved);
}

TEST_F(ToolBarTest, WrappingMarksTheLastButtonOfEachRow) {
    for (UINT id = 200; id < 203; ++id) Add(id, 1);
    // One character per button, "w" where the wrap style is set.
    auto marks = [this] {
        std::string out;
        for (int i = 0; i < bar.GetCount(); ++i) out += (bar.GetButtonStyle(i) & TBBS_WRAPPED) ? 'w' : '.';
        return out;
    };
    bar.EnableWrapping(TRUE);
    // All three buttons share one row here, so the mark is on the third. At width 60 it moves to
    // the second, and the third loses its own.
    EXPECT_EQ(marks(), "..w");
    // Two buttons to a row; then not even one fits, and nothing changes.
    frame.MoveWindow(0, 0, 60, 300);
    bar.Resize();
    EXPECT_EQ(marks(), ".w.");
    frame.MoveWindow(0, 0, 10, 300);
    bar.Resize();
    EXPECT_EQ(marks(), ".w.");
    bar.EnableWrapping(TRUE);
    EXPECT_EQ(marks(), ".w.");
    bar.EnableWrapping(FALSE);
    EXPECT_EQ(marks(), "...");
}

TEST_F(ToolBarTest, DockAndFloatPlaces) {
    Add(200, 1);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(bar.GetDockPosition(), static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
    // A bar docked at the left also answers TRUE here; at the bottom the answer is FALSE.
    EXPECT_TRUE(bar.IsDockToTop());
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM);
    frame.RecalcLayout();
    EXPECT_TRUE(bar.IsDockToBottom());
    EXPECT_FALSE(bar.IsDockToTop());
    RECT rc{1, 2, 0, 0};
    // PosChange compares the caller's rectangle with the bar's place, copies left and top into it
    // and returns TRUE if they differed. The second call gets the updated rectangle and so returns
    // FALSE.
    EXPECT_TRUE(bar.PosChange(&rc));
    CRect place;
    bar.GetWindowRect(&place);
    EXPECT_EQ(rc.left, place.left);
    EXPECT_EQ(rc.top, place.top);
    EXPECT_FALSE(bar.PosChange(&rc));

    frame.FloatControlBar(&bar, CPoint(300, 200));
    ASSERT_TRUE(bar.IsFloating());
    CControlBarInfo info;
    bar.GetBarInfo(&info);
    // The lowest LONG as x means that there is no float position: PosChange returns FALSE and
    // leaves the rectangle alone until SetFloatInfo supplies 40, 50.
    info.m_ptMRUFloatPos = CPoint(static_cast<LONG>(0x80000000), 0);
    bar.SetBarInfo(&info, &frame);
    RECT keep{5, 6, 7, 8};
    EXPECT_FALSE(bar.PosChange(&keep));
    EXPECT_EQ(keep.left, 5);
    bar.SetFloatInfo(CPoint(40, 50));
    EXPECT_EQ(bar.GetDockPosition(), static_cast<UINT>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_TRUE(bar.PosChange(&keep));
    EXPECT_EQ(keep.left, 40);
    EXPECT_EQ(keep.top, 50);
    EXPECT_FALSE(bar.PosChange(&keep));
}

TEST_F(ToolBarTest, WindowsEndSavesTheBar) {
    BindBar();
    Add(200, 1);
    Sep();
    // No save is called here; destroying the window has to write the bar while its buttons can
    // still be read.
    bar.DestroyWindow();
    EXPECT_EQ(Profile(kTlb, "button0"), "1 200 1 4 $$Tip of 200$");
    EXPECT_EQ(Profile(kTlb, "button1"), "0 0 0 4 $$$");
}

TEST_F(ToolBarTest, DockedBarReturnsToItsDockBarAfterTheSwitch) {
    BindBar();
    Add(200, 1);
    Add(201, 2);
    // The bottom differs from the top dock of the fixture, so a rebuilt bar that fell back to the
    // top would be noticed.
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM);
    frame.RecalcLayout();
    ASSERT_TRUE(bar.IsDockToBottom());
    bar.SmartButtons(TRUE);
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_TRUE(bar.IsDockToBottom());
    EXPECT_EQ(Layout(), "200 201");
    bar.SmartButtons(FALSE);
    EXPECT_TRUE(bar.IsDockToBottom());
}

TEST_F(UikitTest, AFrameMadeAfterAnotherWasDestroyedGetsTheBar) {
    // Frames that delete themselves, one after another, as a program that
    // re-creates its frame has them: the library must not keep the first.
    for (int round = 0; round < 2; ++round) {
        // A plain CFrameWnd deletes itself when its window goes, unlike the fixture's CTestFrame,
        // so it must come from new and must not be deleted here.
        auto* pFrame = new CFrameWnd;
        ASSERT_TRUE(pFrame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 400)));
        auto* pBar = new CTVDockToolBar;
        ASSERT_TRUE(pBar->Create(pFrame));
        EXPECT_EQ(uikit::Frame(), pFrame) << round;
        ASSERT_GE(pBar->InsertButton(200, 1, 0u, 0u, App(), TBSTATE_ENABLED, nullptr, -1), 0);
        // The rebuild needs the library's remembered frame, so in the second round it succeeds
        // only if that is the new frame.
        pBar->SmartButtons(TRUE);
        EXPECT_NE(pBar->m_hWnd, nullptr);
        EXPECT_EQ(pBar->GetCount(), 1);
        pBar->DestroyWindow();
        delete pBar;
        pFrame->DestroyWindow();  // the frame object goes with its window
        EXPECT_EQ(uikit::Frame(), nullptr) << round;
    }
}

// The pointer and bFrameMade have to be cleared together, since a wrapper pointer that outlived
// its window would be handed to the next user of Frame().
TEST_F(UikitTest, AWrappedFrameWindowThatIsDestroyedIsForgotten) {
    // A frame window without an object of its own gets a wrapper from the
    // library; the window going takes the wrapper with it.
    HWND hFrame = ::CreateWindowExA(0, "Static", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                                    nullptr);
    ASSERT_NE(hFrame, nullptr);
    engine = std::make_unique<CCustMenu>();
    ASSERT_TRUE(engine->InitCustMenu(App(), hFrame, 100, 100, nullptr, kProfile, 1071, hFrame, FALSE));
    EXPECT_TRUE(uikit::State().bFrameMade);
    ASSERT_NE(uikit::Frame(), nullptr);
    EXPECT_EQ(uikit::Frame()->m_hWnd, hFrame);
    // The engine is bound to this window, so it is released before the window is destroyed.
    engine.reset();
    ::DestroyWindow(hFrame);
    EXPECT_EQ(uikit::Frame(), nullptr);
    EXPECT_FALSE(uikit::State().bFrameMade);
}
