// Byte rings on global memory. Every copy is at most two memcpy spans: the
// part up to the end of the data area and the part that wraps to its start.
#include "cbuf.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

namespace {

// The handle isn't handed out: callers keep only the locked pointer, and FreeLocked gets the
// handle back from it through GlobalHandle. If the lock fails, the block is freed at once and the
// null pointer returned.
void* LockedBlock(UINT flags, std::size_t bytes) {
    HGLOBAL h = GlobalAlloc(flags, bytes);
    if (!h) return nullptr;
    void* p = GlobalLock(h);
    if (!p) GlobalFree(h);
    return p;
}

void FreeLocked(void* p) {
    if (HGLOBAL h = GlobalHandle(p)) {
        GlobalUnlock(h);
        GlobalFree(h);
    }
}

// Copies `n` bytes of the content starting `offset` bytes after the oldest.
void CopyOut(const CBUF* ring, int offset, BYTE* to, int n) {
    int start = ring->readPos + offset;
    // One subtraction is enough, because readPos is below capacity and offset does not exceed it.
    // With capacity 10, readPos 8 and n 5 at offset 0, two bytes come from index 8 and three from
    // index 0.
    if (start >= ring->capacity) start -= ring->capacity;
    int first = std::min(n, ring->capacity - start);
    std::memcpy(to, ring->data + start, static_cast<std::size_t>(first));
    if (n > first) std::memcpy(to + first, ring->data, static_cast<std::size_t>(n - first));
}

// The caller clamps `n` to `used` first, so `used` can't go negative and the read position passes
// the end at most once.
void Advance(CBUF* ring, int n) {
    ring->used -= n;
    ring->readPos += n;
    if (ring->readPos >= ring->capacity) ring->readPos -= ring->capacity;
}

}  // namespace

bool ConnIsOwnBlock(const void* p, std::size_t bytes) {
    if (!p) return false;
    HGLOBAL h = GlobalHandle(p);
    return h && GlobalSize(h) >= bytes;
}

void* CONNMemAlloc(std::size_t bytes) { return LockedBlock(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, bytes); }

void CONNMemFree(void* p) {
    if (p) FreeLocked(p);
}

CBUF* CBUF_Allocate(int size) {
    if (size <= 0) return nullptr;
    // Zero filling also sets `used` and `readPos` to 0, so only the data pointer and the capacity
    // are left to fill in.
    auto* ring = static_cast<CBUF*>(LockedBlock(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CBUF)));
    if (!ring) return nullptr;
    ring->data = static_cast<BYTE*>(LockedBlock(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<std::size_t>(size)));
    if (!ring->data) {
        FreeLocked(ring);
        return nullptr;
    }
    ring->capacity = size;
    return ring;
}

int CBUF_Free(CBUF* ring) {
    if (!ConnIsOwnBlock(ring, sizeof(CBUF))) return 1;
    // The data block goes first, since its pointer lives in the header block freed next.
    if (ring->capacity > 0 && ConnIsOwnBlock(ring->data, static_cast<std::size_t>(ring->capacity)))
        FreeLocked(ring->data);
    FreeLocked(ring);
    return 0;
}

int CBUF_FreeSpace(const CBUF* ring) { return ring->capacity - ring->used; }
int CBUF_Used(const CBUF* ring) { return ring->used; }

// An empty ring still stores one zero byte, so the destination needs room for a byte even when `n`
// is 0. A negative `n` copies nothing.
int CBUF_Peek(const CBUF* ring, void* destination, int n) {
    auto* to = static_cast<BYTE*>(destination);
    if (ring->used <= 0) {
        *to = 0;
        return 0;
    }
    int take = std::clamp(n, 0, ring->used);
    CopyOut(ring, 0, to, take);
    return take;
}

int CBUF_Read(CBUF* ring, void* destination, int n) {
    int take = CBUF_Peek(ring, destination, n);
    if (take > 0) Advance(ring, take);
    return take;
}

int CBUF_Skip(CBUF* ring, int n) {
    if (ring->used <= 0) return 0;
    int take = std::clamp(n, 0, ring->used);
    Advance(ring, take);
    return take;
}

// Takes what fits and returns that count, so a short write is normal. With capacity 10, readPos 6,
// used 2 and n 9, room is 8: two bytes go to index 8, six to index 0, and the result is 8.
int CBUF_Write(CBUF* ring, const void* source, int n) {
    int room = ring->capacity - ring->used;
    if (room <= 0 || n <= 0) return 0;
    int take = std::min(n, room);
    int start = ring->readPos + ring->used;
    if (start >= ring->capacity) start -= ring->capacity;
    int first = std::min(take, ring->capacity - start);
    auto* from = static_cast<const BYTE*>(source);
    std::memcpy(ring->data + start, from, static_cast<std::size_t>(first));
    if (take > first) std::memcpy(ring->data, from + first, static_cast<std::size_t>(take - first));
    ring->used += take;
    return take;
}

void CBUF_Reset(CBUF* ring) {
    ring->used = 0;
    ring->readPos = 0;
}
