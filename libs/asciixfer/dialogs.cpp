// The send and receive option dialogs. Their tabbed pages are not built yet:
// both report that the dialog could not be built, and change nothing.
#include "aftinternal.h"

int AFT_SendDlg(HWND, AFT_INSTANCE*) { return -1; }

int AFT_ReceiveDlg(HWND, AFT_INSTANCE*) { return -1; }
