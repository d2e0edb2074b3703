// A router whose answers come from the caller, not from a partner: the
// fuzz target sets every return code, what-received value, length and
// count it gives. Built a second time without EHNAPPC_SendData, for the
// test that a router lacking a function the link calls is not taken.
#include "e32appc.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>

#define DOUBLEAPI TV_EXTERN_C TVAPI_EXPORT

namespace {

struct Answer {
    LONG rc = 0;
    BYTE what = 0;
    BYTE rts = 0;
    WORD length = 0;     // as reported; the bytes written are at most the buffer's
    DWORD count = 0;     // systems reported by the query
};

std::mutex g_mu;
std::deque<Answer> g_answers;

Answer Next() {
    std::lock_guard lk(g_mu);
    if (g_answers.empty()) return Answer{7, 0, 0, 0, 0};
    Answer a = g_answers.front();
    g_answers.pop_front();
    return a;
}

}  // namespace

DOUBLEAPI void DoubleQueue(LONG rc, BYTE what, BYTE rts, WORD length, DWORD count) {
    std::lock_guard lk(g_mu);
    g_answers.push_back(Answer{rc, what, rts, length, count});
}

DOUBLEAPI void DoubleClear() {
    std::lock_guard lk(g_mu);
    g_answers.clear();
}

LONG WINAPI EHNAPPC_Allocate(HWND, WORD, WORD, WORD, LPCSTR, const BYTE*, WORD, const BYTE*, DWORD* conversation) {
    if (conversation) *conversation = 1;
    return Next().rc;
}

LONG WINAPI EHNAPPC_ReceiveImmediate(HWND, DWORD, WORD, WORD maxLength, BYTE* buffer, BYTE* what, BYTE* rts,
                                     WORD* length) {
    const Answer a = Next();
    if (buffer) std::memset(buffer, 0x5A, std::min<WORD>(a.length, maxLength));
    if (what) *what = a.what;
    if (rts) *rts = a.rts;
    if (length) *length = a.length;
    return a.rc;
}

#ifndef APPC_DOUBLE_NO_SEND
LONG WINAPI EHNAPPC_SendData(HWND, DWORD, WORD, const BYTE*, BYTE* rts) {
    const Answer a = Next();
    if (rts) *rts = a.rts;
    return a.rc;
}
#endif

LONG WINAPI EHNAPPC_PrepareToReceive(HWND, DWORD) { return Next().rc; }
LONG WINAPI EHNAPPC_Confirmed(HWND, DWORD) { return 0; }
LONG WINAPI EHNAPPC_RqsToSend(HWND, DWORD) { return Next().rc; }
LONG WINAPI EHNAPPC_Deallocate(HWND, DWORD, WORD) { return 0; }
BOOL WINAPI EHNAPPC_IsRouterLoaded(HWND) { return TRUE; }

LONG WINAPI EHNAPPC_GetDefaultSystem(HWND, LPSTR name) {
    if (name) std::strcpy(name, "FUZZ");
    return 0;
}

LONG WINAPI EHNAPPC_QuerySystems(HWND, DWORD* count, LPSTR names) {
    const Answer a = Next();
    // Writes as many names as the count says, up to what any caller's
    // area is given for (the link's is 256 names).
    for (DWORD i = 0; i < std::min<DWORD>(a.count, 256) && names; ++i) std::memcpy(names + i * 10, "SYSTEMNAME", 10);
    if (count) *count = a.count;
    return a.rc;
}
