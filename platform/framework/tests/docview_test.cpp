// The small single-document application: a frame with a view and two bars,
// command routing, layout, idle updates and document files.
#include <framework/afxwin.h>
#include <framework/docview.h>

#include <platform/testing/driver.h>

#include <gtest/gtest.h>

namespace {
// Sets up a small single-document application and tests how its document, frame, view and bars
// work together. CSketchApp registers a template whose classes are created through OnFileNew, and
// the fixture fetches the resulting objects for its tests. Command handlers add their names to the
// shared g_route, so its contents show who handled a command and in what order. CTestBar keeps
// what update handlers tell it, which makes idle updates visible without drawing. The last tests
// work without the fixture because they change the start conditions or use a frame that refuses
// creation.
constexpr UINT IDR_MAINFRAME = 1000;
constexpr UINT ID_VIEW_CMD = 501;
constexpr UINT ID_DOC_CMD = 502;
constexpr UINT ID_FRAME_CMD = 503;
constexpr UINT ID_APP_CMD = 504;
constexpr UINT ID_SHARED_CMD = 505;
constexpr UINT ID_TOGGLE = 506;
// Outlives a single test, so it must be cleared before a test reads it; SetUp does this.
std::vector<std::string> g_route;
}  // namespace

class CSketchDoc : public CDocument {
    DECLARE_DYNCREATE(CSketchDoc)
public:
    CStringArray m_lines;
    BOOL m_bToggle = FALSE;
    // One call serves both directions, because the array asks the archive whether it is storing or
    // loading.
    void Serialize(CArchive& ar) override { m_lines.Serialize(ar); }
    // The same document object is used again for the next file, so the old lines have to go here;
    // the damaged-file test relies on finding none.
    void DeleteContents() override { m_lines.RemoveAll(); }
    void OnDocCmd() { g_route.push_back("doc"); }
    void OnSharedCmd() { g_route.push_back("doc-shared"); }
    void OnToggle() { m_bToggle = !m_bToggle; }
    void OnUpdateToggle(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bToggle); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSketchDoc, CDocument)
BEGIN_MESSAGE_MAP(CSketchDoc, CDocument)
    ON_COMMAND(ID_DOC_CMD, OnDocCmd)
    ON_COMMAND(ID_SHARED_CMD, OnSharedCmd)
    ON_COMMAND(ID_TOGGLE, OnToggle)
    ON_UPDATE_COMMAND_UI(ID_TOGGLE, OnUpdateToggle)
END_MESSAGE_MAP()

