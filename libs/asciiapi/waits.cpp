// Waits for text and data taps: the shared tap and wait tables, the chunk
// being delivered to a terminal's taps, and the feeding of waits.
#include "atapi_internal.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace tvasciiapi;

namespace {

// Per process, used from the terminal's user-interface thread.
struct Delivery {
    std::string chunk;  // a copy: the caller's buffer may go before a late read
    // False until the first chunk arrives and again after ReleaseWaitState; inside reads answer
    // ATAPI_ERR_WINDOW meanwhile.
    bool held = false;
    // Offset of the next unread byte. It returns to 0 after the final piece, so another read
    // starts the same chunk over.
    std::size_t position = 0;
    std::vector<HWND> stripNul;  // terminals whose data reaches waits without NULs
};

Delivery& D() {
    // Deliberately not deleted: the state stays usable while other static objects are being
    // destroyed at exit.
    static auto* d = new Delivery;
    return *d;
}

constexpr std::size_t kMaxStripWindows = 1024;

// ---- Tables (all with the lock held) ---------------------------------------------------------

ATAPI_TAPRECORD* TapOf(ATAPI_SHAREDDATA& s, int handle) {
    // The result points into the shared table, so it must not be used once the lock is released or
    // a record is removed.
    const int n = TapCount(s);
    for (int i = 0; i < n; ++i) {
        ATAPI_TAPRECORD& r = s.taps[i];
        const int w = TapWaitCount(r);
        for (int j = 0; j < w; ++j)
            if (r.waits[j] == handle) return &r;
    }
    return nullptr;
}

int WaitIndex(const ATAPI_SHAREDDATA& s, int handle) {
    const int n = WaitCount(s);
    for (int i = 0; i < n; ++i)
        if (s.waits[i].handle == handle) return i;
    return -1;
}

// Both tables count. An ended wait can still be listed in a tap, and a new one is in the wait
// table before any tap holds it.
bool HandleTaken(ATAPI_SHAREDDATA& s, int value) { return TapOf(s, value) || WaitIndex(s, value) >= 0; }

// Closes the gap and clears the freed last slot, so entries stay packed at the front. The index
// must be valid, and indexes behind it shift down: removing 1 from A, B, C leaves A, C with C now
// at 1.
void RemoveWait(ATAPI_SHAREDDATA& s, int index) {
    const int n = WaitCount(s);
    std::move(s.waits + index + 1, s.waits + n, s.waits + index);
    s.waits[n - 1] = {};
    s.waitCount = n - 1;
}

void RemoveTap(ATAPI_SHAREDDATA& s, int index) {
    const int n = TapCount(s);
    std::move(s.taps + index + 1, s.taps + n, s.taps + index);
    s.taps[n - 1] = {};
    s.tapCount = n - 1;
}

// Records whose client and terminal are both gone (their processes ended
// without unregistering) leave with their waits; true when any left.
bool DropDeadTaps(ATAPI_SHAREDDATA& s) {
    bool dropped = false;
    // Runs backwards because RemoveTap moves later records down, and those have been looked at
    // already.
    for (int i = TapCount(s) - 1; i >= 0; --i) {
        const ATAPI_TAPRECORD& r = s.taps[i];
        if (IsWindow(ToHwnd(r.client)) || IsWindow(ToHwnd(r.terminal))) continue;
        // The waits go first, while r still shows this record; RemoveTap puts another one in its
        // slot.
        for (int j = TapWaitCount(r) - 1; j >= 0; --j)
            if (const int w = WaitIndex(s, r.waits[j]); w >= 0) RemoveWait(s, w);
        RemoveTap(s, i);
        dropped = true;
    }
    return dropped;
}

// A copy of what the two tables say about a handle, taken so that messages can be sent after the
// lock is released. A wait that was created but not registered is entered without being tapped and
// has no terminal yet; an ended one is tapped without being entered.
struct WaitTarget {
    HWND terminal = nullptr;
    HWND client = nullptr;
    int id = 0;
    bool tapped = false;   // a tap holds the handle
    bool entered = false;  // the wait table knows its id
};

WaitTarget Target(int handle) {
    WaitTarget t;
    TableLock lock;
    ATAPI_SHAREDDATA& s = *Shared();
    if (const ATAPI_TAPRECORD* r = TapOf(s, handle)) {
        t.tapped = true;
        t.terminal = ToHwnd(r->terminal);
        t.client = ToHwnd(r->client);
    }
    if (const int w = WaitIndex(s, handle); w >= 0) {
        t.entered = true;
        t.id = s.waits[w].id;
    }
    return t;
}

bool Strips(HWND terminal) {
    const auto& l = D().stripNul;
    return std::find(l.begin(), l.end(), terminal) != l.end();
}

// Fills a data block with an id and either `length` bytes or, for a length
// of 0, the NUL-terminated text.
void FillData(ATAPI_DATABLOCK& b, int id, const char* data, int length) {
    // A positive length must fit the block's data, which callers see to by cutting at
    // ATAPI_TEXT_MAX. With length 0 the data must be NUL-terminated.
    b.size = sizeof b;
    b.id = id;
    b.length = length;
    if (length > 0)
        std::memcpy(b.data, data, static_cast<std::size_t>(length));
    else
        CopyText(b.data, sizeof b.data, data);
}

int Feed(int handle, const char* data, int length) {
    const WaitTarget t = Target(handle);
    // Sending needs the terminal from the tap and the id from the wait table. This check comes
    // before the length check, so a bad handle is reported first.
    if (!t.tapped || !t.entered) return ATAPI_ERR_HANDLE;
    if (length < 0) return ATAPI_ERR_ARGUMENT;
    // A text given without a length is limited to what fits one block with its terminator.
    const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : strnlen(data, ATAPI_TEXT_MAX - 1);
    // NULs are taken out of a copy: the caller's bytes are its own (and may
    // be a literal). The length stays; the freed tail is zero.
    std::string copy(data, n);
    if (n && Strips(t.terminal)) {
        // remove moves the kept bytes forward and fill clears what is left: the three bytes a,
        // NUL, b become a, b, NUL, still sent as three.
        const auto end = std::remove(copy.begin(), copy.end(), '\0');
        std::fill(end, copy.end(), '\0');
    }
    Block<ATAPI_DATABLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    // Text without a length goes as a single request, even when it is empty; the loop below would
    // send nothing for it.
    if (length == 0) {
        FillData(*block.get(), t.id, copy.c_str(), 0);
        return SendPlain(t.terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITSENDDATA, reinterpret_cast<LPARAM>(block.get()));
    }
    int r = 0;
    for (std::size_t done = 0; done < n;) {
        // With blocks of 7000, a chunk of 15000 bytes goes out as 7000, 7000 and 1000.
        const int piece = static_cast<int>(std::min<std::size_t>(n - done, ATAPI_TEXT_MAX));
        FillData(*block.get(), t.id, copy.data() + done, piece);
        // The block's address means something only in the terminal's process.
        r = SendPlain(t.terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITSENDDATA, reinterpret_cast<LPARAM>(block.get()));
        // A refused piece ends the feeding, but the pieces before it have already reached the
        // wait.
        if (r != ATAPI_OK) return r;
        done += static_cast<std::size_t>(piece);
    }
    return r;
}

}  // namespace

