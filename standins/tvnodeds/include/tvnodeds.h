// The node library's two entries the node program links: it hands the
// library the node mapping and its slot once, then forwards each node request
// (window message 2982) with its code, its value and the value's high word.
#pragma once

#include <platform/win32.h>

#define TVNODEDSAPI TV_EXTERN_C TVAPI_EXPORT

// Keeps the view of the node mapping and the node slot of this process.
TVNODEDSAPI void NDSSetMemFile(LPVOID view, int slot);
// One node request; the answer is stored by the node program in its slot.
TVNODEDSAPI DWORD NDSDispDSCall(WPARAM code, LPARAM value, WORD high);
