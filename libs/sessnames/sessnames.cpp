// The five exports of the session-name service: handles, registration,
// look-up, lists and release.
#include "sections.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

// Registers sessions under unique names, looks them up and answers lists. A handle keeps a private
// copy of its last record, while the shared tables hold what other processes see. A named
// registration sweeps dead entries, checks whether the handle still owns its old name, then
// updates that session or frees the name and takes another. Look-ups, lists and release sweep as
// well, so they work on sessions whose windows exist. The manager is notified only after the
// section lock is released. The kept section handles hold the sections in existence between calls.
struct SNS_HANDLE_RECORD {
    HGLOBAL copy = nullptr;   // the handle's own SNS_SESSION, made on first use
    bool registered = false;  // a registration succeeded (a list request's copy is none)
    HANDLE pool = nullptr;    // the name pool of the registered kind
    HANDLE clients = nullptr;
    HANDLE terminals = nullptr;  // kinds 1 and 2
    HANDLE manager = nullptr;    // kind 6
};

namespace tvsessnames {
namespace {

// Only handles this library made and has not freed are used; anything else
// is answered without touching memory it points at.
struct LiveHandles {
    // Guards the set only; the shared tables have their own lock, which works across processes.
    std::mutex mu;
    std::set<SNS_HANDLE> live;
    // The program unloads this library at exit, and a process may end
    // without freeing its handles (its entries go once its window is gone):
    // the records' memory goes with the library, nothing else is done.
    ~LiveHandles() {
        for (SNS_HANDLE h : live) delete h;
    }
};

LiveHandles& Live() {
    static LiveHandles l;
    return l;
}

bool IsLive(SNS_HANDLE h) {
    auto& l = Live();
    std::lock_guard lk(l.mu);
    return h && l.live.count(h) != 0;
}

// The handle's copy of its session record, locked for the length of a call.
class HeldCopy {
public:
    // Reads through the handle, so the caller must have passed IsLive first. Without a copy the
    // object tests false until Ensure succeeds.
    explicit HeldCopy(SNS_HANDLE h) : h_(h) {
        if (h_->copy) p_ = static_cast<SNS_SESSION*>(GlobalLock(h_->copy));
    }
    ~HeldCopy() {
        if (p_) GlobalUnlock(h_->copy);
    }
    HeldCopy(const HeldCopy&) = delete;
    HeldCopy& operator=(const HeldCopy&) = delete;

