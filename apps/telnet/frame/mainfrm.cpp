// The main frame's creation and layout: the saved window rectangle, the
// tool bar with its default buttons, the seven-pane status bar, the custom
// menu, the terminal window, and starting the terminal session.
#include "mainfrm.h"
#include "ttvru.h"
#include "buttonpad.h"

#include "menuedit.h"
#include "resource.h"
#include "session_calls.h"
#include "softkeys.h"
#include "tnapp.h"
#include "tvstatus.h"

#include <platform/win32.h>

#include <cstring>

// Builds the frame window in a fixed order and routes its messages. PreCreateWindow turns the
// saved edges into a position; OnCreate then makes the tool bar, menu and status bar, starts the
// session, lets the framework create the terminal window, and finally places the bars by the
// stored options. m_bCustomToolBar, set early in OnCreate, decides which of the two tool bars is
// used everywhere else. The session holds copies of the bar handles, and commands that need the
// finished window are posted, not called. Later messages pass through WindowProc, where the menu
// engine sees commands before the framework does.
IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

// The engine saves the menu file when it goes (or its library does at
// exit, after the profile files and the framework's maps are gone): it is
// made on first use and released once the frame is gone, while they live.
namespace {
CCustMenu* gCustMenuEngine = nullptr;
}

CCustMenu& MAINFRM_CustMenu() {
    if (gCustMenuEngine == nullptr) gCustMenuEngine = new CCustMenu;
    return *gCustMenuEngine;
}

// A later MAINFRM_CustMenu call makes a new engine, and WindowProc calls it for WM_COMMAND. So the
// release has to come after the frame's last command.
void MAINFRM_ReleaseCustMenu() {
    delete gCustMenuEngine;
    gCustMenuEngine = nullptr;
    CMenu::DeleteTempMap();
}

namespace {
// The initializer is positional: its order must match the members of MAINFRM_SESSIONCALLS.
MAINFRM_SESSIONCALLS SessionLayerCalls() {
    return {TNINIT_StartSession, TN_RegisterSessionName, TN_QueryClose, TN_OnIdleWork,
            TN_Connect,          TN_Disconnect,          TN_SendAYT};
}
MAINFRM_SESSIONCALLS gSessionCalls = SessionLayerCalls();
}  // namespace

// Returns the table itself, not a copy, so a caller can replace single entries;
// MAINFRM_ResetSessionCalls puts the session layer's functions back.
MAINFRM_SESSIONCALLS& MAINFRM_SessionCalls() { return gSessionCalls; }
void MAINFRM_ResetSessionCalls() { gSessionCalls = SessionLayerCalls(); }

// Null when there is no main window yet or when it is of another class, so callers have to test
// the result.
CMainFrame* MAINFRM_GetFrame() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? dynamic_cast<CMainFrame*>(main) : nullptr;
}

// Each row with a command repeats a row of kStockButtons, for example {250, 20, 8019, 8019} for
// "Connect". A change to a command, bitmap or string id has to be made in both tables.
const MAINFRM_BUTTON kDefaultButtons[16] = {
    {0, 0, 0, 0},          {0, 0, 0, 0},          {250, 20, 8019, 8019}, {0, 0, 0, 0},
    {202, 3, 8002, 8002},  {0, 0, 0, 0},          {207, 6, 8005, 8005},  {205, 5, 8004, 8004},
    {0, 0, 0, 0},          {220, 11, 8010, 8010}, {221, 12, 8011, 8011}, {0, 0, 0, 0},
    {268, 41, 8040, 8040}, {312, 24, 8023, 8023}, {0, 0, 0, 0},          {0, 0, 0, 0},
};

