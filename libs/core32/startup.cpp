// Load and unload of the library: window classes, the language settled at
// load, the system-wide attach count and the start of the stack program.
#include "core32_internal.h"

#include <platform/module.h>
#include <platform/winsock.h>

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

HINSTANCE gInstance = nullptr;

// The attach count is a 32-bit word shared by every process of the system.
// It lives in a named mapping, which the system zero-fills when the first
// process creates it; the word holds the count plus one, so that a fresh
// mapping reads as -1 (no process) without anyone having to initialise it.
constexpr char kAttachMappingName[] = "TVCORE32.RCOUNT";

struct AttachState {
    HANDLE mapping = nullptr;
    LONG volatile* word = nullptr;
    bool counted = false;
    pid_t pid = 0;  // a forked child shares the view but is not counted
};
AttachState gAttach;
std::mutex gAttachLock;

std::string gLastStackCommand;

// The classes this load registered (not those that were there already),
// unregistered again at detach as a library must do for its own classes.
std::vector<std::string> gRegisteredClasses;

BOOL RegisterOrExists(const WNDCLASSA& wc) {
    if (RegisterClassA(&wc)) {
        gRegisteredClasses.emplace_back(wc.lpszClassName);
        return TRUE;
    }
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The library's window classes, in the order they are registered. Each
// control keeps its record behind the first word of its extra data. A control
// whose own window procedure is not part of the library yet is registered
// with the default procedure, so that dialog templates naming it still load.
struct ControlClass {
    const char* name;
    UINT nameString;  // 0, or the string that names the class
    bool global;
    WNDPROC procedure;  // null: the default procedure
    UINT style;
    int background;  // system colour index + 1, or 0 for none
    int stockBrush;  // a stock brush as background, or -1
    int extraBytes;  // 0: one pointer-sized word holding the record
};
constexpr UINT kResizeRedraw = CS_HREDRAW | CS_VREDRAW;
constexpr ControlClass kControlClasses[] = {
    // colour, has-focus word, selected word
    {"cboxctrl", 0, false, CboxWndProc, kResizeRedraw, COLOR_BTNFACE + 1, -1, 8},
    {"TVMicroScrollBar", 0, true, MicroScrollWndProc, CS_DBLCLKS | kResizeRedraw, COLOR_BTNFACE + 1, -1, 0},
    {"TVButtonBar", 0, true, BBWndProc, kResizeRedraw, 0, LTGRAY_BRUSH, 0},
    // value, step, minimum, maximum, then the edit field's own procedure
    {"TVNUMBOXClass", IDS_CORE_NUMBOX_CLASS, true, NUMBOX_WndProc, kResizeRedraw, 0, LTGRAY_BRUSH,
     16 + static_cast<int>(sizeof(LONG_PTR))},
    {"TVSizeList", 0, true, nullptr, CS_DBLCLKS, 0, -1, 0},
    {"TV3DIMENSION", 0, true, TDMWndProc, kResizeRedraw, COLOR_BTNFACE + 1, -1, 0},
    {"TVStatusBar", 0, true, STWndProc, kResizeRedraw, COLOR_BTNFACE + 1, -1, 0},
    {"TVCal", 0, true, CALWndProc, kResizeRedraw, 0, LTGRAY_BRUSH, 0},
    {"TVCalendar", 0, true, CLRWndProc, CS_SAVEBITS | CS_PARENTDC | kResizeRedraw, 0, LTGRAY_BRUSH, 0},
};

BOOL RegisterControlClass(HINSTANCE instance, const ControlClass& control) {
    std::string name = control.nameString ? CORE_String(control.nameString) : std::string();
    if (name.empty()) name = control.name;
    WNDCLASSA wc{};
    if (std::strcmp(control.name, "TVSizeList") == 0 && GetClassInfoA(nullptr, "ListBox", &wc)) {
        // A superclass of the system list box: its styles and extra bytes,
        // then one pointer-sized word for the list's record.
        CORE_SetSizeListBase(wc.lpfnWndProc, wc.cbWndExtra);
        wc.lpfnWndProc = TVSizeListProc;
        wc.cbWndExtra += static_cast<int>(sizeof(LONG_PTR));
    } else {
        wc.style = control.style;
        wc.lpfnWndProc = control.procedure ? control.procedure : DefWindowProcA;
        // The record is reached through a pointer-sized word.
        wc.cbWndExtra = control.extraBytes ? control.extraBytes : static_cast<int>(sizeof(LONG_PTR));
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = control.stockBrush >= 0 ? static_cast<HBRUSH>(GetStockObject(control.stockBrush))
                                                   : reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(control.background));
    }
    wc.hInstance = instance;
    if (control.global) wc.style |= CS_GLOBALCLASS;
    wc.lpszClassName = name.c_str();
    return RegisterOrExists(wc);
}

bool OpenAttachWord() {
    if (gAttach.word) return true;
    HANDLE mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                       kAttachMappingName);
    if (!mapping) return false;
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(LONG));
    if (!view) {
        CloseHandle(mapping);
        return false;
    }
    gAttach.mapping = mapping;
    gAttach.word = static_cast<LONG volatile*>(view);
    return true;
}

