// Connection records, ids, events to the owner, the task window and the
// library's start and end.
#include "records.h"

#include "texts.h"

#include <tvstackcheck.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace connapi {

namespace {

// Keeps the connection records on a linked list and in a table of ids, and carries events between
// the records, their owners and the task windows. CreateControlBlock allocates a record and enters
// it in both places, ApplyConnectionData fills it from the caller's block, and CreateTaskWindow
// gives it the window whose messages CONNHandleTaskEvent passes to the socket handlers.
// ReleaseControlBlock takes it out again and frees it. Sending an event runs the owner's code,
// which may ask for a close, so work on a record is counted by RecordGuard and the close waits for
// the last guard.
constexpr int kMaxIds = 256;  // slot 0 is never used

struct Globals {
    HINSTANCE module = nullptr;
    // Newest record first, chained through ControlBlock::link; the list owns its records.
    ControlBlock* head = nullptr;
    // The index is the record's id, and a null entry is a free id.
    ControlBlock* ids[kMaxIds] = {};
    WORD stackVendor = 0;
    std::string className;
};

// A plain static: a program that frees the library (the Telnet program does
// at every session end) gets its memory back.
Globals& G() {
    static Globals g;
    return g;
}

// Hands out the lowest free id, so a released id is soon used again: with 1 and 3 taken the next
// is 2. Returns 0 when all 255 are taken.
WORD AllocID(ControlBlock* r) {
    for (int i = 1; i < kMaxIds; ++i) {
        if (!G().ids[i]) {
            G().ids[i] = r;
            return static_cast<WORD>(i);
        }
    }
    return 0;
}

// Walks the address of each link rather than the records, so the head is removed in the same way
// as any other entry.
void Unlink(ControlBlock* r) {
    for (ControlBlock** p = &G().head; *p; p = &(*p)->link) {
        if (*p == r) {
            *p = r->link;
            return;
        }
    }
}

// All or nothing: the record gets its protocol block only when the headers and all five buffers
// were allocated. On failure everything allocated so far is freed and r->proto stays empty.
bool CreateProtocolBlock(ControlBlock* r, int receiveSize, int sendSize) {
    auto p = std::make_unique<ProtocolBlock>();
    p->record = r;
    p->headers = static_cast<CBUF*>(CONNMemAlloc(5 * sizeof(CBUF)));
    if (!p->headers) return false;
    // Pairs by index with the rings below. The caller's ring has at least 4096 bytes: sizes of 512
    // and 512 give 4096, 512, 512, 512, 512.
    const int sizes[5] = {std::max(receiveSize, 4096), receiveSize, sendSize, receiveSize, sendSize};
    CBUF** rings[5] = {&p->callerRing, &p->raw, &p->sendRing, &p->telnetOut, &p->staging};
    for (int i = 0; i < 5; ++i) {
        CBUF* h = &p->headers[i];
        h->data = static_cast<BYTE*>(CONNMemAlloc(static_cast<std::size_t>(sizes[i])));
        if (!h->data) {
            // Buffer i failed, so only those before it exist to be freed.
            for (int j = 0; j < i; ++j) CONNMemFree(p->headers[j].data);
            CONNMemFree(p->headers);
            return false;
        }
        h->capacity = sizes[i];
        *rings[i] = h;
    }
    r->proto = std::move(p);
    return true;
}

// Frees what the block holds through plain pointers; the block itself belongs to the record's
// unique_ptr, which would not free these.
void FreeProtocolBlock(ProtocolBlock* p) {
    for (int i = 0; i < 5; ++i) {
        CBUF& h = p->headers[i];
        // A buffer is freed only if ConnIsOwnBlock accepts its pointer together with its capacity;
        // the headers are freed in any case.
        if (ConnIsOwnBlock(h.data, static_cast<std::size_t>(h.capacity))) CONNMemFree(h.data);
    }
    CONNMemFree(p->headers);
    CONNMemFree(p->lookupResult);
    p->lookupResult = nullptr;
}

LRESULT CALLBACK TaskWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CONNHandleTaskEvent(w, m, wp, lp); }

bool RegisterTaskClass(HINSTANCE instance) {
    G().className = ConnText(1001, 31);
    WNDCLASSA wc{};
    wc.lpfnWndProc = TaskWindowProc;
    // Room for one pointer per window, where CreateTaskWindow stores the record.
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.lpszClassName = G().className.c_str();
    if (RegisterClassA(&wc)) return true;
    // Registering also fails when the class already exists for this instance. Finding it then
    // counts as success; otherwise the load is refused.
    WNDCLASSA existing{};
    return GetClassInfoA(instance, wc.lpszClassName, &existing);
}

tvstack::StackWindowCheck gStackCheck;