namespace tvasciiapi {

// Resets this process's delivery state only; the shared taps and waits stay.
void ReleaseWaitState() {
    Delivery& d = D();
    d.chunk.clear();
    d.held = false;
    d.position = 0;
    d.stripNul.clear();
}

}  // namespace tvasciiapi

int WINAPI ATAPIWaitCreate(HWND terminal) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(terminal)) return ATAPI_ERR_WINDOW;
    // Asked before the lock is taken, so a slow terminal does not keep other processes from the
    // tables. From here on the terminal has a wait that must be ended if no handle can be given.
    const int id = SendPlain(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 0);
    if (id <= 0) return ATAPI_ERR_UNDELIVERED;
    int handle = ATAPI_ERR_ARGUMENT;
    {
        TableLock lock;
        ATAPI_SHAREDDATA& s = *Shared();
        // Dead records are swept only when the table is full. If nothing could be freed, the
        // handle stays an error.
        if (WaitCount(s) >= ATAPI_MAX_WAITS) DropDeadTaps(s);
        if (WaitCount(s) < ATAPI_MAX_WAITS) {
            // A value held by any tap or any wait entry is not handed out
            // again, or two callers would share one wait.
            handle = id;
            for (int tries = 0; HandleTaken(s, handle) && tries < 0x10000; ++tries) {
                // The counter is shared and keeps its value, so the next collision goes on from
                // there. With id 1 taken and the counter at 0, the first try is 1 + 1 + 3000 =
                // 3002. The number of tries is limited so the lock cannot be held endlessly.
                ++s.handleCounter;
                handle = id + s.handleCounter + 3000;
            }
            if (HandleTaken(s, handle)) {
                handle = ATAPI_ERR_ARGUMENT;
            } else {
                const int n = WaitCount(s);
                // The entry ties the handle to the terminal's own id. Which terminal it belongs to
                // is not recorded until ATAPITelnetDataRegister puts the handle in a tap.
                s.waits[n] = {id, handle};
                s.waitCount = n + 1;
            }
        }
    }
    // No handle refers to the wait the terminal made, so it is ended again; nobody else could do
    // it.
    if (handle < 0) SendPlain(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITEND, id);
    return handle;
}

