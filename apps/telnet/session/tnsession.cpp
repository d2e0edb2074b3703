// The one session record of the process and its state word.
#include "tnsession.h"

#include <platform/memory.h>

#include <cstring>

namespace {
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

TNSESSION* TNINIT_AllocSession(HINSTANCE) {
    // The record comes zero-filled from the global heap; the sub-allocation
    // heap of the session's other blocks is made by its own owner.
    auto* session = static_cast<TNSESSION*>(GlobalAlloc(GPTR, sizeof(TNSESSION)));
    if (!session) return nullptr;
    std::strcpy(session->tag, "TNDS");
    return session;
}

void TNINIT_FreeSession(TNSESSION* session) {
    if (!session) return;
    if (session == gSession) gSession = nullptr;
    GlobalFree(session);
}

void TNINIT_SetFrameWindow(void*, HWND window) {
    if (!gSession) return;
    gSession->mainWindow = window;
    gSession->buttonPad = nullptr;
}

TNSESSION* TN_GetSession() { return gSession; }

void TN_SetSession(TNSESSION* session) { gSession = session; }

char* TN_SessionShortName() { return gShortName; }
