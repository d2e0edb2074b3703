// Session numbers shared by every process: "SessionInfoShared" keeps its 20
// words (1 claimed, 0 free); a second mapping keeps the claimer's process id
// per word, and each claiming process holds an event named after its id for
// as long as it lives, so a claim can free the words of processes that ended
// without releasing them (killed ones included).
#include "internal.h"

#include <cstdio>
#include <cstring>

namespace appclink {

namespace {

constexpr char kNumbers[] = "SessionInfoShared";
constexpr char kOwners[] = "SessionInfoSharedOwners";
constexpr char kLock[] = "SessionInfoSharedLock";

HANDLE g_numbers = nullptr, g_owners = nullptr, g_lock = nullptr, g_alive = nullptr;

std::string AliveName(DWORD pid) {
    char name[64];
    std::snprintf(name, sizeof name, "SessionInfoSharedOwner.%lu", static_cast<unsigned long>(pid));
    return name;
}

bool Alive(DWORD pid) {
    if (pid == 0) return false;
    if (pid == GetCurrentProcessId()) return true;
    HANDLE h = OpenEvent(SYNCHRONIZE, FALSE, AliveName(pid).c_str());
    if (!h) return false;
    CloseHandle(h);
    return true;
}

HANDLE Mapping(const char* name, DWORD size) {
    HANDLE h = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
    if (h && GetLastError() != ERROR_ALREADY_EXISTS) {
        if (void* v = MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, size)) {
            std::memset(v, 0, size);
            UnmapViewOfFile(v);
        }
    }
    return h;
}

bool Open() {
    if (!g_numbers) g_numbers = Mapping(kNumbers, APPC_MAX_SESSIONS * sizeof(WORD));
    if (!g_owners) g_owners = Mapping(kOwners, APPC_MAX_SESSIONS * sizeof(DWORD));
    if (!g_lock) g_lock = CreateMutex(nullptr, FALSE, kLock);
    if (!g_alive) g_alive = CreateEvent(nullptr, TRUE, FALSE, AliveName(GetCurrentProcessId()).c_str());
    return g_numbers && g_owners && g_lock && g_alive;
}

// Runs `body` on both views under the system-wide lock.
template <typename F>
bool Locked(F body) {
    if (!Open()) return false;
    const DWORD w = WaitForSingleObject(g_lock, 5000);
    if (w != WAIT_OBJECT_0 && w != WAIT_ABANDONED) return false;
    auto* words = static_cast<WORD*>(MapViewOfFile(g_numbers, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    auto* owners = static_cast<DWORD*>(MapViewOfFile(g_owners, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    if (words && owners) body(words, owners);
    if (words) UnmapViewOfFile(words);
    if (owners) UnmapViewOfFile(owners);
    ReleaseMutex(g_lock);
    return words && owners;
}

}  // namespace

int ClaimSessionNumber() {
    int number = 0;
    const DWORD me = GetCurrentProcessId();
    Locked([&](WORD* words, DWORD* owners) {
        for (int i = 0; i < APPC_MAX_SESSIONS; ++i) {
            if (words[i] && !Alive(owners[i])) {
                words[i] = 0;
                owners[i] = 0;
            }
        }
        for (int i = 0; i < APPC_MAX_SESSIONS; ++i) {
            if (words[i] == 0) {
                words[i] = 1;
                owners[i] = me;
                number = i + 1;
                return;
            }
        }
    });
    return number;
}

void ReleaseSessionNumber(int number) {
    if (number < 1 || number > APPC_MAX_SESSIONS || !g_numbers) return;
    const DWORD me = GetCurrentProcessId();
    Locked([&](WORD* words, DWORD* owners) {
        if (owners[number - 1] == me) {
            words[number - 1] = 0;
            owners[number - 1] = 0;
        }
    });
}

void CloseSessionNumbers() {
    for (HANDLE* h : {&g_numbers, &g_owners, &g_lock, &g_alive}) {
        if (*h) CloseHandle(*h);
        *h = nullptr;
    }
}

}  // namespace appclink