BOOL WINAPI ConnapiMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        // Without the common library there is no stack to connect through.
        if (!gStackCheck.Attach(instance)) return FALSE;
        SetConnInstance(instance);
        // Must be the instance the class is registered under, as CreateTaskWindow looks the class
        // up with it.
        G().module = instance;
        if (RegisterTaskClass(instance)) return TRUE;
        gStackCheck.Detach();
        return FALSE;
    }
    if (reason == DLL_PROCESS_DETACH) gStackCheck.Detach();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(ConnapiMain);

RecordGuard::RecordGuard(ControlBlock* r) : r_(r) {
    if (r_) ++r_->busy;
}

RecordGuard::~RecordGuard() {
    if (!r_) return;
    // Guards nest: going from 2 to 1 does nothing, and only the step to 0 carries out a waiting
    // close. The test of closing keeps a guard used during a close from starting it again. The
    // record may be gone afterwards, so it must not be touched once the outermost guard has ended.
    if (--r_->busy == 0 && r_->closeDeferred && !r_->closing) CloseConnection(r_, true);
}

// Only the low word counts, so 0x00010005 finds slot 5. A record that is closing or waiting to
// close is reported as unknown, which keeps new calls off it.
ControlBlock* FindByID(DWORD id) {
    WORD low = LOWORD(id);
    if (low == 0 || low >= kMaxIds) return nullptr;
    ControlBlock* r = G().ids[low];
    return r && !r->closeDeferred && !r->closing ? r : nullptr;
}

ControlBlock* FindBySocket(SOCKET s) {
    for (ControlBlock* r = G().head; r; r = r->link)
        if (r->type == CONN_TYPE_SOCKET && r->proto && r->proto->socket == s && !r->closeDeferred) return r;
    return nullptr;
}

// Records without a lookup hold a null handle, so a null h must match nothing. Unlike
// FindBySocket, this still finds a record whose close is deferred.
ControlBlock* FindByLookup(HANDLE h) {
    for (ControlBlock* r = G().head; r; r = r->link)
        if (r->type == CONN_TYPE_SOCKET && r->proto && h && r->proto->lookupHandle == h) return r;
    return nullptr;
}

ControlBlock* FindByTaskWindow(HWND w) {
    for (ControlBlock* r = G().head; r; r = r->link)
        if (r->taskWindow == w) return r;
    return nullptr;
}

// Compares addresses and never reads through r, so it may be asked about a pointer whose record is
// already freed. A new record at the same address would match too.
bool IsLinked(const ControlBlock* r) {
    for (ControlBlock* p = G().head; p; p = p->link)
        if (p == r) return true;
    return false;
}

// Writes the step to the record and to the caller's block; either may be null. The type selects
// the block's layout, so it must match what block really points to.
void SetProgress(int type, ControlBlock* r, void* block, DWORD step) {
    if (r) r->progress = step;
    if (!block) return;
    switch (type) {
    case CONN_TYPE_SOCKET: static_cast<CONNConnectionData*>(block)->progress = step; break;
    case CONN_TYPE_NOSOCKET:
    case CONN_TYPE_NOSOCKET_WINDOW: static_cast<CONNConnectionDataNoSocket*>(block)->progress = step; break;
    case CONN_TYPE_RESERVED: static_cast<CONNConnectionDataReserved*>(block)->progress = step; break;
    default: break;
    }
}

ControlBlock* CreateControlBlock(int type, void* block) {
    auto r = std::make_unique<ControlBlock>();
    SetProgress(type, nullptr, block, 4);
    if (type == CONN_TYPE_SOCKET) {
        auto* b = static_cast<CONNConnectionData*>(block);
        // The sizes come from the caller: 0 becomes 1 here and 2 for sending, and anything above 1
        // MiB is cut to it.
        int receive = static_cast<int>(std::clamp<DWORD>(b->receiveSize, 1, 0x100000));
        int send = static_cast<int>(std::clamp<DWORD>(b->sendSize, 2, 0x100000));
        if (!CreateProtocolBlock(r.get(), receive, send)) return nullptr;
    } else if (type == CONN_TYPE_NOSOCKET || type == CONN_TYPE_NOSOCKET_WINDOW) {
        r->small = std::make_unique<SmallBlock>();
        r->small->record = r.get();
    } else if (type != CONN_TYPE_RESERVED) {
        return nullptr;
    }
    r->type = static_cast<WORD>(type);
    // Every id taken: refuse the connection rather than hand out one that no
    // operation would accept.
    WORD id = AllocID(r.get());
    if (id == 0) {
        // The unique_ptr frees only the block, not its rings, so these go first.
        if (r->proto) FreeProtocolBlock(r->proto.get());
        return nullptr;
    }
    r->id = id;
    r->link = G().head;
    G().head = r.get();
    // Ownership passes to the list; ReleaseControlBlock deletes the record.
    return r.release();
}