// Stock records: command, bitmap, tip and label string (the same id).
#define STOCK(cmd, bmp, str, text) {cmd, bmp, str, str}
// The macro drops its last argument, so the names here only help the reader. The size 74 is
// repeated in CreateCustomToolBar for the array, the loop and SetStock; all of them must change
// together.
const MAINFRM_BUTTON kStockButtons[74] = {
    STOCK(200, 1, 8000, "New"),          STOCK(201, 2, 8001, "Open"),
    STOCK(202, 3, 8002, "Save"),         STOCK(203, 4, 8003, "Save As"),
    STOCK(205, 5, 8004, "Capture"),      STOCK(207, 6, 8005, "Print"),
    STOCK(209, 66, 8065, "Prn Auto"),    STOCK(210, 67, 8066, "Prn Ctrl"),
    STOCK(208, 7, 8006, "Prn setup"),    STOCK(211, 8, 8007, "Send"),
    STOCK(212, 9, 8008, "Receive"),      STOCK(204, 10, 8009, "Exit"),
    STOCK(220, 11, 8010, "Copy"),        STOCK(221, 12, 8011, "Paste"),
    STOCK(232, 13, 8012, "Options"),     STOCK(229, 14, 8013, "Sel term."),
    STOCK(230, 15, 8014, "Sel hist."),   STOCK(231, 16, 8015, "Sel both"),
    STOCK(225, 17, 8016, "Clear term"),  STOCK(226, 18, 8017, "Reset"),
    STOCK(227, 19, 8018, "Clear hist"),  STOCK(250, 20, 8019, "Connect"),
    STOCK(251, 21, 8020, "Disconnect"),  STOCK(311, 23, 8022, "Modify"),
    STOCK(310, 22, 8021, "New script"),  STOCK(312, 24, 8023, "Script"),
    STOCK(313, 25, 8024, "Debug"),       STOCK(314, 26, 8025, "Start"),
    STOCK(317, 53, 8062, "Insert"),      STOCK(315, 54, 8052, "Pause Rec"),
    STOCK(319, 55, 8053, "Run file1"),   STOCK(320, 56, 8054, "Run file2"),
    STOCK(321, 57, 8055, "Run file3"),   STOCK(322, 58, 8056, "Run file4"),
    STOCK(323, 59, 8057, "Run file5"),   STOCK(324, 60, 8058, "Run file6"),
    STOCK(325, 61, 8059, "Run file7"),   STOCK(326, 62, 8060, "Run file8"),
    STOCK(327, 63, 8061, "Run file9"),   STOCK(263, 27, 8026, "Fonts"),
    STOCK(262, 28, 8027, "Colors"),      STOCK(265, 29, 8028, "ToolBar"),
    STOCK(266, 30, 8029, "Smart"),       STOCK(267, 31, 8030, "StatusBar"),
    STOCK(264, 32, 8031, "Log"),         STOCK(280, 33, 8032, "Term. pref"),
    STOCK(281, 34, 8033, "Async pref"),  STOCK(283, 35, 8034, "Hist. pref"),
    STOCK(284, 36, 8035, "Print pref"),  STOCK(286, 37, 8036, "Telnet pref"),
    STOCK(287, 38, 8037, "Send pref"),   STOCK(288, 39, 8038, "Receive pref"),
    STOCK(275, 40, 8039, "Internat."),   STOCK(268, 41, 8040, "Keyboard"),
    STOCK(273, 42, 8041, "Button pad"),  STOCK(269, 43, 8042, "Reset size"),
    STOCK(279, 44, 8043, "Menu Cust."),  STOCK(350, 51, 8044, "Default"),
    STOCK(351, 52, 8045, "Tips"),        STOCK(270, 46, 8046, "Conn. profile"),
    STOCK(302, 47, 8047, "Diagnose"),    STOCK(304, 79, 8077, "Async. Diag."),
    STOCK(300, 48, 8048, "Contents"),    STOCK(301, 50, 8050, "About telnet"),
    STOCK(295, 68, 8067, "HangUp"),      STOCK(291, 69, 8068, "Break"),
    STOCK(290, 70, 8069, "R U There"),   STOCK(400, 71, 8070, "Binary Con"),
    STOCK(206, 72, 8071, "Capt. All"),   STOCK(401, 73, 8072, "Line Mode"),
    STOCK(298, 74, 8073, "NVT Mode"),    STOCK(402, 76, 8075, "On Line"),
    STOCK(292, 77, 8076, "Pause"),       STOCK(277, 78, 8078, "Play Log"),
};
#undef STOCK

