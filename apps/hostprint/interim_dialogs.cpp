// What other work brings later: International is cancelled, the font
// choice too, and the code pages are the built-in ones.
#include "hostprint.h"

int PRT_InternationalDialog(HWND owner) {
    (void)owner;
    return 0;
}

void PRT_SetupCodePage() {}

// The font choice until the printer output brings its own: cancelled.
__attribute__((weak)) int PRT_ChooseFont(LOGFONTA* font, HWND owner, DWORD extraFlags, int kind, int fitting) {
    (void)font, (void)owner, (void)extraFlags, (void)kind, (void)fitting;
    return -1;
}
