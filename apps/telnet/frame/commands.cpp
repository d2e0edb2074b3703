// The command table's rules and the commands whose work is a call or two;
// the connection commands follow the session layer's state machine.
#include "commands.h"

#include "aboutdlg.h"
#include "exitdlg.h"
#include "serialdlg.h"
#include "tnfont.h"
#include "mainfrm.h"
#include "printer.h"
#include "menuedit.h"
#include "resource.h"
#include "session_calls.h"
#include "softkeys.h"
#include "tnapp.h"
#include "toolbar.h"
#include "tvstatus.h"
#include "scripts.h"
#include "buttonpad.h"
#include "alias_dlg.h"
#include "viewcmds.h"
#include "termcmds.h"

#include "view/tnclpbrd.h"

#include <platform/win32.h>

#include <cstdio>

namespace {

// Commands the frame knows. An id listed here without a rule in MAINFRM_CommandState still counts
// as known and keeps the default state; an id found in neither place is reported as unknown.
const UINT kCommandIds[] = {
    200, 201, 202, 203, 205, 206, 207, 209, 210, 208, 211, 212, 204,  // File
    220, 221, 232, 229, 230, 231, 225, 226, 227, 228, 308, 309,       // Edit
    250, 251, 252, 290, 291, 296, 292, 297, 295, 298, 401, 400, 402, 800, 801, 261, 293, 294, 25213, 340, 600,
    310, 311, 312, 313, 314, 315, 317, 319, 320, 321, 322, 323, 324, 325, 326, 327, 328,  // Script
    263, 262, 265, 266, 267, 269, 264, 277,                                             // View
    280, 281, 282, 283, 284, 286, 287, 288, 275, 268, 273, 279, 350, 351, 270,          // Settings
    302, 304, 300, 301, 303,                                                            // Help
    700, 701, 702, 703, 704, 278, 5000,
};

// True when every given bit is set, so a mask of two flags asks for both together.
bool Has(DWORD word, DWORD bits) { return (word & bits) == bits; }

}  // namespace

// The array is static, so the pointer stays valid, and the count follows the table when ids are
// added.
const UINT* MAINFRM_CommandIds(int* count) {
    *count = static_cast<int>(sizeof kCommandIds / sizeof kCommandIds[0]);
    return kCommandIds;
}