int WINAPI ATAPIWaitEnd(int handle) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    HWND terminal = nullptr;
    int id = 0;
    {
        TableLock lock;
        ATAPI_SHAREDDATA& s = *Shared();
        const ATAPI_TAPRECORD* r = TapOf(s, handle);
        const int w = WaitIndex(s, handle);
        // Both are needed: the terminal is found through the tap and its id through the wait
        // table. A handle that was never registered therefore cannot be ended here.
        if (!r || w < 0) return ATAPI_ERR_HANDLE;
        terminal = ToHwnd(r->terminal);
        id = s.waits[w].id;
        // The tap keeps the handle until it is unregistered, so the number is not given out again
        // before that.
        RemoveWait(s, w);
    }
    return SendPlain(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITEND, id);
}

int WINAPI ATAPIWaitAddLine(int handle, LPCSTR text, int length) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!text || length < 0) return ATAPI_ERR_ARGUMENT;
    const std::string_view given(text, length > 0 ? static_cast<std::size_t>(length) : std::strlen(text));
    const WaitTarget t = Target(handle);
    // The two marks below need only the tap, because they concern the terminal and not one wait.
    // They change this process's list, send nothing and answer 1.
    if (!t.tapped) return ATAPI_ERR_HANDLE;
    auto& strip = D().stripNul;
    if (given == ATAPI_MARK_STARTNOZERO) {
        // The check for an existing entry keeps the list free of duplicates. When it is full the
        // mark has no effect, though the answer is still 1.
        if (!Strips(t.terminal) && strip.size() < kMaxStripWindows) strip.push_back(t.terminal);
        return 1;
    }
    if (given == ATAPI_MARK_STOPNOZERO) {
        strip.erase(std::remove(strip.begin(), strip.end(), t.terminal), strip.end());
        return 1;
    }
    if (!t.entered) return ATAPI_ERR_HANDLE;
    Block<ATAPI_DATABLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    // A length of 0 passes through the min unchanged and still means NUL-terminated text; longer
    // lines are cut.
    FillData(*block.get(), t.id, text, std::min(length, ATAPI_TEXT_MAX));
    // The bare address is sent only when the terminal is its own client. Otherwise Deliver gets
    // the block, since an address means nothing in another process.
    if (t.client == t.terminal)
        return SendPlain(t.terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITADDLINE, reinterpret_cast<LPARAM>(block.get()));
    return Deliver(t.terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITADDLINE, block.get());
}

int WINAPI ATAPIWaitForText(int handle) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    const WaitTarget t = Target(handle);
    // Records can outlive their terminal, so the window is checked as well as the tables.
    if (!t.tapped || !t.entered || !IsWindow(t.terminal)) return ATAPI_ERR_HANDLE;
    return SendPlain(t.terminal, WM_ATAPI_REQUEST, ATAPI_REQ_WAITFORTEXT, t.id);
}

int WINAPI ATAPIWaitSendData(int handle, LPCSTR data, int length) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!data) return ATAPI_ERR_ARGUMENT;
    return Feed(handle, data, length);
}

