// The WinAPPC stand-in: TP_STARTED opens a connection to the scripted
// partner, MC_ALLOCATE starts the conversation on it, every other verb is
// one request and reply on it; TP_ENDED closes it.
#include "wappc32.h"

#include "wire.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Guards the maps, the counters, g_pending and each PendingConfig's cancel flag. No verb holds it
// across a Call, so a slow reply on one connection does not stall the others.
std::mutex g_mu;
std::map<std::uint64_t, int> g_tps;           // TP id -> connection
// A lookup goes from conversation id to TP id to connection, so dropping the TP entry alone cuts
// off its conversations.
std::map<DWORD, std::uint64_t> g_conversations;  // conversation id -> TP id
std::uint64_t g_nextTp = 1;
DWORD g_nextConversation = 1;

// Configuration answers that are still on their way.
// WinAPPCCleanup joins them, at the latest when the library detaches.
struct PendingConfig {
    std::thread thread;
    bool cancel = false;
    // The running thread holds a reference to this object, so the last release can happen on that
    // very thread. Joining there would wait for itself, and destroying a joinable std::thread ends
    // the program, hence the detach.
    ~PendingConfig() {
        if (thread.joinable()) thread.detach();
    }
};
// One condition variable serves all pending answers, so a wake-up goes to all of them and each
// looks at its own cancel flag.
std::condition_variable g_cancelled;
std::vector<std::shared_ptr<PendingConfig>> g_pending;

// The file is read anew on each call. A folder of C:\WINDOWS gives C:\WINDOWS\WAPPC32.INI, while
// one that already ends in a backslash gets no second one.
std::string SocketPath() {
    char folder[MAX_PATH] = "";
    GetWindowsDirectoryA(folder, sizeof folder);
    std::string ini = folder;
    if (!ini.empty() && ini.back() != '\\') ini += '\\';
    ini += "WAPPC32.INI";
    char path[512] = "";
    GetPrivateProfileStringA("Host", "Socket", "", path, sizeof path, ini.c_str());
    return path;
}

// The id sits in a plain byte array, which need not be aligned, so it is copied rather than cast.
// TpStarted writes it the same way.
std::uint64_t TpId(const BYTE* id) {
    std::uint64_t v;
    std::memcpy(&v, id, 8);
    return v;
}

// Returns -1 when either the conversation or its transaction program is unknown.
int FdOfConversation(DWORD conversation) {
    std::lock_guard lk(g_mu);
    auto c = g_conversations.find(conversation);
    if (c == g_conversations.end()) return -1;
    auto t = g_tps.find(c->second);
    return t == g_tps.end() ? -1 : t->second;
}

void SetRc(WAPPC_HEADER& h, std::int32_t rc, std::uint32_t secondary) {
    h.primary_rc = static_cast<WORD>(rc);
    h.secondary_rc = secondary;
}

// True says only that a reply came, so callers still have to look at reply.rc. A broken exchange
// is reported to the program as a deallocated conversation.
bool Call(WAPPC_HEADER& h, int fd, std::uint32_t op, const void* data, std::size_t size,
          appcwire::ReplyHeader& reply, std::vector<std::uint8_t>& out) {
    if (!appcwire::Call(fd, op, data, size, reply, out)) {
        SetRc(h, WINAPPC_RC_DEALLOCATED, 0);
        return false;
    }
    SetRc(h, reply.rc, reply.secondary);
    return true;
}

// A raw value in the reply wins, with 0xFFFF standing for none. Otherwise what indexes the table:
// 6 gives 0x0001, and 7 or more falls back to 0x0100.
WORD WhatValue(const appcwire::ReplyHeader& reply) {
    static constexpr WORD kValues[7] = {0x0100, 0x0200, 0x0400, 0x0002, 0x0003, 0x0004, 0x0001};
    if (reply.raw != 0xFFFF) return reply.raw;
    return reply.what < 7 ? kValues[reply.what] : 0x0100;
}