// Works from its input alone and reads no live state, so the same input gives the same answer. A
// rule that calls neither enable nor check leaves that part at its default.
MAINFRM_UPDATESTATE MAINFRM_CommandState(UINT id, const MAINFRM_UPDATEINPUT& in) {
    MAINFRM_UPDATESTATE s;
    s.known = true;
    const bool connected = Has(in.state, TNS_CONNECTED);
    const bool connecting = Has(in.state, TNS_CONNECTING);
    const bool history = in.historyLines > 0;
    auto enable = [&](bool on) { s.enabled = on; };
    auto check = [&](bool on) { s.checked = on ? 1 : 0; };
    switch (id) {
    case 202: enable(Has(in.options, TNOPT_MODIFIED)); break;
    case 203: enable(!connecting); break;
    // The two captures exclude each other. While TNS_CAPTURETEXT is set, 205 is checked and stays
    // enabled so it can be switched off, and 206 is greyed; TNS_CAPTUREALL does the reverse.
    case 205:
        check(Has(in.state, TNS_CAPTURETEXT));
        enable(!Has(in.state, TNS_CAPTUREALL));
        break;
    case 206:
        check(Has(in.state, TNS_CAPTUREALL));
        enable(!Has(in.state, TNS_CAPTURETEXT));
        break;
    // Needs an emulator, no job of kind 11 or 12, and something to work on: history lines or a
    // live connection.
    case 207: enable(in.emulator && in.jobKind != 12 && in.jobKind != 11 && (history || connected)); break;
    // Job kind 12 belongs to 209 and kind 11 to 210. With kind 12, 209 is checked and enabled
    // while 210 is greyed, so the running job can be ended but the other cannot start.
    case 209:
        enable(in.emulator && in.jobKind != 11);
        check(in.emulator && in.jobKind == 12);
        break;
    case 210:
        enable(in.emulator && in.jobKind != 12);
        check(in.emulator && in.jobKind == 11);
        break;
    case 211:
    case 212: enable(connected); break;
    case 220: enable(in.selection); break;
    case 221: enable(in.clipboardText); break;
    case 229: enable(connected); break;
    case 230: enable(history); break;
    case 231: enable(connected && history); break;
    case 225:
    case 226:
    case 228: enable(connected); break;
    case 227: enable(history); break;
    // 250 and 251 are opposites: while connecting or connected 250 is greyed and 251 enabled,
    // otherwise the other way round.
    case 250: enable(!connected && !connecting); break;
    case 251: enable(connected || connecting); break;
    case 290:
    case 291:
    case 296:
    case 295: enable(connected); break;
    case 292:
    case 297:
        enable(connected);
        check(Has(in.state, TNS_PAUSED));
        break;
    case 298:
    case 401:
        enable(connected && in.emulator);
        check(Has(in.state, TNS_NVTMODE));
        break;
    case 400:
        enable(connected && in.emulator);
        check(Has(in.options, TNOPT_BINARY));
        break;
    case 402:
        enable(connected && in.emulator);
        // The check mark shows the inverse of the off-line flag, and without an emulator it is
        // cleared.
        check(in.emulator && !in.offLine);
        break;
    case 261: check(Has(in.state, TNS_LOCAL)); break;
    case 600: enable(connected); break;
    case 310:
    case 311: enable(in.scriptEditor); break;
    case 312: enable(!in.recording); break;
    case 313: check(in.debugMode == 2); break;
    case 315:
    case 317: enable(in.recording); break;
    case 265:
        enable(in.toolBarExists);
        check(in.toolBarExists && in.toolBarVisible);
        break;
    case 266:
        enable(Has(in.options, TNOPT_TOOLBAR));
        // Checked when both the tool bar and the smart buttons are on; with the tool bar off the
        // item is greyed and unchecked, even if the smart-button option is still set.
        check(Has(in.options, TNOPT_TOOLBAR | TNOPT_SMARTBUTTONS));
        break;
    case 267: check(Has(in.options, TNOPT_STATUSBAR)); break;
    // A maximised frame or a nonzero setting 28 greys this command.
    case 269: enable(!in.zoomed && in.adjustFont == 0); break;
    case 277: enable(connected); break;
    default:
        // The ids from the first recent script up to 329 share one rule: they cannot be run while
        // a script is being recorded.
        if (id >= IDM_SCRIPT_MRU_FIRST && id <= 329) {
            enable(!in.recording);
            break;
        }
        s.known = false;
        for (UINT known : kCommandIds) {
            if (known == id) s.known = true;
        }
        break;
    }
    return s;
}

// Takes a fresh snapshot at each call. Without a session or a frame the fields read from it keep
// their defaults, so the rules can be asked before either exists.
MAINFRM_UPDATEINPUT MAINFRM_GatherUpdateInput() {
    MAINFRM_UPDATEINPUT in;
    if (TNSESSION* session = TN_GetSession()) {
        in.state = session->state;
        in.recording = session->recording != 0;
        in.scriptEditor = session->scriptEditorPresent != 0;
    }
    in.options = PORTING_GetInt(5);
    in.emulator = TNAPP_EmulatorExists();
    in.jobKind = TNAPP_PrinterJobKind();
    in.historyLines = TNAPP_HistoryLines();
    in.clipboardText = ::IsClipboardFormatAvailable(CF_TEXT) != 0;
    in.offLine = TNAPP_IsOffLine();
    in.adjustFont = static_cast<int>(PORTING_GetInt(28));
    in.debugMode = static_cast<int>(PORTING_GetInt(64));
    if (CMainFrame* frame = MAINFRM_GetFrame()) {
        CControlBar* bar = frame->ToolBar();
        in.toolBarExists = bar != nullptr;
        in.toolBarVisible = bar != nullptr && bar->IsWindowVisible();
        in.zoomed = frame->IsZoomed() != 0;
        // The selection is looked up through the splitter window, so it needs the frame.
        in.selection = TNAPP_HasSelection(frame->m_wndSplit);
    }
    return in;
}