int WINAPI ATAPITelnetDataRegister(HWND terminal, HWND client, UINT message, WPARAM wParam, LPARAM, int handle) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!terminal || !client || !IsWindow(terminal) || !IsWindow(client)) return ATAPI_ERR_WINDOW;
    {
        TableLock lock;
        ATAPI_SHAREDDATA& s = *Shared();
        const int n = TapCount(s);
        for (int i = 0; i < n; ++i) {
            ATAPI_TAPRECORD& r = s.taps[i];
            if (r.client != ToDword(client) || r.terminal != ToDword(terminal)) continue;
            // With a negative handle no wait is added: the existing record's notification is
            // switched on with the new message. The terminal was told to tap when the record was
            // made, so nothing is sent.
            if (handle < 0) {
                r.active = 1;
                r.message = static_cast<std::uint16_t>(message);
                return ATAPI_OK;
            }
            const int w = TapWaitCount(r);
            // A handle already in the list or a full list is refused, so a handle appears at most
            // once in a record and one unregister takes it out.
            if (std::find(r.waits, r.waits + w, handle) != r.waits + w || w >= ATAPI_MAX_TAP_WAITS)
                return ATAPI_ERR_ARGUMENT;
            r.waits[w] = handle;
            r.waitCount = w + 1;
            return ATAPI_OK;
        }
        if (n >= ATAPI_MAX_TAPS && !DropDeadTaps(s)) return ATAPI_ERR_ARGUMENT;
        // The count is read again because the sweep may have lowered it; n could point past the
        // new end.
        ATAPI_TAPRECORD& r = s.taps[TapCount(s)];
        r = {};
        r.client = ToDword(client);
        r.terminal = ToDword(terminal);
        r.message = static_cast<std::uint16_t>(message);
        r.wParam = static_cast<std::uint16_t>(wParam);
        // A message of 0 makes a record that only carries waits, and ATAPIIncomingData then posts
        // no notice for it.
        r.active = message != 0;
        if (handle >= 0) {
            r.waits[0] = handle;
            r.waitCount = 1;
        }
        D().position = 0;
        s.tapCount = TapCount(s) + 1;
    }
    // Sent after the lock is released, and only for a new record.
    SendPlain(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_TAPON, 0);
    return ATAPI_OK;
}

int WINAPI ATAPITelnetDataUnregister(HWND client, int handle) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    if (!IsWindow(client)) return ATAPI_ERR_WINDOW;
    TableLock lock;
    ATAPI_SHAREDDATA& s = *Shared();
    const int n = TapCount(s);
    for (int i = 0; i < n; ++i) {
        ATAPI_TAPRECORD& r = s.taps[i];
        // A negative handle silences the client's first record but keeps it, so waits listed there
        // go on being fed.
        if (handle < 0) {
            if (r.client != ToDword(client)) continue;
            r.active = 0;
            r.message = 0;
            return ATAPI_OK;
        }
        const int w = TapWaitCount(r);
        auto* at = std::find(r.waits, r.waits + w, handle);
        if (at == r.waits + w) continue;
        // The handle was found, so w is at least 1 and the slot cleared below exists. A record
        // that loses its last wait is removed whole, its notification with it.
        std::move(at + 1, r.waits + w, at);
        r.waits[w - 1] = 0;
        r.waitCount = w - 1;
        if (r.waitCount == 0) RemoveTap(s, i);
        return ATAPI_OK;
    }
    return ATAPI_ERR_ARGUMENT;
}

int WINAPI ATAPITelnetDataGet(HWND client, LPSTR buffer, int length, int* outLength) {
    return ATAPITelnetDataGetInternal(client, buffer, length, outLength, 0);
}

