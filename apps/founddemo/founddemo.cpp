// The demonstration program of the foundation classes.
#include "founddemo.h"

#include "resource.h"

#include <cstring>

namespace {

// Brings the program up around its stored settings and writes them back when it ends. InitInstance
// makes the trait manager, then the settings, then the frame, and ExitInstance takes settings and
// manager down in the opposite order. A command that changes a setting calls CfgUpdateUI, which
// has the frame rebuild its settings line through ShowState. The frame reaches the settings
// through App(), so its handlers need m_settings to be set.
constexpr char kDisplay[] = "Display";

// ShowState looks an entry up by its string id and prints both colours in this order, so the first
// one shows as "00000000, 00ffffff".
ColorData g_colors[] = {
    {Descriptor(IDS_COLOR_TEXT), ColorAtt(ColorRef(0x00000000ul), ColorRef(0x00FFFFFFul))},
    {Descriptor(IDS_COLOR_BACKGROUND), ColorAtt(ColorRef(0x00C0C0C0ul), ColorRef(0x00800000ul))},
};

const UINT kIndicators[] = {IDS_STATUS_READY};

// The cast is unchecked; it holds because the one application object, theApp in main.cpp, is a
// CFoundDemoApp.
CFoundDemoApp& App() { return *static_cast<CFoundDemoApp*>(AfxGetApp()); }

}  // namespace

// ---- the recent hosts ------------------------------------------------------------------

IMPLEMENT_SERIAL(CRecentHost, TraitString, 1)

void CHostList::Read() {
    m_names.clear();
    TraitIStream in(RUNTIME_CLASS(CRecentHost));
    in.Create(mSection, mEntry);
    // Each element from Next is ours to delete. The loop runs on past kMaxHosts, so surplus
    // elements are freed too, only not kept.
    while (Trait* element = in.Next()) {
        if (static_cast<int>(m_names.size()) < kMaxHosts) m_names.push_back(*static_cast<CRecentHost*>(element));
        delete element;
    }
}

void CHostList::Write() const {
    TraitOStream out(RUNTIME_CLASS(CRecentHost));
    out.Create(mSection, mEntry);
    for (const CString& name : m_names) {
        Trait* element = new CRecentHost(name);
        out << element;
        delete element;  // null once the stream took it
    }
}

void CHostList::Add(const char* name) {
    if (name == nullptr || name[0] == '\0') return;
    for (auto it = m_names.begin(); it != m_names.end(); ++it) {
        if (it->CompareNoCase(name) == 0) {
            // The erase makes the iterator invalid, so the loop must end here. With "beta, alpha"
            // in the list, adding "ALPHA" gives "ALPHA, beta": the new spelling wins.
            m_names.erase(it);
            break;
        }
    }
    m_names.insert(m_names.begin(), CString(name));
    // The newest host is in front, so a ninth one pushes out the oldest.
    if (static_cast<int>(m_names.size()) > kMaxHosts) m_names.resize(kMaxHosts);
}

// ---- the frame ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDemoFrame, CTVFrameWnd)

BEGIN_MESSAGE_MAP(CDemoFrame, CTVFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_SIZE()
    ON_COMMAND(ID_NET_CONNECT, OnNetConnect)
    ON_COMMAND(ID_NET_LISTEN, OnNetListen)
    ON_COMMAND(ID_VIEW_HIDE_FILES, OnViewHideFiles)
    ON_COMMAND(ID_LIST_SAVE, OnListSave)
    ON_COMMAND(ID_VIEW_TRADE, OnViewTrade)
    ON_COMMAND(ID_LIST_LOAD, OnListLoad)
    ON_COMMAND(ID_LIST_PRINT, OnListPrint)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

int CDemoFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CTVFrameWnd::OnCreate(lpcs) == -1) return -1;
    HINSTANCE instance = AfxGetInstanceHandle();
    if (!m_toolBar.Create(this)) return -1;
    m_toolBar.InsertButton(ID_CFG_NEW, IDB_NEW, 0, 0, instance, 0, -1);
    m_toolBar.InsertButton(ID_CFG_OPEN, IDB_OPEN, 0, 0, instance, 0, -1);
    m_toolBar.InsertButton(ID_CFG_SAVE, IDB_SAVE, 0, 0, instance, 0, -1);
    m_toolBar.InsertButton(0, 0, 0, 0, instance, 0, -1);
    m_toolBar.InsertButton(ID_VIEW_LOG, IDB_LOG, 0, 0, instance, 0, -1);
    // The count has to match the length of kIndicators.
    if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, 1)) return -1;
    // AFX_IDW_PANE_FIRST makes this the pane that gets the room left by the bars; RecalcLayout
    // then divides that room among line, tree and list.
    if (!m_state.Create("STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, CRect(0, 0, 10, 10), this, AFX_IDW_PANE_FIRST)) {
        return -1;
    }
    // Comes after the status bar, which is the busy mark's parent.
    if (!CreatePanes()) return -1;
    RecalcLayout();
    return 0;
}

