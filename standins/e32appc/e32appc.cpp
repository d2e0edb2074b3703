// The APPC router stand-in: every conversation is one connection to the
// scripted partner, every call one request and reply on it.
#include "e32appc.h"

#include "wire.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

// Guards both the map and the counter below. It is held only for lookups and updates, not while a
// request waits for its reply, so one slow conversation does not hold up the others.
std::mutex g_mu;
// From conversation id to the connection's descriptor. An entry exists from an accepted allocate
// until Forget closes the descriptor and removes it.
std::map<DWORD, int> g_conversations;
DWORD g_nextConversation = 1;

// Reads the setting afresh at each call, so a changed INI counts from the next connection on.
// Without the file or the key the path comes back empty.
std::string SocketPath() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string ini = folder;
    // A root folder such as "C:\" already ends in a backslash, "C:\Windows" does not; both must
    // give one separator before the file name.
    if (!ini.empty() && ini.back() != '\\') ini += '\\';
    ini += "E32APPC.INI";
    char path[512] = "";
    GetPrivateProfileStringA("Host", "Socket", "", path, sizeof path, ini.c_str());
    return path;
}

// Copies the descriptor out under the lock; an id that is not in the map gives -1.
int FdOf(DWORD conversation) {
    std::lock_guard lk(g_mu);
    auto it = g_conversations.find(conversation);
    return it == g_conversations.end() ? -1 : it->second;
}

// One call on a conversation; a partner that went away answers as deallocated.
LONG Call(DWORD conversation, std::uint32_t op, const void* data, std::size_t size, appcwire::ReplyHeader& reply,
          std::vector<std::uint8_t>& out) {
    int fd = FdOf(conversation);
    if (!appcwire::Call(fd, op, data, size, reply, out)) return EHNAPPC_RC_DEALLOCATED;
    return reply.rc;
}

// Closes and erases under one lock, so no lookup can find an id whose descriptor is already
// closed. An unknown id is ignored, which makes a second call for the same id harmless.
void Forget(DWORD conversation) {
    std::lock_guard lk(g_mu);
    auto it = g_conversations.find(conversation);
    if (it != g_conversations.end()) {
        appcwire::Close(it->second);
        g_conversations.erase(it);
    }
}

// For requests that carry no bytes and whose only answer is the return code; whatever else the
// reply brings is dropped.
LONG Simple(DWORD conversation, std::uint32_t op) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    return Call(conversation, op, nullptr, 0, reply, out);
}

}  // namespace

// Connects, sends the request and hands out an id only once the partner has answered 0. Until then
// the descriptor is in no map, so each failing path after the connect has to close it here.
LONG WINAPI EHNAPPC_Allocate(HWND, WORD, WORD, WORD syncLevel, LPCSTR system, const BYTE* tp, WORD recordLength,
                             const BYTE* record, DWORD* conversation) {
    if (!conversation || !tp || (recordLength && !record)) return EHNAPPC_RC_UNSUPPORTED;
    int fd = appcwire::Connect(SocketPath());
    if (fd < 0) return EHNAPPC_RC_DEALLOCATED;
    appcwire::AllocateRequest a{};
    a.kind = appcwire::kRouter;
    std::memcpy(a.tp, tp, 4);
    // The request was zeroed above and the last byte is left out of the copy, so a name that is
    // too long is cut but still ends in a zero. A null system leaves the field empty.
    if (system) std::strncpy(a.system, system, sizeof a.system - 1);
    a.syncLevel = static_cast<std::uint8_t>(syncLevel);
    a.recordLength = recordLength;
    // The fixed request comes first and the start-up record follows it directly: a record of 10
    // bytes makes a payload of sizeof a + 10.
    std::vector<std::uint8_t> payload(sizeof a + recordLength);
    std::memcpy(payload.data(), &a, sizeof a);
    if (recordLength) std::memcpy(payload.data() + sizeof a, record, recordLength);
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    if (!appcwire::Call(fd, appcwire::kAllocate, payload.data(), payload.size(), reply, out)) {
        appcwire::Close(fd);
        return EHNAPPC_RC_DEALLOCATED;
    }
    if (reply.rc != 0) {
        appcwire::Close(fd);
        return reply.rc;
    }
    // Taking the id and storing the descriptor under one lock keeps two threads that allocate at
    // once from getting the same id.
    std::lock_guard lk(g_mu);
    *conversation = g_nextConversation++;
    g_conversations[*conversation] = fd;
    return 0;
}

