// The frame of term3270 and term5250.
#include "fram.h"

#include "engine.h"
#include "hostterm.h"
#include "resource.h"
#include "velmar.h"

#include <tvzephlo.h>
#include <uikit/zephlo.h>

#include <cstring>

// Runs the main window of the terminal programs as a shell around an engine loaded at run time.
// PreCreateWindow settles the styles, OnCreate makes the bars and the links menu and calls
// OpenEngine, and the emulation window that results receives what WindowProc, OnCmdMsg and the
// message handlers pass on. HT_State() shares the frame pointer, the embedded and closing flags
// and the engine's data block with the application and HT_SessionText. On the way out, the
// destructor must clear the interface before it frees the library.
IMPLEMENT_DYNCREATE(CFram, CFrameWnd)

BEGIN_MESSAGE_MAP(CFram, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_CLOSE()
    ON_WM_SETFOCUS()
    ON_WM_GETMINMAXINFO()
    ON_WM_SYSCOMMAND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

constexpr DWORD kToolBarStyle = 0x50002800;
constexpr UINT kToolBarId = 0xE800;
constexpr DWORD kStatusBarStyle = 0x50008200;
constexpr UINT kStatusBarId = 0xE801;
// The command range and the value the links library is given.
constexpr UINT kLinksFirstId = 0x7000;
constexpr UINT kLinksLastId = 0x7FFF;
constexpr DWORD kLinksValue = 161;

DWORD WINAPI CreateLinks(tagZEPHLO_CREATESTRUCT* create) { return ZEPHLO_Create(create); }

const char* CommandLine() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_lpCmdLine != nullptr ? app->m_lpCmdLine : "";
}

// Copies the four bytes, since nothing promises that the block is aligned for an int32_t. For
// term3270 the frame's x lies at 0xB5F8 + 0x620 = 0xBC18 and its width at 0xBC20. The block must
// not be null.
int32_t RecordInt(const BYTE* block, DWORD offset) {
    int32_t value = 0;
    std::memcpy(&value, block + HT_Build().recordOffset + offset, sizeof value);
    return value;
}

}  // namespace

CFram::CFram() {
    // The handle's storage must exist before the window does, as WindowProc reads it for the first
    // messages of creation.
    m_pLinks = new DWORD(0);
    HT_State().frame = this;
}

CFram::~CFram() {
    // The data block is the engine's: it goes with the interface.
    HT_State().dataBlock = nullptr;
    // The function called here lives inside the engine library, so it has to run before Free
    // unloads that library.
    if (m_pEngine != nullptr && m_pfnClearDisplayInterface != nullptr) m_pfnClearDisplayInterface(0, m_pEngine);
    m_pEngine = nullptr;
    if (m_hEngine != nullptr) HT_EngineLoader().Free(m_hEngine);
    m_hEngine = nullptr;
    delete m_pLinks;
    m_pLinks = nullptr;
    if (HT_State().frame == this) HT_State().frame = nullptr;
    if (!HT_State().embedded) uikit::SetZephloLibrary({});
}

BOOL CFram::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    if (!CFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;  // deleted
    // The bare frame's menu went before the window was made.
    if (HT_State().embedded) m_hMenuDefault = nullptr;
    return TRUE;
}

BOOL CFram::PreCreateWindow(CREATESTRUCT& cs) {
    // OpenEngine later reads WS_MINIMIZE from the creation styles, so setting it here also keeps
    // the stored place from being applied.
    if (HT_HasMinimiseSwitch(CommandLine())) {
        cs.style &= ~WS_MAXIMIZE;
        cs.style |= WS_MINIMIZE;
    }
    cs.style &= ~FWS_ADDTOTITLE;
    if (HT_State().embedded && cs.hMenu != nullptr) {
        ::DestroyMenu(cs.hMenu);
        cs.hMenu = nullptr;
    }
    return CFrameWnd::PreCreateWindow(cs);
}

bool CFram::EmulationWindowAlive() const { return m_pEmulationWnd != nullptr && ::IsWindow(m_pEmulationWnd->m_hWnd); }

