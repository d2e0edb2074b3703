// The main dialog's displays: the Host Status and PC Status groups, the
// status icon, the status bar and the layout of the two views.
#include "hostprint.h"

#include <tvcore32.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kIconNames[PRT_ICON_COUNT] = {"AAMFPRICON", "UNBNDICON", "BOUNDICON", "HANDICON", "DATA1",
                                                "DATA2",      "DATA3",     "DATA4",     "ACTICON",  "ACKICON"};
// Slots stay null until PRT_LoadStatusIcons fills them, so PRT_StatusIcon may return null and its
// callers have to cope with that.
HICON gIcons[PRT_ICON_COUNT] = {};
int gLastDrawn = -1;      // index of the icon drawn last; -1 draws the next one again
unsigned gDataTurn = 0;   // which DATA icon comes next while receiving
HWND gStatusBar = nullptr;
int gStatusBarHeight = 0; // the bar's height less 1, kept for the layout
std::string gStatusText;

// Sets a control's text only when it changed (compared over 80 characters).
void SetIfChanged(HWND dialog, int id, const std::string& text) {
    char current[81] = "";
    GetDlgItemTextA(dialog, id, current, sizeof current);
    if (std::strncmp(current, text.c_str(), 80) != 0) SetDlgItemTextA(dialog, id, text.c_str());
}

// An empty text becomes "*", so each of the three places in the type 1 resource text shows
// something.
std::string OrStar(const char* text) { return *text ? std::string(text) : std::string("*"); }

// The string resource itself is the printf format, so its placeholders must suit up to three
// unsigned values. Unused arguments are ignored, and output past 127 characters is cut.
std::string Format(UINT id, unsigned a, unsigned b = 0, unsigned c = 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf, PRT_String(id).c_str(), a, b, c);
    return buf;
}

// Gives screen coordinates, or an all-zero rectangle when the dialog has no such control.
RECT ScreenRect(HWND dialog, int id) {
    RECT r{};
    HWND control = GetDlgItem(dialog, id);
    if (control) GetWindowRect(control, &r);
    return r;
}

}  // namespace

// Reads g_session without a check, so the caller must have a session; PRT_ShowHostStatus tests for
// one first. Type 0 and any unlisted type take the default branch.
std::string PRT_ResourceText() {
    const PRT_CONNSETTINGS& c = g_session->connSettings;
    char buf[96];
    switch (c.connType) {
    case 1:
        // The texts the library fills in for the bound session, not the
        // server and service the user asked for.
        return OrStar(c.saaResourceText1) + " ( " + OrStar(c.saaResourceText2) + " / " + OrStar(c.saaLuName) + " ) ";
    case 2: std::snprintf(buf, sizeof buf, "LU# %d", c.coaxLogTerminal); return buf;
    case 4: std::snprintf(buf, sizeof buf, "LU# %d", c.ticLu); return buf;
    case 3: {
        // The extra byte ends the string even when the copied field is filled to its last
        // character.
        char lu[sizeof c.ntSnaLu + 1] = "";
        std::memcpy(lu, c.ntSnaLu, sizeof c.ntSnaLu);
        return lu;
    }
    default:
        if (c.useTn3270e) {
            std::string text = c.tnResourceText2;
            // With text2 "A" and text1 "B" this gives "A, (B)"; with text2 empty it gives "(B)".
            if (c.tnResourceText1[0]) text += (text.empty() ? "(" : ", (") + std::string(c.tnResourceText1) + ")";
            return text;
        }
        return c.deviceName;
    }
}

void PRT_ShowHostStatus(HWND dialog) {
    if (!dialog || !g_session) return;
    std::string resource = " ", profile = " ", bind = PRT_String(930);
    if (g_session->bound) {
        resource = PRT_ResourceText();
        if (g_main.bufferKind) {
            bind = PRT_String(931);
            int lu = g_session->connSettings.luType;
            // The model is stored from 0 and shown from 2, so a stored 1 appears as 3. Any other
            // LU type leaves the profile as a single blank.
            if (lu == 1) profile = Format(932, g_session->connSettings.lu1BufferSize);
            else if (lu == 3)
                profile = Format(934, g_session->lu3Model + 2u, static_cast<unsigned>(g_session->lu3Rows),
                                 static_cast<unsigned>(g_session->lu3Columns));
        } else {
            profile = "";
        }
    }
    // The old text has to be read before SetIfChanged replaces it, or the comparison would find no
    // change and no state would be posted.
    char before[81] = "";
    GetDlgItemTextA(dialog, IDC_RESOURCE_TEXT, before, sizeof before);
    bool resourceChanged = std::strncmp(before, resource.c_str(), 80) != 0;
    SetIfChanged(dialog, IDC_RESOURCE_TEXT, resource);
    SetIfChanged(dialog, IDC_PROFILE_TEXT, profile);
    SetIfChanged(dialog, IDC_BIND_TEXT, bind);
    if (resourceChanged) {
        // 0 is unbound, 1 is bound with no buffer kind, 2 is bound with one.
        int state = !g_session->bound ? 0 : g_main.bufferKind ? 2 : 1;
        PRT_PostCmgrState(state, 1, 1);
    }
    PRT_UpdateTitle(dialog);
}