    // Makes the copy when the handle has none yet; false when no memory.
    bool Ensure() {
        if (p_) return true;
        // The zero fill matters: callers read the copy as the previous record right after this,
        // and a new one must show kind 0 and no name.
        h_->copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(SNS_SESSION));
        if (h_->copy) p_ = static_cast<SNS_SESSION*>(GlobalLock(h_->copy));
        return p_ != nullptr;
    }
    // Both pointers are cleared, so the destructor does not unlock memory that is gone.
    void Free() {
        if (!h_->copy) return;
        if (p_) GlobalUnlock(h_->copy);
        GlobalFree(h_->copy);
        h_->copy = nullptr;
        p_ = nullptr;
    }
    explicit operator bool() const { return p_ != nullptr; }
    SNS_SESSION* operator->() const { return p_; }
    SNS_SESSION& operator*() const { return *p_; }

private:
    SNS_HANDLE h_;
    SNS_SESSION* p_ = nullptr;
};

// The null is needed as well as the close, since View::Make maps a handle that is not null and
// creates or opens the section otherwise.
void CloseKept(HANDLE& h) {
    if (h) CloseHandle(h);
    h = nullptr;
}

bool HoldsName(const SNS_SESSION& s) { return WellFormed(s.kind, s.shortName, sizeof s.shortName); }

// The kind is part of the identity: "A" as kind 1 and "A" as kind 2 are different records, though
// both use the same pool byte.
bool SameRecordName(const SNS_SESSION& a, const SNS_SESSION& b) {
    return a.kind == b.kind && SameName(a.shortName, sizeof a.shortName, b.shortName, sizeof b.shortName);
}

bool ValidWindow(std::uint32_t w) { return w && IsWindow(ToWindow(w)); }

// Copies a record's text into an entry's field, at most 79 characters.
void CopyText(char (&to)[80], const char* from, std::size_t field) {
    // The limit keeps a closing NUL: a text filling all 83 bytes gives 79. Clearing the field
    // first removes the tail of a longer earlier text.
    const std::size_t n = std::min<std::size_t>(strnlen(from, field), sizeof to - 1);
    std::memset(to, 0, sizeof to);
    std::memcpy(to, from, n);
}

// The pools of one registration kind, made or opened through the handle's
// kept section handles.
struct Pools {
    View pool;
    View terminals;
    bool twoLetters = false;
    std::int16_t* Terminals() const { return terminals.As<std::int16_t>(); }
};

// Sets twoLetters for the later steps. Kind 3 leaves the terminals view empty, so Terminals() is
// null, which TakeName and FreeName accept. Success needs every section the kind uses. Since this
// may create sections, the lock must be held.
bool MakePools(SNS_HANDLE h, int kind, Pools& p) {
    p.twoLetters = TwoLetterKind(kind);
    p.pool = View::Make(p.twoLetters ? kTelnNames : kTermNames, p.twoLetters ? kTelnNamesSize : kTermNamesSize,
                        h->pool);
    if (!p.twoLetters) p.terminals = View::Make(kTerminals, kTerminalsSize, h->terminals);
    return p.pool && (p.twoLetters || p.terminals);
}

// Another live entry than the one of `window` carries the name: the
// handle's session lost it while its window was gone (its entry was swept),
// and it is someone else's now.
bool NameTakenByOther(const ClientEntry* entries, const SNS_SESSION& held) {
    const bool two = TwoLetterKind(held.kind);
    for (int i = 0; i < kEntries; ++i) {
        const ClientEntry& e = entries[i];
        if (!e.window || e.window == held.window) continue;
        // Pools are compared, not kinds: a kind 2 entry named "A" takes the name from a kind 1
        // session holding "A". Kinds 4 and 5 own no names and are passed over.
        if (TwoLetterKind(e.kind) != two || (e.kind != 1 && e.kind != 2 && e.kind != 3)) continue;
        if (SameName(e.shortName, sizeof e.shortName, held.shortName, sizeof held.shortName)) return true;
    }
    return false;
}

void FreeHeldName(Pools& p, const SNS_SESSION& held) {
    // Relies on the views and twoLetters that MakePools filled in; with no pool mapped it does
    // nothing.
    if (!HoldsName(held) || !p.pool) return;
    FreeName(p.pool.Bytes(), p.Terminals(), NameIndex(held.shortName, p.twoLetters), p.twoLetters);
}

// The handle's registered name is still its own: taken in its pool and in
// no other session's entry. A name is lost when the handle's window was gone
// long enough for a scan to free it, and it may be someone else's since.
bool HoldsLiveName(SNS_HANDLE h, const SNS_SESSION& held, const ClientEntry* entries, Pools& pools) {
    // The registered flag comes first because a copy made for a list request carries a kind but
    // owns nothing. The pools opened below stay with the caller, which needs them to free the
    // name.
    if (!h->registered || held.kind < 1 || held.kind > 3 || !HoldsName(held)) return false;
    if (entries && NameTakenByOther(entries, held)) return false;
    if (!MakePools(h, held.kind, pools)) return false;
    return !PoolFree(pools.pool.Bytes(), NameIndex(held.shortName, pools.twoLetters));
}

// A handle that held a name registers as a kind without one: the name goes.
void DropHeldName(SNS_HANDLE h, const SNS_SESSION& held, const ClientEntry* entries) {
    Pools p;
    if (HoldsLiveName(h, held, entries, p)) FreeHeldName(p, held);
    // Closing is fine while p still maps the sections, because a view keeps its section until it
    // is unmapped.
    CloseKept(h->pool);
    CloseKept(h->terminals);
}

// Writes the session's entry. The entry rewritten is the one of `previous`
// (the window the handle registered before, so a new window replaces it
// instead of leaving the old entry first in the table), else the one of the
// session's window, else the first free one. A session whose window is not a
// window has no entry.
void WriteEntry(ClientEntry* entries, const SNS_SESSION& s, std::uint32_t previous) {
    ClientEntry* slot = nullptr;
    // Zero marks a free entry, so searching for it would match the first free slot instead of an
    // old registration.
    if (previous)
        for (int i = 0; i < kEntries && !slot; ++i)
            if (entries[i].window == previous) slot = &entries[i];
    // The old entry is cleared rather than left pointing at a window the session no longer uses.
    if (!ValidWindow(s.window)) {
        if (slot) *slot = {};
        return;
    }
    for (int i = 0; i < kEntries && !slot; ++i)
        if (entries[i].window == s.window || entries[i].window == 0) slot = &entries[i];
    // With all 120 entries in use by others, the session gets no entry.
    if (!slot) return;
    slot->kind = static_cast<std::int16_t>(s.kind);
    std::memset(slot->shortName, 0, sizeof slot->shortName);
    // At most two characters are copied into five cleared bytes, so the name always ends with a
    // NUL.
    std::memcpy(slot->shortName, s.shortName, strnlen(s.shortName, sizeof s.shortName - 1));
    slot->window = s.window;
    slot->id = s.id;
    slot->secondId = s.secondId;
}

// Window 0 would match a free entry, so it is answered with null.
ClientEntry* EntryOf(ClientEntry* entries, std::uint32_t window) {
    if (!window) return nullptr;
    for (int i = 0; i < kEntries; ++i)
        if (entries[i].window == window) return &entries[i];
    return nullptr;
}

void ClearEntry(ClientEntry* entries, std::uint32_t window) {
    if (ClientEntry* e = EntryOf(entries, window)) *e = {};
}

// The pointer is valid only as long as the caller's view lives, and is null when the mapping
// failed.
ClientEntry* ClientTable(SNS_HANDLE h, View& v) {
    v = View::Make(kClients, kClientsSize, h->clients);
    return v.As<ClientEntry>();
}

// ---- Registration ---------------------------------------------------------------------

void RegisterManager(SNS_SESSION* rec, SNS_HANDLE h, HeldCopy& held) {
    // Only a zero window is refused here; whether it is an existing window is not tested.
    if (!rec->window || !held.Ensure()) {
        rec->status = SNS_STATUS_REFUSED;
        return;
    }
    // The copy is overwritten next, yet the old kind, name and window are still needed to give up
    // what the handle held.
    const SNS_SESSION before = *held;
    *held = *rec;
    bool ok = false;
    {
        SectionLock lock;
        RunLockHook();
        View v = View::Make(kManager, kManagerSize, h->manager);
        // A handle that was a client or terminal gives up its name and entry before it becomes the
        // manager.
        if (lock.Held() && h->registered && before.kind >= 1 && before.kind <= 5) {
            View clientsView;
            ClientEntry* entries = ClientTable(h, clientsView);
            DropHeldName(h, before, entries);
            if (entries) ClearEntry(entries, before.window);
        }
        if (lock.Held() && v) {
            // There is one slot for the manager, so the last one to register replaces the one
            // before.
            std::memcpy(v.Bytes(), &rec->window, sizeof rec->window);
            ok = true;
        }
    }
    held->status = rec->status = ok ? SNS_STATUS_DONE : SNS_STATUS_REFUSED;
    if (!ok) return;
    h->registered = true;
    NotifyManager();
}

void RegisterClientOnly(SNS_SESSION* rec, SNS_HANDLE h, HeldCopy& held) {
    if (!held.Ensure()) {
        rec->status = SNS_STATUS_REFUSED;
        return;
    }
    // The window counts as previous only after a registration; WriteEntry then reuses that entry.
    const std::uint32_t previous = h->registered ? held->window : 0;
    const SNS_SESSION before = *held;
    *held = *rec;
    held->status = rec->status = SNS_STATUS_DONE;
    {
        SectionLock lock;
        RunLockHook();
        View v;
        ClientEntry* entries = lock.Held() ? ClientTable(h, v) : nullptr;
        // The sweep comes first, so slots of ended sessions are free for WriteEntry and the
        // ownership check sees current entries.
        if (entries) SweepDeadEntries(entries);
        if (lock.Held()) DropHeldName(h, before, entries);
        if (entries) WriteEntry(entries, *held, previous);
    }
    h->registered = true;
    if (ValidWindow(rec->window)) NotifyManager();
}

// Registers kinds 1, 2 and 3 with the lock held; true when the change is to
// be told to the manager.
bool RegisterNamedLocked(SNS_SESSION* rec, SNS_HANDLE h, HeldCopy& held, const SectionLock& lock) {
    if (!lock.Held()) {
        rec->status = SNS_STATUS_REFUSED;
        return false;
    }
    {
        View clientsView;
        ClientEntry* entries = ClientTable(h, clientsView);
        // This may also sweep the handle's own entry if its old window is gone. HoldsLiveName then
        // finds the name free, or owned by someone else, and the code goes on to a new
        // registration.
        if (entries) SweepDeadEntries(entries);
        std::uint32_t previous = 0;
        if (h->registered && held) {
            previous = held->window;
            Pools old;
            if (HoldsLiveName(h, *held, entries, old)) {
                // Same kind and same name: the pool already shows the name as taken, so only the
                // copy and the entry change. Going through the search would find the name taken by
                // the handle itself.
                if (SameRecordName(*held, *rec)) {
                    // An update of the same name.
                    const int kind = held->kind;
                    // The new text goes into the copy and the entry together with a changed
                    // secondId.
                    if ((kind == 1 || kind == 2) && held->secondId != rec->secondId) {
                        held->secondId = rec->secondId;
                        std::memcpy(held->text, rec->text, sizeof held->text);
                        if (entries)
                            if (ClientEntry* e = EntryOf(entries, held->window)) {
                                e->secondId = rec->secondId;
                                CopyText(e->text, rec->text, sizeof rec->text);
                            }
                    }
                    bool changed = false;
                    // The entry is found by the old window and rewritten with the new one, so the
                    // session keeps its place in the table.
                    if (held->window != rec->window) {
                        *held = *rec;
                        if (entries) WriteEntry(entries, *held, previous);
                        changed = true;
                    }
                    rec->status = SNS_STATUS_DONE;
                    held->status = SNS_STATUS_DONE;
                    return changed;
                }
                // The old name is freed before the new one is chosen, so the handle can get its
                // own letter back. Going from kind 1 "A" to kind 2 "A" frees index 0, finds it
                // free, takes it again with status 0 and stores owner kind 2.
                FreeHeldName(old, *held);
            }
            // MakePools maps whatever handle is kept, without comparing section names. A letter
            // pool of 27 bytes must not be mapped as the pair pool of 676, so a change between
            // them closes the kept handles.
            if (TwoLetterKind(held->kind) != TwoLetterKind(rec->kind)) {
                CloseKept(h->pool);
                CloseKept(h->terminals);
            }
        }
        // A new registration.
        if (!held.Ensure()) {
            rec->status = SNS_STATUS_REFUSED;
            return false;
        }
        *held = *rec;
        Pools p;
        if (!MakePools(h, rec->kind, p)) {
            // The old name is already gone at this point. Without copy and flag the handle is as
            // good as new, and a later release leaves the tables alone.
            held.Free();
            h->registered = false;
            rec->status = SNS_STATUS_REFUSED;
            return false;
        }
        std::int16_t status = SNS_STATUS_DONE;
        int index = -1;
        // HoldsName guards NameIndex: an empty or malformed name goes to the search just as a
        // taken one does.
        if (HoldsName(*held) && PoolFree(p.pool.Bytes(), NameIndex(held->shortName, p.twoLetters))) {
            index = NameIndex(held->shortName, p.twoLetters);
        } else {
            status = SNS_STATUS_OTHER_NAME;
            // The lowest free index wins. If "B" is wanted while A and B are taken, the session
            // gets "C" with status 1. With a full pool the index stays -1, the name comes back
            // empty and no pool byte changes.
            const int names = p.twoLetters ? kPairs : kLetters;
            for (int i = 0; i < names && index < 0; ++i)
                if (PoolFree(p.pool.Bytes(), i)) index = i;
            std::memset(held->shortName, 0, sizeof held->shortName);
            if (index >= 0) IndexName(index, p.twoLetters, held->shortName);
        }
        if (index >= 0) TakeName(p.pool.Bytes(), p.Terminals(), index, p.twoLetters, held->kind);
        held->status = status;
        // Written only now because the entry copies the granted name, not the wanted one.
        if (entries) WriteEntry(entries, *held, previous);
        *rec = *held;
        // A session left without a name by a full pool is registered too. HoldsName fails for its
        // empty name, so nothing is freed for it later.
        h->registered = true;
        return ValidWindow(rec->window);
    }
}

void RegisterNamed(SNS_SESSION* rec, SNS_HANDLE h, HeldCopy& held) {
    bool notify;
    {
        // The inner scope ends the lock before the manager is notified.
        SectionLock lock;
        RunLockHook();
        notify = RegisterNamedLocked(rec, h, held, lock);
    }
    if (notify) NotifyManager();
}

}  // namespace
}  // namespace tvsessnames

