// How the frame gets its engine: the engine library by its id and its two
// entries by name. Tests hand the frame a loader of their own (a recording
// engine, or none at all).
#pragma once

#include <displayinterface.h>
#include <platform/win32.h>

struct HT_ENGINELOADER {
    // The engine library, 0 when it cannot be loaded (lastError then says why).
    HMODULE (*Load)(UINT libraryId, DWORD* lastError);
    FARPROC (*Bind)(HMODULE module, LPCSTR name);
    void (*Free)(HMODULE module);
};

// The loader in use: TVLoadLibraryById and the module loader unless a test
// set one; null puts the real one back.
TV_INTERNAL const HT_ENGINELOADER& HT_EngineLoader();
TV_INTERNAL void HT_SetEngineLoader(const HT_ENGINELOADER* loader);

// The engine's modeless dialog, from the slot the build names.
TV_INTERNAL HWND HT_ModelessDialog(hosteng::DisplayInterface& engine);