// Returns the message box's answer; callers go on when it is IDYES.
int MAINFRM_ConfirmDisconnect(HWND window, int) {
    char format[256] = "", caption[64] = "";
    ::LoadStringA(AfxGetResourceHandle(), 10004, format, sizeof format);
    ::LoadStringA(AfxGetResourceHandle(), 7800, caption, sizeof caption);
    // Telnet names its host, rlogin's block begins with it, a serial line is
    // named by its port.
    const DWORD type = PORTING_GetInt(38);
    const char* host = type == 2 ? PORTING_SettingText(101) : PORTING_SettingText(type == 4 ? 51 : 2);
    char text[600];
    // The resource text serves as the format and receives one string argument, the host or port
    // name; a missing name becomes an empty string, and a long result is cut to 599 characters.
    std::snprintf(text, sizeof text, format, host != nullptr ? host : "");
    return ::MessageBoxA(window, text, caption, MB_ICONINFORMATION | MB_YESNO);
}

// Gives 0 for no question and 1 for a question. Connection type 2 with lParam 1 gives 0, type 2
// with lParam 0 gives 1, and the exit-on-disconnect option gives 0 in either case.
int MAINFRM_DisconnectAsks(DWORD options, int connectionType, LPARAM lParam) {
    if (Has(options, TNOPT_EXITONDISCONNECT)) return 0;
    if (connectionType == 2 && lParam == 1) return 0;
    return 1;
}

// Returns 0 and changes nothing without an emulator or with a connection type other than 1.
// Otherwise it sends the Telnet requests, switches the keyboard modes, flips the option and
// returns 1.
int MAINFRM_ToggleLineMode(HWND window) {
    if (!TNAPP_EmulatorExists() || PORTING_GetInt(38) != 1) return 0;
    const DWORD id = TNAPP_TelnetConnectionId();
    using SetFlag = int (*)(DWORD, WORD);
    using Cmd = int (*)(DWORD, BYTE, BYTE, DWORD*);
    // Entries of the connection library's function table are tested before use; if one is null its
    // request is skipped, but the local mode still changes.
    auto setFlag = reinterpret_cast<SetFlag>(pCONN[TNCONN_SetFlag]);
    auto cmd = reinterpret_cast<Cmd>(pCONN[TNCONN_TelnetCmdCmd]);
    // The host's replies to these requests are not to be answered again:
    // answers stay held until the session has seen one reply per request.
    // The library counts a request on the session's count only when it
    // really went out (not while negotiation is quiet).
#ifdef TN_SESSION_LAYER
    DWORD* pending = TN_NegotiationCounter();
#else
    // In a build without the session layer the count goes into a local that is dropped on return.
    DWORD local = 0;
    DWORD* pending = &local;
#endif
    auto request = [&](BYTE verb, BYTE option) {
        if (cmd != nullptr) cmd(id, verb, option, pending);
    };
    if (PREFERIO_TestOption(TNOPT_LINEMODE)) {
        if (setFlag) setFlag(id, 0x800);
        // Telnet's DO ECHO: the host is asked to echo again, since typing leaves line mode.
        request(253, 1);
        KEYBOARD_LeaveNvtMode(window);
        KEYBOARD_LeaveLineMode(window);
        PREFERIO_ClearOption(TNOPT_LINEMODE);
    } else {
        if (setFlag) setFlag(id, 0x800);
        // Telnet's DONT for options 3 (suppress go-ahead) and 1 (echo): the host is asked to stop
        // both, so lines are edited and echoed locally.
        request(254, 3);
        request(254, 1);
        KEYBOARD_EnterNvtMode(window);
        KEYBOARD_EnterLineMode(window);
        // The option is changed last and is what the next call tests to choose its direction.
        PREFERIO_SetOption(TNOPT_LINEMODE);
    }
    PREFERIO_SetOption(TNOPT_MODIFIED);
    return 1;
}

