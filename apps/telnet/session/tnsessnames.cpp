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
    record.shortName[2] = '\0';
    lstrcpynA(name, record.shortName, 3);
    return record.status;
}

const char* ATAPISNAMEGetName(HWND window) {
    static char name[4];
    if (!pGetSession || !window) return nullptr;
    SNS_SESSION record{};
    record.kind = SNS_KIND_TELNET;
    record.window = static_cast<uint32_t>(reinterpret_cast<DWORD_PTR>(window));
    pGetSession(&record, gClient);
    if (record.status != 0 || !record.shortName[0]) return nullptr;
    std::memcpy(name, record.shortName, 3);
    name[3] = '\0';
    return name;
}


namespace {

struct Tap {
    HWND client;
    HWND terminal;
    UINT message;
    WPARAM wParam;
    int waitId;
};
std::vector<Tap> gTaps;
std::string gLastChunk;
size_t gLastChunkRead;

}  // namespace

int ATAPIWaitCreate(HWND) {
    const WORD handle = TVWaitDataCreate();
    return handle ? static_cast<int>(handle) : -1;
}

int ATAPIWaitAddLine(int id, const char* text, int length) {
    if (id <= 0 || id > 0xFFFF || !text) return 0;
    return TVWaitDataAddLine(static_cast<WORD>(id), text, length) == 0 ? 1 : 0;
}

int ATAPIWaitForText(int id) {
    if (id <= 0 || id > 0xFFFF) return -3;
    const int result = TVWaitDataCheckText(static_cast<WORD>(id));
    return result == TVWAIT_BAD_HANDLE ? -3 : result;
}

void ATAPIWaitEnd(int id) {
    if (id <= 0 || id > 0xFFFF) return;
    gTaps.erase(std::remove_if(gTaps.begin(), gTaps.end(), [id](const Tap& t) { return t.waitId == id; }),
                gTaps.end());
    TVWaitDataDestroy(static_cast<WORD>(id));
}

int ATAPITelnetDataRegister(HWND client, HWND terminal, UINT message, WPARAM wParam, LPARAM, int waitId) {
    if (!terminal) return 0;
    gTaps.push_back({client, terminal, message, wParam, waitId});
    return 1;
}

void ATAPITelnetDataUnregister(HWND window, int waitId) {
    gTaps.erase(std::remove_if(gTaps.begin(), gTaps.end(),
                               [&](const Tap& t) {
                                   return (t.terminal == window || t.client == window) &&
                                          (waitId == -1 || t.waitId == waitId);
                               }),
                gTaps.end());
}

void ATAPIIncomingData(HWND window, const char* data, int count) {
    if (!data || count <= 0) return;
    gLastChunk.assign(data, static_cast<size_t>(count));
    gLastChunkRead = 0;
    // A handler may register or end taps: work on a copy.
    const std::vector<Tap> taps = gTaps;
    for (const Tap& t : taps) {
        if (t.terminal != window) continue;
        if (t.waitId > 0 && t.waitId <= 0xFFFF) TVWaitDataSend(static_cast<WORD>(t.waitId), data, count);
        if (t.message && t.client) PostMessageA(t.client, t.message, t.wParam, count);
    }
}

int ATAPITelnetDataGetInternal(HWND, char* buffer, int wanted, int* count, int) {
    const size_t left = gLastChunk.size() - std::min(gLastChunkRead, gLastChunk.size());
    const size_t n = buffer && wanted > 0 ? std::min(left, static_cast<size_t>(wanted)) : 0;
    if (n) std::memcpy(buffer, gLastChunk.data() + gLastChunkRead, n);
    gLastChunkRead += n;
    if (count) *count = static_cast<int>(n);
    return static_cast<int>(n);
}
