// The main frame's messages other than its menu commands: connection
// events, the deferred session work, requests of other programs, timers,
// closing, sizing and the support library's message. The frame hands each
// to the session layer and does only the window work itself.
#include "mainfrm.h"
#include "scripts.h"
#include "ttvru.h"
#include "buttonpad.h"

#include "menuedit.h"
#include "printer.h"
#include "resource.h"
#include "session_calls.h"
#include "softkeys.h"
#include "tnapp.h"
#include "view/tnclpbrd.h"
#include "graphicspane.h"
#include "keymaps.h"

#include <platform/testing/remote.h>
#include <platform/win32.h>
#include <tvcore32.h>

namespace {
// The window's rectangle when it was minimised; -1 while none.
RECT gRestoreRect{-1, -1, -1, -1};
// Set while the frame is maximised. OnSize compares it with the new state to tell a real change
// from an ordinary resize.
bool gMaximized = false;
// RegisterWindowMessageA gives every process that registers the same string the same number for
// this Windows session. The value is known only at run time, so the message map takes it through
// ON_REGISTERED_MESSAGE and not as a constant.
const UINT gTechSupportMessage = ::RegisterWindowMessageA("TV_TECH_SUPPORT_DLL");
const UINT gTestTextMessage = platform::testing::RemoteTextMessage();
// Set by support message 8 and cleared by message 3. Message 4 needs it to fetch its file name,
// and message 7 passes it on.
HMODULE gSupportModule = nullptr;
// Left by support message 9 and handed over when message 7 asks for the system report, so 9 has to
// come before 7 to have an effect.
LPARAM gCommentTarget = 0;
}  // namespace

// The map is searched from the top, so a command with an entry of its own is taken there even if
// its number also falls in one of the ranges at the end. Keep the ranges last.
BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_TN_CONNECTION, OnConnectionMessage)
    ON_MESSAGE(WM_COMMNOTIFY, OnCommNotifyMessage)
    ON_MESSAGE(WM_TN_IDLEWORK, OnIdleSessionWork)
    ON_WM_DROPFILES()
    ON_WM_QUERYDRAGICON()
    ON_WM_PAINT()
    ON_WM_SYSCOLORCHANGE()
    ON_WM_DESTROY()
    ON_WM_QUERYENDSESSION()
    ON_WM_DRAWCLIPBOARD()
    ON_WM_CHANGECBCHAIN()
    ON_MESSAGE(WM_TN_CLIENTCLOSE, OnClientClose)
    ON_WM_CLOSE()
    ON_WM_WINDOWPOSCHANGING()
    ON_WM_SIZE()
    ON_WM_SYSCOMMAND()
    ON_WM_SETCURSOR()
    ON_WM_TIMER()
    ON_WM_EXITSIZEMOVE()
    ON_MESSAGE(WM_TN_CLIENTREQUEST, OnClientRequest)
    ON_MESSAGE(WM_TN_ATAPIREQUEST, OnAtapiRequest)
    ON_MESSAGE(WM_TN_TRANSFERREQUEST, OnTransferRequest)
    ON_MESSAGE(WM_TN_CLIENTATTACH, OnClientAttach)
    ON_MESSAGE(WM_TN_RECORDER, OnRecorderEvent)
    ON_MESSAGE(WM_TN_MACRO, OnMacroMessage)
    ON_REGISTERED_MESSAGE(gTechSupportMessage, OnTechSupportMessage)
    ON_REGISTERED_MESSAGE(gTestTextMessage, OnTestText)
    ON_COMMAND(IDM_BLOCK_SELECT, OnBlockSelect)
    ON_COMMAND(IDM_BLOCK_PASTE, OnBlockPaste)
    ON_COMMAND(IDM_PLAYER_DISCONNECT, OnPlayerDisconnect)
    ON_COMMAND(IDM_RECORDER_KB, OnRecorderKb)
    ON_COMMAND(IDM_NOTHING_2, OnNothing)
    ON_COMMAND(IDM_NOTHING, OnNothing)
    ON_COMMAND(IDM_EMU_FLAG_ON, OnEmuFlagOn)
    ON_UPDATE_COMMAND_UI(IDM_EMU_FLAG_ON, OnAlwaysEnabled)
    ON_COMMAND(IDM_EMU_FLAG_OFF, OnEmuFlagOff)
    ON_UPDATE_COMMAND_UI(IDM_EMU_FLAG_OFF, OnAlwaysEnabled)
    ON_COMMAND(IDM_TRACE_WINDOW, OnTraceWindow)
    ON_CONTROL(1, IDM_TRACE_WINDOW, OnTraceWindow)
    ON_CONTROL(2, IDM_TRACE_WINDOW, OnTraceWindow)
    ON_CONTROL(KEYBOARD_MAPWINDOW_CLOSED_CODE, KEYBOARD_MAPWINDOW_CLOSED, OnKeyMapWindowClosed)
    ON_COMMAND_RANGE(200, 699, OnCommandRange)
    ON_UPDATE_COMMAND_UI_RANGE(200, 699, OnUpdateCommandRange)
    ON_COMMAND_RANGE(IDM_SOFTKEYS_FIRST, IDM_SOFTKEYS_LAST, OnCommandRange)
    ON_UPDATE_COMMAND_UI_RANGE(IDM_SOFTKEYS_FIRST, IDM_SOFTKEYS_LAST, OnUpdateCommandRange)
