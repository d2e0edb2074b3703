#include "tvdynbuf.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Records added wait in memory and reach the file in blocks of this many
// (fewer when the ring is smaller), so that a scrolling screen costs one
// write per block instead of one per row.
constexpr int kBlockRecords = 64;

struct BUFFER {
    int fd;
    int capacity;
    int recordSize;
    unsigned long long added;
    // The records not yet written: those added from `firstPending` on.
    std::vector<char> pending;
    unsigned long long firstPending = 0;
    int BlockRecords() const { return std::min(kBlockRecords, capacity); }
};

off_t Offset(const BUFFER& b, unsigned long long k) {
    return static_cast<off_t>(k % static_cast<unsigned>(b.capacity)) * b.recordSize;
}

// Writes the waiting records, in at most two writes when they wrap round
// the end of the ring. False when the file took fewer bytes.
bool Flush(BUFFER& b) {
    const char* p = b.pending.data();
    unsigned long long k = b.firstPending;
    while (k < b.added) {
        const unsigned long long untilWrap = static_cast<unsigned>(b.capacity) - k % static_cast<unsigned>(b.capacity);
        const unsigned long long n = std::min(b.added - k, untilWrap);
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(b.recordSize);
        if (pwrite(b.fd, p, bytes, Offset(b, k)) != static_cast<ssize_t>(bytes)) {
            b.pending.clear();
            b.firstPending = b.added;
            return false;
        }
        p += bytes;
        k += n;
    }
    b.pending.clear();
    b.firstPending = b.added;
    return true;
}

std::mutex g_lock;
std::map<int, BUFFER> g_buffers;
int g_nextHandle = 1;

BUFFER* Find(int handle) {
    auto it = g_buffers.find(handle);
    return it == g_buffers.end() ? nullptr : &it->second;
}

}  // namespace

int VBUF_Create(const VBUFPARAMS* params) {
    if (!params || params->capacity == 0 || params->recordSize == 0) return -1;
    char name[sizeof params->fileName + 1] = {};
    for (size_t i = 0; i < sizeof params->fileName && params->fileName[i]; ++i) name[i] = params->fileName[i];
    if (!name[0]) return -1;
    const int fd = open(name, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return -1;
    std::lock_guard<std::mutex> lock(g_lock);
    const int handle = g_nextHandle++;
    BUFFER& b = g_buffers[handle];
    b.fd = fd;
    b.capacity = params->capacity;
    b.recordSize = params->recordSize;
    b.added = 0;
    b.pending.reserve(static_cast<size_t>(b.BlockRecords()) * static_cast<size_t>(b.recordSize));
    return handle;
}

int VBUF_Add(int handle, int count, const void* records, int size) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b || !records || count < 0 || size != b->recordSize) return -1;
    const char* p = static_cast<const char*>(records);
    for (int i = 0; i < count; ++i) {
        b->pending.insert(b->pending.end(), p + static_cast<size_t>(i) * size, p + static_cast<size_t>(i + 1) * size);
        ++b->added;
        if (b->added - b->firstPending >= static_cast<unsigned>(b->BlockRecords()) && !Flush(*b)) return -1;
    }
    return count;
}

int VBUF_Read(int handle, int, int slot, void* destination, int size) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b || !destination || slot < 1 || slot > b->capacity || size <= 0 || size > b->recordSize) return -1;
    if (static_cast<unsigned long long>(slot) > b->added) return -1;
    // The record last added to the slot may still be waiting in memory.
    if (b->added > b->firstPending) {
        const unsigned long long cap = static_cast<unsigned>(b->capacity);
        const unsigned long long last = b->added - 1;
        const unsigned long long k = last - (last % cap + cap - static_cast<unsigned long long>(slot - 1)) % cap;
        if (k >= b->firstPending && k <= last) {
            const char* src = b->pending.data() + static_cast<size_t>(k - b->firstPending) * b->recordSize;
            std::copy(src, src + size, static_cast<char*>(destination));
            return size;
        }
    }
    const off_t at = static_cast<off_t>(slot - 1) * b->recordSize;
    const ssize_t n = pread(b->fd, destination, static_cast<size_t>(size), at);
    return n == size ? size : -1;
}

int VBUF_Destroy(int handle) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b) return -1;
    const bool written = Flush(*b);
    close(b->fd);
    g_buffers.erase(handle);
    return written ? 0 : -1;
}
