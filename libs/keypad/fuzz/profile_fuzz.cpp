// A pad's profile file may hold anything the user or another program wrote.
// The input becomes the file; the pad loads its sections and saves them,
// loads what it saved and saves again: both saves give the same file. (The
// pad stays hidden: showing it measures text, and the font library keeps
// caches a leak check takes for leaks.)
#include "keypad_internal.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kProfile = "C:\\FUZZ\\TELNET.CFG";

HWND g_host = nullptr;
HWND g_pad = nullptr;

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string ReadAll() {
    HANDLE h = CreateFileA(kProfile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::string out;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
    CloseHandle(h);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The drive of the run is a folder of its own, never the user's.
    char dir[] = "/tmp/keypad-fuzz-XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    setenv("TARVIC_DRIVE_C", dir, 1);
    CreateDirectoryA("C:\\FUZZ", nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KeypadFuzzHost";
    RegisterClassA(&wc);
    g_host = CreateWindowExA(0, wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 800, 200, nullptr, nullptr,
                             nullptr, nullptr);
    g_pad = BPCreateButtonPad(g_host, 0);
    return g_pad ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HANDLE h = CreateFileA(kProfile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    DWORD written = 0;
    WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(h);
    BPstruct* bp = GetBPstructFromChild(g_pad);
    lstrcpyA(bp->profile, kProfile);
    lstrcpyA(bp->suffix, "VT");
    BcPadConf_LoadConfig(bp);
    BcPadConf_SaveConfig(bp);
    std::string first = ReadAll();
    BcPadConf_LoadConfig(bp);
    BcPadConf_SaveConfig(bp);
    Check(ReadAll() == first);
    return 0;
}