END_MESSAGE_MAP()

UINT MAINFRM_TechSupportMessage() { return gTechSupportMessage; }

LRESULT CMainFrame::OnConnectionMessage(WPARAM wParam, LPARAM lParam) {
    return TN_OnConnectionMessage(m_hWnd, wParam, lParam);
}

LRESULT CMainFrame::OnCommNotifyMessage(WPARAM wParam, LPARAM lParam) {
    TN_OnCommNotify(m_hWnd, wParam, lParam);
    return 1;
}

// Reads waiting session data in small turns. A turn that can't run now sets TIMER_IDLE_WORK for 30
// ms; OnTimer then posts this message again if data is still waiting. Returns 0 when the frame is
// gone or closing, otherwise 1.
LRESULT CMainFrame::OnIdleSessionWork(WPARAM, LPARAM) {
    // The message is posted, so it can arrive after closing has begun. RequestClose sets
    // m_bClosing before it asks the session anything.
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || m_bClosing == 1) return 0;
    // Typed input keeps priority over output on network connections, but
    // only for a while: past the deferral limit one chunk is read anyway so
    // that a held key cannot starve the screen. Only the user's keys and
    // mouse defer the read: the connection's own notices, paints and timers
    // are always queued during a burst, and waiting behind them would hold
    // every read back by the timer's period.
    if (PORTING_GetInt(38) != 2) {
        MSG waiting;
        // PM_NOREMOVE leaves the key or mouse message in the queue. This is only a look, and the
        // message loop still delivers the input.
        const bool input = ::PeekMessageA(&waiting, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
                           ::PeekMessageA(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
        if (input && !TNAPP_DeferralExpired()) {
            SetTimer(TIMER_IDLE_WORK, 30, nullptr);
            return 1;
        }
    }
    // m_bIdleBusy blocks a second turn while one is still on the stack, which happens if the
    // session work below dispatches messages. The nested request is put off by 30 ms, not lost. An
    // abort in progress waits the same way.
    if (m_bIdleBusy || TN_SessionFlags(m_hWnd, TNSF_TEST, TNS_ABORT)) {
        SetTimer(TIMER_IDLE_WORK, 30, nullptr);
        return 1;
    }
    m_bIdleBusy = 1;
    if (m_bClosing == 1) {
        m_bIdleBusy = 0;
        return 0;
    }
    // The deferral limit starts afresh only when a turn really runs. Resetting it on the deferred
    // paths above would let steady typing hold the output back without end.
    TNAPP_DeferralReset();
    if (TN_SessionFlags(m_hWnd, TNSF_TEST, TNS_DATAWAITING)) {
        // A zero answer asks for another try in 30 ms. The closing flag is tested again because a
        // close may have begun during the call, and a timer set then would outlive the KillTimer
        // in RequestClose.
        if (MAINFRM_SessionCalls().OnIdleWork(m_hWnd) == 0 && !m_bClosing) SetTimer(TIMER_IDLE_WORK, 30, nullptr);
    }
    m_bIdleBusy = 0;
    return 1;
}

LRESULT CMainFrame::OnClientRequest(WPARAM wParam, LPARAM lParam) { return TN_OnClientRequest(m_hWnd, wParam, lParam); }
LRESULT CMainFrame::OnAtapiRequest(WPARAM wParam, LPARAM lParam) { return TN_OnAtapiRequest(m_hWnd, wParam, lParam); }
LRESULT CMainFrame::OnTransferRequest(WPARAM wParam, LPARAM lParam) {
    return TN_OnTransferRequest(m_hWnd, wParam, lParam);
}
// wParam carries the client's window, and the low 16 bits of lParam carry the value passed on with
// it. The upper half is ignored.
LRESULT CMainFrame::OnClientAttach(WPARAM wParam, LPARAM lParam) {
    return TN_OnClientAttach(m_hWnd, reinterpret_cast<HWND>(wParam), LOWORD(lParam));
}
LRESULT CMainFrame::OnRecorderEvent(WPARAM wParam, LPARAM lParam) { return TN_OnRecorderEvent(m_hWnd, wParam, lParam); }

// Answers 1 whether or not the close was refused, so the sender can't learn the outcome from the
// result.
LRESULT CMainFrame::OnClientClose(WPARAM, LPARAM) {
    RequestClose();
    return 1;
}

LRESULT CMainFrame::OnMacroMessage(WPARAM, LPARAM lParam) {
    // The macro text is an address: only the custom menu and the button pad
    // of this process may hand one over.
    if (!TNAPP_FromThisProcess()) return 0;
    // KEYBOARD_ExecuteMacro receives only the window, so the text has to be set first.
    KEYBOARD_SetMacroText(reinterpret_cast<const char*>(lParam));
    KEYBOARD_ExecuteMacro(m_hWnd);
    return 1;
}

// wParam selects the request. Message 8 must hand over the module before 4 can start a trace.
// Message 4 answers 14 when the user declines; the other paths answer 0.
LRESULT CMainFrame::OnTechSupportMessage(WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
    case 3:
        if (TN_SessionFlags(m_hWnd, TNSF_TEST, TNS_TRACE)) {
            // The trace window goes before the trace is stopped. The module is forgotten even if
            // no trace was running, so a later message 4 does nothing until 8 has come again.
            if (TNSESSION* session = TN_GetSession(); session != nullptr && session->traceWindow != nullptr) {
                ::DestroyWindow(session->traceWindow);
            }
            TNDEBUG_StopTrace(m_hWnd);
        }
        gSupportModule = nullptr;
        return 0;
    case 4: {
        // Starting a trace during a live connection needs the user's consent. MB_DEFBUTTON2 makes
        // Cancel the default, so a stray Enter leaves the session as it is.
        if (TN_SessionFlags(m_hWnd, TNSF_TEST, TNS_CONNECTED)) {
            CString text, caption;
            text.LoadString(10014);
            caption.LoadString(10015);
            if (::MessageBoxA(m_hWnd, text, caption, MB_OKCANCEL | MB_DEFBUTTON2) == IDCANCEL) return 14;
        }
        // The text is in the support library's memory; without its module
        // (message 8 from this process) there is nothing to turn it into.
        if (gSupportModule == nullptr) return 0;
        using StrFromPtr = int (*)(LPARAM, char*, int);
        auto fromPtr = reinterpret_cast<StrFromPtr>(::GetProcAddress(gSupportModule, "TVSuppStrFromPtr"));
        if (fromPtr == nullptr) return 0;
        // The library is told 260 of the 261 bytes, and the last byte is set to zero afterwards,
        // so the name ends inside the buffer even if all 260 were filled.
        char file[261] = "";
        fromPtr(lParam, file, 260);
        file[260] = '\0';
        TNDEBUG_StartTrace(m_hWnd, file);
        if (TNSESSION* session = TN_GetSession(); session != nullptr && session->traceWindow != nullptr) {
            ::EnableWindow(session->traceWindow, FALSE);
        }
        TN_ApplyLogFlags(m_hWnd);
        return 0;
    }
    case 5:
    case 6:
        if (TNSESSION* session = TN_GetSession(); session != nullptr && session->traceWindow != nullptr) {
            ::SendMessageA(session->traceWindow, WM_COMMAND, 1905, 0);
        }
        return 0;
    case 7: TNAPP_ReportSystemInfo(m_hWnd, gSupportModule, gCommentTarget); return 0;
    case 8: {
        // A module handle is only meaningful in the process that loaded it:
        // take it only from this process, and only for a module loaded here.
        if (!TNAPP_FromThisProcess()) return 0;
        HMODULE module = reinterpret_cast<HMODULE>(lParam);
        gSupportModule = TNAPP_IsLoadedModule(module) ? module : nullptr;
        return 0;
    }
    case 9:
        if (TNAPP_FromThisProcess()) gCommentTarget = lParam;
        return 0;
    default: return 0;
    }
}