// Expects a record from CreateControlBlock of the same type as the block, since it relies on proto
// or small being there. Flags are added to those already set, and the id in the caller's block is
// cleared except for the reserved type.
void ApplyConnectionData(ControlBlock* r, void* block) {
    auto* common = static_cast<CONNConnectionData*>(block);  // offsets up to 536 are shared by types 1-3
    if (r->type == CONN_TYPE_RESERVED) {
        r->owner = reinterpret_cast<HWND>(static_cast<DWORD_PTR>(common->ownerWindow));
        r->ownerMessage = common->ownerMessage;
        return;
    }
    r->flags |= common->connectionFlags;
    r->owner = reinterpret_cast<HWND>(static_cast<DWORD_PTR>(common->ownerWindow));
    r->ownerMessage = common->ownerMessage;
    // Names of 256 to 259 characters are cut to the record's 255.
    std::size_t n = strnlen(common->logFile, sizeof common->logFile);
    n = std::min(n, sizeof r->logFile - 1);
    std::memcpy(r->logFile, common->logFile, n);
    r->logFile[n] = '\0';
    if (r->type == CONN_TYPE_SOCKET) {
        common->id = 0;
        r->proto->socketFlags |= common->socketFlags;
        r->proto->user = common->userValue;
        r->proto->winSize = common->winSizeProc;
        r->proto->termType = common->termTypeProc;
    } else {
        auto* b = static_cast<CONNConnectionDataNoSocket*>(block);
        b->id = 0;
        r->small->socketFlags |= b->socketFlags;
        r->small->user = b->userValue;
    }
}

// The window is owned by the owner's window and is destroyed with it, which brings WM_DESTROY to
// CONNHandleTaskEvent. Messages sent during creation find no record, as taskWindow is set only
// afterwards.
bool CreateTaskWindow(HWND owner, ControlBlock* r) {
    HWND w = CreateWindowExA(0, G().className.c_str(), "", 0, 0, 0, 0, 0, owner, nullptr, G().module, nullptr);
    if (!w) return false;
    SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(r));
    r->taskWindow = w;
    return true;
}

// Does nothing for a record no longer on the list, so a second release is harmless. The id slot is
// cleared only if it still points to this record.
void ReleaseControlBlock(ControlBlock* r) {
    if (!IsLinked(r)) return;
    Unlink(r);
    if (r->proto) FreeProtocolBlock(r->proto.get());
    if (r->id > 0 && r->id < kMaxIds && G().ids[r->id] == r) G().ids[r->id] = nullptr;
    delete r;
}

// The state is stored before the event is sent, so an owner that calls CONNStatus while handling
// it reads the new one.
void SetState(ControlBlock* r, WORD general, DWORD state) {
    r->generalState = general;
    if (r->proto)
        r->proto->state = state;
    else if (r->small)
        r->small->state = state;
    SendEvent(r, CONN_NOTIFY_STATE, r->id);
}

// The post itself refuses an owner that is no window; the caller's last
// error stays as it was, as it did when the window was looked at first.
void PostEvent(ControlBlock* r, WORD event, LPARAM lParam) {
    // Posting does not run the owner's code, so no guard is needed here.
    if (!r->owner) return;
    const DWORD error = GetLastError();
    if (!PostMessageA(r->owner, r->ownerMessage, event, lParam)) SetLastError(error);
}

// Returns only after the owner has handled the event. If the owner asked for a close meanwhile and
// no outer guard exists, the record may be gone on return; callers that go on using it need their
// own guard.
void SendEvent(ControlBlock* r, WORD event, LPARAM lParam) {
    if (r->owner && IsWindow(r->owner)) {
        RecordGuard guard(r);
        SendMessageA(r->owner, r->ownerMessage, event, lParam);
    }
}

WORD StackVendorBits() { return G().stackVendor; }

void AddStackVendorBits(WORD bits) { G().stackVendor |= bits; }

}  // namespace connapi

using namespace connapi;

