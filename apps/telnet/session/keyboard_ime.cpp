// The input method of Far-East systems, through the entry points the
// double-byte start-up found.
#include "keyboard_internal.h"

#include <platform/win32.h>

namespace {
KEYBOARD_IMEBINDINGS gIme{};
// The composition form's style that places it at a point.
constexpr DWORD kCompositionAtPoint = 2;
}  // namespace

void KEYBOARD_SetImeBindings(const KEYBOARD_IMEBINDINGS* bindings) { gIme = bindings ? *bindings : KEYBOARD_IMEBINDINGS{}; }

bool KEYBOARD_ImeIsOpen(HWND window, int caretX, int caretY) {
    if (gIme.enableIme) gIme.enableIme(window, 1);
    if (!gIme.getContext) return false;
    void* context = gIme.getContext(window);
    if (!context) return false;
    if (gIme.setCompositionWindow) gIme.setCompositionWindow(context, kCompositionAtPoint, POINT{caretX, caretY});
    const bool open = gIme.getOpenStatus && gIme.getOpenStatus(context) != 0;
    if (gIme.releaseContext) gIme.releaseContext(window, context);
    return open;
}
