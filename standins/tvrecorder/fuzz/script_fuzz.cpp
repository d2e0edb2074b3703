// Recorder script files as anyone may have written them, run by the script
// host: every line's command, its escapes and the macros it sends to the
// program's window, which must get each as one terminated text. Half the
// inputs are also typed into a recording first, so that what the recorder
// writes is run back and must send exactly what was typed.
#include <tvrecorder.h>

#include <platform/win32.h>

#include "fuzz_drive.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr UINT kMacroMessage = 1071;
std::string g_sent;

LRESULT CALLBACK Program(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kMacroMessage && lp) {
        g_sent += reinterpret_cast<const char*>(lp);
        return 1;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

int Idle() { return 1; }

HWND g_window = nullptr;
DWORD g_recorder = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tvfuzz::MakeDriveC("fuzz-recorder");
    WNDCLASSA wc{};
    wc.lpfnWndProc = Program;
    wc.lpszClassName = "RecorderFuzzProgram";
    RegisterClassA(&wc);
    g_window = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!g_window || !REC_InitVBA(g_window, Idle)) std::abort();
    g_recorder = REC_Init(g_window, kMacroMessage);
    REC_SetCmdLine("user", "\x7f\x01scrambled");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    HANDLE f = CreateFileA("C:\\INPUT.SCR", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(f, bytes, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(f);
    g_sent.clear();
    REC_RunVBAScript(g_window, "C:\\INPUT.SCR", "telnet", "Session");

    // Typed text, recorded and run back, is sent as it was typed; a NUL
    // cannot be typed into a text, so the text ends there.
    if (size > 0 && (data[0] & 1)) {
        const std::string typed(bytes + 1, strnlen(bytes + 1, size - 1));
        if (!REC_Start(g_recorder, "C:\\TYPED.SCR")) std::abort();
        for (unsigned char c : typed) REC_OnKbMsg(g_recorder, WM_CHAR, c, 0);
        REC_Stop(g_recorder);
        g_sent.clear();
        REC_RunVBAScript(g_window, "C:\\TYPED.SCR", "telnet", "Session");
        if (g_sent != typed) std::abort();
    }
    return 0;
}