// A return of -1 makes window creation fail. The base goes first because it creates the view,
// which OpenEngine uses as the emulation window's parent.
int CFram::OnCreate(LPCREATESTRUCT lpcs) {
    if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
    if (HICON icon = AfxGetApp() != nullptr ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr)
        SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    if (!HT_State().embedded) {
        if (!m_wndToolBar.Create(this, kToolBarStyle, kToolBarId)) return -1;
        if (!m_wndStatusBar.TVCreate(this, kStatusBarStyle, kStatusBarId)) return -1;
        uikit::SetZephloLibrary({CreateLinks, ZEPHLO_Destroy});
        tagZEPHLO_CREATESTRUCT links;
        links.hModule = AfxGetInstanceHandle();
        links.lpszAppName = HT_Build().appName;
        links.hFrame = m_hWnd;
        links.nFirstID = kLinksFirstId;
        links.nLastID = kLinksLastId;
        links.dwFlags = kLinksValue;
        links.pfnHost = HT_SessionText;
        m_custMenu.InitZephlo(1, m_pLinks, &links);
    } else {
        delete m_pLinks;
        m_pLinks = nullptr;
    }
    if (!OpenEngine(lpcs)) return -1;
    if (!HT_State().embedded) m_pEngine->AttachFrame(this, &m_wndToolBar, &m_wndStatusBar, &m_custMenu);
    // Publishing the block enables HT_SessionText and the write in OnSize, so it waits until the
    // session is ready.
    if (m_pEngine->IsSessionReady()) HT_State().dataBlock = static_cast<BYTE*>(m_pEngine->GetSessionData());
    return 0;
}

// Loads the engine and opens it on the whole command line; false when there
// is no engine to run. An engine that does not open leaves the frame up
// without an emulation window.
bool CFram::OpenEngine(LPCREATESTRUCT lpcs) {
    const HT_ENGINELOADER& loader = HT_EngineLoader();
    DWORD lastError = 0;
    // Kept in a member at once, so that the destructor can free the library when a later step
    // fails.
    m_hEngine = loader.Load(HT_Build().engineLibraryId, &lastError);
    if (m_hEngine == nullptr) return false;
    m_pfnGetDisplayInterface = reinterpret_cast<GETDISPLAYINTERFACEPROC>(loader.Bind(m_hEngine, "GetDisplayInterface"));
    m_pfnClearDisplayInterface =
        reinterpret_cast<CLEARDISPLAYINTERFACEPROC>(loader.Bind(m_hEngine, "ClearDisplayInterface"));
    // A library without the entries, or one that gives no interface, is no
    // engine: the frame is not made, as when the library is missing.
    if (m_pfnGetDisplayInterface == nullptr) return false;
    m_pEngine = m_pfnGetDisplayInterface(m_hWnd);
    if (m_pEngine == nullptr) return false;
    // This still returns true: OnCreate carries on, and the null m_pEmulationWnd makes the routing
    // methods do without an engine window.
    if (!m_pEngine->Open(m_hWnd, CommandLine(), 1, 0)) return true;
    const BYTE* block = static_cast<const BYTE*>(m_pEngine->GetSessionData());
    if (block != nullptr && (lpcs->style & WS_MINIMIZE) == 0) {
        const HT_BUILD& build = HT_Build();
        SetWindowPos(nullptr, RecordInt(block, build.placeOffset), RecordInt(block, build.placeOffset + 4),
                     RecordInt(block, build.placeOffset + 8), RecordInt(block, build.placeOffset + 12),
                     SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    m_pEngine->SetEventSink(&m_sink);
    CRect rect(0, 0, 0, 0);
    CVelmarView* view = HT_State().lastView;
    if (view != nullptr && view->m_hWnd != nullptr) view->GetClientRect(&rect);
    m_pEmulationWnd = m_pEngine->CreateEmulationWindow(view, 1, &rect);
    return true;
}

// Tries the links library, then the custom menu for commands, then the emulation window for
// WM_USER and above, and stops at the first that answers. The order decides who sees a message:
// 0x401 reaches the emulation window only if the links library leaves it unhandled.
LRESULT CFram::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The bare frame keeps no links state and offers the library nothing.
    if (m_pLinks != nullptr && !HT_State().embedded) {
        BOOL handled = FALSE;
        LRESULT result = ZEPHLO_OfferMessage(*m_pLinks, m_hWnd, message, wParam, lParam, &handled);
        if (handled) return result;
    }
    if (message == WM_COMMAND && m_custMenu.HandleMacroMessage(static_cast<UINT>(wParam))) return 0;
    if (message >= WM_USER && EmulationWindowAlive()) return m_pEmulationWnd->SendMessage(message, wParam, lParam);
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

// Both commands and queries for their state come through here. Exit is tested first so that it
// works without an emulation window and during a close.
BOOL CFram::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (nID == ID_APP_EXIT) return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    if (HT_State().closing || !EmulationWindowAlive()) return FALSE;
    return m_pEmulationWnd->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFram::GetMessageString(UINT nID, CString& rMessage) const {
    if (m_hEngine != nullptr) {
        CFrameWnd::GetMessageString(nID, rMessage);
    } else {
        rMessage.Empty();
    }
}

void CFram::OnSysCommand(UINT nID, LPARAM lParam) {
    // The system uses the low four bits itself, so 0xF012 is compared as 0xF010. The emulation
    // window still gets nID unmasked.
    const UINT command = nID & 0xFFF0;
    if (command != SC_CLOSE && EmulationWindowAlive()) m_pEmulationWnd->SendMessage(WM_SYSCOMMAND, nID, lParam);
    if (command == SC_CLOSE) {
        const UINT state = ::GetMenuState(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
        // GetMenuState returns -1 when the menu has no close item; with every bit set, that value
        // would otherwise pass for greyed and block the close.
        if (state != static_cast<UINT>(-1) && (state & (MF_DISABLED | MF_GRAYED)) != 0) return;
    }
    CFrameWnd::OnSysCommand(nID, lParam);
}

void CFram::OnSetFocus(CWnd* pOldWnd) {
    if (!HT_State().embedded && m_wndToolBar.m_hWnd != nullptr && m_wndToolBar.m_toolTip.m_hWnd != nullptr)
        m_wndToolBar.m_toolTip.SendMessage(TTM_ACTIVATE, 1);
    if (EmulationWindowAlive()) m_pEmulationWnd->SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(m_hWnd));
    // The keyboard itself goes on to the view, which hands it to the
    // emulation window: a sent WM_SETFOCUS moves no focus, and keys left with
    // the frame would reach no terminal.
    CFrameWnd::OnSetFocus(pOldWnd);
}

void CFram::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
    // Win32 first asks for these limits before WM_CREATE, when there is no emulation window yet
    // and the base has to answer.
    if (m_pEmulationWnd != nullptr) {
        m_pEmulationWnd->SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(lpMMI));
    } else {
        CFrameWnd::OnGetMinMaxInfo(lpMMI);
    }
}