void TpStarted(TP_STARTED_VCB& v) {
    int fd = appcwire::Connect(SocketPath());
    if (fd < 0) {
        SetRc(v.h, WINAPPC_RC_DEALLOCATED, 0);
        return;
    }
    appcwire::AllocateRequest a{};
    a.kind = appcwire::kWinAppc;
    std::memcpy(a.localLu, v.lu_alias, 8);
    std::memcpy(a.localTp, v.tp_name, sizeof a.localTp);
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    if (!Call(v.h, fd, appcwire::kTpStarted, &a, sizeof a, reply, out) || reply.rc != 0) {
        // No map holds the descriptor yet, so it would leak if it were not closed here.
        appcwire::Close(fd);
        return;
    }
    std::lock_guard lk(g_mu);
    const std::uint64_t id = g_nextTp++;
    g_tps[id] = fd;
    std::memcpy(v.tp_id, &id, 8);
}

void Allocate(MC_ALLOCATE_VCB& v) {
    int fd;
    {
        std::lock_guard lk(g_mu);
        auto t = g_tps.find(TpId(v.tp_id));
        fd = t == g_tps.end() ? -1 : t->second;
    }
    appcwire::AllocateRequest a{};
    a.kind = appcwire::kWinAppc;
    std::memcpy(a.tp, v.tp_name, sizeof a.tp);
    std::memcpy(a.mode, v.mode_name, sizeof a.mode);
    std::memcpy(a.user, v.user_id, sizeof a.user);
    std::memcpy(a.password, v.pwd, sizeof a.password);
    std::memcpy(a.partner, v.plu_alias, 8);
    a.security = v.security;
    a.syncLevel = v.sync_level;
    // A length without a pointer counts as no data, so the null is not read.
    const WORD n = v.pip_dptr ? v.pip_dlen : 0;
    a.recordLength = n;
    // The fixed request and the n bytes travel as one block, the bytes straight after the struct.
    std::vector<std::uint8_t> payload(sizeof a + n);
    std::memcpy(payload.data(), &a, sizeof a);
    if (n) std::memcpy(payload.data() + sizeof a, v.pip_dptr, n);
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    // On a refusal Call has already filled in the return codes, and conv_id stays as the caller
    // left it.
    if (!Call(v.h, fd, appcwire::kAllocate, payload.data(), payload.size(), reply, out) || reply.rc != 0) return;
    std::lock_guard lk(g_mu);
    v.conv_id = g_nextConversation++;
    g_conversations[v.conv_id] = TpId(v.tp_id);
}

// The caller never names a conversation again once a receive failed with
// anything but "nothing yet": its transaction program's connection goes.
void ForgetConversation(DWORD conversation) {
    int fd = -1;
    {
        std::lock_guard lk(g_mu);
        auto c = g_conversations.find(conversation);
        if (c == g_conversations.end()) return;
        auto t = g_tps.find(c->second);
        if (t != g_tps.end()) {
            fd = t->second;
            // Other conversations of the same program stay in their map, but FdOfConversation
            // gives -1 for them from here on.
            g_tps.erase(t);
        }
        g_conversations.erase(c);
    }
    appcwire::Close(fd);
}

// These codes leave the connection in place. Any other nonzero code makes Receive forget the
// conversation.
bool Quiet(WORD primary) { return primary == 0x02F0 || primary == 0x05F0 || primary == 0x06F0 || primary == 0x1400; }

void Receive(MC_RECEIVE_IMMEDIATE_VCB& v) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    v.dlen = 0;
    v.rts_rcvd = 0;
    const bool answered = Call(v.h, FdOfConversation(v.conv_id), appcwire::kReceive, nullptr, 0, reply, out);
    // Done before the early return, so that a call without a reply is judged too, by the code Call
    // stored for it.
    if (v.h.primary_rc != 0 && !Quiet(v.h.primary_rc)) ForgetConversation(v.conv_id);
    if (!answered || reply.rc != 0) return;
    // The data is clipped to the caller's buffer: a reply of 300 bytes with max_len 256 stores 256
    // and sets dlen to 256. A null dptr stores nothing.
    const std::size_t n = std::min<std::size_t>(out.size(), v.dptr ? v.max_len : 0);
    if (n) std::memcpy(v.dptr, out.data(), n);
    v.dlen = static_cast<WORD>(n);
    v.what_rcvd = WhatValue(reply);
    v.rts_rcvd = reply.rts;
}