LONG WINAPI EHNAPPC_ReceiveImmediate(HWND, DWORD conversation, WORD, WORD maxLength, BYTE* buffer, BYTE* what,
                                     BYTE* rts, WORD* length) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    LONG rc = Call(conversation, appcwire::kReceive, nullptr, 0, reply, out);
    // Cleared before the early return, so a caller that looks only at the length sees 0 bytes
    // after any failure.
    if (length) *length = 0;
    // Any answer but "nothing yet" ends the conversation for its caller,
    // which never names it again: its connection goes.
    if (rc != 0 && rc != EHNAPPC_RC_NOTHING && rc != 8) Forget(conversation);
    if (rc != 0) return rc;
    // A null buffer counts as room for 0 bytes. With 300 bytes received and a maxLength of 256,
    // 256 are copied and 256 is the length reported.
    const std::size_t n = std::min<std::size_t>(out.size(), buffer ? maxLength : 0);
    if (n) std::memcpy(buffer, out.data(), n);
    if (what) *what = static_cast<BYTE>(reply.what);
    if (rts) *rts = reply.rts;
    if (length) *length = static_cast<WORD>(n);
    return 0;
}

LONG WINAPI EHNAPPC_SendData(HWND, DWORD conversation, WORD length, const BYTE* data, BYTE* rts) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    LONG rc = Call(conversation, appcwire::kSend, data, data ? length : 0, reply, out);
    // The reply's flag counts only after a successful call; on failure the caller gets 0.
    if (rts) *rts = rc == 0 ? reply.rts : 0;
    return rc;
}

LONG WINAPI EHNAPPC_PrepareToReceive(HWND, DWORD conversation) { return Simple(conversation, appcwire::kPrepare); }
LONG WINAPI EHNAPPC_Confirmed(HWND, DWORD conversation) { return Simple(conversation, appcwire::kConfirmed); }
LONG WINAPI EHNAPPC_RqsToSend(HWND, DWORD conversation) { return Simple(conversation, appcwire::kRequestToSend); }

LONG WINAPI EHNAPPC_Deallocate(HWND, DWORD conversation, WORD) {
    // The request needs the descriptor that Forget closes, so it goes first. The conversation is
    // forgotten whatever the answer, and the id is unusable afterwards even when an error is
    // returned.
    LONG rc = Simple(conversation, appcwire::kDeallocate);
    Forget(conversation);
    return rc;
}

BOOL WINAPI EHNAPPC_IsRouterLoaded(HWND) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    // A completed exchange is enough: the return code inside the reply is not looked at.
    return appcwire::CallOnce(SocketPath(), appcwire::kHello, nullptr, 0, reply, out) ? TRUE : FALSE;
}

LONG WINAPI EHNAPPC_GetDefaultSystem(HWND, LPSTR name) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    if (!appcwire::CallOnce(SocketPath(), appcwire::kDefaultSystem, nullptr, 0, reply, out))
        return EHNAPPC_RC_DEALLOCATED;
    if (reply.rc != 0) return reply.rc;
    if (name) {
        // With the terminator this writes up to 64 bytes, so the caller's buffer must hold that
        // many.
        const std::size_t n = std::min<std::size_t>(out.size(), 63);
        std::memcpy(name, out.data(), n);
        name[n] = 0;
    }
    return 0;
}

LONG WINAPI EHNAPPC_QuerySystems(HWND, DWORD* count, LPSTR names) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    if (!appcwire::CallOnce(SocketPath(), appcwire::kQuerySystems, nullptr, 0, reply, out))
        return EHNAPPC_RC_DEALLOCATED;
    std::size_t at = 0;
    // The reply is a run of zero-terminated names, each copied to its own 10-byte slot. From
    // "SYSA", 0, "SYSB", 0 the first name ends at 4, the next starts at 5 and goes to names + 10.
    for (int i = 0; i < 32 && at < out.size() && names; ++i) {
        // A last name without a terminator ends where the reply does; `at` then lies past the end
        // and the loop stops.
        const std::size_t end = std::find(out.begin() + static_cast<long>(at), out.end(), 0) - out.begin();
        // Nine characters at most, which leaves the tenth byte of the slot for the zero.
        const std::size_t n = std::min<std::size_t>(end - at, 9);
        std::memcpy(names + i * 10, out.data() + at, n);
        names[i * 10 + n] = 0;
        at = end + 1;
    }
    // Here the reply's return code field carries the number of systems, not an error, so it is not
    // tested. It can exceed the 32 names copied above.
    if (count) *count = static_cast<DWORD>(reply.rc);
    return 0;
}

LONG WINAPI EHNAPPC_ExtendedAllocate(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_ReceiveAndWait(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_Confirm(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_SendError(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_Flush(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_GetCapabilities(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_QueryConvState(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_QueryUserId(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_GetAttributes(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_RemoteProgramStart(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_PostOnReceipt(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_PostOnRTS(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_CancelPost(void) { return EHNAPPC_RC_UNSUPPORTED; }
LONG WINAPI EHNAPPC_Cleanup(void) { return EHNAPPC_RC_UNSUPPORTED; }
