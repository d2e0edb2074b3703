// The stack-window check that the libraries needing the stack carry in their
// own load and unload: find the stack program's window, and load this
// library (which starts the program) when it is not there.
#include "core32_internal.h"

#include <platform/module.h>

namespace {

struct StackCheck {
    HINSTANCE instance = nullptr;
    bool attached = false;
    HMODULE core = nullptr;
    HWND window = nullptr;
};
StackCheck gCheck;

}  // namespace

HWND StackWindowFind(void) {
    if (!gCheck.instance) return nullptr;
    if (gCheck.attached) return gCheck.window;
    HWND found = FindWindowA("ZarnClass", nullptr);
    gCheck.window = found && IsWindow(found) ? found : nullptr;
    return gCheck.window;
}

BOOL StackWindowAttach(HINSTANCE instance) {
    if (gCheck.attached || !instance) return FALSE;
    gCheck.instance = instance;
    if (StackWindowFind()) {
        gCheck.attached = true;
        return TRUE;
    }
    HMODULE core = LoadLibraryA("TVCORE32.DLL");
    if (!core) return FALSE;
    gCheck.core = core;
    if (StackWindowFind()) gCheck.attached = true;
    return TRUE;
}

BOOL StackWindowDetach(void) {
    if (!gCheck.attached || !gCheck.instance) return FALSE;
    gCheck.attached = false;
    if (gCheck.core) {
        FreeLibrary(gCheck.core);
        gCheck.core = nullptr;
    }
    return StackWindowFind() ? TRUE : FALSE;
}
