// Stand-ins for what the frame reaches beyond the session layer until those
// pieces are in the tree: the retry of a held write.
// Drop each as its owner lands.
#include "../tnapp.h"
#include "../session_calls.h"

#include <platform/win32.h>

void TNAPP_RetryWrite(HWND, TNSESSION*) {}
