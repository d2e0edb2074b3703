// Binding the short-name server and asking it for names.
#include "tnsessnames.h"

#include <platform/kernel.h>

#include <tvsessnames.h>
#include <tvtoolbox.h>

#include <platform/user.h>

#include <algorithm>
#include <string>
#include <vector>
#include <platform/strings.h>

#include <cstring>

namespace {

// A non-null module marks the server as bound: TN_BindSessionNameServer returns 1 at once while it
// is set, and Forget clears it so that a later bind loads the library again.
HMODULE gModule;
SNS_HANDLE gClient;
PFN_SNS_DllInit pInit;
PFN_SNS_DllRelease pRelease;
PFN_SNS_DllSetSession pSetSession;
PFN_SNS_DllGetSession pGetSession;
PFN_SNS_DllGetList pGetList;

template <typename T>
T Bind(const char* name) {
    return reinterpret_cast<T>(GetProcAddress(gModule, name));
}

// The entry points lead into the library's code, so they are cleared together with the module;
// TN_RegisterSessionName then finds no pSetSession and answers 2.
void Forget() {
    if (gModule) FreeLibrary(gModule);
    gModule = nullptr;
    gClient = nullptr;
    pInit = nullptr;
    pRelease = nullptr;
    pSetSession = nullptr;
    pGetSession = nullptr;
    pGetList = nullptr;
}

}  // namespace

int TN_BindSessionNameServer() {
    if (gModule) return 1;
    gModule = LoadLibraryA("tvsessnames.dll");
    if (!gModule) return 0;
    // An entry point that the library does not export comes back null. Only pInit and pSetSession
    // are required below; pRelease is tested where it is used.
    pSetSession = Bind<PFN_SNS_DllSetSession>("SNS_DllSetSession");
    pGetSession = Bind<PFN_SNS_DllGetSession>("SNS_DllGetSession");
    pGetList = Bind<PFN_SNS_DllGetList>("SNS_DllGetList");
    pInit = Bind<PFN_SNS_DllInit>("SNS_DllInit");
    pRelease = Bind<PFN_SNS_DllRelease>("SNS_DllRelease");
    // The server's start answers 1 with a handle; anything else is a failure.
    if (!pInit || !pSetSession || pInit(&gClient) <= 0 || !gClient) {
        Forget();
        return 0;
    }
    return 1;
}

void TN_ReleaseSessionNameServer() {
    // The release call runs inside the library, so it has to come before Forget unloads it.
    if (gClient && pRelease) pRelease(&gClient);
    Forget();
}

int TN_RegisterSessionName(HWND window, char* name) {
    if (!pSetSession || !name) return 2;
    SNS_SESSION record{};
    record.kind = SNS_KIND_TELNET;
    // Telnet sessions have two-letter names.
    const char* wanted = name[0] ? name : "AA";
    record.shortName[0] = wanted[0];
    record.shortName[1] = wanted[0] ? wanted[1] : '\0';
    record.shortName[2] = '\0';
    record.window = static_cast<uint32_t>(reinterpret_cast<DWORD_PTR>(window));
    pSetSession(&record, gClient);
    // The terminator is set again after the call, because the server may have written another name
    // into the record. The copy takes two letters and a terminator, so the caller's buffer needs
    // at least 3 bytes.
    record.shortName[2] = '\0';
    lstrcpynA(name, record.shortName, 3);
    return record.status;
}