// The icon state is set even without a dialog, so a dialog that appears later draws the right
// icon. PRT_DrawStatusIcon comes last because it chooses the icon from that state.
void PRT_ShowJobStatus(int printing) {
    HWND dialog = g_mainDlg;
    std::string job;
    if (printing) {
        g_main.iconState = 1;
        if (dialog) SetIfChanged(dialog, IDC_IDLE_TEXT, "0");
        job = PRT_String(g_main.printerError || g_main.cancelMark ? 2812 : 935);
    } else {
        g_main.iconState = g_main.held ? 3 : 0;
        // 125 idle seconds are passed to the format as 2 and 5.
        if (dialog) SetIfChanged(dialog, IDC_IDLE_TEXT, Format(928, g_main.idleSeconds / 60, g_main.idleSeconds % 60));
        job = PRT_String(g_main.held ? 2811 : 936);
    }
    if (dialog) {
        SetIfChanged(dialog, IDC_JOB_TEXT, job);
        PRT_DrawStatusIcon(dialog);
    }
}

void PRT_LoadStatusIcons() {
    for (int i = 0; i < PRT_ICON_COUNT; ++i)
        if (!gIcons[i]) gIcons[i] = LoadIconA(g_instance, kIconNames[i]);
    gLastDrawn = -1;
}

void PRT_ReleaseStatusIcons() {
    for (HICON& icon : gIcons) {
        if (icon) DestroyIcon(icon);
        // A cleared slot is what lets PRT_LoadStatusIcons load that icon again.
        icon = nullptr;
    }
    gLastDrawn = -1;
}

// Choosing is not free of side effects: in state 1 each call moves on to the next DATA icon. With
// gDataTurn at 5 the result is the second one (5 % 4 = 1) and the turn becomes 6. The four DATA
// indexes must stay consecutive.
int PRT_ChooseStatusIcon() {
    switch (g_main.iconState) {
    case 1: return PRT_ICON_DATA1 + static_cast<int>(gDataTurn++ % 4);
    case 2: return PRT_ICON_ACTIVE;
    case 3: return PRT_ICON_HELD;
    case 4: return PRT_ICON_ACK;
    default:
        if (!g_session || !g_session->bound) return PRT_ICON_NOT_BOUND;
        return g_main.bufferKind ? PRT_ICON_BOUND : PRT_ICON_UNBOUND;
    }
}

HICON PRT_StatusIcon(int index) { return index >= 0 && index < PRT_ICON_COUNT ? gIcons[index] : nullptr; }
int PRT_LastDrawnIcon() { return gLastDrawn; }
void PRT_ForgetDrawnIcon() { gLastDrawn = -1; }

void PRT_SetWindowIcon() {
    if (!g_newShell || !g_mainDlg) return;
    // Reusing the icon drawn last keeps the window icon in step with the dialog and does not use
    // up a DATA turn.
    int index = gLastDrawn >= 0 ? gLastDrawn : PRT_ChooseStatusIcon();
    SendMessageA(g_mainDlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(PRT_StatusIcon(index)));
}

void PRT_DrawStatusIcon(HWND dialog) {
    if (!dialog || !IsWindowVisible(dialog)) return;
    int index = PRT_ChooseStatusIcon();
    HICON icon = PRT_StatusIcon(index);
    if (g_newShell) {
        // The window icon is set before the comparison with gLastDrawn, so it is refreshed even
        // when the frame in the dialog needs no painting.
        SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        if (g_session && g_session->minimised) {
            gLastDrawn = index;
            return;
        }
    }
    if (index == gLastDrawn) return;
    // Under the old shell a minimised dialog is painted on directly; otherwise the icon goes into
    // its frame control.
    HWND target = g_session && g_session->minimised ? dialog : GetDlgItem(dialog, IDC_ICON_FRAME);
    if (!target) return;
    HDC dc = GetDC(target);
    RECT r{2, 2, GetSystemMetrics(SM_CXICON) + 2, GetSystemMetrics(SM_CYICON) + 2};
    // DrawIcon leaves transparent pixels alone, so without this fill the previous icon would show
    // through.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    if (icon) DrawIcon(dc, 2, 2, icon);
    ReleaseDC(target, dc);
    gLastDrawn = index;
}