using namespace tvsessnames;

// On failed allocation the caller's pointer is set to null as well, so it does not keep an old
// value.
int WINAPI SNS_DllInit(SNS_HANDLE* handle) {
    if (!handle) return 0;
    auto* h = new (std::nothrow) SNS_HANDLE_RECORD;
    *handle = h;
    if (!h) return 0;
    auto& l = Live();
    std::lock_guard lk(l.mu);
    // Until the handle is in the set, IsLive turns it down in the other exports.
    l.live.insert(h);
    return 1;
}

// The return value speaks only of the handle: 1 when it is not live, else 0, even for a refused
// registration. The outcome is in the record's status.
int WINAPI SNS_DllSetSession(SNS_SESSION* session, SNS_HANDLE handle) {
    // Must come before HeldCopy, whose constructor reads through the handle.
    if (!IsLive(handle)) return 1;
    if (!session) return 0;
    HeldCopy held(handle);
    switch (session->kind) {
    case SNS_KIND_MANAGER:
        RegisterManager(session, handle, held);
        break;
    case SNS_KIND_CLIENT4:
    case SNS_KIND_CLIENT5:
        RegisterClientOnly(session, handle, held);
        break;
    case SNS_KIND_TERMINAL1:
    case SNS_KIND_TERMINAL2:
    case SNS_KIND_TELNET:
        RegisterNamed(session, handle, held);
        break;
    // A kind outside 1 to 6 changes neither the tables nor the handle's copy.
    default:
        session->status = SNS_STATUS_REFUSED;
        break;
    }
    return 0;
}

