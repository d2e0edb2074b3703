// Small window services shared by the library's dialogs and the programs:
// centring, stripped window text, client areas, stock strings, the resource
// test and timer forwards.
#include "core32_internal.h"

#include <platform/commdlg.h>

#include <cstring>

namespace {

// Small helpers that place windows, trim and parse text, compute client areas and show standard
// messages. Most are independent calls without shared state; they check the handles or buffers
// they depend on and report failure through the return value. Child lookup is chained, so the
// result of one search is the parent of the next and a null ends the chain quietly. Strings shown
// to the user come from the library's own resources, except where a caller passes a module of its
// own. The timer calls forward directly to the system.
HWND ChildById(HWND parent, int id) {
    if (!parent) return nullptr;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (GetWindowLongPtrA(child, GWL_ID) == id) return child;
    }
    return nullptr;
}

}  // namespace

BOOL TVCenterWindow(HWND window, HWND reference) {
    if (!IsWindow(window)) return FALSE;
    // The screen's size is what a device context of the window reports.
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);

    RECT self{};
    GetWindowRect(window, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;

    // Without an explicit reference the parent is used. A reference that is missing, destroyed or
    // minimised leaves the whole screen as the area, because a minimised window has no useful
    // rectangle.
    HWND ref = reference ? reference : GetParent(window);
    RECT area{0, 0, screenWidth, screenHeight};
    const bool useReference = ref && IsWindow(ref) && !IsIconic(ref);
    if (useReference) GetWindowRect(ref, &area);

    // Half the spare room goes on each side: an area from 100 to 500 and a width of 200 give 100 +
    // (400 - 200) / 2 = 300 - 100 = 200. A window wider than the area gets a negative offset,
    // which the limits below correct.
    int left = area.left + ((area.right - area.left) - width) / 2;
    int top = area.top + ((area.bottom - area.top) - height) / 2;
    const int caption = GetSystemMetrics(SM_CYCAPTION);
    // Keeps the window below the title bar of the area, so that a tall dialog does not hide the
    // caption of its reference.
    if (top < area.top + caption) top = area.top + caption + 2 * GetSystemMetrics(SM_CYBORDER) + 1;
    // For a window that is not a child, the GWL_ID slot holds its menu handle. A nonzero value
    // therefore means a menu bar, and the window moves down by its height.
    if (useReference && !(GetWindowLongA(ref, GWL_STYLE) & WS_CHILD) && GetWindowLongPtrA(ref, GWL_ID) != 0) {
        top += GetSystemMetrics(SM_CYMENU);
    }

    if (left < 0) left = 0;
    // The right and bottom limits can push the position below zero again when the window exceeds
    // the screen, which is why zero is tested a second time afterwards.
    if (screenWidth > 0 && left + width > screenWidth) left = screenWidth - width;
    if (top < 0) top = 0;
    if (screenHeight > 0 && top + height > screenHeight) top = screenHeight - height;
    // Kept on the screen even when the window is larger than it.
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    return MoveWindow(window, left, top, width, height, FALSE);
}

int TVGetStripWindowText(HWND window, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated before the call, so a failed read leaves an empty text and the result is 0.
    buffer[0] = '\0';
    GetWindowTextA(window, buffer, size);
    char* start = buffer;
    while (*start == ' ') ++start;
    // Trailing spaces, found character by character so that the second byte
    // of a double-byte character is never taken for one.
    char* end = start;
    // end moves only past characters that are not spaces, so inner spaces stay and trailing ones
    // drop: "  ab c  " becomes "ab c" with length 4. A text of spaces alone leaves end at start
    // and gives 0.
    for (char* p = start; *p; p = CORE_CharNext(p)) {
        if (*p != ' ') end = CORE_CharNext(p);
    }
    const size_t length = static_cast<size_t>(end - start);
    // Source and destination overlap when leading spaces were skipped, so memmove is required
    // here.
    std::memmove(buffer, start, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

LONG TVatol(LPCSTR text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits accumulate unsigned, so an overlong number wraps instead of overflowing a signed
    // type. Reading stops at the first other character: "-12ab" gives 12, then 0 - 12, which
    // converts to -12.
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    return static_cast<LONG>(negative ? 0u - value : value);
}

LONG TVatolH(LPCSTR text, LPINT success) {
    if (success) *success = 0;
    if (!text || !*text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const size_t length = std::strlen(p);
    // The length counts what follows the leading blanks. Besides the prefix at least one digit is
    // needed, and failure here leaves *success at 0.
    if (length <= 2 || length >= 30 || p[0] != '0' || (p[1] != 'x' && p[1] != 'X')) return 0;
    uint32_t value = 0;
    bool allHex = true;
    const size_t digits = length - 2;
    for (size_t i = 0; i < digits; ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(p[2 + i])));
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) {
            // A character that is not hexadecimal clears the success flag but still holds its
            // place: "0x1G" returns 16 with *success 0.
            allHex = false;
            continue;
        }
        // The first digit is the highest. For "0x1F" the shifts are 4 and 0, giving 16 + 15 = 31.
        // The modulo keeps the shift below 32, as a 32-bit operand requires.
        const unsigned shift = static_cast<unsigned>(4 * (digits - 1 - i)) % 32;
        value += static_cast<uint32_t>(digit) << shift;
    }
    if (success) *success = allHex ? 1 : 0;
    return static_cast<LONG>(value);
}