LRESULT CMainFrame::OnTestText(WPARAM, LPARAM lParam) {
    auto* answer = reinterpret_cast<platform::testing::RemoteTextAnswer*>(lParam);
    if (answer == nullptr || answer->buffer == nullptr) return 0;
    answer->length = static_cast<DWORD>(TNAPP_TerminalText(this, answer->buffer, static_cast<int>(answer->size)));
    return 1;
}

void CMainFrame::OnDropFiles(HDROP hDrop) { TN_OnDropFiles(m_hWnd, hDrop); }

// Without an icon from the session, Default() lets the window procedure choose one.
HCURSOR CMainFrame::OnQueryDragIcon() {
    HICON icon = TN_OnQueryDragIcon(m_hWnd);
    if (icon != nullptr) return reinterpret_cast<HCURSOR>(icon);
    return reinterpret_cast<HCURSOR>(Default());
}

// Draws the session's icon while the frame is minimised: connectedIcon when TNS_CONNECTED is set,
// otherwise idleIcon. In the normal state nothing here calls BeginPaint, so Default() must run;
// otherwise the update region stays invalid and Windows keeps sending WM_PAINT.
void CMainFrame::OnPaint() {
    if (IsIconic()) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc));
        if (TNSESSION* session = TN_GetSession()) {
            HICON icon = (session->state & TNS_CONNECTED) ? session->connectedIcon : session->idleIcon;
            if (icon != nullptr) ::DrawIcon(dc, 0, 0, icon);
        }
        ::EndPaint(m_hWnd, &ps);
    }
    Default();
}