int WINAPI SNS_DllGetSession(SNS_SESSION* session, SNS_HANDLE handle) {
    if (!IsLive(handle)) return 1;
    if (!session) return 0;
    const bool byName = session->shortName[0] != 0;
    // A name must fit its kind: "A" with kind 3 and "AB" with kind 1 are both refused before any
    // section is opened.
    if (byName && !WellFormed(session->kind, session->shortName, sizeof session->shortName)) {
        session->status = SNS_STATUS_REFUSED;
        return 0;
    }
    // Set early, so each return below that finds nothing already carries the right answer.
    session->status = SNS_STATUS_NOT_FOUND;
    if (!byName && !session->window) return 0;
    SectionLock lock;
    // Opened, never created: without this section no session can be found, and a look-up should
    // not bring one into being.
    View v = View::Open(kClients, kClientsSize);
    if (!v || !lock.Held()) return 0;
    ClientEntry* entries = v.As<ClientEntry>();
    SweepDeadEntries(entries);
    const ClientEntry* found = nullptr;
    for (int i = 0; i < kEntries && !found; ++i) {
        const ClientEntry& e = entries[i];
        if (!e.window) continue;
        if (byName ? SameName(e.shortName, sizeof e.shortName, session->shortName, sizeof session->shortName)
                   : e.window == session->window)
            found = &e;
    }
    // The kind is compared after the search has ended. If the first entry named "A" is of kind 1,
    // a request for kind 2 is answered with not found.
    if (!found || found->kind != session->kind) return 0;
    if (byName) {
        session->window = found->window;
    } else {
        std::memset(session->shortName, 0, sizeof session->shortName);
        // The smaller of 5 and 2 limits the copy, so the last of the record's three bytes stays
        // NUL.
        std::memcpy(session->shortName, found->shortName,
                    strnlen(found->shortName, std::min(sizeof found->shortName, sizeof session->shortName - 1)));
    }
    // The text is not filled in; the caller's bytes stay as they were.
    session->id = found->id;
    session->secondId = found->secondId;
    session->status = SNS_STATUS_DONE;
    return 0;
}

