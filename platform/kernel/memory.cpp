// Global and local memory blocks.
//
// Every block, fixed or moveable, is in one process-wide table, so that a
// stale or made-up handle is recognised and refused instead of being handed
// to free(). Fixed blocks are keyed by their address (malloc addresses are
// 16-aligned); moveable blocks by a handle value that is 2 modulo 8, so it can
// never be an address nor a kernel object handle (multiples of 4).
#include <platform/kernel.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/sysinfo.h>
#include <unordered_map>

#ifndef ERROR_DISCARDED
#define ERROR_DISCARDED 157L
#endif

namespace {

constexpr std::uintptr_t kFirstMoveable = 0x00010002;
constexpr std::uintptr_t kMoveableStep = 8;
constexpr std::uintptr_t kLastMoveable = 0x7ffffff2;
// A 32-bit program could never hold more; larger requests are refused
// rather than handed to an allocator that may abort on them.
constexpr SIZE_T kMaxBlock = 0x7fffffff;
constexpr unsigned kMaxReportedLocks = 0xff;

// The block attributes both families share, in the global family's bits.
struct Attributes {
    bool moveable = false;
    bool zeroInit = false;
    bool modify = false;
    bool discardable = false;
    bool share = false;
};

struct Block {
    std::byte* data = nullptr;  // null while discarded
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    bool moveable = false;
    bool discardable = false;
    bool share = false;
    unsigned locks = 0;
};

struct Table {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::unordered_map<const void*, std::uintptr_t> moveableByData;
    std::uintptr_t next = kFirstMoveable;
};

Table& Blocks() {
    static Table* table = new Table;  // outlives static destructors
    return *table;
}

std::uintptr_t KeyOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
HGLOBAL HandleOf(std::uintptr_t key) { return reinterpret_cast<HGLOBAL>(key); }

Attributes FromGlobal(UINT flags) {
    return {(flags & GMEM_MOVEABLE) != 0, (flags & GMEM_ZEROINIT) != 0, (flags & GMEM_MODIFY) != 0,
            (flags & GMEM_DISCARDABLE) != 0, (flags & GMEM_DDESHARE) != 0};
}

Attributes FromLocal(UINT flags) {
    return {(flags & LMEM_MOVEABLE) != 0, (flags & LMEM_ZEROINIT) != 0, (flags & LMEM_MODIFY) != 0,
            (flags & LMEM_DISCARDABLE) != 0, false};
}

std::byte* NewData(SIZE_T bytes, bool zero) {
    SIZE_T n = std::max<SIZE_T>(bytes, 1);
    return static_cast<std::byte*>(zero ? std::calloc(n, 1) : std::malloc(n));
}

// Caller holds the table lock.
std::uintptr_t NextMoveableKey(Table& t) {
    for (std::uintptr_t tries = 0; tries < (kLastMoveable - kFirstMoveable) / kMoveableStep; ++tries) {
        std::uintptr_t key = t.next;
        t.next = t.next + kMoveableStep > kLastMoveable ? kFirstMoveable : t.next + kMoveableStep;
        if (!t.blocks.contains(key)) return key;
    }
    return 0;
}

HGLOBAL Allocate(Attributes a, SIZE_T bytes) {
    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Block b;
    b.moveable = a.moveable;
    b.discardable = a.moveable && a.discardable;
    b.share = a.share;
    // A moveable block of no bytes starts out discarded, as on Win32.
    if (!a.moveable || bytes > 0) {
        b.data = NewData(bytes, a.zeroInit);
        if (!b.data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b.size = bytes;
        b.capacity = std::max<SIZE_T>(bytes, 1);
    }
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    std::uintptr_t key = a.moveable ? NextMoveableKey(t) : KeyOf(b.data);
    if (key == 0) {
        std::free(b.data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (b.moveable && b.data) t.moveableByData[b.data] = key;
    t.blocks[key] = b;
    return HandleOf(key);
}

// Caller holds the table lock. Sets ERROR_INVALID_HANDLE when not found.
Block* Find(Table& t, HGLOBAL h) {
    auto it = t.blocks.find(KeyOf(h));
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return &it->second;
}

HGLOBAL Reallocate(HGLOBAL h, SIZE_T bytes, Attributes a) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    if (!b) return nullptr;
    const std::uintptr_t key = KeyOf(h);

    if (a.modify) {
        if (!b->moveable && a.moveable) {
            // A fixed block turned moveable keeps its data but gets a handle.
            std::uintptr_t newKey = NextMoveableKey(t);
            if (newKey == 0) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
            Block moved = *b;
            moved.moveable = true;
            moved.locks = 0;
            moved.discardable = a.discardable;
            t.blocks.erase(key);
            t.moveableByData[moved.data] = newKey;
            t.blocks[newKey] = moved;
            return HandleOf(newKey);
        }
        if (b->moveable) b->discardable = a.discardable;
        return h;
    }

    if (bytes > kMaxBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (bytes == 0 && b->moveable && b->locks == 0) {
        if (b->data) {
            t.moveableByData.erase(b->data);
            std::free(b->data);
        }
        b->data = nullptr;
        b->size = 0;
        b->capacity = 0;
        return h;
    }
    if (!b->data) {
        b->data = NewData(bytes, a.zeroInit);
        if (!b->data) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        b->size = bytes;
        b->capacity = std::max<SIZE_T>(bytes, 1);
        t.moveableByData[b->data] = key;
        return h;
    }
    if (bytes <= b->capacity) {
        if (a.zeroInit && bytes > b->size) std::memset(b->data + b->size, 0, bytes - b->size);
        b->size = bytes;
        return h;
    }
    // Growing needs new room. A fixed block, or a locked moveable one, may
    // only move when the caller allows it; callers holding its address
    // would otherwise be left pointing at freed memory.
    const bool mayMove = b->moveable ? (b->locks == 0 || a.moveable) : a.moveable;
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::byte* data = NewData(bytes, false);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memcpy(data, b->data, b->size);
    if (a.zeroInit) std::memset(data + b->size, 0, bytes - b->size);
    if (b->moveable) t.moveableByData.erase(b->data);
    std::free(b->data);
    if (b->moveable) {
        t.moveableByData[data] = key;
        b->data = data;
        b->size = bytes;
        b->capacity = bytes;
        return h;
    }
    Block moved = *b;
    moved.data = data;
    moved.size = bytes;
    moved.capacity = bytes;
    t.blocks.erase(key);
    t.blocks[KeyOf(data)] = moved;
    return HandleOf(KeyOf(data));
}

LPVOID Lock(HGLOBAL h) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    if (!b) return nullptr;
    if (!b->data) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (b->moveable) ++b->locks;
    return b->data;
}

BOOL Unlock(HGLOBAL h) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    if (!b) return FALSE;
    // Fixed blocks have no lock count and count as always locked.
    if (!b->moveable) return TRUE;
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks > 0) return TRUE;
    SetLastError(NO_ERROR);
    return FALSE;
}

HGLOBAL Free(HGLOBAL h) {
    if (!h) return nullptr;
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    if (!b) return h;
    // A locked block is freed too, as Win32 does.
    if (b->moveable && b->data) t.moveableByData.erase(b->data);
    std::free(b->data);
    t.blocks.erase(KeyOf(h));
    return nullptr;
}

SIZE_T Size(HGLOBAL h) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    return b ? b->size : 0;
}