LRESULT TVNCHitTest(HWND window, HWND status, LPCSTR text, WPARAM wParam, LPARAM lParam) {
    const LRESULT hit = DefWindowProcA(window, WM_NCHITTEST, wParam, lParam);
    if (status && IsWindow(status) && text) {
        char current[128] = "";
        GetWindowTextA(status, current, sizeof current);
        // The text is set only when it differs, since hit tests arrive with each mouse movement
        // and would repaint the status window each time.
        if (std::strcmp(current, text) != 0) SetWindowTextA(status, text);
    }
    return hit;
}

HWND TVGetGrandChild(HWND dialog, int childId, int grandchildId) {
    return ChildById(ChildById(dialog, childId), grandchildId);
}

BOOL TVGetAppRect(HWND window, BOOL frame, int toolBarKind, BOOL statusBar, int width, int height, LPRECT rect) {
    if (!IsWindow(window) || !rect) return FALSE;
    RECT start{0, 0, width, height};
    // A -1 in either dimension replaces both with the client size. With 300 by 200, toolBarKind 1
    // and a status bar, the result runs from 27 to 181 vertically; frame then widens it by one on
    // each side, to 26 and 182.
    if (width == -1 || height == -1) GetClientRect(window, &start);
    rect->left = start.left;
    rect->right = start.right;
    rect->top = start.top + (toolBarKind == 2 ? 39 : toolBarKind == 1 ? 27 : 0);
    rect->bottom = start.bottom - (statusBar ? 19 : 0);
    if (frame) {
        --rect->left;
        --rect->top;
        ++rect->right;
        ++rect->bottom;
    }
    return TRUE;
}

int TVGetStockString(UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    return LoadStringA(CORE_Instance(), id, buffer, size);
}

HBITMAP TVGetStockBitmap(UINT) { return nullptr; }
HICON TVGetStockIcon(UINT) { return nullptr; }

BOOL TVEnufResources(int threshold1, int threshold2, int threshold3, BOOL warn, HMODULE module, UINT captionId) {
    // The platform has none of the resource limits the test was made for.
    if (warn && threshold1 == 0 && threshold2 == 0 && threshold3 == 0) {
        std::string caption;
        if (module) {
            char text[256] = "";
            // If the caption cannot be loaded it stays empty, and the message is still shown.
            if (LoadStringA(module, captionId, text, sizeof text) > 0) caption = text;
        } else {
            caption = CORE_String(IDS_CORE_PRODUCT);
        }
        MessageBoxA(nullptr, CORE_String(IDS_CORE_LOW_RESOURCES).c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
    }
    return TRUE;
}

int TVCDErrReport(HWND) {
    // The code describes the most recent common dialog call, so this has to run before another
    // such dialog is opened.
    const DWORD code = CommDlgExtendedError();
    if (code == 0) return 0;  // the user cancelled: nothing to say
    std::string text;
    if (code == CDERR_INITIALIZATION || code == CDERR_MEMALLOCFAILURE || code == FNERR_SUBCLASSFAILURE) {
        text = CORE_String(IDS_CORE_LOW_RESOURCES);
    } else {
        char buffer[64];
        wsprintfA(buffer, CORE_String(IDS_CORE_ERROR_CODE).c_str(), code);
        text = buffer;
    }
    return MessageBoxA(nullptr, text.c_str(), CORE_String(IDS_CORE_PRODUCT).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

UINT_PTR TVSetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    // With a null window the system chooses the identifier, so callers must keep the returned
    // value for TVKillTimer.
    return SetTimer(window, id, milliseconds, procedure);
}

BOOL TVKillTimer(HWND window, UINT_PTR id) { return KillTimer(window, id); }

int TMRInstall(DWORD) { return 0; }
void TMRUninstall(void) {}