namespace tvsessnames {
namespace {

// Request 5 (first free) and 6 (first taken) of a pool.
void FirstName(const SNS_LISTREQ& r, bool wantFree) {
    // Every kind but 3 is answered from the letter pool.
    const bool two = r.kind == SNS_KIND_TELNET;
    char* out = static_cast<char*>(r.answer);
    // Stays the answer when no name matches, for example when the first free name of a full pool
    // is wanted.
    out[0] = 0;
    View pool = View::Open(two ? kTelnNames : kTermNames, two ? kTelnNamesSize : kTermNamesSize);
    if (!pool) {
        // Without a pool section no name is taken, so the first free one is "A" or "AA" and the
        // first taken one stays empty.
        if (wantFree) IndexName(0, two, out);
        return;
    }
    const int names = two ? kPairs : kLetters;
    for (int i = 0; i < names; ++i)
        if (PoolFree(pool.Bytes(), i) == wantFree) {
            IndexName(i, two, out);
            return;
        }
}

// Writes straight into the caller's buffer, which must have the size the request code calls for.
// The status starts as done and is changed only where a request refuses the kind.
void AnswerList(SNS_LISTREQ& r) {
    r.status = SNS_STATUS_DONE;
    const int kind = r.kind;
    SectionLock lock;
    View clientsView = View::Open(kClients, kClientsSize);
    ClientEntry* entries = clientsView.As<ClientEntry>();
    // Sweeping changes the tables, so it needs the lock. It also frees names in the pools, which
    // is why it precedes the requests that read them.
    if (entries && lock.Held()) SweepDeadEntries(entries);
    switch (r.request) {
    case SNS_LIST_FREE_LETTERS: {
        if (kind != 1 && kind != 2) return;
        char* out = static_cast<char*>(r.answer);
        View pool = View::Open(kTermNames, kTermNamesSize);
        int n = 0;
        // Without a pool all letters count as free. The letters are packed, so with A and C taken
        // the answer starts "BDE".
        for (int i = 0; i < kLetters; ++i)
            if (!pool || PoolFree(pool.Bytes(), i)) out[n++] = static_cast<char>('A' + i);
        out[n] = 0;
        return;
    }
    case SNS_LIST_WINDOWS: {
        auto* out = static_cast<std::uint32_t*>(r.answer);
        int n = 0;
        for (int i = 0; entries && i < kEntries; ++i)
            if (entries[i].window) out[n++] = entries[i].window;
        // The zero ends the list; with 120 windows it lands in the last of the 121 places.
        out[n] = 0;
        return;
    }
    case SNS_LIST_TERMINALS: {
        View t = View::Open(kTerminals, kTerminalsSize);
        // Each letter has its owner kind in two bytes, 0 when free, so no section reads the same
        // as no owners.
        if (t) std::memcpy(r.answer, t.Bytes(), kTerminalsSize);
        else std::memset(r.answer, 0, kTerminalsSize);
        return;
    }
    case SNS_LIST_TEXTS: {
        auto* out = static_cast<char*>(r.answer);
        std::memset(out, 0, kLetters * 80);
        for (int i = 0; entries && i < kEntries; ++i) {
            const ClientEntry& e = entries[i];
            if (!e.window || e.kind != 1 || !WellFormed(1, e.shortName, sizeof e.shortName)) continue;
            // Each letter has its own 80 bytes: "C" has index 2 and starts at byte 160. At most 79
            // are copied, so the cleared last byte ends the text.
            char* slot = out + NameIndex(e.shortName, false) * 80;
            std::memcpy(slot, e.text, std::min<std::size_t>(strnlen(e.text, sizeof e.text), 79));
        }
        return;
    }
    case SNS_LIST_FIRST_FREE:
        FirstName(r, true);
        return;
    case SNS_LIST_FIRST_TAKEN:
        FirstName(r, false);
        return;
    case SNS_LIST_SECOND_IDS: {
        if (kind != 1 && kind != 2 && kind != 4 && kind != 5) {
            r.status = SNS_STATUS_REFUSED;
            return;
        }
        auto* out = static_cast<std::int16_t*>(r.answer);
        // Marks the places without a session, since 0 may be a real second id.
        std::fill(out, out + kLetters, static_cast<std::int16_t>(-1));
        if (!entries) return;
        // Kinds 1 and 2 are placed by letter, so "D" fills slot 3 wherever its entry stands in the
        // table.
        if (kind == 1 || kind == 2) {
            for (int i = 0; i < kEntries; ++i) {
                const ClientEntry& e = entries[i];
                if (e.window && e.kind == kind && WellFormed(kind, e.shortName, sizeof e.shortName))
                    out[NameIndex(e.shortName, false)] = e.secondId;
            }
        } else {
            // Slots follow table positions: only the first 26 entries have one.
            for (int i = 0; i < kLetters; ++i)
                if (entries[i].window && entries[i].kind == kind) out[i] = entries[i].secondId;
        }
        return;
    }
    case SNS_LIST_COUNT_1_4:
    case SNS_LIST_COUNT_2_5: {
        // Request 8 counts kinds 1 and 4, request 9 kinds 2 and 5. The kind field carries the
        // second id here: request 8 with 7 counts entries of kind 1 or 4 whose secondId is 7.
        const int a = r.request == SNS_LIST_COUNT_1_4 ? 1 : 2, b = a + 3;
        std::int16_t n = 0;
        for (int i = 0; entries && i < kEntries; ++i) {
            const ClientEntry& e = entries[i];
            if (e.window && (e.kind == a || e.kind == b) && e.secondId == r.kind) ++n;
        }
        // Copied as bytes, so the answer needs no particular alignment.
        std::memcpy(r.answer, &n, sizeof n);
        return;
    }
    // An unknown request leaves the buffer alone, and its status stays done.
    default:
        return;
    }
}

}  // namespace
}  // namespace tvsessnames