void PRT_CreateStatusBar(HWND dialog) {
    gStatusBar = CreateWindowExA(0, "TVStatusBar", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 0, 0, dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_STATUSBAR)), g_instance, nullptr);
    gStatusBarHeight = 0;
    gStatusText.clear();
    if (!gStatusBar) return;
    STBARDESC desc{};
    desc.module = 0;
    desc.firstId = IDC_STATUSPANE;
    desc.count = 1;
    desc.panes[0].width = 0;
    desc.panes[0].labelId = 0;
    SendMessageA(gStatusBar, WM_USER + 1, 0, reinterpret_cast<LPARAM>(&desc));
    // The bar writes its height here. If the message fails or gives 0, gStatusBarHeight stays 0
    // and the layout adds nothing.
    WORD height = 0;
    if (SendMessageA(gStatusBar, WM_USER + 2, 1, reinterpret_cast<LPARAM>(&height)) && height > 0)
        gStatusBarHeight = height - 1;
    SetDlgItemTextA(gStatusBar, IDC_STATUSPANE, "");
}

// Only forgets the handle and the height; it does not destroy the window itself, and the status
// text is kept.
void PRT_DestroyStatusBar() {
    gStatusBar = nullptr;
    gStatusBarHeight = 0;
}

HWND PRT_StatusBar() { return gStatusBar; }
int PRT_StatusBarHeight() { return gStatusBarHeight; }
const std::string& PRT_StatusText() { return gStatusText; }

void PRT_SetStatusText(const char* text) {
    // The text is kept even when no bar exists, and null counts as empty. PRT_CreateStatusBar
    // clears it, so a text meant for a new bar must be set after creation.
    gStatusText = text ? text : "";
    if (gStatusBar && IsWindow(gStatusBar)) SetDlgItemTextA(gStatusBar, IDC_STATUSPANE, gStatusText.c_str());
}

void PRT_Layout(HWND dialog) {
    if (!dialog) return;
    // MoveWindow and ShowWindow send their size and move messages before they return, so handlers
    // can tell from this flag that the change comes from here.
    g_main.layingOut = 1;
    RECT window{};
    GetWindowRect(dialog, &window);
    int width = window.right - window.left;
    // The full view ends 4 pixels below the last label, the short one just above the host group.
    // With the window top at 100 and the label's bottom at 300, the height is 204.
    int height = g_settings.onlineInfo ? ScreenRect(dialog, IDC_LAST_LABEL).bottom - window.top + 4
                                       : ScreenRect(dialog, IDC_HOST_GROUP).top - window.top - 1;
    if (g_session->statusBarShown) height += gStatusBarHeight;
    g_session->windowRect[2] = width;
    g_session->windowRect[3] = height;
    // A hidden dialog's position is not taken over, so the stored one survives and is used by
    // MoveWindow below.
    if (IsWindowVisible(dialog)) {
        g_session->windowRect[0] = window.left;
        g_session->windowRect[1] = window.top;
    }
    if (g_session->minimised) {
        ShowWindow(dialog, SW_SHOWMINNOACTIVE);
    } else {
        MoveWindow(dialog, g_session->windowRect[0], g_session->windowRect[1], width, height, TRUE);
        ShowWindow(dialog, SW_SHOWNORMAL);
    }
    if (gStatusBar) {
        if (g_session->statusBarShown) SetWindowPos(gStatusBar, nullptr, 0, 0, 1, 1, SWP_NOZORDER | SWP_SHOWWINDOW);
        else SetWindowPos(gStatusBar, nullptr, 0, 0, 1, 0, SWP_NOZORDER | SWP_HIDEWINDOW);
    }
    // Posted rather than sent, so the icon is drawn from the message queue after the layout has
    // finished and the flag is 0 again.
    PostMessageA(dialog, WM_COMMAND, CMD_DRAW_ICON, 0);
    g_main.layingOut = 0;
}
