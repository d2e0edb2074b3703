// The internet-links library: the least its callers rely on. A links menu
// is an empty popup, commands are not handled, registrations are kept and
// every call is logged.
#include "tvzephlo.h"

#include <platform/kernel.h>
#include <platform/strings.h>

#include <cstring>
#include <map>
#include <string>

TV_MODULE_ORDINALS({103, "ZEPHLO_CreateMenu"}, {104, "ZEPHLO_FreeMenu"}, {111, "ZEPHLO_HandleCommand"},
                   {112, "ZEPHLO_UnregisterSession"}, {113, "ZEPHLO_RegisterSession"});

namespace {

struct Registered {
    ZEPHLO_SESSION record;
    std::string caption;
    std::string program;
};

std::map<DWORD, Registered> gSessions;
DWORD gNextHandle = 1;
std::string gLog;

void Log(const std::string& line) {
    gLog += line;
    gLog += '\n';
    OutputDebugStringA(("tvzephlo: " + line).c_str());
}

}  // namespace

HMENU WINAPI ZEPHLO_CreateMenu(HWND owner, ZEPHLOCALLBACK, DWORD* state) {
    HMENU menu = CreatePopupMenu();
    if (state) *state = menu ? 1 : 0;
    Log("103 owner=" + std::to_string(static_cast<unsigned long>(reinterpret_cast<DWORD_PTR>(owner))));
    return menu;
}

void WINAPI ZEPHLO_FreeMenu(HMENU menu) {
    if (menu && IsMenu(menu)) DestroyMenu(menu);
    Log("104");
}

int WINAPI ZEPHLO_HandleCommand(HWND, UINT command) {
    Log("111 command=" + std::to_string(command));
    return 0;
}

void WINAPI ZEPHLO_UnregisterSession(DWORD handle) {
    gSessions.erase(handle);
    Log("112 handle=" + std::to_string(handle));
}

DWORD WINAPI ZEPHLO_RegisterSession(const ZEPHLO_SESSION* record, const char* caption, const char* program) {
    if (!record || record->size != sizeof(ZEPHLO_SESSION)) {
        Log("113 refused");
        return 0;
    }
    const DWORD handle = gNextHandle++;
    gSessions[handle] = {*record, caption ? caption : "", program ? program : ""};
    Log("113 kind=" + std::to_string(record->kind1) + "/" + std::to_string(record->kind2) +
        " caption=" + (caption ? caption : "") + " handle=" + std::to_string(handle));
    return handle;
}

int WINAPI ZEPHLO_GetCallLog(char* buffer, int size) {
    if (!buffer || size <= 0) return static_cast<int>(gLog.size());
    lstrcpynA(buffer, gLog.c_str(), size);
    return lstrlenA(buffer);
}

int WINAPI ZEPHLO_GetSessionCount(void) { return static_cast<int>(gSessions.size()); }