int MAINFRM_ToggleBinary(HWND window) {
    // The option is negotiated on a live connection, so without one nothing is sent and the option
    // stays as it is.
    if (!TN_SessionFlags(window, TNSF_TEST, TNS_CONNECTED)) return 0;
    // Binary transmission is a Telnet option: an rlogin stream has no
    // negotiation, and bytes of it would reach the host as data.
    if (PORTING_GetInt(38) != 1) return 0;
    const DWORD id = TNAPP_TelnetConnectionId();
    using Binary = int (*)(DWORD, int, int);
    auto binary = reinterpret_cast<Binary>(pCONN[TNCONN_TelnetCmdTransmitBinary]);
    const int on = PREFERIO_TestOption(TNOPT_BINARY) ? 0 : 1;
    if (binary) {
        // Telnet agrees on binary transmission separately for each direction, so two calls carry
        // the same new state; a switch from off to on passes 1 in both.
        binary(id, 1, on);
        binary(id, 0, on);
    }
    if (on) {
        // The option records the requested state at once, without waiting for the host's answer.
        PREFERIO_SetOption(TNOPT_BINARY);
    } else {
        PREFERIO_ClearOption(TNOPT_BINARY);
    }
    PREFERIO_SetOption(TNOPT_MODIFIED);
    return 1;
}

// ---- the frame's command handlers -------------------------------------------

void CMainFrame::OnUpdateCommandRange(CCmdUI* pCmdUI) {
    const UINT id = pCmdUI->m_nID;
    // Soft-key groups are numbered from the first id, so first + 2 stands for group 2. They are
    // handled apart from the rule table, and without a soft-key bar the item is left alone.
    if (id >= IDM_SOFTKEYS_FIRST && id <= IDM_SOFTKEYS_LAST) {
        if (m_pSoftKeyBar == nullptr) return;
        if (id == IDM_SOFTKEYS_FIRST && pCmdUI->m_hSubMenu != nullptr) return;
        // Every group stays selectable; the current one is checked.
        const bool current = m_pSoftKeyBar->m_nGroup == id - IDM_SOFTKEYS_FIRST;
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(current ? 1 : 0);
        return;
    }
    MAINFRM_UPDATESTATE s = MAINFRM_CommandState(id, MAINFRM_GatherUpdateInput());
    // An unknown id is left as it is, so another handler's state is not overwritten.
    if (!s.known) return;
    pCmdUI->Enable(s.enabled);
    // A negative value means the command has no check mark to set.
    if (s.checked >= 0) pCmdUI->SetCheck(s.checked);
}