HGLOBAL HandleOfAddress(LPCVOID p) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    if (auto it = t.moveableByData.find(p); it != t.moveableByData.end()) return HandleOf(it->second);
    // A fixed block's address is its handle; a moveable handle names itself.
    if (p && t.blocks.contains(KeyOf(p))) return HandleOf(KeyOf(p));
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

UINT Flags(HGLOBAL h, UINT discardableBit) {
    Table& t = Blocks();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, h);
    if (!b) return GMEM_INVALID_HANDLE;
    UINT flags = std::min(b->locks, kMaxReportedLocks);
    if (b->discardable) flags |= discardableBit;
    if (b->moveable && !b->data) flags |= GMEM_DISCARDED;
    if (b->share) flags |= GMEM_DDESHARE;
    return flags;
}

bool ValidFlags(UINT flags, UINT valid) {
    if ((flags & ~valid) == 0) return true;
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes) {
    if (!ValidFlags(uFlags & ~GMEM_MODIFY, GMEM_VALID_FLAGS)) return nullptr;
    return Allocate(FromGlobal(uFlags), dwBytes);
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags) {
    if (!ValidFlags(uFlags, GMEM_VALID_FLAGS | GMEM_MODIFY)) return nullptr;
    return Reallocate(hMem, dwBytes, FromGlobal(uFlags));
}

