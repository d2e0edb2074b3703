// What the library's own dialogs share with the common dialog wrappers.
#pragma once

#include "core32_internal.h"

#include <string>

enum class CoreFileDialog {
    Open,
    Save,
    // Saving into a file that is appended to: choosing an existing one asks
    // no question.
    Append,
};

// The file-name wrappers' one routine: 1 when a name was chosen and is
// shorter than `size`, copied into `result` as chosen.
TV_INTERNAL BOOL CORE_GetFileName(CoreFileDialog kind, HWND owner, LPSTR result, int size, LPCSTR initial,
                                  HINSTANCE module, UINT titleId, UINT extensionId, UINT filterId);

// An initial path split into the folder the dialog opens in and the name it
// proposes; a path without a backslash gives neither.
struct CoreInitialPath {
    std::string folder;
    std::string name;
};
TV_INTERNAL CoreInitialPath CORE_SplitInitialPath(LPCSTR path);

// A filter string ("desc|pattern|...|") made the system's double-zero list
// in place: every single-byte occurrence of its last character becomes 0.
TV_INTERNAL void CORE_MakeFilterList(char* text);

// Whether the file dialogs take the Explorer look on a kind of Windows
// (TVGetOS) and build.
TV_INTERNAL bool CORE_ExplorerLook(WORD os, DWORD build);
