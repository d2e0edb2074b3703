// NVT line mode: while the host does not echo, typed text is edited here a
// line at a time, echoed locally and sent when the line ends.
#include "keyboard.h"

#include "tnsession.h"
#include "tnsettings.h"

#include "core/emulator.h"
#include "core/neighbours/session.h"

#include <platform/win32.h>

#include <string>

namespace {

constexpr UINT kSettingWaitForCall = 45;

// The line being typed. It grows with the line, so a long line stays
// editable and goes out whole when it ends.
std::string gLine;

void ForgetLine() {
    gLine.clear();
    gLine.shrink_to_fit();
}

void ShowEmulationName(HWND window) {
    char name[80] = "";
    PREFERIO_GetEmulationName(window, name, sizeof name);
    TVSTATUS_SetTerminalType(name);
}

HWND MainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s ? s->mainWindow : nullptr;
}

void SendLine() {
    if (!gLine.empty())
        TN_SendToHost(MainWindow(), reinterpret_cast<const BYTE*>(gLine.data()), static_cast<int>(gLine.size()));
    gLine.clear();
}

void Append(char c) { gLine.push_back(c); }

}  // namespace

void KEYBOARD_EnterNvtMode(HWND) {
    if (PORTING_GetInt(kSettingWaitForCall) != 0) return;
    TN_SessionFlags(nullptr, TNSF_SET, TNS_NVTMODE);
    gLine.clear();
    TVSTATUS_SetTerminalType("NVT");
}

void KEYBOARD_LeaveNvtMode(HWND window) {
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_NVTMODE);
    ForgetLine();
    ShowEmulationName(window);
}

void KEYBOARD_ShowNvtMode(HWND) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_NVTMODE);
    TVSTATUS_SetTerminalType("NVT");
}

void KEYBOARD_HideNvtMode(HWND window) {
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_NVTMODE);
    ShowEmulationName(window);
}

void KEYBOARD_EnterLineMode(HWND) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_NVTMODE);
    TVSTATUS_SetTerminalType("LMODE");
}

void KEYBOARD_LeaveLineMode(HWND window) {
    if (HMENU menu = window ? GetMenu(window) : nullptr) CheckMenuItem(menu, IDM_TELNET_OPTION, MF_BYCOMMAND | MF_UNCHECKED);
    ShowEmulationName(window);
}

int KEYBOARD_NvtLineInput(const char* text, int length) {
    if (!text || length <= 0) return 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\b':
            KEYBOARD_EchoLocal('\b');
            KEYBOARD_EchoLocal(' ');
            KEYBOARD_EchoLocal('\b');
            if (!gLine.empty()) gLine.pop_back();
            break;
        case '\n':
            KEYBOARD_EchoLocal('\n');
            Append('\n');
            SendLine();
            break;
        case '\r':
            Append('\r');
            Append('\n');
            KEYBOARD_EchoLocal('\r');
            KEYBOARD_EchoLocal('\n');
            SendLine();
            break;
        default:
            // A line this long is sent as it stands and goes on in a new
            // piece: the host gets every character, in order.
            if (gLine.size() >= static_cast<size_t>(KEYBOARD_NVT_LINE)) SendLine();
            KEYBOARD_EchoLocal(c);
            Append(c);
            break;
        }
    }
    return length;
}

void KEYBOARD_EchoLocal(char c) {
    if (!g_pCurrentEmulator) return;
    g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
    g_pCurrentEmulator->ParseHostChar(255, 1);
}
