// tvtoolbox's start-up: the per-process instance data and what lives in it.
#include "toolbox_internal.h"

namespace tvtoolbox {
namespace {

// Ties the library's per-process state to the entry point: attaching allocates a zeroed block,
// locks it for as long as the library stays loaded and creates the wait slots; detaching undoes
// both. Other code reaches the block through the two accessors at the end.
HGLOBAL g_instanceBlock = nullptr;
InstanceData* g_instance = nullptr;

BOOL WINAPI ToolboxMain(HINSTANCE instance, DWORD reason, LPVOID) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        g_instanceBlock = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(InstanceData));
        // A failed allocation does not stop the load, so Instance() and Module() can return null
        // and callers have to check.
        if (g_instanceBlock) {
            g_instance = static_cast<InstanceData*>(GlobalLock(g_instanceBlock));
            if (g_instance) g_instance->module = instance;
        }
        CreateWaitSlots();
        return TRUE;
    case DLL_PROCESS_DETACH:
        FreeWaitSlots();
        if (g_instanceBlock) {
            GlobalUnlock(g_instanceBlock);
            GlobalFree(g_instanceBlock);
        }
        g_instanceBlock = nullptr;
        g_instance = nullptr;
        return TRUE;
    default:
        return TRUE;
    }
}

}  // namespace

InstanceData* Instance() { return g_instance; }
HINSTANCE Module() { return g_instance ? g_instance->module : nullptr; }

}  // namespace tvtoolbox

TV_MODULE_ENTRY(tvtoolbox::ToolboxMain);
