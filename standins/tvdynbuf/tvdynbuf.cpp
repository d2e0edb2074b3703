#include "tvdynbuf.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

struct BUFFER {
    int fd;
    int capacity;
    int recordSize;
    unsigned long long added;
};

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
    g_buffers[handle] = BUFFER{fd, params->capacity, params->recordSize, 0};
    return handle;
}

int VBUF_Add(int handle, int count, const void* records, int size) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b || !records || count < 0 || size != b->recordSize) return -1;
    const char* p = static_cast<const char*>(records);
    for (int i = 0; i < count; ++i) {
        const off_t at = static_cast<off_t>(b->added % static_cast<unsigned>(b->capacity)) * b->recordSize;
        if (pwrite(b->fd, p + static_cast<size_t>(i) * size, static_cast<size_t>(size), at) != size) return -1;
        ++b->added;
    }
    return count;
}

int VBUF_Read(int handle, int, int slot, void* destination, int size) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b || !destination || slot < 1 || slot > b->capacity || size <= 0 || size > b->recordSize) return -1;
    if (static_cast<unsigned long long>(slot) > b->added) return -1;
    const off_t at = static_cast<off_t>(slot - 1) * b->recordSize;
    const ssize_t n = pread(b->fd, destination, static_cast<size_t>(size), at);
    return n == size ? size : -1;
}

int VBUF_Destroy(int handle) {
    std::lock_guard<std::mutex> lock(g_lock);
    BUFFER* b = Find(handle);
    if (!b) return -1;
    close(b->fd);
    g_buffers.erase(handle);
    return 0;
}
