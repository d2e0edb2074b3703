// String and memory functions; blocks come from this library's own heap and
// carry their size in front.
#include "fileio_internal.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>

namespace {

// Each heap block starts with this header holding the size asked for, and callers get the address
// just behind it. HeaderOf steps back over it, so a block from TV_Malloc must be resized, measured
// and freed through the functions here. The string functions check for null and then hand over to
// the C library.
struct alignas(16) BlockHeader {
    DWORD size;
};

BlockHeader* HeaderOf(LPVOID block) { return static_cast<BlockHeader*>(block) - 1; }

}  // namespace

LPSTR WINAPI _hstrcpy(LPSTR out, LPCSTR source) {
    if (!out || !source) return nullptr;
    return std::strcpy(out, source);
}

LPSTR WINAPI _hstrncpy(LPSTR out, LPCSTR source, int n) {
    if (!out || !source || n <= 0) {
        // A count of zero or less still empties the buffer, although the answer is null.
        if (out) out[0] = '\0';
        return nullptr;
    }
    // Pads with zeros up to n, but adds no terminator when source has n or more characters.
    return std::strncpy(out, source, static_cast<size_t>(n));
}

int WINAPI _hstrlen(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int WINAPI _hstrcmp(LPCSTR a, LPCSTR b) {
    if (!a || !b) return 0;
    return lstrcmpA(a, b);
}

int WINAPI _hstrncmp(LPCSTR a, LPCSTR b, int n) {
    if (!a || !b || n <= 0) return 0;
    return std::strncmp(a, b, static_cast<size_t>(n));
}

LPSTR WINAPI _hstrcat(LPSTR out, LPCSTR source) {
    if (!out || !source) return nullptr;
    return std::strcat(out, source);
}

LPVOID WINAPI _hmemset(LPVOID buffer, int byte, int n) {
    if (!buffer || n <= 0) return nullptr;
    return std::memset(buffer, byte, static_cast<size_t>(n));
}

LPVOID WINAPI _hmemcpy(LPVOID out, LPCVOID source, int n) {
    if (!out || !source || n <= 0) return nullptr;
    // memmove allows the two ranges to overlap.
    return std::memmove(out, source, static_cast<size_t>(n));
}

LPSTR WINAPI _hstrchr(LPCSTR text, int character) {
    if (!text) return nullptr;
    return const_cast<LPSTR>(std::strchr(text, character));
}

LPSTR WINAPI _hstrstr(LPCSTR text, LPCSTR pattern) {
    if (!text || !pattern) return nullptr;
    return const_cast<LPSTR>(std::strstr(text, pattern));
}

void WINAPI TV_Free(LPVOID block) {
    if (block) std::free(HeaderOf(block));
}

LPVOID WINAPI TV_Malloc(DWORD size) {
    auto* header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + size));
    if (!header) return nullptr;
    header->size = size;
    return header + 1;
}

LPVOID WINAPI TV_ReAlloc(LPVOID block, DWORD size) {
    if (!block) return TV_Malloc(size);
    BlockHeader* old = HeaderOf(block);
    // Read before realloc, which may release the old header.
    DWORD previous = old->size;
    auto* header = static_cast<BlockHeader*>(std::realloc(old, sizeof(BlockHeader) + size));
    // The old block is still valid here and still belongs to the caller.
    if (!header) return nullptr;
    // Only the grown part is cleared: from 10 to 100 bytes, the 90 bytes from offset 10.
    if (size > previous) std::memset(reinterpret_cast<BYTE*>(header + 1) + previous, 0, size - previous);
    header->size = size;
    return header + 1;
}

int WINAPI TV_GarbageCollect(void) {
    malloc_trim(0);
    return 0;
}

DWORD WINAPI TV_SizeOfMemory(LPVOID block) { return block ? HeaderOf(block)->size : 0; }