void CloseAttachWord() {
    if (gAttach.word) UnmapViewOfFile(const_cast<LONG*>(gAttach.word));
    if (gAttach.mapping) CloseHandle(gAttach.mapping);
    gAttach.word = nullptr;
    gAttach.mapping = nullptr;
}

// The program started in place of the stack program, when the installation
// names one (the stack program itself is not part of this system);
// `named` tells which.
std::string StackCommandLine(bool* named) {
    std::string command = "Zarn32.EXE";
    *named = false;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, CORE_String(IDS_CORE_SETTINGS_KEY).c_str(), 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        char value[MAX_PATH] = "";
        if (TV_RegGetStrValue(key, "StackProgram", value, sizeof value, "", 0) && value[0]) {
            command = value;
            *named = true;
        }
        RegCloseKey(key);
    }
    return command;
}

BOOL WINAPI CoreMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return CORE_ProcessAttach(instance);
    case DLL_PROCESS_DETACH:
        CORE_ProcessDetach();
        return TRUE;
    default:
        return TRUE;
    }
}

}  // namespace

TV_MODULE_ENTRY(CoreMain);

HINSTANCE CORE_Instance() { return gInstance; }

std::string CORE_String(UINT id) {
    char text[512];
    int n = gInstance ? LoadStringA(gInstance, id, text, sizeof text) : 0;
    return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

BOOL CORE_ProcessAttach(HINSTANCE instance) {
    gInstance = instance;
    for (const ControlClass& control : kControlClasses) {
        if (!RegisterControlClass(instance, control)) return FALSE;
    }
    CORE_SetCurrentLanguage(INTGetLanguageID());
    CORE_SetLanguageSlot(2, instance);
    CORE_StartStackProgram();
    return TRUE;
}

void CORE_ProcessDetach() {
    // A class whose windows still live stays (and is no longer ours).
    for (const std::string& name : gRegisteredClasses) UnregisterClassA(name.c_str(), gInstance);
    gRegisteredClasses.clear();
    std::lock_guard lock(gAttachLock);
    if (gAttach.counted && gAttach.pid == getpid()) {
        gAttach.counted = false;
        InterlockedDecrement(gAttach.word);
        CloseAttachWord();
    }
}

void CORE_StartStackProgram() {
    if (!gInstance) return;
    {
        std::lock_guard lock(gAttachLock);
        if (gAttach.counted || !OpenAttachWord()) return;
        gAttach.counted = true;
        gAttach.pid = getpid();
        if (InterlockedIncrement(gAttach.word) - 1 != 0) return;
    }
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESHOWWINDOW;
    start.lpDesktop = const_cast<LPSTR>("WinSta0\\Default");
    start.wShowWindow = SW_MINIMIZE;
    bool named = false;
    std::string command = StackCommandLine(&named);
    gLastStackCommand = command;
    // The older family starts the stack program only when the WinSock in use
    // is not already ours. TVGetOS reports the NT family on this system, so
    // this path is kept for the family it was written for and never taken.
    if (TVGetOS() == 0) {
        if (CORE_ProbeWinSock() == 0) WinExec(command.c_str(), SW_MINIMIZE);
        return;
    }
    PROCESS_INFORMATION info{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                       &start, &info)) {
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        OutputDebugStringA("Zarn32:CreateProcess succeeded.\n");
        return;
    }
    // Where no stack program is installed the system's own stack serves:
    // the default program being absent is no failed start. A program the
    // installation names, or one found that would not start, is.
    const DWORD error = GetLastError();
    if (named || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND))
        OutputDebugStringA("Zarn32:CreateProcess failed.\n");
}

std::string CORE_LastStackCommand() { return gLastStackCommand; }

int CORE_ProbeWinSock() {
    WSADATA data{};
    const int error = WSAStartup(MAKEWORD(1, 1), &data);
    int result;
    if (error == 0) {
        std::string description(data.szDescription, strnlen(data.szDescription, sizeof data.szDescription));
        for (char& c : description) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        result = description.find("TARVIC") != std::string::npos ? 1 : 0;
    } else if (error == WSASYSNOTREADY) {
        result = 3;
    } else if (error == WSAVERNOTSUPPORTED) {
        result = 4;
    } else {
        result = 5;
    }
    // A failed start counts nothing, and a clean-up then would undo another
    // user's start in this process.
    if (error == 0) WSACleanup();
    return result;
}

WORD TVGetOS(void) {
    const DWORD version = GetVersion();
    if (!(version & 0x80000000u)) return 1;
    return (version & 0xFF) < 4 ? 2 : 0;
}

LONG TV_GetRefCount(void) {
    std::lock_guard lock(gAttachLock);
    if (gAttach.word) return *gAttach.word - 1;
    HANDLE mapping = OpenFileMapping(FILE_MAP_READ, FALSE, kAttachMappingName);
    if (!mapping) return -1;
    LONG value = -1;
    if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, sizeof(LONG))) {
        value = *static_cast<const LONG volatile*>(view) - 1;
        UnmapViewOfFile(view);
    }
    CloseHandle(mapping);
    return value;
}