void CFram::OnSize(UINT nType, int cx, int cy) {
    CFrameWnd::OnSize(nType, cx, cy);
    BYTE* block = HT_State().dataBlock;
    // SIZE_RESTORED also arrives on ordinary resizing, so the field is zeroed then too. For
    // term5250 it lies at 0x7E48 + 0x658 = 0x84A0.
    if (nType == SIZE_RESTORED && block != nullptr) {
        const int32_t cleared = 0;
        std::memcpy(block + HT_Build().recordOffset + HT_Build().restoreOffset, &cleared, sizeof cleared);
    }
}

void CFram::OnClose() {
    // A refusal returns before any state has changed, so routing goes on as before.
    if (m_pEngine != nullptr && !m_pEngine->QueryClose(m_hWnd)) return;
    HT_State().closing = true;
    // The window goes, and this object with it, inside the base's close:
    // the emulation window is forgotten first.
    m_pEmulationWnd = nullptr;
    CFrameWnd::OnClose();
}

void CFram::OnDestroy() {
    if (!HT_State().embedded && m_pLinks != nullptr && *m_pLinks != 0) {
        // The stored handle is zeroed before the instance is destroyed, so a message arriving
        // meanwhile is not offered under the dying handle. The DWORD itself stays until the
        // destructor, because WindowProc still reads it for later messages such as WM_NCDESTROY.
        const DWORD handle = *m_pLinks;
        *m_pLinks = 0;
        ZEPHLO_Destroy(handle);
        m_custMenu.InitZephlo(0, nullptr, nullptr);
    }
    CFrameWnd::OnDestroy();
}