// ---- the saved window rectangle -------------------------------------------

void MAINFRM_ComputeWindowRect(int top, int left, int bottom, int right, bool haveBottom, bool haveRight, int width,
                               int height, RECT* rect) {
    // On a 1024 by 768 screen with nothing saved, top is 96 and left 128, so bottom becomes 7 * 96
    // = 672 and right 7 * 128 = 896: the window takes the middle three quarters of the screen each
    // way.
    bool reset = false;
    // A saved corner counts only if at least 10 pixels of the screen lie beyond it; otherwise that
    // edge moves to an eighth of the screen.
    if (top > height - 10 || top < 0) {
        top = height / 8;
        reset = true;
    }
    if (left > width - 10 || left < 0) {
        left = width / 8;
        reset = true;
    }
    // One bad edge discards both saved far edges. With top 760 and left 400 on a 1024 by 768
    // screen, top becomes 96 and bottom 672, while right becomes 2800 and is cut to 1024 below.
    if (reset || !haveBottom) bottom = 7 * top;
    if (reset || !haveRight) right = 7 * left;
    // A saved or computed edge may lie before the opposite one or beyond the
    // screen: the window stays on the screen with a usable size.
    const int minWidth = width < MAINFRM_MIN_WIDTH ? width : MAINFRM_MIN_WIDTH;
    // On a screen smaller than the minimum, the screen's own size is the minimum, so moving an
    // edge back below cannot make it negative.
    const int minHeight = height < MAINFRM_MIN_HEIGHT ? height : MAINFRM_MIN_HEIGHT;
    if (right > width) right = width;
    if (bottom > height) bottom = height;
    // This also catches a right edge saved to the left of the left one. The right edge moves
    // first; the left one gives way only when the screen ends too soon.
    if (right - left < minWidth) {
        right = left + minWidth;
        if (right > width) {
            right = width;
            left = width - minWidth;
        }
    }
    if (bottom - top < minHeight) {
        bottom = top + minHeight;
        if (bottom > height) {
            bottom = height;
            top = height - minHeight;
        }
    }
    *rect = RECT{left, top, right, bottom};
}

void MAINFRM_ReadWindowRect(CWnd*, RECT* rect) {
    char section[64];
    if (::LoadStringA(AfxGetResourceHandle(), IDS_WINDOW_SECTION, section, sizeof section) <= 0) {
        // Without the string resource the settings are read from a section with this fixed name.
        std::strcpy(section, "Window");
    }
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    // Marks a missing Bottom or Right apart from any plausible saved value, zero and negative ones
    // included. Top and Left need no such mark, because their defaults are usable positions.
    constexpr int kAbsent = -0x7FFFFFFF;
    int top = PREFERIO_GetProfileInt(section, "Top", height / 8);
    int left = PREFERIO_GetProfileInt(section, "Left", width / 8);
    int bottom = PREFERIO_GetProfileInt(section, "Bottom", kAbsent);
    int right = PREFERIO_GetProfileInt(section, "Right", kAbsent);
    MAINFRM_ComputeWindowRect(top, left, bottom, right, bottom != kAbsent, right != kAbsent, width, height, rect);
}

int MAINFRM_GetConfigPathCallback(char* buffer, int size) {
    const char* path = PORTING_SettingText(1);
    // A null setting is answered with an empty string and success, not as a failure.
    if (path == nullptr) path = "";
    const auto length = static_cast<WORD>(std::strlen(path));
    if (length > static_cast<WORD>(size)) return 0;
    std::memcpy(buffer, path, std::strlen(path) + 1);
    return 1;
}