void Send(MC_SEND_DATA_VCB& v) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    v.rts_rcvd = 0;
    if (Call(v.h, FdOfConversation(v.conv_id), appcwire::kSend, v.dptr, v.dptr ? v.dlen : 0, reply, out))
        v.rts_rcvd = reply.rc == 0 ? reply.rts : 0;
}

void OnConversation(WAPPC_HEADER& h, DWORD conversation, std::uint32_t op) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    Call(h, FdOfConversation(conversation), op, nullptr, 0, reply, out);
}

void TpEnded(TP_ENDED_VCB& v) {
    const std::uint64_t id = TpId(v.tp_id);
    int fd = -1;
    {
        // The maps let go of the program before the last request goes out, so no new lookup finds
        // a connection that is about to close.
        std::lock_guard lk(g_mu);
        auto t = g_tps.find(id);
        if (t != g_tps.end()) {
            fd = t->second;
            g_tps.erase(t);
        }
        for (auto c = g_conversations.begin(); c != g_conversations.end();) {
            // Erasing invalidates the iterator, so the loop goes on from the one that erase
            // returns.
            c = c->second == id ? g_conversations.erase(c) : std::next(c);
        }
    }
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    if (fd >= 0) Call(v.h, fd, appcwire::kTpEnded, nullptr, 0, reply, out);
    else SetRc(v.h, WINAPPC_RC_DEALLOCATED, 0);
    appcwire::Close(fd);
}

// Splits zero-terminated names into entries of 9 bytes, at most 8 characters and a zero. "HOSTA"
// fills 5 bytes and the next name starts at offset 6; a name of 10 characters keeps its first 8.
void FillConfig(const std::vector<std::uint8_t>& names, std::int32_t count, int max, DWORD* counter, BYTE* entries) {
    std::size_t at = 0;
    for (int i = 0; i < max && at < names.size() && entries; ++i) {
        const std::size_t end = std::find(names.begin() + static_cast<long>(at), names.end(), 0) - names.begin();
        const std::size_t n = std::min<std::size_t>(end - at, 8);
        std::memset(entries + i * 9, 0, 9);
        std::memcpy(entries + i * 9, names.data() + at, n);
        at = end + 1;
    }
    // The count is the one the provider reports, which can differ from the number of entries
    // written.
    if (counter) *counter = static_cast<DWORD>(count);
}

}  // namespace

void WINAPI APPC(void* vcb) {
    if (!vcb) return;
    // The opcode is read through the header before the block's real type is known, so each control
    // block must begin with WAPPC_HEADER.
    auto& h = *static_cast<WAPPC_HEADER*>(vcb);
    switch (h.opcode) {
    case AP_TP_STARTED: TpStarted(*static_cast<TP_STARTED_VCB*>(vcb)); break;
    case AP_MC_ALLOCATE: Allocate(*static_cast<MC_ALLOCATE_VCB*>(vcb)); break;
    case AP_MC_RECEIVE_IMMEDIATE: Receive(*static_cast<MC_RECEIVE_IMMEDIATE_VCB*>(vcb)); break;
    case AP_MC_SEND_DATA: Send(*static_cast<MC_SEND_DATA_VCB*>(vcb)); break;
    case AP_MC_PREPARE_TO_RECEIVE:
        OnConversation(h, static_cast<MC_PREPARE_TO_RECEIVE_VCB*>(vcb)->conv_id, appcwire::kPrepare);
        break;
    case AP_MC_CONFIRMED: OnConversation(h, static_cast<MC_CONV_VCB*>(vcb)->conv_id, appcwire::kConfirmed); break;
    case AP_MC_REQUEST_TO_SEND:
        OnConversation(h, static_cast<MC_CONV_VCB*>(vcb)->conv_id, appcwire::kRequestToSend);
        break;
    case AP_MC_DEALLOCATE:
        OnConversation(h, static_cast<MC_DEALLOCATE_VCB*>(vcb)->conv_id, appcwire::kDeallocate);
        break;
    case AP_TP_ENDED: TpEnded(*static_cast<TP_ENDED_VCB*>(vcb)); break;
    default: SetRc(h, WINAPPC_RC_BAD_VERB, 0); break;
    }
}

