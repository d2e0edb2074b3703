// The commands on the terminal's contents (Clear Terminal Page, Reset
// Terminal, Clear History, screen to history), the keyboard and national
// settings, the modem choice, the transfer preferences, help, the serial
// diagnosis and the dropped file's send.
#include "termcmds.h"

#include "mainfrm.h"
#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"

#include "core/emulator.h"
#include "core/history.h"
#include "graphicspane.h"
#include "keymaps.h"
#include "aftbind.h"

#include <tvgraphics.h>
#include <tvasciixfer.h>

#include <platform/win32.h>

namespace {

// The text of Clear History's question.
constexpr UINT kClearHistoryQuestion = 29;

void Repaint(CSplitWnd& split) {
    if (split.m_hWnd != nullptr) split.InvalidateAll(true);
}

void ClearTerminalPage(CSplitWnd& split) {
    if (CEmulator* e = g_pCurrentEmulator) {
        // Posting to the history comes before the clear, while the page still holds its text.
        e->PostToHistory(0);
        e->ClearScreenAndHome();
    }
    split.ResetScrollPositions();
    Repaint(split);
    // The graphics page is cleared only when the pane has an initialised context; a session
    // without graphics stops at the text page.
    if (CGraphicsPane* pane = split.m_pGraphicsPane; pane != nullptr && pane->Context() != nullptr &&
                                                     pane->Context()->initialised) {
        TVREG_ClearPage(pane->Context());
    }
}

void ResetTerminal(CSplitWnd& split) {
    if (CEmulator* e = g_pCurrentEmulator) e->SoftReset();
    split.UpdateScreenSize();
    Repaint(split);
}

void ClearHistory(HWND w, CSplitWnd& split) {
    // The question comes before any change, so declining it leaves the history, scroll positions
    // and caret as they were.
    if (!TN_AskOkCancel(w, kClearHistoryQuestion, 0)) return;
    if (CHistoryBuffer* history = split.History()) history->Reset();
    split.ResetScrollPositions();
    Repaint(split);
    split.UpdateCaret(0);
}

void ScreenToHistory(CSplitWnd& split) {
    // The push must precede the erase, which would otherwise leave no screen contents to save.
    split.PushScreenToHistory();
    if (CEmulator* e = g_pCurrentEmulator) e->EraseInDisplay(2, 6);
    split.ResetScrollPositions();
    Repaint(split);
}

void Keyboard(HWND w) {
    // One mapping window: a second request brings the open one forward.
    if (HWND open = KEYBOARD_ConfigWindow(); open != nullptr && ::IsWindow(open)) {
        ::ShowWindow(open, SW_SHOWNORMAL);
        ::SetActiveWindow(open);
        return;
    }
    KEYBOARD_DoKeyboardConfig(w);
}

void SelectModem(HWND w) {
    // The bind has to run first, because the gModem entries are tested only once it has succeeded.
    // If either entry is absent the command ends without opening the selection.
    if (!PTRSDEFS_BindModemLibrary(w) || !gModem.TVModemInitModemStruct || !gModem.TVModemSelectModem) return;
    TNSERIALBLOCK serial{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &serial);
    // Port 0 in the settings falls back to 1; a stored 3 stays 3.
    const int port = serial.port != 0 ? serial.port : 1;
    BYTE modem[sizeof serial.modem] = {};
    gModem.TVModemInitModemStruct(port, modem, 0);
    gModem.TVModemSelectModem(w, modem);
}

void TransferPreferences(HWND w, bool send) {
    if (!TN_BindTransferLibrary(w)) return;
    TNSESSION* s = TN_GetSession();
    AFT_BINDING* b = s != nullptr ? s->transfer : nullptr;
    // Binding the library does not by itself promise a session with a transfer handle, so each
    // link is checked before the calls through it.
    if (b == nullptr || b->handle == nullptr) return;
    // Both directions use the same handle, so it is reset before either dialog opens on it.
    b->AFT_Reset(b->handle);
    if (send) {
        b->AFT_SendDlg(w, b->handle);
    } else {
        b->AFT_ReceiveDlg(w, b->handle);
    }
}

void DiagnoseSerial(HWND w) {
    // The order of the tests matters: the entry point is looked at only after the bind succeeds,
    // and a failed bind makes the command do nothing.
    if (PTRSDEFS_BindSerialDiagnosis(w) && gDiag.TVDiagnoseSerialPorts) gDiag.TVDiagnoseSerialPorts(w, nullptr, 0);
}

}  // namespace

// True means the id belongs here, not that the command achieved anything: a declined Clear History
// still returns true. A new command needs its own case, or its id falls to the default and is
// reported as not handled. The frame must not be null, as it is used before the switch.
bool MAINFRM_TerminalCommand(CMainFrame* frame, UINT id) {
    HWND w = frame->m_hWnd;
    CSplitWnd& split = frame->m_wndSplit;
    switch (id) {
    case IDM_CLEAR_PAGE: ClearTerminalPage(split); return true;
    case IDM_RESET_TERMINAL: ResetTerminal(split); return true;
    case IDM_CLEAR_HISTORY: ClearHistory(w, split); return true;
    case IDM_SCREEN_TO_HISTORY: ScreenToHistory(split); return true;
    case IDM_KEYBOARD: Keyboard(w); return true;
    case IDM_INTERNATIONAL: KEYBOARD_DoInternational(w); return true;
    case IDM_SELECT_MODEM: SelectModem(w); return true;
    case IDM_PREF_SEND: TransferPreferences(w, true); return true;
    case IDM_PREF_RECEIVE: TransferPreferences(w, false); return true;
    case IDM_HELP_CONTENTS: TN_ShowHelp(w, HELP_FINDER, 0); return true;
    case IDM_DIAG_ASYNC: DiagnoseSerial(w); return true;
    case IDM_DROP_SEND_FILE: TN_SendDroppedFile(w); return true;
    default: return false;
    }
}