// ---- the frame --------------------------------------------------------------

CMainFrame::CMainFrame() {
    // With the framework's automatic enabling on, menu items without a handler in the message map
    // would be greyed.
    m_bAutoMenuEnable = FALSE;
    // While the cell holds 0, WindowProc skips the TNAPP_OfferToZephlo step. OnCreate passes the
    // cell to MAINFRM_InitZephloMenu; the frame owns it and frees it in the destructor.
    m_pZephloCell = new DWORD(0);
}

CMainFrame::~CMainFrame() {
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = nullptr;
    delete m_pZephloCell;
}

// The rectangle holds edges, whereas CREATESTRUCT wants a size: left 128 and right 896 give a
// width of 768.
BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    RECT rect;
    MAINFRM_ReadWindowRect(this, &rect);
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    return TRUE;
}

// Only a failure of CFrameWnd::OnCreate stops the creation. A tool bar or status bar that could
// not be made leaves a null handle, which the later steps test for.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    CCustMenu& gCustMenu = MAINFRM_CustMenu();
    ::SetClassLongPtrA(m_hWnd, GCLP_HICON, 0);
    TNAPP_InstallFrameServices();
    TNAPP_InstallSessionFrame();
    TNAPP_InstallFrameHost();
    m_pSoftKeyBar = nullptr;
    m_bAutoMenuEnable = FALSE;
    HINSTANCE instance = TNAPP_GetInstance();
    MAINFRM_InitZephloMenu(m_pZephloCell, m_hWnd);
    CMT_SetCfgSectionName("Telnet");
    CMT_SetAppInstance(instance, IDS_APPNAME);

    HKEY key = nullptr;
    // Only the key's existence counts; no value is read from it. If it opens, the plain tool bar
    // is used, otherwise the customizable one. This must be settled before CreateToolBarAndMenu,
    // because ToolBar and DockToolBar choose by the flag.
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\TCPIP\\Telnet\\CustMenu", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        m_bCustomToolBar = 0;
        ::RegCloseKey(key);
    } else {
        m_bCustomToolBar = 1;
    }

    CreateToolBarAndMenu();
    CreateStatusBar();
    if (!m_bCustomToolBar) MAINFRM_RemoveCommandItems(IDM_MENU_CUSTOMIZE, "Toolbar Customization...");

    // Runs before the terminal window exists, since CFrameWnd::OnCreate below creates that. This
    // is why StartSessionWindow posts its connect and script commands.
    StartSessionWindow(TNAPP_CommandLine());
    gCustMenu.SetMacroQry(static_cast<QRYMAP_PRM*>(KEYBOARD_MacroQuery()), 8, 123);

    TNAPP_PrepareTerminalFont();
    // The framework calls OnCreateClient from here, which creates m_wndSplit. The emulator can
    // therefore be attached only afterwards.
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    TNAPP_AttachEmulator(m_wndSplit);

    if (PREFERIO_TestOption(TNOPT_SCRIPTMENU)) {
        TTVRU_Init();
        TTVRU_Load();
        TTVRU_BuildMenu(nullptr);
    } else {
        // With scripts switched off, both the menu and the tool bar button go, so neither offers
        // the command.
        MAINFRM_RemoveScriptMenu();
        if (CTVDockToolBar* bar = DockToolBar()) bar->Remove(IDM_SCRIPT_EXECUTE, FALSE);
    }
    TNINIT_SetFrameWindow(instance, m_hWnd);
    if (TNSESSION* session = TN_GetSession()) {
        // The frame's bars, for the status writers and the tool-bar helpers.
        session->statusBar = m_wndStatusBar.m_hWnd;
        if (CControlBar* bar = ToolBar()) session->toolBar = bar->m_hWnd;
    }
    // The interval is 100 milliseconds.
    SetTimer(TIMER_IDLE_PASS, 100, nullptr);
    if (PORTING_IsNewShell()) {
        if (TNSESSION* session = TN_GetSession()) {
            if (session->idleIcon != nullptr) SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(session->idleIcon));
        }
    }
    // The framework lays out bars in the window order of the frame's children. Placing the pad
    // directly behind the status bar lets the status bar take its space at the edge first.
    if (MAINFRM_CreateButtonPadBar(this) && m_wndStatusBar.m_hWnd != nullptr) {
        ::SetWindowPos(MAINFRM_ButtonPadBar()->m_hWnd, m_wndStatusBar.m_hWnd, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    m_bAutoMenuEnable = FALSE;
    m_bClosing = 0;
    m_bIdleBusy = 0;
    m_bSoftKeyItems = 1;
    PlaceControlBars();

    // Items in the system menu arrive as WM_SYSCOMMAND, not WM_COMMAND, so they do not take the
    // command path in WindowProc.
    if (HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
        CString title, customize;
        title.LoadString(IDS_SESSION_TITLE_ITEM);
        customize.LoadString(IDS_MENU_CUSTOMIZATION);
        ::AppendMenuA(system, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(system, MF_STRING, IDM_SESSION_TITLE, title);
        ::AppendMenuA(system, MF_STRING, IDM_MENU_CUSTOMIZE, customize);
    }
    TNAPP_RegisterClient(m_hWnd);
    return 0;
}

// The bar is created before the menu because InitCustMenu takes the bar's handle, which is null if
// the creation failed.
void CMainFrame::CreateToolBarAndMenu() {
    CCustMenu& gCustMenu = MAINFRM_CustMenu();
    char folder[MAX_PATH];
    TNAPP_InstallFolder(folder, sizeof folder);
    CString menuFile = folder;
    CString name;
    name.LoadString(IDS_APPNAME);
    // The name is joined without a separator, so the folder text has to end in one. The help
    // file's path below relies on the same.
    menuFile += name + ".mnu";
    if (m_bCustomToolBar) {
        CreateCustomToolBar();
    } else {
        CreatePlainToolBar();
        m_wndToolBar.SmartButtons(TNAPP_SmartButtons());
    }
    CControlBar* bar = ToolBar();
    if (gCustMenu.InitCustMenu(TNAPP_GetInstance(), m_hWnd, IDR_MAINFRAME, IDR_MAINFRAME,
                               bar != nullptr ? bar->m_hWnd : nullptr, menuFile, WM_TN_MACRO, m_hWnd, TRUE)) {
        // The upper bound is inclusive: 327 is the stock row "Run file9".
        for (UINT id = IDM_SCRIPT_MRU_FIRST; id <= 327; ++id) gCustMenu.DontSaveID(id);
        gCustMenu.DontSaveID(IDM_RECORD_PAUSE);
        gCustMenu.DontSaveID(IDM_INSERT_WAIT);
        CString session;
        session.LoadString(IDS_SESSION_POPUP);
        gCustMenu.DontSavePopup(session);
        gCustMenu.SetConstPopupName(session);
        CString connect, record;
        connect.LoadString(IDS_CONNECT);
        record.LoadString(IDS_START_RECORDING);
        // Disconnect and abort-dial both map to the connect command, with the bitmap and string
        // ids of the stock "Connect" row. Those numbers must stay in step with kStockButtons.
        gCustMenu.SetDefaultID(IDM_DISCONNECT, IDM_CONNECT, connect, 20, 8019, 8019);
        gCustMenu.SetDefaultID(IDM_ABORT_DIAL, IDM_CONNECT, connect, 20, 8019, 8019);
        gCustMenu.SetDefaultID(IDM_RECORD, IDM_RECORD, record, 26, 8025, 8025);
        CString help = folder;
        CString helpName;
        helpName.LoadString(IDS_HELPFILE);
        help += helpName;
        gCustMenu.SetHelpFile(help, 523, 530);
        // Runs only once the menu engine is set up, and after CreateCustomToolBar has stored the
        // default buttons.
        if (m_bCustomToolBar) m_wndCustToolBar.LoadCurrentTB(nullptr);
    }
    if (TNSESSION* session = TN_GetSession()) session->toolBar = bar != nullptr ? bar->m_hWnd : nullptr;
}

namespace {
// A template because the two tool bars are of different classes. It stops at the first button that
// fails and leaves the earlier ones in the bar.
template <class Bar>
bool InsertDefaults(Bar& bar) {
    for (const MAINFRM_BUTTON& b : kDefaultButtons) {
        if (bar.InsertButton(b.command, static_cast<UINT>(b.bitmap), b.labelId, b.tipId, TNAPP_GetInstance(), 4,
                             nullptr, -1) < 0) {
            return false;
        }
    }
    return true;
}
}  // namespace

BOOL CMainFrame::CreatePlainToolBar() {
    if (!m_wndToolBar.Create(this, 0x50002800, IDW_TOOLBAR)) return FALSE;
    if (!InsertDefaults(m_wndToolBar)) return FALSE;
    m_wndToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    // The frame's own EnableDocking creates the dock bars, so it must come before DockControlBar.
    EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
    DockControlBar(&m_wndToolBar, AFX_IDW_DOCKBAR_TOP);
    return TRUE;
}

// The bar is filled here but not docked; PlaceControlBars does that later from the saved
// placement.
BOOL CMainFrame::CreateCustomToolBar() {
    if (!m_wndCustToolBar.Create(this, 0x50002800, IDW_TOOLBAR)) return FALSE;
    if (!InsertDefaults(m_wndCustToolBar)) return FALSE;
    // Static, so the table outlives this call even if SetStock keeps just the pointer.
    static _tagTButtonInfo stock[74];
    for (int i = 0; i < 74; ++i) {
        stock[i].nID = kStockButtons[i].command;
        stock[i].nBitmapID = static_cast<UINT>(kStockButtons[i].bitmap);
        stock[i].nLabelID = kStockButtons[i].labelId;
        stock[i].nTipID = kStockButtons[i].tipId;
    }
    CTVCustDockToolBar::SetStock(stock, 74);
    // Called while the bar holds exactly the default buttons, before LoadCurrentTB can change
    // them.
    m_wndCustToolBar.StoreDefaultTB();
    return TRUE;
}

void CMainFrame::CreateStatusBar() {
    static const UINT kIndicators[7] = {0, 0, 0, 0, 59137, 59138, 0};
    // Sample texts that set the widths of panes 1 to 6; a longer text than the sample would not
    // fit its pane. Pane 0 has none because it stretches over the space left.
    static const char* const kSizing[7] = {"", "ANSI-AT386", "KB LOCKD", "INS WRAP", "CAPS", "NUM", "P1 000,000"};
    if (!m_wndStatusBar.TVCreate(this, 0x50008200, IDW_STATUSBAR)) return;
    if (!m_wndStatusBar.SetIndicators(kIndicators, 7)) return;
    m_wndStatusBar.SetPaneInfo(0, kIndicators[0], SBPS_STRETCH, 0);
    CClientDC dc(&m_wndStatusBar);
    HFONT font = reinterpret_cast<HFONT>(m_wndStatusBar.SendMessage(WM_GETFONT));
    // Text is measured in the bar's own font, since a fresh device context has a different one
    // selected. The old font goes back in before the context is released.
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc.m_hDC, font) : nullptr;
    for (int pane = 1; pane < 7; ++pane) {
        SIZE extent{0, 0};
        ::GetTextExtentPoint32A(dc.m_hDC, kSizing[pane], lstrlenA(kSizing[pane]), &extent);
        m_wndStatusBar.SetPaneInfo(pane, kIndicators[pane], SBPS_NORMAL, extent.cx);
    }
    if (old != nullptr) ::SelectObject(dc.m_hDC, old);
    if (TNSESSION* session = TN_GetSession()) session->statusBar = m_wndStatusBar.m_hWnd;
    ::SetWindowPos(m_wndStatusBar.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The lock panes got their indicator ids' own texts ("CAP", "NUM") from
    // the bar; until a key or a connection refreshes them they show the
    // locks as they are, in the panes' own words.
    TVSTATUS_SetCapsLock(::GetKeyState(VK_CAPITAL) & 1);
    // Bit 0 of GetKeyState is the lock's toggle state; the high bit, masked off here, tells
    // whether the key is held down.
    TVSTATUS_SetNumLock(::GetKeyState(VK_NUMLOCK) & 1);
}

void CMainFrame::StartSessionWindow(LPCSTR commandLine) {
    TNSESSION* session = TN_GetSession();
    // Joining the clipboard viewer chain returns the next window in it. That handle must be kept,
    // because clipboard messages have to be passed on to it and leaving the chain needs it too.
    if (session != nullptr) session->nextViewer = ::SetClipboardViewer(m_hWnd);
    int connectNow = MAINFRM_SessionCalls().StartSession(m_hWnd, session, commandLine);
    TNAPP_ApplyWindowSettings();
    char* name = TN_SessionShortName();
    int status = MAINFRM_SessionCalls().RegisterSessionName(m_hWnd, name);
    // Only 0 and 1 count as accepted. Any other status shows a message, cancels the connection and
    // posts the close, so the rest of the creation still runs before the frame goes.
    if (status != 0 && status != 1) {
        CString caption, tail;
        caption.LoadString(IDS_APPNAME);
        tail.LoadString(status == 3 ? IDS_MANAGER_SILENT : IDS_NAME_REFUSED);
        CString text = CString(name) + tail;
        ::MessageBoxA(m_hWnd, text, caption, MB_OK | MB_ICONEXCLAMATION);
        connectNow = 0;
        PostMessage(WM_CLOSE);
    }
    // Empties the session layer's own buffer in place. The message text above was already built
    // from it, so the name must not be cleared any earlier.
    name[0] = '\0';
    TNAPP_CopyScrollMode();
    // The script and connect commands exclude each other: a script named on the command line is
    // started from here only when no connection is due at once.
    if (!connectNow && TNAPP_CommandLineNamesScript(commandLine)) PostMessage(WM_COMMAND, IDM_SCRIPT_EXECUTE);
    if (connectNow) PostMessage(WM_COMMAND, IDM_CONNECT);
    // Cleared after the session start and the window settings, so that whatever they set does not
    // count as a change.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    DrawMenuBar();
    DragAcceptFiles(TRUE);
    if (PORTING_GetInt(45) != 0) PostMessage(WM_COMMAND, IDM_WAIT_FOR_CALL);
}

void CMainFrame::PlaceControlBars() {
    MAINFRM_PlaceButtonPad(this);
    TNAPP_SetSmartButtons(PREFERIO_TestOption(TNOPT_SMARTBUTTONS));
    const BOOL showToolBar = PREFERIO_TestOption(TNOPT_TOOLBAR);
    if (!m_bCustomToolBar) {
        if (m_wndToolBar.m_hWnd != nullptr) {
            m_wndToolBar.SmartButtons(TNAPP_SmartButtons());
            ShowControlBar(&m_wndToolBar, showToolBar, FALSE);
        }
    } else if (m_wndCustToolBar.m_hWnd != nullptr) {
        // The first four numbers are a rectangle, a nonzero fifth means floating, and a sixth of 1
        // means the bottom dock bar. If the record stays all zero, the bar is docked at the top
        // without a position.
        INT record[6] = {0, 0, 0, 0, 0, 0};
        PREFERIO_ReadToolBarPlacement(record);
        // Hidden while it is docked or floated, so it does not show up in passing places;
        // ShowControlBar below decides whether it appears.
        m_wndCustToolBar.ShowWindow(SW_HIDE);
        m_wndCustToolBar.EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        EnableDocking(CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM);
        const UINT dockBar = record[5] == 1 ? AFX_IDW_DOCKBAR_BOTTOM : AFX_IDW_DOCKBAR_TOP;
        DockControlBar(&m_wndCustToolBar, dockBar);
        CRect saved(record[0], record[1], record[2], record[3]);
        if (record[4] != 0) {
            FloatControlBar(&m_wndCustToolBar, CPoint(record[0], record[1]));
            m_wndCustToolBar.SetFloatInfo(CPoint(record[0], record[1]));
        } else {
            // An empty rectangle carries no position, so the bar then stays where the first
            // DockControlBar call put it.
            if (!saved.IsRectEmpty()) DockControlBar(&m_wndCustToolBar, dockBar, &saved);
            m_wndCustToolBar.SetDockInfo(dockBar, saved);
        }
        m_wndCustToolBar.SmartButtons(TNAPP_SmartButtons());
        ShowControlBar(&m_wndCustToolBar, showToolBar, FALSE);
        m_wndCustToolBar.ToolTipOnTop();
    }
    if (m_wndStatusBar.m_hWnd != nullptr) {
        m_wndStatusBar.ShowWindow(PREFERIO_TestOption(TNOPT_STATUSBAR) ? SW_SHOW : SW_HIDE);
    }
    // ShowWindow on the status bar does not rearrange the frame by itself, so the layout is redone
    // once everything is in place.
    RecalcLayout(TRUE);
}

// Allows at most two rows and one column, with panes no smaller than 10 by 10. A failure here
// makes CFrameWnd::OnCreate fail, and OnCreate then returns -1.
BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    return m_wndSplit.Create(this, 2, 1, CSize(10, 10), pContext, 0x50300001, IDW_TERMINAL);
}

void CMainFrame::RecalcLayout(BOOL bNotify) {
    CFrameWnd::RecalcLayout(bNotify);
    // Without a window there is nothing to measure, and a maximized frame gets just the first
    // layout pass.
    if (m_hWnd == nullptr || IsZoomed()) return;
    CRect rect;
    GetWindowRect(&rect);
    // Passes the current size back, so the frame's size does not change between the two layout
    // passes.
    SetWindowPos(nullptr, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CFrameWnd::RecalcLayout(bNotify);
}

// A message that TNAPP_OfferToZephlo or the menu engine handles ends there: it reaches neither the
// framework nor the repaint below.
LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_pZephloCell != nullptr && *m_pZephloCell != 0) {
        BOOL handled = FALSE;
        LRESULT result = TNAPP_OfferToZephlo(this, *m_pZephloCell, message, wParam, lParam, &handled);
        if (handled) return result;
    }
    if (message == WM_COMMAND && MAINFRM_CustMenu().HandleMacroMessage(LOWORD(wParam))) return 0;
    LRESULT result = CFrameWnd::WindowProc(message, wParam, lParam);
    // Repainted after the command has run, so the buttons are drawn in the state the command left
    // behind.
    if (message == WM_COMMAND && m_bCustomToolBar && m_wndCustToolBar.m_hWnd != nullptr &&
        PREFERIO_TestOption(TNOPT_SMARTBUTTONS)) {
        m_wndCustToolBar.Invalidate();
    }
    return result;
}

CControlBar* CMainFrame::ToolBar() { return DockToolBar(); }

// Null until the chosen bar has a window, so callers must test it. The bar that was not chosen is
// never returned.
CTVDockToolBar* CMainFrame::DockToolBar() {
    if (m_bCustomToolBar) return m_wndCustToolBar.m_hWnd != nullptr ? &m_wndCustToolBar : nullptr;
    return m_wndToolBar.m_hWnd != nullptr ? &m_wndToolBar : nullptr;
}