void CMainFrame::OnSysColorChange() {
    TN_OnSysColorChange(m_hWnd);
    CFrameWnd::OnSysColorChange();
}

// Takes the frame apart in order: button pad, menu link, session, emulator, timers, then the base
// class, the soft-key bar and the client registration. The session and emulator calls come before
// the base class because they still use the frame's windows.
void CMainFrame::OnDestroy() {
    MAINFRM_DestroyButtonPadBar();
    if (m_pZephloCell != nullptr && *m_pZephloCell != 0) {
        // The cell is cleared before the handle is released, so code that looks at it during the
        // release finds 0, and a second pass skips this block.
        DWORD handle = *m_pZephloCell;
        *m_pZephloCell = 0;
        TNAPP_ReleaseZephlo(handle);
        MAINFRM_CustMenu().InitZephlo(0, nullptr, nullptr);
    }
    TN_OnDestroy(m_hWnd);
    TNAPP_DetachEmulator(m_wndSplit);
    PTRSDEFS_UnbindAll();
    KillTimer(TIMER_IDLE_PASS);
    KillTimer(TIMER_IDLE_WORK);
    // Copied now so that the last call does not depend on m_hWnd after the base class has run.
    HWND self = m_hWnd;
    CFrameWnd::OnDestroy();
    // The frame owns this bar, which exists only once soft keys have been shown. Its window goes
    // before the object, and the handle test covers a bar whose window is already gone.
    if (m_pSoftKeyBar != nullptr) {
        if (m_pSoftKeyBar->m_hWnd != nullptr) m_pSoftKeyBar->DestroyWindow();
        delete m_pSoftKeyBar;
        m_pSoftKeyBar = nullptr;
    }
    TNAPP_UnRegisterClient(self);
}

// A refused close returns FALSE, which tells Windows that the session should not end.
BOOL CMainFrame::OnQueryEndSession() {
    if (!RequestClose()) return FALSE;
    return CFrameWnd::OnQueryEndSession();
}

void CMainFrame::OnDrawClipboard() {
    TN_OnDrawClipboard(m_hWnd);
    Default();
}

void CMainFrame::OnChangeCbChain(HWND hWndRemove, HWND hWndAfter) {
    TN_OnChangeCbChain(m_hWnd, hWndRemove, hWndAfter);
    Default();
}

void CMainFrame::OnClose() { RequestClose(); }

