// Stand-ins for what the frame reaches beyond the session layer until those
// pieces are in the tree: the internet-links library.
// Drop each as its owner lands.
#include "../tnapp.h"
#include "../session_calls.h"

#include <platform/win32.h>

LRESULT TNAPP_OfferToZephlo(CWnd*, DWORD, UINT, WPARAM, LPARAM, BOOL* handled) {
    *handled = FALSE;
    return 0;
}
void TNAPP_RetryWrite(HWND, TNSESSION*) {}
