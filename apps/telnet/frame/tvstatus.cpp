// Status-bar panes: 0 messages and prompts, 1 terminal type, 2 keyboard
// lock, 3 insert/wrap, 4 Caps Lock, 5 Num Lock, 6 cursor position.
#include "tvstatus.h"

#include "mainfrm.h"
#include "resource.h"
#include "tnsession.h"

#include <cstdio>
#include <string>

namespace {

// Writes and reads the text of the status-bar panes. Each call looks the bar up again through the
// session record, so no pointer to it is kept here. The one piece of state is the last message
// given to SetMessageText; text put in pane 0 through SetPaneText leaves it alone, so
// RestoreMessageText can bring the message back.
std::string gRememberedMessage;

CTVCustStatusBar* StatusBar() {
    TNSESSION* session = TN_GetSession();
    if (session == nullptr || session->statusBar == nullptr) return nullptr;
    HWND bar = static_cast<HWND>(session->statusBar);
    if (!::IsWindow(bar)) return nullptr;
    // Only a bar object that already exists for the window is accepted; FromHandlePermanent makes
    // no temporary wrapper.
    return dynamic_cast<CTVCustStatusBar*>(CWnd::FromHandlePermanent(bar));
}

void LoadPaneString(UINT id, char* buffer, int size) {
    if (::LoadStringA(AfxGetResourceHandle(), id, buffer, size) <= 0) buffer[0] = '\0';
}

}  // namespace

void TVSTATUS_SetPaneText(int pane, const char* text) {
    CTVCustStatusBar* bar = StatusBar();
    if (bar == nullptr) return;
    bar->TVSetPaneText(pane, text != nullptr ? text : "", TRUE);
}

void TVSTATUS_SetMessageText(const char* text) {
    // Remembered even when there is no bar yet, so a later restore can still show it.
    gRememberedMessage = text != nullptr ? text : "";
    TVSTATUS_SetPaneText(0, gRememberedMessage.c_str());
}

void TVSTATUS_RestoreMessageText() { TVSTATUS_SetPaneText(0, gRememberedMessage.c_str()); }

void TVSTATUS_SetTerminalType(const char* text) { TVSTATUS_SetPaneText(1, text); }

void TVSTATUS_SetCapsLock(int on) {
    char text[31] = "";
    if (on) LoadPaneString(IDS_CAPS, text, sizeof text);
    TVSTATUS_SetPaneText(4, text);
}

void TVSTATUS_SetNumLock(int on) {
    char text[31] = "";
    if (on) LoadPaneString(IDS_NUM, text, sizeof text);
    TVSTATUS_SetPaneText(5, text);
}

// The row is shown first although the column is passed first: column 5, row 12 gives " 12,   5".
// Only both values at -1 clear the pane.
void TVSTATUS_SetCursorPos(int column, int row) {
    if (column == -1 && row == -1) {
        TVSTATUS_SetPaneText(6, "");
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%3d, %3d", row, column);
    TVSTATUS_SetPaneText(6, text);
}

// Returns the length copied, after cutting to size. 0 therefore means an empty pane as well as no
// bar.
int TVSTATUS_GetPaneText(int pane, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = '\0';
    CTVCustStatusBar* bar = StatusBar();
    if (bar == nullptr) return 0;
    CString text = bar->GetPaneText(pane);
    lstrcpynA(buffer, text, size);
    return lstrlenA(buffer);
}