// Shared by WM_CLOSE, WM_QUERYENDSESSION and WM_TN_CLIENTCLOSE. Asks the session first; on refusal
// it undoes its own changes and returns FALSE, otherwise it saves the scripts and tool bar
// placement and closes.
BOOL CMainFrame::RequestClose() {
    // Set before the question, so that idle work arriving while the user is being asked returns at
    // once and reads nothing.
    m_bClosing = 1;
    KillTimer(TIMER_IDLE_WORK);
    if (!MAINFRM_SessionCalls().QueryClose(m_hWnd)) {
        m_bClosing = 0;
        // Restarts the reading stopped above. Data that arrived during the question is picked up
        // when the timer fires.
        SetTimer(TIMER_IDLE_WORK, 30, nullptr);
        return FALSE;
    }
    // Saved before freed, since TTVRU_Free drops what TTVRU_Save writes.
    if (PREFERIO_TestOption(TNOPT_SCRIPTMENU)) {
        TTVRU_Save();
        TTVRU_Free();
    }
    if (m_bCustomToolBar && m_wndCustToolBar.m_hWnd != nullptr) {
        // The record holds left, top, right, bottom, floating and docked-to-bottom. A bar docked
        // at the bottom with rectangle 10, 400, 300, 430 gives 10, 400, 300, 430, 0, 1.
        INT record[6] = {0, 0, 0, 0, 0, 0};
        RECT rect{0, 0, 0, 0};
        m_wndCustToolBar.PosChange(&rect);
        record[0] = rect.left;
        record[1] = rect.top;
        record[2] = rect.right;
        record[3] = rect.bottom;
        record[4] = m_wndCustToolBar.IsFloating() ? 1 : 0;
        record[5] = m_wndCustToolBar.IsDockToBottom() ? 1 : 0;
        PREFERIO_WriteToolBarPlacement(record);
    }
    // The placement has to be written before this call, which closes the frame and its bars with
    // it. m_bClosing stays 1 from here on.
    CFrameWnd::OnClose();
    return TRUE;
}

// The guard answers 0 to a nested question asked while the terminal window is still deciding, so
// the two can't call each other endlessly. Before the terminal window exists, resizing is allowed.
int CMainFrame::CanResize() {
    if (!m_bResizeGuard) return 0;
    m_bResizeGuard = 0;
    int answer = m_wndSplit.m_hWnd != nullptr ? m_wndSplit.CanResize() : 1;
    m_bResizeGuard = 1;
    return answer;
}

void CMainFrame::OnWindowPosChanging(WINDOWPOS* pos) {
    CRect current;
    GetWindowRect(&current);
    bool allowed = true;
    // CanResize is asked only for a real change of size. A pure move, the same size again, or a
    // proposal of 0 by 0 passes without the question.
    if ((pos->flags & SWP_NOSIZE) == 0 && (pos->cx != current.Width() || pos->cy != current.Height()) &&
        !(pos->cx == 0 && pos->cy == 0)) {
        allowed = CanResize() != 0;
    }
    if (allowed || IsIconic()) {
        if (IsZoomed() && pos->x == 0 && pos->y == 0) {
            const int bx = ::GetSystemMetrics(SM_CXFRAME), by = ::GetSystemMetrics(SM_CYFRAME);
            pos->x = -bx;
            pos->y = -by;
            pos->cx = ::GetSystemMetrics(SM_CXFULLSCREEN) + bx;
            pos->cy = ::GetSystemMetrics(SM_CYFULLSCREEN) + by;
        }
        return;
    }
    // The size was refused. If a rectangle was saved at minimising, it replaces the proposal once
    // and is then forgotten; otherwise SWP_NOSIZE drops the size change and leaves a move intact.
    if (gRestoreRect.left != -1) {
        pos->x = gRestoreRect.left;
        pos->y = gRestoreRect.top;
        pos->cx = gRestoreRect.right - gRestoreRect.left;
        pos->cy = gRestoreRect.bottom - gRestoreRect.top;
        gRestoreRect = RECT{-1, -1, -1, -1};
    } else {
        pos->flags |= SWP_NOSIZE;
    }
}

// Forces a new layout on each maximise and on the first size message after leaving that state.
// After maximise and restore, changed is true once; dragging the border later finds gMaximized
// false and leaves the work to the base class.
void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    bool changed = false;
    if (nType == SIZE_MAXIMIZED) {
        gMaximized = true;
        changed = true;
    } else if (IsZoomed()) {
        gMaximized = true;
    } else {
        changed = gMaximized;
        gMaximized = false;
    }
    if (changed) {
        if (CGraphicsPane* pane = m_wndSplit.m_pGraphicsPane) pane->MarkResized();
        RecalcLayout(TRUE);
    }
    CFrameWnd::OnSize(nType, cx, cy);
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam) {
    // Windows uses the low four bits of a system command itself, so they are masked off before
    // comparing with SC_ values. The program's own two commands are compared unmasked.
    const UINT command = nID & 0xFFF0;
    if (nID == IDM_SESSION_TITLE || nID == IDM_MENU_CUSTOMIZE) {
        OnCommandRange(nID);
        return;
    }
    if (command == SC_MINIMIZE) {
        // Taken before Default() minimises the window, while GetWindowRect still gives the normal
        // position.
        CRect rect;
        GetWindowRect(&rect);
        gRestoreRect = rect;
    }
    // Returning without Default() cancels the sizing or maximising before it starts.
    if ((command == SC_SIZE || command == SC_MAXIMIZE) && !CanResize()) return;
    Default();
    (void)lParam;
}

