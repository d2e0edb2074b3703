// New and Open Configuration (commands 200 and 201): the session layer's
// file commands, with the disconnect question before them and the button
// pad, the bars and the terminal window refreshed after them.
#include "buttonpad.h"
#include "commands.h"
#include "mainfrm.h"
#include "printer.h"
#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"
#include "toolbar.h"
#include "tvstatus.h"

#include <platform/win32.h>
#include <tvkeypad.h>

namespace {

// Either bit: a test of both together would be true only while both are set.
bool Connected(HWND w) {
    return TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED) != 0 || TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTING) != 0;
}

void ShowEmulationName(HWND w, int size) {
    char name[256] = "";
    PREFERIO_GetEmulationName(w, name, size < static_cast<int>(sizeof name) ? size + 1 : sizeof name);
    TVSTATUS_SetTerminalType(name);
}

bool PadShown(HWND pad) { return pad != nullptr && ::BPButtonPadIsFlag(pad, 2) != 0; }

HWND Pad() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->buttonPad : nullptr;
}

}  // namespace

void MAINFRM_NewConfiguration(CMainFrame* frame) {
    HWND w = frame->m_hWnd;
    bool load = true;
    if (Connected(w)) {
        if (MAINFRM_ConfirmDisconnect(w, 1) == IDYES) {
            TN_Disconnect(w, 0, 1);
        } else {
            load = false;
        }
    }
    if (load) {
        if (!TNCFG_NewConfiguration(w)) return;
        TNAPP_ApplyWindowSettings();
        if (PadShown(Pad())) MAINFRM_ConfigureButtonPad(frame);
        MAINFRM_RefreshButtonPad(frame);
        frame->PlaceControlBars();
    }
    // The default cell size, the frame fitted to it.
    DWORD follow = PORTING_GetInt(28);
    if (follow != 0) {
        DWORD off = 0;
        PORTING_SetSetting(28, &off);
    }
    MAINFRM_ResetWindowSize(frame, 1);
    if (follow != 0) {
        DWORD on = 1;
        PORTING_SetSetting(28, &on);
    }
    ShowEmulationName(w, 256);
}

void MAINFRM_OpenConfiguration(CMainFrame* frame) {
    HWND w = frame->m_hWnd;
    bool open = true;
    if (Connected(w)) {
        if (MAINFRM_ConfirmDisconnect(w, 0) == IDYES) {
            // A job the delayed close keeps open ends whole before the
            // connection that fed it goes.
            if (CTermPrinterBase* printer = TNPRINT_CurrentPrinter()) printer->CloseDelayedJob();
            TN_Disconnect(w, 0, 1);
        } else {
            open = false;
        }
    }
    if (open && TNCFG_OpenConfiguration(w)) {
        TNAPP_ApplyWindowSettings();
        frame->PlaceControlBars();
        PREFERIO_SetOption(TNOPT_MODIFIED);
    }
    MAINFRM_RefreshButtonPad(frame);
    ShowEmulationName(w, 16);
    frame->PlaceControlBars();
    if (frame->m_wndSplit.m_hWnd != nullptr) {
        frame->m_wndSplit.Invalidate(TRUE);
        frame->m_wndSplit.UpdateWindow();
    }
}