LPVOID GlobalLock(HGLOBAL hMem) { return Lock(hMem); }
BOOL GlobalUnlock(HGLOBAL hMem) { return Unlock(hMem); }
HGLOBAL GlobalFree(HGLOBAL hMem) { return Free(hMem); }
SIZE_T GlobalSize(HGLOBAL hMem) { return Size(hMem); }
HGLOBAL GlobalHandle(LPCVOID pMem) { return HandleOfAddress(pMem); }
UINT GlobalFlags(HGLOBAL hMem) { return Flags(hMem, GMEM_DISCARDABLE); }
HGLOBAL GlobalDiscard(HGLOBAL hMem) { return Reallocate(hMem, 0, FromGlobal(GMEM_MOVEABLE)); }

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
    if (!ValidFlags(uFlags & ~LMEM_MODIFY, LMEM_VALID_FLAGS)) return nullptr;
    return Allocate(FromLocal(uFlags), uBytes);
}

HLOCAL LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) {
    if (!ValidFlags(uFlags, LMEM_VALID_FLAGS | LMEM_MODIFY)) return nullptr;
    return Reallocate(hMem, uBytes, FromLocal(uFlags));
}

LPVOID LocalLock(HLOCAL hMem) { return Lock(hMem); }
BOOL LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
HLOCAL LocalFree(HLOCAL hMem) { return Free(hMem); }
SIZE_T LocalSize(HLOCAL hMem) { return Size(hMem); }
HLOCAL LocalHandle(LPCVOID pMem) { return HandleOfAddress(pMem); }
UINT LocalFlags(HLOCAL hMem) { return Flags(hMem, LMEM_DISCARDABLE); }
HLOCAL LocalDiscard(HLOCAL hMem) { return Reallocate(hMem, 0, FromLocal(LMEM_MOVEABLE)); }

void GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
    if (!lpBuffer) return;
    // Callers were written for a 32-bit address space and print these with
    // "%d": figures are held below 2 GB so they stay positive.
    constexpr SIZE_T kCap = 0x7fffffff;
    constexpr SIZE_T kUserSpace = 0x7ffe0000;
    struct sysinfo si {};
    sysinfo(&si);
    const SIZE_T unit = si.mem_unit ? si.mem_unit : 1;
    const SIZE_T total = static_cast<SIZE_T>(si.totalram) * unit;
    const SIZE_T avail = static_cast<SIZE_T>(si.freeram + si.bufferram) * unit;
    const SIZE_T swapTotal = static_cast<SIZE_T>(si.totalswap) * unit;
    const SIZE_T swapFree = static_cast<SIZE_T>(si.freeswap) * unit;
    lpBuffer->dwLength = sizeof(MEMORYSTATUS);
    lpBuffer->dwMemoryLoad = total ? static_cast<DWORD>(100 - (avail * 100) / total) : 0;
    lpBuffer->dwTotalPhys = std::min(total, kCap);
    lpBuffer->dwAvailPhys = std::min(avail, kCap);
    lpBuffer->dwTotalPageFile = std::min(total + swapTotal, kCap);
    lpBuffer->dwAvailPageFile = std::min(avail + swapFree, kCap);
    lpBuffer->dwTotalVirtual = kUserSpace;
    lpBuffer->dwAvailVirtual = std::min(kUserSpace, lpBuffer->dwAvailPageFile);
}
