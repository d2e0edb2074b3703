// What the library's files share: the process's state, the lock on the
// shared tables, request blocks and their delivery.
#pragma once

#include <tvasciiapi.h>
#include <tvsessnames.h>

#include <cstring>

namespace tvasciiapi {

// True once the load made the semaphore, the section and the name handle; a
// program whose linked copy failed to attach still runs, and every export
// then answers as undelivered.
bool Ready();
ATAPI_SHAREDDATA* Shared();
SNS_HANDLE Names();

// Holds the semaphore guarding the shared tables for one read-modify-write.
// It waits as long as it takes: a holder that was killed gives its count back
// through the platform, and taking the lock from a live holder would let two
// writers corrupt the tables. No message is sent while it is held.
class TableLock {
public:
    TableLock();
    ~TableLock();
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

private:
    bool held_ = false;
};

// The counts as any process of the user may have written them, clamped to
// the tables' sizes. Call with the lock held.
int TapCount(const ATAPI_SHAREDDATA& s);
int WaitCount(const ATAPI_SHAREDDATA& s);
int TapWaitCount(const ATAPI_TAPRECORD& r);

// A request block: moveable, zero-filled, shareable global memory, locked
// while it lives, its first word set to its size.
template <class T>
class Block {
public:
    Block() {
        memory_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(T));
        if (memory_) p_ = static_cast<T*>(GlobalLock(memory_));
        if (p_) p_->size = sizeof(T);
    }
    ~Block() {
        if (p_) GlobalUnlock(memory_);
        if (memory_) GlobalFree(memory_);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    explicit operator bool() const { return p_ != nullptr; }
    T* get() const { return p_; }
    T* operator->() const { return p_; }

private:
    HGLOBAL memory_ = nullptr;
    T* p_ = nullptr;
};

// Delivers a request through tvipc; the handler's answer, or -22.
int Deliver(HWND window, UINT message, WPARAM code, void* block);
// A request whose lParam is a number, sent as a plain message.
int SendPlain(HWND window, UINT message, WPARAM code, LPARAM value);

inline DWORD ToDword(HWND h) { return static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(h)); }
inline HWND ToHwnd(DWORD v) { return reinterpret_cast<HWND>(static_cast<DWORD_PTR>(v)); }

// Copies at most `field - 1` bytes of `text` and a NUL into `out`.
inline void CopyText(char* out, std::size_t field, const char* text) {
    std::size_t n = text ? strnlen(text, field - 1) : 0;
    if (n) std::memcpy(out, text, n);
    out[n] = '\0';
}

// Per-process state of the waits (the wait file), dropped at unload.
void ReleaseWaitState();

}  // namespace tvasciiapi
