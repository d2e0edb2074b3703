// What the parts of tvappclink share: the session beside its record, the
// bound providers and the library-wide state.
#pragma once

#include "tvappclink.h"

#include "e32appc.h"
#include "wappc32.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace appclink {

constexpr UINT kReconnectTimer = 1000;
constexpr UINT kArmReconnect = WM_APP + 1;  // the reconnect delay, started on the window's thread
constexpr DWORD kEndLimitMs = 30000;        // the longest a deallocation waits for the send turn
constexpr int kConfigPolls = 120;           // 250 ms each: 30 s for a pending configuration answer

// A session: its record and what this platform keeps beside it.
struct Session {
    int number = 0;
    HGLOBAL memory = nullptr;
    APPC_SESSION* rec = nullptr;
    HWND window = nullptr;
    int provider = APPC_PROVIDER_ROUTER;
    std::recursive_mutex busy;  // a poll or a request on the conversation
    int claimed = 0;            // shared number 1-20 held for this session
    int deferred = 0;           // a connect found pending in send state, before its delay ended
    // Requests and endings that pump messages hold the session in use; a
    // deactivation from inside one of them is finished when the last ends.
    int inUse = 0;
    bool ending = false;  // its deactivation has begun
    bool gone = false;    // deactivated: freed once no longer in use
    bool playEnding = false;  // its play back is being ended

    TP_STARTED_VCB tpStarted{};
    TP_ENDED_VCB tpEnded{};
    MC_ALLOCATE_VCB allocate{};
    MC_CONV_VCB confirmed{};
    MC_DEALLOCATE_VCB deallocate{};
    MC_PREPARE_TO_RECEIVE_VCB prepare{};
    MC_RECEIVE_IMMEDIATE_VCB receive{};
    MC_CONV_VCB requestToSend{};
    MC_SEND_DATA_VCB send{};

    // GetAppcConfig may answer late, from the provider's thread: its
    // results live as long as the session.
    DWORD configCount = 0;
    BYTE configEntries[APPC_MAX_NAMES * 9] = {};
    WORD configStatus = 0;
};

struct Router {
    EHNAPPC_ALLOCATE allocate = nullptr;
    EHNAPPC_RECEIVEIMMEDIATE receiveImmediate = nullptr;
    EHNAPPC_SENDDATA sendData = nullptr;
    EHNAPPC_DEALLOCATE deallocate = nullptr;
    EHNAPPC_CONVCALL prepareToReceive = nullptr;
    EHNAPPC_CONVCALL confirmed = nullptr;
    EHNAPPC_CONVCALL rqsToSend = nullptr;
    EHNAPPC_QUERYSYSTEMS querySystems = nullptr;  // optional
    EHNAPPC_ISROUTERLOADED isRouterLoaded = nullptr;
    EHNAPPC_GETDEFAULTSYSTEM getDefaultSystem = nullptr;
};

struct WinAppc {
    WINAPPC_APPC appc = nullptr;
    WINAPPC_CLEANUP cleanup = nullptr;
    WINAPPC_ISBLOCKING isBlocking = nullptr;
    WINAPPC_STARTUP startup = nullptr;
    WINAPPC_GETCONFIG getConfig = nullptr;
};

struct Library {
    HINSTANCE instance = nullptr;
    char className[64] = "APPC5250Connection";
    std::mutex table;  // the slots; a poll takes a session's busy lock under it
    Session* sessions[APPC_MAX_SESSIONS] = {};
    CRITICAL_SECTION section{};  // around every ProcessGetStatus

    HMODULE routerModule = nullptr, winAppcModule = nullptr;
    int routerUsers = 0, winAppcUsers = 0;
    Router router;
    WinAppc winAppc;

    HANDLE pollThread = nullptr, pollEvent = nullptr;
    std::atomic<bool> pollRun{false};
};

Library& L();

// Clears memory that held a secret, in a way the compiler keeps.
inline void Wipe(void* p, std::size_t n) {
    auto* v = static_cast<volatile unsigned char*>(p);
    while (n--) *v++ = 0;
}

std::string Text(UINT id);
Session* Find(int number);
Session* FindByWindow(HWND window);
bool IsRouter(const Session& s);

// Frees a deactivated session: its window, record and provider reference.
void Dispose(Session* s);

class InUse {
public:
    explicit InUse(Session& s) : s_(s) { ++s_.inUse; }
    ~InUse() {
        if (--s_.inUse == 0 && s_.gone) Dispose(&s_);
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    Session& s_;
};

// Providers (providers.cpp).
bool LoadProvider(int kind);
void ReleaseProvider(int kind);
void FreeProviders();

// Shared session numbers (numbers.cpp).
int ClaimSessionNumber();
void ReleaseSessionNumber(int number);
void CloseSessionNumbers();
inline void ReleaseClaimed(Session& s) {
    if (s.claimed) ReleaseSessionNumber(s.claimed);
    s.claimed = 0;
}

// Start-up records (startup.cpp): false when a shared number was needed
// and none could be had.
bool BuildStartupRecord(Session& s, std::vector<BYTE>& out);

// The conversation (conversation.cpp).
void DoRequest(Session& s);
void Poll(Session& s, bool pollThread);
void PollByTimer(HWND window, UINT id);
void WaitDeallocate(Session& s);
void EndNow(Session& s);
void QueryConfig(Session& s, const char* localLu, std::vector<std::string>& names);
bool StartPollThread(HWND window);
void StopPollThread();

}  // namespace appclink