LRESULT CONNHandleTaskEvent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY: {
        ControlBlock* r = FindByTaskWindow(window);
        if (r) {
            // Cleared first because the window is already going; for the same reason the close
            // below is told not to destroy it.
            r->taskWindow = nullptr;
            if (r->busy > 0)
                r->closeDeferred = true;
            else if ((r->generalState & 3) != 3)
                CloseConnection(r, false);
        }
        return 0;
    }
    case kTaskSelectMsg: {
        ControlBlock* r = FindBySocket(static_cast<SOCKET>(wParam));
        // A message may still be queued for a socket whose record is gone or waiting to close; it
        // is dropped.
        if (!r) return 1;
        RecordGuard guard(r);
        switch (WSAGETSELECTEVENT(lParam)) {
        case FD_READ: OnReadEvent(r); break;
        case FD_ACCEPT: OnAcceptEvent(r); break;
        case FD_CONNECT: OnConnectEvent(r, WSAGETSELECTERROR(lParam)); break;
        case FD_CLOSE: OnCloseEvent(r); break;
        case FD_OOB: OnUrgentEvent(r); break;
        default: break;
        }
        return 1;
    }
    case kTaskLookupMsg:
        OnLookupDone(reinterpret_cast<HANDLE>(wParam), WSAGETASYNCERROR(lParam));
        return 1;
    case WM_USER + 2:
    case WM_USER + 3:
    case WM_USER + 5: return 1;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// Returns 1 on success. The handle is the allocated WSADATA itself, so each successful call needs
// one CONNShutdown to free it and balance WSAStartup.
int CONNStartup(HANDLE* handle) {
    if (!handle) return 0;
    auto* data = static_cast<WSADATA*>(CONNMemAlloc(sizeof(WSADATA)));
    if (!data) return 0;
    if (WSAStartup(MAKEWORD(1, 1), data) != 0) {
        CONNMemFree(data);
        return 0;
    }
    *handle = reinterpret_cast<HANDLE>(data);
    struct Vendor {
        UINT id;
        WORD bits;
    };
    for (Vendor v : {Vendor{1300, 0x11}, Vendor{1301, 0x12}}) {
        std::string name = ConnText(v.id, 59);
        // Compares only the start of the description. An empty name would match every stack, so it
        // is skipped.
        if (!name.empty() && std::strncmp(data->szDescription, name.c_str(), name.size()) == 0)
            AddStackVendorBits(v.bits);
    }
    return 1;
}

int CONNShutdown(HANDLE* handle) {
    if (!handle || !*handle) return 1;
    WSACleanup();
    CONNMemFree(*handle);
    // The handle names freed memory from here on: clear it.
    *handle = nullptr;
    return 1;
}

// Bits 0x11 give 3 + 0x10 = 0x13, while 0x12 gives only 0x10.
int CONNGetCaps(HANDLE* handle, int kind, DWORD* result) {
    if (kind != 1 || !handle || !*handle || !result) return 0;
    WORD bits = StackVendorBits();
    DWORD caps = 0;
    if (bits & 0x01) caps += 3;
    if (bits & 0x10) caps += 0x10;
    *result = caps;
    return 1;
}

// Returns 0 on success and 1 on failure, the reverse of most calls here. The whole structure of
// the type is cleared, so the caller's block must be that large.
int CONNInitConnectionData(DWORD type, void* block) {
    if (!block) return 1;
    switch (LOBYTE(type)) {
    case CONN_TYPE_SOCKET: {
        auto* b = static_cast<CONNConnectionData*>(block);
        std::memset(b, 0, sizeof *b);
        b->type = 1;
        b->transport = CONN_TRANSPORT_TCP;
        b->receiveSize = 512;
        b->sendSize = 512;
        return 0;
    }
    case CONN_TYPE_NOSOCKET:
    case CONN_TYPE_NOSOCKET_WINDOW: {
        auto* b = static_cast<CONNConnectionDataNoSocket*>(block);
        std::memset(b, 0, sizeof *b);
        b->type = 2;
        b->subtype = 3;
        return 0;
    }
    case CONN_TYPE_RESERVED:
        std::memset(block, 0, sizeof(CONNConnectionDataReserved));
        static_cast<CONNConnectionDataReserved*>(block)->type = 4;
        return 0;
    default: return 1;
    }
}

int CONNIsValidID(DWORD id) { return FindByID(id) ? 1 : 0; }
int CONNInvalidID() { return 0; }

int CONNConnectionType(DWORD id) {
    ControlBlock* r = FindByID(id);
    return r ? r->type : 0;
}

int CONNSetFlag(DWORD id, WORD bits) {
    ControlBlock* r = FindByID(id);
    if (!r) return 0;
    r->flags |= bits;
    return 1;
}

int CONNClearFlag(DWORD id, WORD bits) {
    ControlBlock* r = FindByID(id);
    if (!r) return 0;
    r->flags &= static_cast<WORD>(~bits);
    return 1;
}

// Returns the matching bits, not 1: flags 0x06 asked for 0x0C give 0x04.
int CONNIsFlag(DWORD id, WORD bits) {
    ControlBlock* r = FindByID(id);
    return r ? (r->flags & bits) : 0;
}

// Returns 1 for a known id even when there is no owner to post to.
int CONNNotifyApp(DWORD id, WORD event) {
    ControlBlock* r = FindByID(id);
    if (!r) return 0;
    PostEvent(r, event);
    return 1;
}

void CONNVersion(DWORD) {}
