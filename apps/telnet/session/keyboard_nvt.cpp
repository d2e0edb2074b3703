// NVT line mode: while the host does not echo, typed text is edited here a
// line at a time, echoed locally and sent when the line ends.
#include "keyboard.h"

#include "tnsession.h"
#include "tnsettings.h"

#include "core/emulator.h"
#include "core/neighbours/session.h"

#include <platform/win32.h>

#include <array>
#include <memory>

namespace {

constexpr UINT kSettingWaitForCall = 45;

struct NvtLine {
    std::unique_ptr<std::array<char, KEYBOARD_NVT_BUFFER>> buffer;
    int length = 0;
};
NvtLine gLine;

void MakeBuffer() {
    gLine.buffer = std::make_unique<std::array<char, KEYBOARD_NVT_BUFFER>>();
    gLine.length = 0;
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
    TN_SendToHost(MainWindow(), reinterpret_cast<const BYTE*>(gLine.buffer->data()), gLine.length);
    gLine.length = 0;
}

void Append(char c) { (*gLine.buffer)[static_cast<size_t>(gLine.length++)] = c; }

}  // namespace

void KEYBOARD_EnterNvtMode(HWND) {
    if (PORTING_GetInt(kSettingWaitForCall) != 0) return;
    TN_SessionFlags(nullptr, TNSF_SET, TNS_NVTMODE);
    MakeBuffer();
    TVSTATUS_SetTerminalType("NVT");
}

void KEYBOARD_LeaveNvtMode(HWND window) {
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_NVTMODE);
    gLine.buffer.reset();
    gLine.length = 0;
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
    // NVT display switched on alone (command 298) has no line yet.
    if (!gLine.buffer) MakeBuffer();
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        switch (c) {
        case '\b':
            KEYBOARD_EchoLocal('\b');
            KEYBOARD_EchoLocal(' ');
            KEYBOARD_EchoLocal('\b');
            if (gLine.length > 0) --gLine.length;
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
            if (gLine.length >= KEYBOARD_NVT_LINE) break;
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