class CSketchView : public CView {
    DECLARE_DYNCREATE(CSketchView)
public:
    int m_nInitialUpdates = 0;
    int m_nUpdates = 0;
    void OnDraw(CDC* pDC) override {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, RGB(10, 20, 30));
    }
    void OnInitialUpdate() override {
        ++m_nInitialUpdates;
        CView::OnInitialUpdate();
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override {
        ++m_nUpdates;
        CView::OnUpdate(pSender, lHint, pHint);
    }
    void OnViewCmd() { g_route.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CSketchView, CView)
BEGIN_MESSAGE_MAP(CSketchView, CView)
    ON_COMMAND(ID_VIEW_CMD, OnViewCmd)
END_MESSAGE_MAP()

// A bar of fixed thickness that records the state its command's update
// handler gives it at idle time.
class CTestBar : public CControlBar {
public:
    // Keeps the state in members where a menu or button version would change the item itself.
    class CBarCmdUI : public CCmdUI {
    public:
        void Enable(BOOL bOn) override {
            m_bOn = bOn;
            // DoUpdate uses this flag to see that a handler chose the state itself; without it,
            // the automatic enabling by presence of a command handler could overrule that choice.
            m_bEnableChanged = TRUE;
        }
        void SetCheck(int nCheck) override { m_nCheck = nCheck; }
        BOOL m_bOn = TRUE;
        // -1 means that no handler has called SetCheck, which keeps it apart from unchecked (0)
        // and checked (1).
        int m_nCheck = -1;
    };
    int m_nThickness = 0;
    // 0 means the bar has no command and skips its update, as the side bar does.
    UINT m_nCommand = 0;
    CBarCmdUI m_state;
    BOOL CreateBar(CWnd* pParent, DWORD dwAlign, UINT nID, int nThickness) {
        // Create is not given the alignment, so it is stored here, before the window exists and a
        // layout can ask for it.
        m_dwStyle = dwAlign;
        m_nThickness = nThickness;
        return Create(nullptr, nullptr, WS_VISIBLE, CRect(0, 0, nThickness, nThickness), pParent, nID);
    }
    // Stretched, the length is 32767, more than a frame offers, and the layout cuts it to the room
    // there is. The tool bar answers 32767 by 24 when stretched and 100 by 24 when not.
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override {
        return bHorz ? CSize(bStretch ? 32767 : 100, m_nThickness) : CSize(m_nThickness, bStretch ? 32767 : 100);
    }
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override {
        if (m_nCommand == 0) return;
        m_state.m_nID = m_nCommand;
        m_state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
};

class CMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CTestBar m_wndToolBar;
    CTestBar m_wndStatusBar;
    CTestBar m_wndSideBar;
    int OnCreate(LPCREATESTRUCT lpcs) {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        if (!m_wndToolBar.CreateBar(this, CBRS_TOP, AFX_IDW_TOOLBAR, 24)) return -1;
        if (!m_wndStatusBar.CreateBar(this, CBRS_BOTTOM, AFX_IDW_STATUS_BAR, 18)) return -1;
        // Created last, so the layout serves it after the other two: they take the full width, and
        // this bar gets the height left between them, from 24 down to 18 above the bottom.
        if (!m_wndSideBar.CreateBar(this, CBRS_LEFT, AFX_IDW_CONTROLBAR_FIRST + 5, 30)) return -1;
        m_wndToolBar.m_nCommand = ID_TOGGLE;
        m_wndStatusBar.m_nCommand = 999;  // nobody handles it
        return 0;
    }
    void OnFrameCmd() { g_route.push_back("frame"); }
    void OnSharedCmd() { g_route.push_back("frame-shared"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_FRAME_CMD, OnFrameCmd)
    ON_COMMAND(ID_SHARED_CMD, OnSharedCmd)
END_MESSAGE_MAP()

class CSketchApp : public CWinApp {
public:
    CSketchApp() : CWinApp("Sketch") {}
    BOOL InitInstance() override {
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSketchDoc), RUNTIME_CLASS(CMainFrame),
                                              RUNTIME_CLASS(CSketchView)));
        // Needs the template registered above. It returns nothing, so the main window pointer
        // tells whether the frame was made.
        OnFileNew();
        return m_pMainWnd != nullptr;
    }
    void OnAppCmd() { g_route.push_back("app"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSketchApp, CWinApp)
    ON_COMMAND(ID_APP_CMD, OnAppCmd)
END_MESSAGE_MAP()

class DocViewTest : public ::testing::Test {
protected:
    platform::testing::Driver drive;
    CSketchApp app;
    // These three are borrowed: the framework frees them when the main frame is destroyed, so they
    // must not be deleted here or used after a close.
    CMainFrame* pFrame = nullptr;
    CSketchView* pView = nullptr;
    CSketchDoc* pDoc = nullptr;
    void SetUp() override {
        g_route.clear();
        ASSERT_TRUE(app.InitInstance());
        // The casts in this method rest on the classes named in the template; the first test
        // confirms those of the view and document with IsKindOf.
        pFrame = static_cast<CMainFrame*>(app.m_pMainWnd);
        pFrame->MoveWindow(0, 0, 400, 300);
        drive.Idle();
        pView = static_cast<CSketchView*>(pFrame->GetActiveView());
        ASSERT_NE(pView, nullptr);
        pDoc = static_cast<CSketchDoc*>(pFrame->GetActiveDocument());
        ASSERT_NE(pDoc, nullptr);
    }
    void TearDown() override {
        // The pointer is null after a test that closed the frame itself, or when InitInstance
        // failed, since TearDown runs after a failed SetUp too.
        if (app.m_pMainWnd != nullptr) app.m_pMainWnd->DestroyWindow();
        drive.Idle();
    }
    CRect ChildRect(CWnd& wnd) const {
        CRect rc;
        wnd.GetWindowRect(&rc);
        pFrame->ScreenToClient(&rc);
        return rc;
    }
};

TEST_F(DocViewTest, TemplateMadeTheFrameViewAndDocument) {
    EXPECT_TRUE(pView->IsKindOf(RUNTIME_CLASS(CSketchView)));
    EXPECT_TRUE(pDoc->IsKindOf(RUNTIME_CLASS(CSketchDoc)));
    EXPECT_EQ(pView->GetDocument(), pDoc);
    EXPECT_EQ(pView->GetParentFrame(), pFrame);
    EXPECT_EQ(pView->m_nInitialUpdates, 1);
    EXPECT_EQ(pDoc->GetTitle(), "Sketch");
    CString strTitle;
    pFrame->GetWindowText(strTitle);
    EXPECT_EQ(strTitle, "Sketch - Framework Test");
}

TEST_F(DocViewTest, RecalcLayoutPlacesBarsAndView) {
    CRect client;
    pFrame->GetClientRect(&client);
    EXPECT_EQ(ChildRect(pFrame->m_wndToolBar), CRect(0, 0, client.right, 24));
    EXPECT_EQ(ChildRect(pFrame->m_wndStatusBar), CRect(0, client.bottom - 18, client.right, client.bottom));
    EXPECT_EQ(ChildRect(pFrame->m_wndSideBar), CRect(0, 24, 30, client.bottom - 18));
    // The view gets what the bars leave: 30 from the left, 24 from the top and 18 from the bottom.
    EXPECT_EQ(ChildRect(*pView), CRect(30, 24, client.right, client.bottom - 18));
    // A hidden bar gives its room back.
    pFrame->m_wndToolBar.ShowWindow(SW_HIDE);
    // Hiding the bar does not move its neighbours; this call does, and the view's top goes from 24
    // to 0.
    pFrame->RecalcLayout();
    EXPECT_EQ(ChildRect(*pView), CRect(30, 0, client.right, client.bottom - 18));
    CRect rcQuery;
    // reposQuery only calculates the rectangle left over for the pane and moves no window. The
    // range 0 to 0xFFFF takes in all child IDs.
    pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CFrameWnd::reposQuery, &rcQuery);
    EXPECT_EQ(rcQuery, CRect(30, 0, client.right, client.bottom - 18));
}

TEST_F(DocViewTest, CommandsRouteViewDocumentFrameApplication) {
    for (UINT nID : {ID_VIEW_CMD, ID_DOC_CMD, ID_FRAME_CMD, ID_APP_CMD, ID_SHARED_CMD}) {
        // A zero high word and a zero lParam make this look like a menu choice, not a control's
        // notification.
        pFrame->SendMessage(WM_COMMAND, nID, 0);
    }
    // The document and the frame both handle the shared command, but routing stops at the first
    // handler, so "frame-shared" does not appear.
    EXPECT_EQ(g_route, (std::vector<std::string>{"view", "doc", "frame", "app", "doc-shared"}));
}

TEST_F(DocViewTest, IdleUpdatesBarsThroughTheRoute) {
    pFrame->SendMessage(WM_COMMAND, ID_TOGGLE, 0);
    EXPECT_TRUE(pDoc->m_bToggle);
    app.OnIdle(0);
    // The check went from -1 to 1: the bar's query reached the document's update handler through
    // the frame.
    EXPECT_EQ(pFrame->m_wndToolBar.m_state.m_nCheck, 1);
    EXPECT_TRUE(pFrame->m_wndToolBar.m_state.m_bOn);
    EXPECT_FALSE(pFrame->m_wndStatusBar.m_state.m_bOn);  // no handler anywhere: disabled
}

TEST_F(DocViewTest, DocumentsSaveAndOpenThroughSerialize) {
    pDoc->m_lines.Add("first");
    pDoc->m_lines.Add("second");
    ASSERT_TRUE(pDoc->OnSaveDocument("C:\\sketch.skt"));
    CSketchDoc* pOpened = static_cast<CSketchDoc*>(app.OpenDocumentFile("C:\\sketch.skt"));
    ASSERT_EQ(pOpened, pDoc);  // the single document is reused
    ASSERT_EQ(pDoc->m_lines.GetSize(), 2);
    EXPECT_EQ(pDoc->m_lines[1], "second");
    EXPECT_EQ(pDoc->GetTitle(), "sketch.skt");
    // A damaged file is refused and leaves an empty document, not a crash.
    CFile bad("C:\\bad.skt", CFile::modeCreate | CFile::modeWrite);
    bad.Write("\xFF\xFF\xFF", 3);
    // Closed before the open below, so that the bytes are written and the file is free.
    bad.Close();
    EXPECT_EQ(app.OpenDocumentFile("C:\\bad.skt"), nullptr);
    EXPECT_EQ(pDoc->m_lines.GetSize(), 0);
    pDoc->UpdateAllViews(nullptr);
    // Only a lower bound, because creating and opening documents may already have updated the
    // view.
    EXPECT_GE(pView->m_nUpdates, 1);
}

TEST_F(DocViewTest, ClosingTheMainFrameEndsTheApplication) {
    pFrame->SendMessage(WM_CLOSE);
    // SendMessage returns after the close is complete, so the pointer is checked at once; the quit
    // message is seen only after the queue has run.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    drive.Idle();
    EXPECT_TRUE(drive.QuitSeen());
    POSITION pos = app.GetFirstDocTemplatePosition();
    // The template outlives the frame, but its document list has to be empty.
    EXPECT_EQ(app.GetNextDocTemplate(pos)->GetFirstDocPosition(), nullptr);
}

TEST_F(DocViewTest, MenuItemsTakeTheirStateFromUpdateHandlers) {
    HMENU hMenu = ::GetMenu(pFrame->m_hWnd);
    ASSERT_NE(hMenu, nullptr);
    HMENU hPopup = ::GetSubMenu(hMenu, 0);
    ASSERT_NE(hPopup, nullptr);
    pFrame->SendMessage(WM_COMMAND, ID_TOGGLE, 0);
    // Sent by hand in place of opening the menu: the popup, its position 0, and FALSE for "not the
    // system menu".
    pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), MAKELPARAM(0, FALSE));
    EXPECT_TRUE(::GetMenuState(hPopup, ID_TOGGLE, MF_BYCOMMAND) & MF_CHECKED);
    // ID_VIEW_CMD has no update handler; having a command handler is enough to keep it enabled,
    // while 999 has neither and is grayed.
    EXPECT_FALSE(::GetMenuState(hPopup, ID_VIEW_CMD, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(::GetMenuState(hPopup, 999, MF_BYCOMMAND) & MF_GRAYED);
    // The check follows the document on the next opening.
    pFrame->SendMessage(WM_COMMAND, ID_TOGGLE, 0);
    pFrame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hPopup), MAKELPARAM(0, FALSE));
    // GetMenuState returns -1, with all bits set, for an item that does not exist, so this check
    // also shows that ID_TOGGLE is really in the popup.
    EXPECT_FALSE(::GetMenuState(hPopup, ID_TOGGLE, MF_BYCOMMAND) & MF_CHECKED);
}