HANDLE WINAPI WinAsyncAPPC(HWND, void*) { return nullptr; }

int WINAPI WinAPPCStartup(WORD, void*) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> out;
    return appcwire::CallOnce(SocketPath(), appcwire::kHello, nullptr, 0, reply, out) ? 0 : 1;
}

BOOL WINAPI WinAPPCCleanup(void) {
    std::vector<std::shared_ptr<PendingConfig>> pending;
    {
        std::lock_guard lk(g_mu);
        // Set under the lock, so a thread cannot check the flag, miss the change and then sleep
        // through the notification.
        for (auto& p : g_pending) p->cancel = true;
        pending.swap(g_pending);
    }
    g_cancelled.notify_all();
    // Joined without the lock, because a woken thread needs g_mu before it can leave its wait.
    for (auto& p : pending) {
        if (p->thread.joinable()) p->thread.join();
    }
    return TRUE;
}

BOOL WINAPI WinAPPCIsBlocking(void) { return FALSE; }

int WINAPI GetAppcReturnCode(void*, UINT, LPSTR text) {
    if (text) text[0] = 0;
    return 1;
}

int WINAPI GetAppcConfig(HWND, LPCSTR, LPCSTR, DWORD* count, int max, BYTE* entries, WORD* status) {
    appcwire::ReplyHeader reply;
    std::vector<std::uint8_t> names;
    if (!appcwire::CallOnce(SocketPath(), appcwire::kConfig, nullptr, 0, reply, names)) {
        if (status) *status = 1;
        return 1;
    }
    if (reply.secondary == 0) {
        FillConfig(names, reply.rc, max, count, entries);
        if (status) *status = 0;
        return 0;
    }
    if (status) *status = WINAPPC_CONFIG_PENDING;
    // All bits set means the answer never comes: status stays pending and no thread is started.
    if (reply.secondary == ~0u) return 0;
    // The answer arrives later, as the provider's own thread writes it.
    auto p = std::make_shared<PendingConfig>();
    const std::uint32_t ms = reply.secondary;
    const std::int32_t n = reply.rc;
    // Held until the entry is in g_pending, so the new thread stops at its own lock and cannot
    // finish before it is registered.
    std::lock_guard lk(g_mu);
    // The names are copied but the caller's pointers are not followed until later, so count,
    // entries and status must stay valid until status turns 0 or WinAPPCCleanup returns.
    p->thread = std::thread([p, ms, n, names, max, count, entries, status] {
        std::unique_lock lk(g_mu);
        // True means cancelled, and then the caller's memory is left alone. Otherwise the time is
        // up and the answer is due.
        if (g_cancelled.wait_for(lk, std::chrono::milliseconds(ms), [&] { return p->cancel; })) return;
        FillConfig(names, n, max, count, entries);
        // Written last and atomically, so a caller polling status sees 0 only once the entries and
        // the count are in place.
        if (status) __atomic_store_n(status, static_cast<WORD>(0), __ATOMIC_SEQ_CST);
    });
    g_pending.push_back(p);
    return 0;
}

namespace {

// The pending threads run code of this library, so they must be over before it is unloaded.
BOOL WINAPI WappcMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_DETACH) WinAPPCCleanup();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(WappcMain);
