// What the library's files share.
#pragma once

#include <foundation/tvwinapp.h>

#include <framework/extdll.h>

namespace foundation {

AFX_EXTENSION_MODULE& ExtensionModule();

// The part of a path behind its last backslash (the whole name without one).
CString NameBehindLastBackslash(const CString& path);
// What the Save As dialogs propose: the profile name's part behind its last
// backslash (the whole name when it holds none, or only one as its first
// character), else "<exe>.CFG".
CString ProposedSaveName(const CWinApp& app);

// The file dialogs of the configuration commands: 2 when cancelled, else
// 1 with the chosen path in `path`. The save dialog creates the file (an
// existing one is emptied) and answers 2 when it cannot.
int ConfigOpenDialog(const char* title, CString& path);
int ConfigSaveDialog(CString& path);

// The height a line of `font` needs on `dc`: its text height, or more when
// the rasteriser draws descenders (underscores) below it, as it may where
// the font's descent was rounded down. Drawn once and measured.
int LineHeight(HDC dc, HFONT font);

}  // namespace foundation