// The first main frame takes the show state the program was started with;
// later frames are simply shown.
TEST(DocViewStart, TheFirstFrameTakesTheProgramsShowState) {
    platform::testing::Driver drive;
    g_route.clear();
    CSketchApp app;
    // Must be set before InitInstance, which creates and shows the first frame.
    app.m_nCmdShow = SW_SHOWMINIMIZED;
    ASSERT_TRUE(app.InitInstance());
    drive.Idle();
    EXPECT_TRUE(::IsIconic(app.m_pMainWnd->m_hWnd));
    EXPECT_EQ(app.m_nCmdShow, -1) << "used once";
    // Allocated with new because the frame deletes itself when destroyed; the pointer must not be
    // used after DestroyWindow.
    CFrameWnd* pOther = new CFrameWnd;
    ASSERT_TRUE(pOther->Create(nullptr, "Other"));
    pOther->ActivateFrame();
    EXPECT_TRUE(pOther->IsWindowVisible());
    EXPECT_FALSE(::IsIconic(pOther->m_hWnd));
    pOther->DestroyWindow();
    app.m_pMainWnd->DestroyWindow();
    drive.Idle();
}

// A frame that refuses its creation: the template gives no frame and no
// document, and nothing touches the frame that deleted itself.
class CRefusingFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CRefusingFrame)
public:
    // Returning -1 from the WM_CREATE handler makes the window's creation fail.
    int OnCreate(LPCREATESTRUCT) { return -1; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRefusingFrame, CFrameWnd)
BEGIN_MESSAGE_MAP(CRefusingFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(DocViewStart, AFrameThatRefusesCreationGivesNoDocumentAndNoWindow) {
    platform::testing::Driver drive;
    CWinApp app("Refused");
    auto* pTemplate = new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSketchDoc), RUNTIME_CLASS(CRefusingFrame),
                                             RUNTIME_CLASS(CSketchView));
    app.AddDocTemplate(pTemplate);
    // A null path asks for a new, empty document, the same way OnFileNew starts one.
    EXPECT_EQ(pTemplate->OpenDocumentFile(nullptr), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    // With both arguments null, any top-level window would match, so a null result means none was
    // left behind.
    EXPECT_EQ(::FindWindowA(nullptr, nullptr), nullptr);
    // Created by hand, the same: FALSE, and the object is gone.
    auto* pFrame = new CRefusingFrame;
    EXPECT_FALSE(pFrame->Create(nullptr, "Refused"));
    drive.Idle();
}
