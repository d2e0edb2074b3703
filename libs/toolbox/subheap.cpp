// The sub-allocation heap interface: every block is a global memory block of
// its own, and the heap handle carries no state.
#include "toolbox_internal.h"

int WINAPI TVH_SubInitialize(DWORD* heap, DWORD) {
    if (heap) *heap = 1;
    return 1;
}

int WINAPI TVH_SubRelease(DWORD) { return 1; }

HGLOBAL WINAPI TVH_SubAlloc(DWORD, WORD flags, WORD size) { return GlobalAlloc(flags, size); }

HGLOBAL WINAPI TVH_SubFree(HGLOBAL block) {
    if (!block) return nullptr;
    return GlobalFree(block);
}

LPVOID WINAPI TVH_SubLock(HGLOBAL block) { return GlobalLock(block); }

BOOL WINAPI TVH_SubUnlock(HGLOBAL block) { return GlobalUnlock(block); }

WORD WINAPI TVH_SubSize(HGLOBAL block) {
    if (!GlobalLock(block)) return 0;
    SIZE_T size = GlobalSize(block);
    GlobalUnlock(block);
    return static_cast<WORD>(size);
}

int WINAPI TVH_Create(HWND window, int index, DWORD size) {
    DWORD heap = 0;
    TVH_SubInitialize(&heap, size);
    SetWindowLongA(window, index, static_cast<LONG>(heap));
    return 1;
}

int WINAPI TVH_Release(HWND window, int index) {
    TVH_SubRelease(static_cast<DWORD>(GetWindowLongA(window, index)));
    return 1;
}
