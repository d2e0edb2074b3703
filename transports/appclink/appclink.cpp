// The outer shell of the APPC link: the exports, the table of sessions, the
// hidden session window and the library's start and end.
#include "internal.h"
#include "trace.h"

#include "tvcore32.h"
#include "tvds5250.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace appclink {

namespace {

// Keeps the table of sessions and carries each one from activation to its end. ActivateSession
// loads a provider, makes a hidden window and a shared record, and enters the session in the table
// last; the caller then posts requests to that window, where WndProc finds the session by number
// and hands it to DoRequest. Timers, reconnects, the trace and disconnects come through the same
// window. DeactivateSession takes the session out of the table, and Detach clears whatever remains
// at unload. The table lock guards the slots, while a session's busy lock guards work on that
// session.
Library g_library;

}  // namespace

Library& L() { return g_library; }

std::string Text(UINT id) {
    // Zeroed first, so an id without a string gives an empty result; longer strings are cut to 255
    // characters.
    char buffer[256] = {};
    LoadStringA(L().instance, id, buffer, sizeof buffer);
    return buffer;
}

// The lock covers only the lookup, so the pointer is returned with no lock held. Numbers out of
// range and empty slots both give null.
Session* Find(int number) {
    if (number < 0 || number >= APPC_MAX_SESSIONS) return nullptr;
    std::lock_guard t(L().table);
    return L().sessions[number];
}

Session* FindByWindow(HWND window) {
    std::lock_guard t(L().table);
    for (Session* s : L().sessions) {
        if (s && s->window == window) return s;
    }
    return nullptr;
}

bool IsRouter(const Session& s) { return s.provider == APPC_PROVIDER_ROUTER; }

namespace {

// Also used on a half-built session, so the window and memory are each tested. The record lives in
// the locked memory and must not be touched afterwards.
void FreeSession(Session* s) {
    if (s->window) DestroyWindow(s->window);
    if (s->memory) {
        GlobalUnlock(s->memory);
        GlobalFree(s->memory);
    }
    delete s;
}

int ActivateSession(int number, DWORD* out, int provider) {
    Library& l = L();
    if (number < 0 || number >= APPC_MAX_SESSIONS) return 0;
    // Activating a live session again succeeds without a second provider load, and out is left
    // untouched.
    if (Find(number)) return 1;
    // Kinds other than 1 take WinAPPC, as the provider is chosen by comparing with 1.
    const int kind = provider == APPC_PROVIDER_ROUTER ? APPC_PROVIDER_ROUTER : APPC_PROVIDER_WINAPPC;
    // From here on each failing path must call ReleaseProvider to balance this load.
    if (!LoadProvider(kind)) return 0;
    auto* s = new Session;
    s->number = number;
    s->provider = kind;
    s->window = CreateWindowExA(0, l.className, l.className, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, l.instance, nullptr);
    if (!s->window) {
        delete s;
        ReleaseProvider(kind);
        return 0;
    }
    ShowWindow(s->window, SW_HIDE);
    if (out) {
        out[0] = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(s->window));
        // Each session has its own message number: session 3 is asked through WM_APPC_REQUEST + 3,
        // and WndProc subtracts the base to get 3 back.
        out[1] = WM_APPC_REQUEST + static_cast<DWORD>(number);
    }
    s->memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(APPC_SESSION));
    s->rec = s->memory ? static_cast<APPC_SESSION*>(GlobalLock(s->memory)) : nullptr;
    // Undoes the window, the memory and the provider load together. The session is not in the
    // table yet, so no slot needs clearing.
    auto fail = [&] {
        FreeSession(s);
        ReleaseProvider(kind);
        return 0;
    };
    if (!s->rec) return fail();
    APPC_SESSION* r = s->rec;
    r->routerKind = kind == APPC_PROVIDER_ROUTER ? 1 : 0;
    if (kind == APPC_PROVIDER_ROUTER) {
        if (!l.router.isRouterLoaded(s->window)) return fail();
        char name[64] = {};
        if (l.router.getDefaultSystem(s->window, name) != 0) {
            const std::string text = Text(1009);
            MessageBoxA(nullptr, text.c_str(), "tvappclink", MB_OK | MB_ICONINFORMATION | MB_TASKMODAL);
            return fail();
        }
    } else {
        BYTE data[512] = {};
        // Paired with a cleanup call in Dispose, or in Detach for a session still present at
        // unload.
        if (l.winAppc.startup(1, data) != 0) return fail();
    }
    r->window = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(s->window));
    StartPollThread(s->window);
    r->active = 1;
    r->receiveSize = APPC_BUFFER_SIZE;
    r->sendSize = APPC_BUFFER_SIZE;
    r->session = static_cast<WORD>(number);
    r->request = 0;
    r->lastRequest = 0;
    r->receiveAddress = r->receiveBuffer;
    r->sendAddress = r->sendBuffer;
    r->connectAllowed = 1;
    // Entered last, so that Find and FindByWindow return the session only once its record is
    // filled in.
    std::lock_guard t(l.table);
    l.sessions[number] = s;
    return 1;
}

}  // namespace

