// Stand-in for the node library: it keeps the node program's mapping and
// slot and records every call in the log file that TVNODEDS.INI names, so a
// test sees what reached the library and in which order.
#include <tvnodeds.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kIniFile[] = "TVNODEDS.INI";
// Where a slot's window field lies in the node mapping (its first word is
// the debug flag, then five slots of 924,688 bytes, the window at 12).
constexpr std::size_t kSlotBase = 4;
constexpr std::size_t kSlotSize = 924688;
constexpr std::size_t kWindowField = 12;

void* g_view = nullptr;
int g_slot = -1;

void Log(const char* line) {
    char path[MAX_PATH] = "";
    GetPrivateProfileStringA("Log", "File", "", path, sizeof path, kIniFile);
    if (!path[0]) return;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    CloseHandle(file);
}

DWORD SlotWindow() {
    if (!g_view || g_slot < 0 || g_slot > 4) return 0;
    DWORD window = 0;
    std::memcpy(&window, static_cast<const BYTE*>(g_view) + kSlotBase + kSlotSize * g_slot + kWindowField,
                sizeof window);
    return window;
}

}  // namespace

void NDSSetMemFile(LPVOID view, int slot) {
    g_view = view;
    g_slot = slot;
    char line[96];
    std::snprintf(line, sizeof line, "NDSSetMemFile slot %d window 0x%08X\r\n", slot,
                  static_cast<unsigned>(SlotWindow()));
    Log(line);
}

DWORD NDSDispDSCall(WPARAM code, LPARAM value, WORD high) {
    // No node function is done: the answer only tells which request came.
    const DWORD result = static_cast<DWORD>(code) * 65536u + high;
    char line[128];
    std::snprintf(line, sizeof line, "NDSDispDSCall slot %d code %u value 0x%08X high %u result 0x%08X\r\n", g_slot,
                  static_cast<unsigned>(code), static_cast<unsigned>(value), static_cast<unsigned>(high),
                  static_cast<unsigned>(result));
    Log(line);
    return result;
}
