// The request for a file name to write to (the capture and log files): the
// "save as" dialog with the caller's title, default extension and filter
// from the string table, and an "Append" check box whose state comes back.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <string>

constexpr UINT IDC_FILESPEC_TEXT = 1119;
constexpr UINT IDC_FILESPEC_CHECK = 1040;

// 1 when a name was chosen (then in `path`, 260 characters), 0 when
// cancelled; `checked` gets the box's state when a label is given.
TV_INTERNAL int FILESPEC_GetFileName(HWND owner, char* path, UINT titleId, UINT extensionId, int reserved,
                                     const char* label, int* checked);
TV_INTERNAL UINT_PTR CALLBACK FileOpenHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TV_INTERNAL UINT_PTR CALLBACK FILESPEC_FileDlgHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A chosen name whose first dot is doubled ("x..log") loses what follows
// the first dot; only the file's own name counts, never its folders.
TV_INTERNAL std::string FILESPEC_CutDoubledDot(const std::string& path);
