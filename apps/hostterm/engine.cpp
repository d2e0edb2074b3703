// The engine loader and the calls whose slot differs between the builds.
#include "engine.h"

#include "hostterm.h"

#include <tvtoolbox.h>

namespace {
HMODULE LoadById(UINT libraryId, DWORD* lastError) {
    // Quiet: a missing engine ends start-up without a box of the system's.
    return TVLoadLibraryById(static_cast<TVLIBID>(libraryId), TVLIB_KIND_WIN32, TRUE, lastError);
}
FARPROC BindByName(HMODULE module, LPCSTR name) { return ::GetProcAddress(module, name); }
void FreeModule(HMODULE module) { ::FreeLibrary(module); }

const HT_ENGINELOADER kRealLoader = {LoadById, BindByName, FreeModule};
const HT_ENGINELOADER* gLoader = &kRealLoader;
}  // namespace

const HT_ENGINELOADER& HT_EngineLoader() { return *gLoader; }
void HT_SetEngineLoader(const HT_ENGINELOADER* loader) { gLoader = loader != nullptr ? loader : &kRealLoader; }

HWND HT_ModelessDialog(hosteng::DisplayInterface& engine) {
    return HT_Build().modelessDialogSlot == hosteng::kSlot55 ? engine.ModelessDialog5250() : engine.GetModelessDialog();
}
