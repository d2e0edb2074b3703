// The control's core: construction, persistence, the engine's emulation
// window and its events, drawing and window messages, and its object
// safety.
#include "hostctl.h"

#include <cstring>

#include "res/resource.h"

// Hosts the terminal engine's window in an ActiveX control and turns the engine's callbacks into
// control events. On WM_CREATE in user mode CreateEmulation loads the engine, opens its window and
// keeps pointers into its session data; state callbacks then reload the current connection and
// fire events. Teardown takes two steps: WM_DESTROY ends the window and the callbacks,
// WM_NCDESTROY drops the pointers and unloads the library. m_data and m_connection point into
// engine memory and are null without a session. With m_popupFrame set, the engine's window and
// library are left in place when the control goes.
IMPLEMENT_DYNCREATE(CTN32AtxCtrl, COleControl)

BEGIN_DISPATCH_MAP(CTN32AtxCtrl, COleControl)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "PopupFrame", 1, m_popupFrame, VT_BOOL)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "PopupXPOS", 2, m_popupX, VT_I4)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "PopupYPOS", 3, m_popupY, VT_I4)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "PopupWidth", 4, m_popupWidth, VT_I4)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "PopupHeight", 5, m_popupHeight, VT_I4)
    DISP_PROPERTY_ID(CTN32AtxCtrl, "Invisible", 6, m_invisible, VT_BOOL)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "Profiles", 7, GetProfiles, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "TerminalPref", 8, GetTerminalPref, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "GetConnType", 9, GetConnType, SetNotSupported, VT_I4)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "CurrentConnection", 10, GetCurrentConnection, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "Status", 11, GetStatus, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "ClipBoard", 12, GetClipBoard, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "FileTransfer", 13, GetFileTransfer, SetNotSupported, VT_DISPATCH)
    DISP_PROPERTY_EX_ID(CTN32AtxCtrl, "InstallationPath", 14, GetInstallationPath, SetNotSupported, VT_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CFGFileLoad", 15, CFGFileLoad, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CFGFileSave", 16, CFGFileSave, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CFGFileSaveAs", 17, CFGFileSaveAs, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "InitConnection", 18, InitConnection, VT_EMPTY, VTS_I4)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "InitConnectionFromProfile", 19, InitConnectionFromProfile, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "Connect", 20, Connect, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "DoConnectionDlg", 21, DoConnectionDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "Print", 22, Print, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "PrintDlg", 23, PrintDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "PrintSetupDlg", 24, PrintSetupDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "SnapshotDlg", 25, SnapshotDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "Snapshot", 26, Snapshot, VT_EMPTY, VTS_BSTR VTS_BOOL)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "HelpContents", 27, HelpContents, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "AboutDlg", 28, AboutDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "LaunchKbdMapper", 29, LaunchKbdMapper, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CFGUpdateFromURL", 30, CFGUpdateFromURL, VT_EMPTY, VTS_BSTR VTS_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CaptureToPrinter", 31, CaptureToPrinter, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CaptureToPrinterDlg", 32, CaptureToPrinterDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CaptureToFile", 33, CaptureToFile, VT_EMPTY, VTS_BSTR)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "CaptureToFileDlg", 34, CaptureToFileDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "LaunchEXE", 35, LaunchEXE, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "DiagnosticLogDlg", 36, DiagnosticLogDlg, VT_EMPTY, VTS_NONE)
    DISP_FUNCTION_ID(CTN32AtxCtrl, "Disconnect", 37, Disconnect, VT_EMPTY, VTS_BOOL)
END_DISPATCH_MAP()

namespace {

constexpr const char* kEngineFile = "tv3270eng.dll";

}  // namespace

CTN32AtxCtrl::CTN32AtxCtrl()
    : m_profiles(this), m_pref(this), m_status(this), m_clipBoard(this), m_fileTransfer(this) {
    InitializeIIDs(&CLSID_tvhostctl, &DIID__DtvhostctlEvents);
    // The nested interface objects reach the control through this pointer, so it must be set
    // before anyone can call them.
    m_xSafety.m_pThis = this;
    m_xSink.m_pThis = this;
    // The picture OnDraw shows while there is no session. If it can't be loaded the handle stays
    // null and OnDraw paints nothing in its place.
    m_bitmap = ::LoadBitmapA(AfxGetStaticModuleHandle(), MAKEINTRESOURCE(IDB_DESIGN));
    if (m_bitmap != nullptr) {
        BITMAP bm{};
        ::GetObjectA(m_bitmap, sizeof bm, &bm);
        m_bitmapSize = {bm.bmWidth, bm.bmHeight};
    }

    // The installation folder, with its separator; the engine's helpers are
    // found along PATH from there.
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic\\TCPIP", 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        char path[261] = {};
        // One byte less than the buffer, because a registry string may come back without its
        // closing zero; the last byte remains zero and ends the text.
        DWORD size = 260;
        DWORD type = 0;
        if (::RegQueryValueExA(key, "Path", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
            path[0] != '\0') {
            path[260] = '\0';
            m_installPath = path;
            char last = m_installPath[m_installPath.GetLength() - 1];
            CString bare = m_installPath;
            if (last != '\\' && last != '/') {
                m_installPath += '\\';
            } else {
                bare = m_installPath.Left(m_installPath.GetLength() - 1);
            }
            char env[4096] = {};
            DWORD n = ::GetEnvironmentVariableA("PATH", env, sizeof env);
            // When the buffer is too small the call returns the size it needs, so n < sizeof env
            // rules out writing back an incomplete PATH. The search keeps a second control in the
            // same process from adding the folder again.
            if (n > 0 && n < sizeof env && std::strstr(env, bare) == nullptr) {
                CString joined = bare + ";" + env;
                ::SetEnvironmentVariableA("PATH", joined);
            }
        }
        ::RegCloseKey(key);
    }
}

CTN32AtxCtrl::~CTN32AtxCtrl() {
    // Releasing a connection object's last reference does nothing, so the control has to delete it
    // here.
    delete m_current;
    if (m_bitmap != nullptr) {
        ::DeleteObject(m_bitmap);
    }
    // ReleaseEngine normally leaves nothing to do here, except that in popup mode it keeps the
    // module handle. The library then stays loaded, since the popup window still runs its code.
    if (m_engineModule != nullptr) {
        if (m_display != nullptr) {
            ClearInterface();
        }
        if (!m_popupFrame) {
            ::FreeLibrary(m_engineModule);
        }
    }
}

// Hands the display interface back through a function looked up by name in the engine, and does
// nothing if the engine lacks it. The library must still be loaded, and m_display isn't reset
// here.
void CTN32AtxCtrl::ClearInterface() {
    auto clear = reinterpret_cast<CLEARDISPLAYINTERFACEPROC>(::GetProcAddress(m_engineModule, "ClearDisplayInterface"));
    if (clear != nullptr) {
        clear(0, m_display);
    }
}

// The error code is also the number of its string resource; a code without a string gives an empty
// text. The last error is recorded before HostCtlRaise, so it is in place whatever that call does.
void CTN32AtxCtrl::Raise(LONG code) {
    char text[256] = {};
    ::LoadStringA(AfxGetStaticModuleHandle(), static_cast<UINT>(code), text, sizeof text);
    m_lastError = code;
    m_lastErrorText = text;
    HostCtlRaise(this, code);
}

// A guard for members that need a session: it raises the error itself, so the caller has only to
// return on FALSE.
BOOL CTN32AtxCtrl::NeedEngine() {
    if (m_display == nullptr) {
        Raise(kErrInternal);
        return FALSE;
    }
    return TRUE;
}

void CTN32AtxCtrl::DoPropExchange(CPropExchange* pPX) {
    COleControl::DoPropExchange(pPX);
    // The last argument is the value used when the saved state lacks the property; a new control
    // thus has a 200 by 100 popup at 0,0.
    PX_Bool(pPX, "PopupFrame", m_popupFrame, FALSE);
    PX_Long(pPX, "PopupXPOS", m_popupX, 0);
    PX_Long(pPX, "PopupYPOS", m_popupY, 0);
    PX_Long(pPX, "PopupWidth", m_popupWidth, 200);
    PX_Long(pPX, "PopupHeight", m_popupHeight, 100);
    PX_Bool(pPX, "Invisible", m_invisible, FALSE);
}

// Succeeds as a whole or undoes everything. ok turns true after the window exists, a configuration
// is loaded, the event sink is accepted and the preferences are read; any earlier stop falls
// through to the cleanup.
BOOL CTN32AtxCtrl::CreateEmulation() {
    // The library can still be loaded from an earlier popup window, as ReleaseEngine keeps the
    // handle in that mode.
    if (m_engineModule == nullptr) {
        m_engineModule = ::LoadLibraryA(kEngineFile);
        if (m_engineModule == nullptr) {
            char format[128] = {};
            ::LoadStringA(AfxGetStaticModuleHandle(), IDS_CANT_LOAD, format, sizeof format);
            CString text;
            text.Format(format, kEngineFile);
            ::MessageBoxA(m_hWnd, text, nullptr, MB_OK);
            return FALSE;
        }
    }
    BOOL ok = FALSE;
    auto get = reinterpret_cast<GETDISPLAYINTERFACEPROC>(::GetProcAddress(m_engineModule, "GetDisplayInterface"));
    if (get != nullptr) {
        m_display = get(m_hWnd);
    }
    if (m_display != nullptr) {
        m_display->Open(m_hWnd, "", FALSE, m_popupFrame);
        RECT rect{};
        if (m_popupFrame) {
            // Position and size become edges: X 10 with width 200 gives a right edge of 210. An
            // embedded window takes the control's client area instead.
            rect = {m_popupX, m_popupY, m_popupX + m_popupWidth, m_popupY + m_popupHeight};
        } else {
            ::GetClientRect(m_hWnd, &rect);
        }
        m_emulation = m_display->CreateEmulationWindow(this, FALSE, &rect);
    }
    if (m_emulation != nullptr) {
        if (m_invisible) {
            ::ShowWindow(m_emulation->m_hWnd, SW_HIDE);
        }
        if (m_popupFrame) {
            PopupEntry* table = HostCtlPopupTable();
            for (int i = 0; i < kPopupTableSize; ++i) {
                // The first slot that is empty, or whose window no longer exists, is taken. If
                // every slot is in use the window goes without an entry and creation carries on.
                if (table[i].window == nullptr || !::IsWindow(table[i].window)) {
                    table[i] = {m_display, m_emulation->m_hWnd};
                    break;
                }
            }
        }
        auto* data = static_cast<hosteng::DataBlock3270*>(m_display->GetSessionData());
        // The sink is set only once the session data is known to hold a configuration. A callback
        // arriving before m_data is assigned finds it null, which the handlers that read it check
        // for.
        if (data != nullptr && data->configurationLoaded != 0 && m_display->SetEventSink(&m_xSink)) {
            m_data = data;
            m_connection = &data->connection;
            ok = m_pref.Refresh();
        }
    }
    if (ok) {
        return TRUE;
    }
    // Undone in reverse order: window, then interface, then library, because the first two run
    // code that lives in the library.
    if (m_emulation != nullptr) {
        m_display->DestroyEmulationWindow();
        m_emulation = nullptr;
    }
    if (m_display != nullptr) {
        ClearInterface();
        m_display = nullptr;
    }
    m_data = nullptr;
    m_connection = nullptr;
    ::FreeLibrary(m_engineModule);
    m_engineModule = nullptr;
    char text[128] = {};
    ::LoadStringA(AfxGetStaticModuleHandle(), IDS_CANT_CREATE_WINDOW, text, sizeof text);
    ::MessageBoxA(m_hWnd, text, nullptr, MB_OK);
    // FALSE makes the WM_CREATE handler return -1, which cancels the control's own window.
    return FALSE;
}

void CTN32AtxCtrl::DestroyEmulation() {
    if (m_engineModule == nullptr || m_display == nullptr) {
        return;
    }
    // A popup window outlives the control, so it isn't destroyed. The sink is removed in both
    // modes, or the engine would go on calling an object that is going away.
    if (!m_popupFrame) {
        m_display->DestroyEmulationWindow();
    }
    // Coming last, this lets callbacks sent while the window is being destroyed still arrive.
    // m_display and m_emulation keep their values until ReleaseEngine, hence the IsWindow tests
    // elsewhere.
    m_display->SetEventSink(nullptr);
}

// The engine's window is a child of ours and hears of its end after us:
// its engine and code stay until the whole tree is gone.
void CTN32AtxCtrl::ReleaseEngine() {
    if (m_engineModule == nullptr) {
        return;
    }
    if (m_display != nullptr && !m_popupFrame) {
        ClearInterface();
    }
    // From here the handlers and OnDraw see no session. In popup mode only these pointers are
    // dropped, while the engine's interface and library are kept.
    m_display = nullptr;
    m_data = nullptr;
    m_connection = nullptr;
    m_emulation = nullptr;
    if (!m_popupFrame) {
        ::FreeLibrary(m_engineModule);
        m_engineModule = nullptr;
    }
}

void CTN32AtxCtrl::SetState(LONG state) {
    // Set before the event, so a handler that asks for the state gets the new one.
    m_state = state;
    FireEvent(1, static_cast<LONG>(state));
}

// Maps the engine's codes to the control's states: 0 disconnected, 1 disconnecting, 2 connecting,
// 3 connected. Any other code is ignored.
void CTN32AtxCtrl::OnEngineState(int code) {
    LONG state = 0;
    switch (code) {
    case hosteng::kStateConnected: state = 3; break;
    case hosteng::kStateConnecting: state = 2; break;
    case hosteng::kStateDisconnecting: state = 1; break;
    case hosteng::kStateDisconnected: state = 0; break;
    default: return;
    }
    // A repeated state neither fires the event again nor reloads the connection, so properties set
    // in the meantime survive it.
    if (state == m_state) {
        return;
    }
    // Reloaded before the event fires, so a handler reads the values of the new state. A property
    // that was set but not yet stored is overwritten here.
    if (m_current != nullptr && m_data != nullptr) {
        m_current->Load(*m_data);
    }
    SetState(state);
}

void CTN32AtxCtrl::OnEngineSelection() {
    if (m_data == nullptr) {
        return;
    }
    const RECT& s = m_data->selection;
    // The event's arguments run top, left, bottom, right, not in the member order of RECT.
    FireEvent(2, static_cast<LONG>(s.top), static_cast<LONG>(s.left), static_cast<LONG>(s.bottom),
              static_cast<LONG>(s.right));
}

void CTN32AtxCtrl::OnEngineActivate(BOOL withUserInterface) {
    OnDoVerb(withUserInterface ? OLEIVERB_UIACTIVATE : OLEIVERB_INPLACEACTIVATE, nullptr, nullptr);
    // Activation can show the window, so an invisible control hides it again afterwards.
    if (m_invisible && m_emulation != nullptr) {
        ::ShowWindow(m_emulation->m_hWnd, SW_HIDE);
    }
}

// Fires only when the text differs from the last one; null counts as empty. The event gets the
// local copy, which stays valid even if a handler causes another status line to arrive.
void CTN32AtxCtrl::OnEngineStatusLine(const char* text) {
    CString now = text != nullptr ? text : "";
    if (now == m_lastStatusLine) {
        return;
    }
    m_lastStatusLine = now;
    FireEvent(3, now.GetString());
}

void CTN32AtxCtrl::OnDraw(CDC* pdc, const CRect& rcBounds, const CRect&) {
    if (m_data == nullptr) {
        // Without a session the picture is drawn, except for an invisible control in user mode; in
        // design mode even an invisible control shows it, so it can be found on the form.
        if ((!AmbientUserMode() || !m_invisible) && m_bitmap != nullptr) {
            HDC memory = ::CreateCompatibleDC(pdc->m_hDC);
            // The previous bitmap is selected back before the memory DC is deleted, which leaves
            // m_bitmap free for the next drawing and for DeleteObject in the destructor.
            HGDIOBJ old = ::SelectObject(memory, m_bitmap);
            ::StretchBlt(pdc->m_hDC, rcBounds.left, rcBounds.top, rcBounds.Width(), rcBounds.Height(), memory, 0, 0,
                         m_bitmapSize.cx, m_bitmapSize.cy, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
        }
        return;
    }
    // With a popup the engine's window is elsewhere, so the control's own area is filled with the
    // container's background. An embedded engine window covers the area and nothing is drawn here.
    if (m_popupFrame && !m_invisible) {
        CBrush brush(TranslateColor(AmbientBackColor()));
        pdc->FillRect(&rcBounds, &brush);
    }
}

BOOL CTN32AtxCtrl::OnGetViewExtent(DWORD dwDrawAspect, LONG lindex, SIZEL* lpsizel) {
    // An invisible control reports a size of zero, so the container need not reserve room for it.
    if (m_invisible) {
        lpsizel->cx = 0;
        lpsizel->cy = 0;
        return TRUE;
    }
    return COleControl::OnGetViewExtent(dwDrawAspect, lindex, lpsizel);
}

const CLSID* CTN32AtxCtrl::GetPropPageIDs(ULONG& cPropPages) {
    extern const CLSID kHostCtlPageClsid;
    // Static because the caller uses the returned array after this function has ended.
    static const CLSID pages[] = {kHostCtlPageClsid};
    cPropPages = 1;
    return pages;
}

void* CTN32AtxCtrl::GetInterfaceHook(REFIID riid) {
    if (IsEqualIID(riid, IID_IObjectSafety)) {
        // No reference is added here; a GetInterfaceHook override returns the bare pointer and the
        // framework's query does the counting.
        return static_cast<IObjectSafety*>(&m_xSafety);
    }
    return COleControl::GetInterfaceHook(riid);
}

// Every interface is reported safe for untrusted callers and data; only a
// request the control already meets is accepted.
HRESULT CTN32AtxCtrl::XSafety::GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupported, DWORD* pdwEnabled) {
    if (pdwSupported == nullptr || pdwEnabled == nullptr) {
        return E_POINTER;
    }
    void* unknown = nullptr;
    // The query just tests whether the control has the interface, so the reference it gains is
    // released at once.
    HRESULT hr = m_pThis->ExternalQueryInterface(riid, &unknown);
    if (SUCCEEDED(hr) && unknown != nullptr) {
        static_cast<IUnknown*>(unknown)->Release();
    }
    *pdwSupported = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    *pdwEnabled = *pdwSupported;
    return hr;
}

HRESULT CTN32AtxCtrl::XSafety::SetInterfaceSafetyOptions(REFIID riid, DWORD dwMask, DWORD dwEnabled) {
    void* unknown = nullptr;
    if (FAILED(m_pThis->ExternalQueryInterface(riid, &unknown)) || unknown == nullptr) {
        return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(unknown)->Release();
    const DWORD known = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
    if ((dwMask & ~known) != 0) {
        return E_FAIL;
    }
    (void)dwEnabled;
    return (dwMask & known) == dwMask ? S_OK : E_FAIL;
}

BOOL CTN32AtxCtrl::PreTranslateMessage(MSG* pMsg) {
    // The engine's window sees each message first, so its keys win over the control's own
    // handling. m_emulation can still be set after its window is gone, between WM_DESTROY and
    // WM_NCDESTROY, hence the IsWindow test.
    if (m_emulation != nullptr && ::IsWindow(m_emulation->m_hWnd) && m_emulation->PreTranslateMessage(pMsg)) {
        return TRUE;
    }
    return COleControl::PreTranslateMessage(pMsg);
}

LRESULT CTN32AtxCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        LRESULT r = COleControl::WindowProc(message, wParam, lParam);
        if (r == -1) {
            return -1;
        }
        // In design mode no engine is loaded, m_data stays null and OnDraw shows the picture. In
        // user mode a failure to create the session fails the control's window as well.
        if (AmbientUserMode() && !CreateEmulation()) {
            return -1;
        }
        return r;
    }
    case WM_SIZE: {
        LRESULT r = COleControl::WindowProc(message, wParam, lParam);
        // An embedded window follows the control's new client size, taken from lParam; a popup
        // keeps its own.
        if (m_emulation != nullptr && !m_popupFrame && ::IsWindow(m_emulation->m_hWnd)) {
            ::SetWindowPos(m_emulation->m_hWnd, nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                           SWP_NOMOVE | SWP_NOZORDER);
        }
        return r;
    }
    case WM_GETDLGCODE:
        // Without these flags a surrounding dialog would keep Tab, Enter and the arrow keys for
        // itself and the terminal would never see them.
        return COleControl::WindowProc(message, wParam, lParam) | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_CLOSE:
        if (::MessageBoxA(m_hWnd, "You are connected to a host.\r\nAre you sure you want to disconnect and exit ?",
                          "Tarvic term3270 Activex Control", MB_YESNO) != IDNO) {
            OnClose(OLECLOSE_SAVEIFDIRTY);
        }
        // The message ends here whatever the answer, so the default handling doesn't destroy the
        // window; closing goes through OnClose, which saves changed properties.
        return 0;
    case WM_HELP:
        // Default handling would pass the message on to the parent window, so F1 would open the
        // container's help.
        return 0;
    case WM_DESTROY: {
        LRESULT r = COleControl::WindowProc(message, wParam, lParam);
        DestroyEmulation();
        return r;
    }
    case WM_NCDESTROY: {
        // This is the last message a window gets, after its children are gone. The base handles it
        // while the engine is still loaded, and the library is released only then.
        LRESULT r = COleControl::WindowProc(message, wParam, lParam);
        ReleaseEngine();
        return r;
    }
    default:
        return COleControl::WindowProc(message, wParam, lParam);
    }
}
