// The one session record of the process and its state word.
#include "tnsession.h"
#include "tnconn.h"

#include <platform/memory.h>
#include <platform/user.h>

#include <tvtoolbox.h>

#include <cstring>

namespace {
// Block size of the session's sub-allocation heap.
constexpr DWORD kSessionHeapBlock = 4096;
// The heap hands out blocks of at most 64 KiB.
static_assert(sizeof(TNSESSION) <= 0xFFFF);
TNSESSION* gSession;
char gShortName[80];
}  // namespace

DWORD TN_SessionFlags(HWND, UINT mode, DWORD bits) {
    if (!gSession) return mode == TNSF_TEST ? (bits == 0 ? 1 : 0) : 0;
    DWORD& state = gSession->state;
    const DWORD before = state;
    switch (mode) {
    case TNSF_CLEAR: state &= ~bits; return before;
    case TNSF_SET: state |= bits; return before;
    case TNSF_TEST: return (state & bits) == bits ? 1 : 0;
    default: return state;
    }
}

TNSESSION* TNINIT_AllocSession(HINSTANCE instance) {
    // The "Session" popups exist for the life of the session; a connect
    // puts the one of its type into the menu bar.
    TN_CreateSessionMenus();
    DWORD heap = 0;
    if (!TVH_SubInitialize(&heap, kSessionHeapBlock)) return nullptr;
    HGLOBAL block = TVH_SubAlloc(heap, GHND, static_cast<WORD>(sizeof(TNSESSION)));
    auto* session = block ? static_cast<TNSESSION*>(TVH_SubLock(block)) : nullptr;
    if (!session) {
        TVH_SubFree(block);
        TVH_SubRelease(heap);
        return nullptr;
    }
    session->heap = heap;
    std::strcpy(session->tag, "TNDS");
    session->connectedIcon = LoadIconA(instance, MAKEINTRESOURCE(TNICON_CONNECTED));
    session->idleIcon = LoadIconA(instance, MAKEINTRESOURCE(TNICON_IDLE));
    return session;
}

void TNINIT_FreeSession(TNSESSION* session) {
    if (!session) return;
    if (session == gSession) gSession = nullptr;
    if (session->connectedIcon) DestroyIcon(session->connectedIcon);
    if (session->idleIcon) DestroyIcon(session->idleIcon);
    const DWORD heap = session->heap;
    HGLOBAL block = GlobalHandle(session);
    TVH_SubUnlock(block);
    TVH_SubFree(block);
    TVH_SubRelease(heap);
}

void TNINIT_SetFrameWindow(void*, HWND window) {
    if (!gSession) return;
    gSession->mainWindow = window;
    gSession->buttonPad = nullptr;
}

TNSESSION* TN_GetSession() { return gSession; }

void TN_SetSession(TNSESSION* session) { gSession = session; }

char* TN_SessionShortName() { return gShortName; }

// The emulations' view of the session (tnemulink.cpp).
DWORD TNLINK_SessionState();
HWND TNLINK_MainWindow();
DWORD TNLINK_SessionState() { return gSession ? gSession->state : 0; }
HWND TNLINK_MainWindow() { return gSession ? gSession->mainWindow : nullptr; }