void CMainFrame::OnCommandRange(UINT nID) {
    HWND w = m_hWnd;
    const MSG* msg = AfxGetCurrentMessage();
    // Connect and Disconnect look at the message's lParam; it counts as 0 when the call did not
    // come from a WM_COMMAND message.
    const LPARAM lParam = msg != nullptr && msg->message == WM_COMMAND ? msg->lParam : 0;
    if (nID >= IDM_SOFTKEYS_FIRST && nID <= IDM_SOFTKEYS_LAST) {
        if (m_pSoftKeyBar != nullptr) m_pSoftKeyBar->SelectGroup(static_cast<int>(nID - IDM_SOFTKEYS_FIRST));
        return;
    }
    // Commands whose rule greys them run only while enabled, wherever they
    // come from (a macro or another program may send any id).
    MAINFRM_UPDATESTATE s = MAINFRM_CommandState(nID, MAINFRM_GatherUpdateInput());
    // An unknown id passes this test and goes on, so it can reach the report at the end of the
    // switch.
    if (s.known && !s.enabled) return;
    // The printer, script, view and terminal modules are asked in turn, and the first to accept
    // the id ends the work. A case below is reached when all four have declined.
    if (TNPRINT_OnCommand(w, nID)) return;
    if (MAINFRM_ScriptCommand(this, nID)) return;
    if (MAINFRM_ViewCommand(this, nID)) return;
    if (MAINFRM_TerminalCommand(this, nID)) return;
    switch (nID) {
    case IDM_EXIT: PostMessage(WM_CLOSE); break;
    case IDM_CONFIG_NEW: MAINFRM_NewConfiguration(this); break;
    case IDM_CONFIG_OPEN: MAINFRM_OpenConfiguration(this); break;
    case IDM_CONFIG_SAVE: TNCFG_SaveConfiguration(w); break;
    case IDM_CONFIG_SAVEAS: TNCFG_SaveConfigurationAs(w, 1); break;
    case IDM_CAPTURE_TEXT: TN_CaptureControl(w, 0, 0); break;
    case IDM_CAPTURE_ALL: TN_CaptureControl(w, 1, 0); break;
    case IDM_COPY_OPTIONS: TNCFG_DoOptions(w); break;
    case IDM_COPY: TNCLPBRD_Copy(m_wndSplit.m_hWnd, w); break;
    case IDM_PASTE: TNCLPBRD_Paste(w); break;
    case IDM_SELECT_TERMINAL:
    case IDM_SELECT_HISTORY:
    case IDM_SELECT_BOTH: TNCLPBRD_SelectAll(nID); break;
    case IDM_CONNECT:
        // The menu bar and window are redrawn after a successful result only; a failed connect
        // leaves the display alone.
        if (MAINFRM_SessionCalls().Connect(w, lParam)) {
            DrawMenuBar();
            Invalidate(TRUE);
            UpdateWindow();
        }
        break;
    case IDM_DISCONNECT:
        // A print job held open is closed first, so it ends before the connection that fed it.
        if (CTermPrinterBase* printer = TNPRINT_CurrentPrinter()) printer->CloseDelayedJob();
        MAINFRM_SessionCalls().Disconnect(w, MAINFRM_DisconnectAsks(PORTING_GetInt(5), static_cast<int>(PORTING_GetInt(38)), lParam), 0);
        break;
    case IDM_ABORT_DIAL:
        // A second request does nothing while an abort is already under way.
        if (!TN_SessionFlags(w, TNSF_TEST, TNS_ABORT)) TN_Hangup(w);
        break;
    case IDM_SEND_AYT: MAINFRM_SessionCalls().SendAYT(w); break;
    case IDM_SEND_BREAK:
    case IDM_SEND_BREAK_SERIAL: TN_SendBreak(w); break;
    case IDM_PAUSE_IO:
    case IDM_PAUSE_IO_SERIAL:
        if (TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED)) {
            const bool pause = !TN_SessionFlags(w, TNSF_TEST, TNS_PAUSED);
            // The flag is set before the input and output are paused or resumed, and the status
            // message follows both, so it shows the new state.
            TN_SessionFlags(w, pause ? TNSF_SET : TNSF_CLEAR, TNS_PAUSED);
            TN_PauseIO(w, pause ? 1 : 0);
        }
        TN_UpdateStatusMessage(w);
        break;
    case IDM_HANGUP:
        TN_Hourglass(w, 1);
        // The hang-up flag goes up before the modem string is sent, so it is already visible
        // during the sending; the hourglass covers that step.
        TN_SessionFlags(w, TNSF_SET, TNS_HANGUP);
        TN_SendModemString(w);
        TN_Hourglass(w, 0);
        break;
    case IDM_NVT_MODE:
        if (!TNAPP_EmulatorExists()) break;
        if (TN_SessionFlags(w, TNSF_TEST, TNS_NVTMODE)) {
            KEYBOARD_HideNvtMode(w);
        } else {
            KEYBOARD_ShowNvtMode(w);
        }
        break;
    case IDM_TELNET_OPTION: MAINFRM_ToggleLineMode(w); break;
    case IDM_BINARY_7BIT: MAINFRM_ToggleBinary(w); break;
    case IDM_EMU_FLAG_TOGGLE:
        if (TNAPP_EmulatorExists()) TNAPP_SetOffLine(!TNAPP_IsOffLine());
        break;
    case IDM_COMM_TYPE:
        // The inner call tests the flag and selects the operation: set becomes clear, clear
        // becomes set.
        TN_SessionFlags(w, TN_SessionFlags(w, TNSF_TEST, TNS_LOCAL) ? TNSF_CLEAR : TNSF_SET, TNS_LOCAL);
        break;
    case IDM_WAIT_FOR_CALL: TN_ListenForConnection(w); break;
    case IDM_STOP_WAITING: TN_StopListening(w); break;
    case IDM_SESSION_TITLE: EXIT_DoSessionTitle(this); break;
    case IDM_PREF_ASYNC: PREFSRL_DoCommand(w); break;
    case IDM_ABOUT: ABOUT_ShowAboutBox(w, 7, 0); break;
    case IDM_FONTS: TNFONT_DoFontDialog(w); break;
    case IDM_SCRIPT_DEBUG: {
        // Toggles between 0 and 2; another value, such as 1, goes to 2, which is the value the
        // rule for 313 shows as checked.
        DWORD mode = PORTING_GetInt(64) == 2 ? 0 : 2;
        PORTING_SetSetting(64, &mode);
        break;
    }
    case IDM_TOOLBAR:
        if (CControlBar* bar = ToolBar()) {
            // The bar's actual visibility decides the direction, and the option is then brought
            // into line with it.
            const BOOL show = !bar->IsWindowVisible();
            ShowControlBar(bar, show, FALSE);
            if (show) {
                PREFERIO_SetOption(TNOPT_TOOLBAR);
            } else {
                PREFERIO_ClearOption(TNOPT_TOOLBAR);
            }
        }
        break;
    case IDM_SMART_BUTTONS: {
        const BOOL on = !PREFERIO_TestOption(TNOPT_SMARTBUTTONS);
        if (on) {
            PREFERIO_SetOption(TNOPT_SMARTBUTTONS);
        } else {
            PREFERIO_ClearOption(TNOPT_SMARTBUTTONS);
        }
        // The new state goes to the option, the application and the docked bar, so that the three
        // agree. The layout is recalculated afterwards.
        TNAPP_SetSmartButtons(on);
        if (CTVDockToolBar* bar = DockToolBar()) bar->SmartButtons(on);
        RecalcLayout(TRUE);
        break;
    }
    case IDM_STATUS_BAR:
        if (PREFERIO_TestOption(TNOPT_STATUSBAR)) {
            PREFERIO_ClearOption(TNOPT_STATUSBAR);
        } else {
            PREFERIO_SetOption(TNOPT_STATUSBAR);
        }
        if (m_wndStatusBar.m_hWnd != nullptr) {
            // The option has just been flipped and is read again here; without a status bar window
            // the choice is still recorded.
            ShowControlBar(&m_wndStatusBar, PREFERIO_TestOption(TNOPT_STATUSBAR), FALSE);
        }
        break;
    case IDM_RESET_SIZE: MAINFRM_ResetWindowSize(this, 0); break;
    case IDM_LOG_START:
        TNDEBUG_StartTrace(w, nullptr);
        // Log flags are applied after the trace is started, so they act on the trace now open.
        TN_ApplyLogFlags(w);
        break;
#ifdef TN_SESSION_LAYER
    case IDM_SEND_FILE: TN_SendFile(w); break;
    case IDM_RECEIVE_FILE: TN_ReceiveFile(w); break;
#endif
    case IDM_LOG_PLAY:
        TNPLAYER_PlayLog(w);
        TN_ApplyLogFlags(w);
        break;
    case IDM_MENU_CUSTOMIZE: MAINFRM_CustMenu().ShowCustDialog(); break;
    case IDM_BUTTON_PAD: MAINFRM_ConfigureButtonPad(this); break;
    case IDM_CONN_PROFILE: ALIAS_DoConnectionProfiles(w); break;
    case IDM_TOOLBAR_DEFAULT:
        // Only the customisable bar keeps a default to go back to.
        if (m_bCustomToolBar && m_wndCustToolBar.m_hWnd != nullptr &&
            ::MessageBoxA(m_hWnd, "By restoring the default settings\nall the changes will be lost.\nPress OK to confirm or CANCEL to abort",
                          "Telnet", MB_OKCANCEL) == IDOK) {
            m_wndCustToolBar.RestoreDefaultTB();
            // Saved after the restore, so what is stored is the default bar and not the customised
            // one.
            m_wndCustToolBar.SaveCurrentTB(nullptr);
        }
        break;
    case IDM_TOOLBAR_TIPS:
        if (m_bCustomToolBar && m_wndCustToolBar.m_hWnd != nullptr) m_wndCustToolBar.SendMessage(WM_COMMAND, 10001);
        break;
    default:
        // An id no handler takes is a fault of the menus, tool bars or
        // accelerators that carry it: say so, never swallow it.
        MAINFRM_ReportUnhandledCommand(nID);
        break;
    }
}

namespace {
// Ids in the order they came in; an id sent twice is listed twice.
std::vector<UINT> gUnhandledCommands;
}  // namespace

void MAINFRM_ReportUnhandledCommand(UINT id) {
    gUnhandledCommands.push_back(id);
    TNDEBUG_Trace("Command %u has no handler", id);
}

// Returns the list itself, not a copy, so a caller can empty it as well as read it.
std::vector<UINT>& MAINFRM_UnhandledCommands() { return gUnhandledCommands; }