int WINAPI SNS_DllGetList(SNS_LISTREQ* request, SNS_HANDLE handle) {
    if (!IsLive(handle)) return 1;
    if (!request) return 0;
    if (!request->answer) {
        request->status = SNS_STATUS_REFUSED;
        return 0;
    }
    HeldCopy held(handle);
    if (!held) {
        if (!held.Ensure()) {
            request->status = SNS_STATUS_NO_MEMORY;
            return 0;
        }
        // The kind is noted but registered stays false, so this copy never counts as owning a name
        // or an entry.
        held->kind = static_cast<std::uint16_t>(request->kind);
    }
    AnswerList(*request);
    return 0;
}

int WINAPI SNS_DllRelease(SNS_HANDLE* handle) {
    if (!handle || !IsLive(*handle)) return 1;
    SNS_HANDLE h = *handle;
    {
        auto& l = Live();
        std::lock_guard lk(l.mu);
        // Taken out of the set before anything is torn down, so calls that check the handle from
        // now on are turned away.
        l.live.erase(h);
    }
    bool notify = false;
    {
        // The scope must end before the handle is deleted, because the destructor of held reads
        // the handle again.
        HeldCopy held(h);
        // Only kinds 1 to 5 can have a name or an entry to give back.
        if (h->registered && held && held->kind >= 1 && held->kind <= 5) {
            SectionLock lock;
            View clientsView;
            ClientEntry* entries = lock.Held() ? ClientTable(h, clientsView) : nullptr;
            if (entries) SweepDeadEntries(entries);
            Pools p;
            // The check keeps a name that was swept and granted to another session from being
            // freed under its new owner.
            if (lock.Held() && HoldsLiveName(h, *held, entries, p)) FreeHeldName(p, *held);
            if (entries) ClearEntry(entries, held->window);
            notify = true;
        }
        // Runs for unregistered handles too, since a list request alone already makes a copy.
        held.Free();
    }
    // When no process keeps a handle or view any more, the system drops the section, and the next
    // one created starts from its initial contents.
    CloseKept(h->pool);
    CloseKept(h->clients);
    CloseKept(h->terminals);
    CloseKept(h->manager);
    delete h;
    *handle = nullptr;
    // Works after the handle's own sections are closed, because NotifyManager opens the manager
    // section by name.
    if (notify) NotifyManager();
    return 0;
}
