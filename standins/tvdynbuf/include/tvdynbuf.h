// The growable record buffer library, as the scroll-back history calls it.
#pragma once

#include <platform/types.h>

#define TVDYNBUFAPI TV_EXTERN_C TVAPI_EXPORT

// Parameter block of VBUF_Create: kind, records, growth step, record size
// (each 16 bits) and the name of the backing file.
#pragma pack(push, 1)
struct VBUFPARAMS {
    WORD kind;
    WORD capacity;
    WORD growth;
    WORD recordSize;
    char fileName[128];
};
#pragma pack(pop)
static_assert(sizeof(VBUFPARAMS) == 136);

// A handle, -1 when the buffer cannot be made (no capacity, no record size,
// the file cannot be opened).
TVDYNBUFAPI int VBUF_Create(const VBUFPARAMS* params);
// Adds count records of size bytes each; the k-th record added since the
// buffer was made lands in slot (k mod capacity) + 1. The count written, -1
// on failure.
TVDYNBUFAPI int VBUF_Add(int handle, int count, const void* records, int size);
// Reads the first size bytes of a slot (1-based); the bytes read, -1 on
// failure (bad handle or slot, a slot never written).
TVDYNBUFAPI int VBUF_Read(int handle, int count, int slot, void* destination, int size);
// Closes the buffer; the file stays for the caller to delete.
TVDYNBUFAPI int VBUF_Destroy(int handle);