void Dispose(Session* s) {
    Library& l = L();
    // Read before FreeSession deletes s, as the provider is released after it.
    const int kind = s->provider;
    // Answers the provider may still write go before the session does.
    if (kind == APPC_PROVIDER_WINAPPC && l.winAppc.cleanup) l.winAppc.cleanup();
    FreeSession(s);
    ReleaseProvider(kind);
}

namespace {

bool AnyActive() {
    std::lock_guard t(L().table);
    for (Session* s : L().sessions) {
        if (s) return true;
    }
    return false;
}

void DeactivateSession(Session* s) {
    Library& l = L();
    if (s->ending) return;  // asked again from inside its own ending
    // Set before the waiting below, during which another request to end the session may come in.
    s->ending = true;
    InUse use(*s);
    // A play back ends first, as its command 113 ends it.
    EndPlayBack(*s, kPlayBackEndedByRequest);
    s->rec->request = APPC_REQ_DEACTIVATE;
    WaitDeallocate(*s);
    TVKillTimer(s->window, kReconnectTimer);
    {
        // busy is taken only after WaitDeallocate has returned, and released before the table lock
        // is taken, so the two locks are not nested here.
        std::lock_guard held(s->busy);
        ReleaseClaimed(*s);
    }
    {
        std::lock_guard t(l.table);
        // From here lookups no longer find the session, so only a user that already holds the
        // pointer can still be at work on it.
        l.sessions[s->number] = nullptr;
    }
    // A poll of it that is under way ends first.
    { std::lock_guard held(s->busy); }
    // The poll thread is shared, so it stops only when the last slot is empty.
    if (!AnyActive()) StopPollThread();
    s->rec->active = 0;
    // Tells code that still holds the pointer, such as the disconnect case in WndProc, to leave
    // the session alone.
    s->gone = true;
}

}  // namespace

}  // namespace appclink

using namespace appclink;

int WINAPI ActConnDll(int session, DWORD* out, int provider) {
    // Only the low 16 bits of the arguments count, read as signed: 0x10003 means session 3, and
    // 0xFFFF means -1, which is refused.
    return ActivateSession(static_cast<std::int16_t>(session), out, static_cast<std::int16_t>(provider));
}

// Any number in range returns 1, even if no such session is active, and out is cleared in both
// cases.
int WINAPI DesactConnDll(int session, DWORD* out) {
    const int number = static_cast<std::int16_t>(session);
    if (number < 0 || number >= APPC_MAX_SESSIONS) return 0;
    if (Session* s = Find(number)) DeactivateSession(s);
    if (out) out[0] = 0;
    return 1;
}

int WINAPI SetParentWnd(int session, HWND window) {
    if (Session* s = Find(static_cast<std::int16_t>(session)))
        s->rec->parent = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(window));
    return 0;
}

// Fills the caller's block with names the session's provider can offer. Kind 1 asks the router and
// other kinds ask the WinAPPC configuration; a session of the wrong provider gets a count of 0.
// The return value is 0 on every path, so the result is in the block.
int WINAPI SpecialFunction(APPC_SPECIAL_REQUEST* request) {
    if (!request) return 0;
    Session* s = Find(static_cast<std::int16_t>(request->session));
    if (!s) return 0;
    Library& l = L();
    std::vector<std::string> names;
    std::string first;
    if (request->kind == 1) {
        // The router's systems; a WinAPPC session has none to offer.
        if (!IsRouter(*s)) {
            request->count = 0;
            return 0;
        }
        if (l.router.querySystems) {
            // The router writes names without knowing the block's room: it
            // gets more than the 32 the block holds.
            static thread_local char area[APPC_MAX_NAMES * 10 * 8];
            std::memset(area, 0, sizeof area);
            DWORD count = 0;
            l.router.querySystems(s->window, &count, area);
            // Names lie 10 bytes apart, so name 3 starts at area + 30, and at most 9 characters of
            // each are read. The count reported by the router is capped at APPC_MAX_NAMES.
            for (DWORD i = 0; i < count && i < APPC_MAX_NAMES; ++i) names.emplace_back(area + i * 10, strnlen(area + i * 10, 9));
        }
        char name[64] = {};
        if (l.router.getDefaultSystem(s->window, name) == 0) first.assign(name, strnlen(name, sizeof name - 1));
    } else {
        if (IsRouter(*s)) {
            request->count = 0;
            return 0;
        }
        const std::string local(request->localLu, strnlen(request->localLu, 8));
        QueryConfig(*s, local.c_str(), names);
        if (!names.empty()) first = names[0];
    }
    // Cleared first, so that no part of an earlier, longer name shows behind a shorter one.
    std::memset(request->names, 0, sizeof request->names);
    for (std::size_t i = 0; i < names.size(); ++i)
        std::memcpy(request->names[i], names[i].data(), std::min<std::size_t>(names[i].size(), 9));
    request->count = static_cast<DWORD>(names.size());
    std::memset(request->defaultName, 0, sizeof request->defaultName);
    std::memcpy(request->defaultName, first.data(), std::min(first.size(), sizeof request->defaultName - 1));
    return 0;
}

