// ExtractIcon: the icon a program file shows on the desktop.
#pragma once

#include <platform/types.h>

// The nIconIndex-th icon of a file: a suite module's group icons (in the
// order of their ids), else for any other program the PNG Icon of the XDG
// desktop entry whose Exec (or TryExec) starts that file. (UINT)-1 asks for
// the number of icons. Null when the file has none; the caller destroys the
// icon with DestroyIcon.
WINUSERAPI HICON ExtractIconA(HINSTANCE hInst, LPCSTR lpszExeFileName, UINT nIconIndex);
#define ExtractIcon ExtractIconA
