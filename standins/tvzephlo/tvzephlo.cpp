// The internet-links library: the least its callers rely on. An instance is
// a handle and nothing more, offered messages are not handled,
// registrations are kept and every call is logged.
#include "tvzephlo.h"

#include <platform/kernel.h>
#include <platform/strings.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

TV_MODULE_ORDINALS({103, "ZEPHLO_Create"}, {104, "ZEPHLO_Destroy"}, {111, "ZEPHLO_OfferMessage"},
                   {112, "ZEPHLO_UnregisterSession"}, {113, "ZEPHLO_RegisterSession"});

namespace {

struct Registered {
    ZEPHLO_SESSION record;
    std::string caption;
    std::string program;
};

std::map<DWORD, Registered> gSessions;
std::set<DWORD> gInstances;
int gOffers = 0;
ZEPHLOOFFERHOOK gOfferHook = nullptr;
DWORD gNextHandle = 1;
std::string gLog;

void Log(const std::string& line) {
    gLog += line;
    gLog += '\n';
    OutputDebugStringA(("tvzephlo: " + line).c_str());
}

}  // namespace

DWORD WINAPI ZEPHLO_Create(const void* create) {
    if (!create) {
        Log("103 refused");
        return 0;
    }
    const DWORD handle = gNextHandle++;
    gInstances.insert(handle);
    Log("103 handle=" + std::to_string(handle));
    return handle;
}

void WINAPI ZEPHLO_Destroy(DWORD handle) {
    gInstances.erase(handle);
    Log("104 handle=" + std::to_string(handle));
}

LRESULT WINAPI ZEPHLO_OfferMessage(DWORD handle, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   BOOL* handled) {
    ++gOffers;
    if (handled) *handled = FALSE;
    if (gOfferHook && handled) return gOfferHook(handle, window, message, wParam, lParam, handled);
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

int WINAPI ZEPHLO_GetOfferCount(void) { return gOffers; }

void WINAPI ZEPHLO_SetOfferHook(ZEPHLOOFFERHOOK hook) { gOfferHook = hook; }

void WINAPI ZEPHLO_ResetForTest(void) {
    gSessions.clear();
    gInstances.clear();
    gOffers = 0;
    gOfferHook = nullptr;
    gLog.clear();
}