BOOL CMainFrame::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    if (TN_OnSetCursor(m_hWnd, pWnd != nullptr ? pWnd->m_hWnd : nullptr, nHitTest, message)) return TRUE;
    return CFrameWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case TIMER_SERIAL_POLL: TN_OnSerialPollTimer(m_hWnd, static_cast<UINT>(nIDEvent)); break;
    case TIMER_IDLE_WORK:
        // Windows timers repeat, so this one is stopped to make it fire once. OnIdleSessionWork
        // sets it again when another turn is needed.
        KillTimer(TIMER_IDLE_WORK);
        if (TN_SessionFlags(m_hWnd, TNSF_TEST, TNS_DATAWAITING)) PostMessage(WM_TN_IDLEWORK);
        break;
    case TIMER_IDLE_PASS: break;  // only makes an idle pass happen
    case IDT_PRINTCLOSE: TNPRINT_OnDelayedCloseTimer(m_hWnd); break;
    case TNCLPBRD_PASTE_TIMER: TNCLPBRD_PasteStep(m_hWnd, nIDEvent); break;
    default: break;
    }
}

// Refreshes the graphics pane once, when the user lets go of the frame, not at each step of the
// drag.
void CMainFrame::OnExitSizeMove() {
    if (CGraphicsPane* pane = m_wndSplit.m_pGraphicsPane) {
        pane->MarkResized();
        pane->RefreshAfterResize();
    }
}

void CMainFrame::OnKeyMapWindowClosed() { KEYBOARD_OnKeyMapWindowClosed(m_hWnd); }

void CMainFrame::OnBlockSelect() {
    // Toggles the setting: 1 becomes 0, and any other value becomes 1.
    DWORD value = PORTING_GetInt(24) == 1 ? 0 : 1;
    PORTING_SetSetting(24, &value);
}

void CMainFrame::OnBlockPaste() {
    DWORD value = PORTING_GetInt(37) == 1 ? 0 : 1;
    PORTING_SetSetting(37, &value);
}

// Posted, not sent, so this handler returns before the disconnect begins.
void CMainFrame::OnPlayerDisconnect() { PostMessage(WM_COMMAND, IDM_DISCONNECT, 0); }

void CMainFrame::OnRecorderKb() {
    const MSG* msg = AfxGetCurrentMessage();
    // The high word of wParam is the notification code of the command. -1 stands for no current
    // message.
    MAINFRM_RecorderKeyboard(msg != nullptr ? HIWORD(msg->wParam) : -1);
}

void CMainFrame::OnEmuFlagOn() { TNAPP_SetOffLine(true); }
void CMainFrame::OnEmuFlagOff() { TNAPP_SetOffLine(false); }

// Reached with notification code 0, 1 or 2 through three map entries. Code 1 stops the trace, 2
// saves the options, and 0 does nothing.
void CMainFrame::OnTraceWindow() {
    const MSG* msg = AfxGetCurrentMessage();
    const int code = msg != nullptr ? HIWORD(msg->wParam) : 0;
    if (code == 1) TNDEBUG_StopTrace(m_hWnd);
    if (code == 2) {
        // The trace window's options changed: they are kept in the
        // configuration file, where the next trace reads them.
        // The window that tells is the one to read: the first options
        // dialog ends before the session has been handed its window.
        TNSESSION* session = TN_GetSession();
        HWND log = msg != nullptr && msg->lParam != 0 ? reinterpret_cast<HWND>(msg->lParam)
                                                       : (session != nullptr ? session->traceWindow : nullptr);
        TVLogOptions options{};
        const char* config = PORTING_SettingText(TNSET_CONFIGFILE);
        // Saves only if the window still exists, its options could be read and a configuration
        // file is named. If any of these fails, the stored options stay as they were.
        if (log != nullptr && ::IsWindow(log) && TVLogGetOption(log, &options) && config != nullptr &&
            config[0] != '\0') {
            TVLogPrivateProfile(config, &options, FALSE);
        }
    }
}
