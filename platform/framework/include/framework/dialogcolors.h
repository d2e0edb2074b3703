// Dialog colours of one module. A library with start-up work of its own
// colours the dialogs it runs (those made from its own templates) without
// touching the program's: the process has only the program's application
// object, whose colours (CWinApp::SetDialogBkColor) stay for every other
// dialog.
#pragma once

#include <framework/afxdefs.h>

// Dialogs made from templates of `module` use these colours from now on.
AFX_EXPORT void AfxSetModuleDialogColors(HINSTANCE module, COLORREF clrCtlBk = RGB(192, 192, 192),
                                         COLORREF clrCtlText = RGB(0, 0, 0));
// Forgets the module's colours (its brush is freed); for the module's detach.
AFX_EXPORT void AfxClearModuleDialogColors(HINSTANCE module);
// The module's colours; FALSE when it set none.
AFX_EXPORT BOOL AfxGetModuleDialogColors(HINSTANCE module, COLORREF* clrCtlBk, COLORREF* clrCtlText);