int WINAPI ATAPITelnetDataGetInternal(HWND window, LPSTR buffer, int length, int* outLength, int inside) {
    if (!Ready()) return ATAPI_ERR_UNDELIVERED;
    // An inside read takes the chunk held in this process. Of 25 bytes read 10 at a time, the
    // first two calls give 10 and ATAPI_ERR_ARGUMENT, meaning more is left, and the third gives 5
    // and ATAPI_OK.
    if (inside) {
        Delivery& d = D();
        if (!IsWindow(window) || !d.held || !buffer || length <= 0) return ATAPI_ERR_WINDOW;
        // The min keeps the unsigned subtraction from wrapping if the position lies past the end.
        const std::size_t rest = d.chunk.size() - std::min(d.position, d.chunk.size());
        if (rest <= static_cast<std::size_t>(length)) {
            std::memcpy(buffer, d.chunk.data() + d.position, rest);
            if (outLength) *outLength = static_cast<int>(rest);
            d.position = 0;
            return ATAPI_OK;
        }
        std::memcpy(buffer, d.chunk.data() + d.position, static_cast<std::size_t>(length));
        // The terminator lands behind the requested bytes, so a partial read needs a buffer of
        // length + 1. The final piece above gets no terminator.
        buffer[length] = '\0';
        d.position += static_cast<std::size_t>(length);
        if (outLength) *outLength = length;
        return ATAPI_ERR_ARGUMENT;
    }

    if (!buffer || length <= 0) return ATAPI_ERR_ARGUMENT;
    Block<ATAPI_DATABLOCK> block;
    if (!block) return ATAPI_ERR_ARGUMENT;
    // At most 6999, so the terminal's terminator of a partial read stays in the block.
    const int wanted = std::min(length, ATAPI_TEXT_MAX - 1);
    // The id field carries the number of bytes wanted on the way out; the terminal's answer comes
    // back in length and data.
    block->id = wanted;
    HWND terminal = nullptr;
    {
        TableLock lock;
        ATAPI_SHAREDDATA& s = *Shared();
        const int n = TapCount(s);
        // The first record with this client decides, so a client tapping several terminals reads
        // from the earliest one in the table.
        for (int i = 0; i < n && !terminal; ++i)
            if (s.taps[i].client == ToDword(window)) terminal = ToHwnd(s.taps[i].terminal);
    }
    if (!terminal) return ATAPI_ERR_WINDOW;
    const int r = Deliver(terminal, WM_ATAPI_REQUEST, ATAPI_REQ_DATAGET, block.get());
    if (r == ATAPI_OK || r == ATAPI_ERR_ARGUMENT) {
        // The length was filled in by the other side, so it is limited to what was asked for
        // before anything is copied into the caller's buffer.
        const int got = std::clamp<int>(block->length, 0, wanted);
        std::memcpy(buffer, block->data, static_cast<std::size_t>(got));
        if (outLength) *outLength = got;
    }
    return r;
}

int WINAPI ATAPIIncomingData(HWND terminal, LPCSTR data, int length) {
    if (!Ready() || !data || length <= 0) return 0;
    Delivery& d = D();
    // Stored before the notices go out, because clients fetch the chunk from inside their
    // handlers.
    d.chunk.assign(data, static_cast<std::size_t>(length));
    d.held = true;
    d.position = 0;

    struct Notice {
        HWND client;
        UINT message;
        WPARAM wParam;
    };
    // Collected under the lock and used after it is released: a notified client calls back into
    // functions that take the same lock.
    std::vector<Notice> notices;
    std::vector<int> handles;
    {
        TableLock lock;
        const ATAPI_SHAREDDATA& s = *Shared();
        const int n = TapCount(s);
        for (int i = 0; i < n; ++i) {
            const ATAPI_TAPRECORD& r = s.taps[i];
            if (r.terminal != ToDword(terminal)) continue;
            if (r.active && r.message) notices.push_back({ToHwnd(r.client), r.message, r.wParam});
            handles.insert(handles.end(), r.waits, r.waits + TapWaitCount(r));
        }
    }
    // A client may have closed since the list was made, hence the window check. All notices go out
    // before any wait is fed.
    for (const Notice& n : notices)
        if (IsWindow(n.client)) SendMessageA(n.client, n.message, n.wParam, 0);
    // A handler may hand in another chunk meanwhile: feed this one.
    const std::string chunk(data, static_cast<std::size_t>(length));
    // The answers are ignored, so a handle whose wait has ended does not keep the others from
    // getting the chunk.
    for (int h : handles) Feed(h, chunk.data(), length);
    return 1;
}
