// The input method of Far-East systems, through the entry points the
// double-byte start-up bound (the view's DBCS_Init).
#include "keyboard_internal.h"

#include "core/neighbours/dbcs.h"

#include <platform/win32.h>

bool KEYBOARD_ImeIsOpen(HWND window, int caretX, int caretY) {
    DBCS_ImeEnable(window, 1);
    DBCS_ImeSetCompositionWindow(window, POINT{caretX, caretY});
    return DBCS_ImeIsOpen(window);
}