int WINAPI DiagConnect(DWORD, DWORD) { return 1; }

LRESULT WINAPI WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= WM_APPC_REQUEST && message < WM_APPC_REQUEST + APPC_MAX_SESSIONS) {
        if (Session* s = Find(static_cast<int>(message - WM_APPC_REQUEST))) DoRequest(*s);
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kReconnectTimer) {
            // A window timer repeats until killed, and this one is meant to fire once.
            TVKillTimer(window, kReconnectTimer);
            if (Session* s = FindByWindow(window)) s->rec->connectAllowed = 1;
        } else if (wParam >= 10 && wParam <= 29) {
            PollByTimer(window, static_cast<UINT>(wParam));
        }
        return 0;
    case kArmReconnect:
        if (Session* s = FindByWindow(window)) {
            // If no timer can be had, connecting is allowed at once; otherwise nothing would set
            // the flag after the 5 seconds.
            if (!TVSetTimer(window, kReconnectTimer, 5000, nullptr)) s->rec->connectAllowed = 1;
        }
        return 0;
    case WM_APPC_LOGSTART:
        // The trace serves session 0 of the process. A path in its record
        // starts the disk trace there; without one the user would choose.
        if (Session* s = FindByWindow(window); s && s->number == 0 && !trace::DialogOpen()) {
            InUse use(*s);
            if (!s->rec->logPath[0]) {
                RunLogModes(*s);
                break;
            }
            HWND parent = reinterpret_cast<HWND>(static_cast<UINT_PTR>(s->rec->parent));
            UINT answer;
            {
                std::lock_guard held(s->busy);
                answer = trace::StartOnPath(*s->rec, parent);
            }
            // Sent after busy is released, because SendMessageA waits for the parent, whose
            // handler may call back into this session.
            if (parent) SendMessageA(parent, answer, 0, 0);
        }
        break;
    case WM_APPC_DISCONNECT:
        if (Session* s = FindByWindow(window)) {
            InUse use(*s);
            WaitDeallocate(*s);
            // The session may have been deactivated during the wait, in which case its claim has
            // already been released.
            if (!s->gone) {
                std::lock_guard held(s->busy);
                ReleaseClaimed(*s);
            }
        }
        break;
    default: break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace {

BOOL Attach(HINSTANCE instance) {
    Library& l = L();
    l.instance = instance;
    // Needs l.instance set, as Text loads from it. If the string is missing, className keeps the
    // value it had.
    const std::string name = Text(3000);
    if (!name.empty()) std::snprintf(l.className, sizeof l.className, "%s", name.c_str());
    WNDCLASSA wc{};
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = l.className;
    // A class that is already registered is accepted, so only other errors stop the load.
    if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return FALSE;
    InitializeCriticalSection(&l.section);
    return TRUE;
}

// Sessions end first, then the poll thread; the section goes last.
void Detach() {
    Library& l = L();
    StopPollThread();
    for (Session*& s : l.sessions) {
        if (!s) continue;
        // A conversation still open is deallocated first, with type 1 for either provider; WinAPPC
        // is then also told that the transaction program has ended.
        if (s->rec && s->rec->convState != APPC_STATE_RESET) {
            if (IsRouter(*s) && l.router.deallocate) {
                l.router.deallocate(s->window, s->rec->conversation, 1);
            } else if (!IsRouter(*s) && l.winAppc.appc) {
                s->deallocate.h.opcode = AP_MC_DEALLOCATE;
                s->deallocate.dealloc_type = 1;
                l.winAppc.appc(&s->deallocate);
                s->tpEnded.h.opcode = AP_TP_ENDED;
                l.winAppc.appc(&s->tpEnded);
            }
        }
        if (!IsRouter(*s) && l.winAppc.cleanup) l.winAppc.cleanup();
        if (s->memory) {
            GlobalUnlock(s->memory);
            GlobalFree(s->memory);
        }
        delete s;
        s = nullptr;
    }
    // Must follow the loop, which still calls through the providers' function pointers.
    FreeProviders();
    CloseSessionNumbers();
    DeleteCriticalSection(&l.section);
}

BOOL WINAPI AppcLinkMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return Attach(instance);
    if (reason == DLL_PROCESS_DETACH) Detach();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(AppcLinkMain);