void CDemoFrame::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
}

// The frame's placement is one of the settings; it is noted before the
// base class asks whether to save.
void CDemoFrame::OnClose() {
    // GetWindowPlacement needs the length filled in; if it fails, the stored placement stays as it
    // was.
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (GetWindowPlacement(&placement)) App().Settings().placement = placement;
    CTVFrameWnd::OnClose();
}

// What the settings hold, for the eye (and for a test reading the window).
void CDemoFrame::ShowState() {
    if (m_state.m_hWnd == nullptr) return;
    CDemoSettings& s = App().Settings();
    CString text;
    text.Format("Font %s %d; Text %s; Hosts", s.font.lfFaceName, static_cast<int>(s.font.lfHeight),
                static_cast<const char*>(CString(s.colors(IDS_COLOR_TEXT))));
    const char* separator = " ";
    for (const CString& host : s.hosts.Names()) {
        text += separator;
        text += host;
        separator = ", ";
    }
    m_state.SetWindowText(text);
}

// ---- the application ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFoundDemoApp, CTVWinApp)
    ON_COMMAND(ID_CFG_NEW, OnCfgNew)
    ON_COMMAND(ID_CFG_OPEN, OnCfgOpen)
    ON_COMMAND(ID_CFG_SAVE, OnCfgSave)
    ON_COMMAND(ID_CFG_SAVEAS, OnCfgSaveAs)
    ON_COMMAND(ID_APP_QUIT, OnQuit)
    ON_COMMAND(ID_VIEW_LOG, OnViewLog)
    ON_COMMAND(ID_VIEW_LARGER_FONT, OnViewLargerFont)
END_MESSAGE_MAP()

BOOL CFoundDemoApp::InitInstance() {
    if (!CTVWinApp::InitInstance()) return FALSE;
    // The manager's file (the one beside the program, or none) is the
    // profile from here on; the placement is read from it again.
    m_manager = std::make_unique<CTVTraitManager>();
    m_pTraitManager = m_manager.get();
    CfgRead();

    m_settings = std::make_unique<CDemoSettings>();
    CDemoSettings& s = *m_settings;
    s.font.Create(kDisplay, "Font", 1);
    s.colors.Set(g_colors, static_cast<int>(sizeof g_colors / sizeof g_colors[0]));
    s.colors.Create(kDisplay, "Colors", 1);
    s.placement.Create("Frame", "Placement", 1);
    s.hosts.Create("Hosts", "Recent", 1);
    s.treeFolder.Create("Tree", "Folder", 1);
    // Runs after hosts.Create because Read clears the list: stored "beta, alpha" and the word
    // gamma give "gamma, beta, alpha".
    AddHostsFromCommandLine();

    // The settings must exist by now, since creating the frame runs CreatePanes, which reads
    // treeFolder.
    auto* frame = new CDemoFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW)) return FALSE;
    m_manager->SetFileName(m_manager->FileName());
    CfgUpdateUI();
    frame->ShowWindow(m_nCmdShow);
    // The bars take their room once they can be seen.
    frame->RecalcLayout();
    frame->UpdateWindow();
    return TRUE;
}

int CFoundDemoApp::ExitInstance() {
    // The settings write themselves while the manager still names the file.
    m_settings.reset();
    // The base class's pointer does not own the manager, so it is cleared before the manager is
    // deleted.
    m_pTraitManager = nullptr;
    m_manager.reset();
    return CTVWinApp::ExitInstance();
}

// Each word of the command line is a host the user went to, newest last.
void CFoundDemoApp::AddHostsFromCommandLine() {
    CString line = m_lpCmdLine != nullptr ? m_lpCmdLine : "";
    char* words = line.GetBuffer(0);
    // strtok writes nulls into the text, hence the copy. "alpha beta" adds alpha, then beta, which
    // leaves beta first.
    for (char* word = std::strtok(words, " \t"); word != nullptr; word = std::strtok(nullptr, " \t")) {
        m_settings->hosts.Add(word);
    }
    line.ReleaseBuffer();
}

void CFoundDemoApp::CfgUpdateUI() {
    if (auto* frame = dynamic_cast<CDemoFrame*>(m_pMainWnd)) frame->ShowState();
}

void CFoundDemoApp::OnQuit() {
    // Quitting takes the same way as closing the window, so OnClose still notes the placement.
    if (m_pMainWnd != nullptr) m_pMainWnd->SendMessage(WM_CLOSE);
}

void CFoundDemoApp::OnViewLargerFont() {
    // A negative lfHeight is a character height, so subtracting enlarges the font: -11 becomes
    // -13.
    m_settings->font.lfHeight -= 2;
    CfgUpdateUI();
}
