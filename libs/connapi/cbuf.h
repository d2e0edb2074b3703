// Ring-buffer operations the library uses internally; CBUF_Allocate and
// CBUF_Free are the exported pair (connapi.h).
#pragma once

#include <connapi/connapi.h>

TV_INTERNAL int CBUF_FreeSpace(const CBUF* ring);
TV_INTERNAL int CBUF_Used(const CBUF* ring);
TV_INTERNAL int CBUF_Read(CBUF* ring, void* destination, int n);
TV_INTERNAL int CBUF_Peek(const CBUF* ring, void* destination, int n);
TV_INTERNAL int CBUF_Skip(CBUF* ring, int n);
TV_INTERNAL int CBUF_Write(CBUF* ring, const void* source, int n);
// Empties a ring (used 0, read position 0).
TV_INTERNAL void CBUF_Reset(CBUF* ring);

// True when `p` is the start of a live global-memory block of at least
// `bytes` bytes: what the library accepts as its own writable memory.
TV_INTERNAL bool ConnIsOwnBlock(const void* p, std::size_t bytes);
// The library's blocks: zero-filled, moveable, shareable, locked at once.
TV_INTERNAL void* CONNMemAlloc(std::size_t bytes);
TV_INTERNAL void CONNMemFree(void* p);
