// The 3-D text frame: one line of blue text inside a sunken one-pixel frame.
#include "controlres.h"
#include "core32_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTextSize = 80;  // 79 characters and the terminator

// One record per window, in a global block whose handle is kept at offset 0 of the window's extra
// bytes. The window class must reserve room there for a pointer-sized value.
struct Frame3D {
    int insetX;
    int insetY;
    int indent;
    char text[kTextSize];
};

// Null before WM_CREATE has stored the block and again after WM_DESTROY has cleared it.
HGLOBAL Block(HWND window) { return reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0)); }

void Paint(HWND window, const Frame3D& frame) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const int w = client.right, h = client.bottom;
    // Peeking takes no reference, so the set may not be built; the text is then drawn in the DC's
    // current font.
    const CORE_ControlResources& res = CORE_PeekControlResources();
    HGDIOBJ oldFont = res.fonts[0] ? SelectObject(dc, res.fonts[0]) : nullptr;
    SetTextColor(dc, RGB(0, 0, 255));
    SetBkMode(dc, TRANSPARENT);
    RECT text{6, 0, w - 2, h - 1};
    DrawTextA(dc, frame.text, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
    // A 100 by 20 client area gives an edge from (2, 1) to (98, 19).
    const RECT edge{frame.insetX, frame.insetY, w - frame.insetX, h - frame.insetY};
    CORE_Draw3DEdge(dc, &edge, CORE_EDGE_SUNKEN);
    EndPaint(window, &ps);
}

BOOL CALLBACK DestroyChild(HWND child, LPARAM) {
    DestroyWindow(child);
    // TRUE keeps the enumeration going to the next child.
    return TRUE;
}

}  // namespace

LRESULT CALLBACK TDMWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: {
        // GHND zero-fills the block, so the text starts as an empty string.
        HGLOBAL block = GlobalAlloc(GHND, sizeof(Frame3D));
        // Returning -1 from WM_CREATE makes the window's creation fail.
        if (!block) return -1;
        auto* frame = static_cast<Frame3D*>(GlobalLock(block));
        frame->insetX = 2;
        frame->insetY = 1;
        frame->indent = 4;
        GlobalUnlock(block);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(block));
        return 0;
    }
    case WM_DESTROY: {
        EnumChildWindows(window, DestroyChild, 0);
        if (HGLOBAL block = Block(window)) {
            // The slot is cleared before the block is freed, so later messages such as
            // WM_NCDESTROY find no block and go to DefWindowProcA.
            SetWindowLongPtrA(window, 0, 0);
            GlobalFree(block);
        }
        return 0;
    }
    default:
        break;
    }
    HGLOBAL block = Block(window);
    // Messages also arrive before WM_CREATE, when there is no record to read yet.
    if (!block) return DefWindowProcA(window, msg, wParam, lParam);

    switch (msg) {
    case WM_SETTEXT: {
        const char* text = reinterpret_cast<const char*>(lParam);
        // Text of 80 or more bytes is ignored rather than cut: the old text stays and is
        // repainted.
        if (text && std::strlen(text) < kTextSize) {
            auto* frame = static_cast<Frame3D*>(GlobalLock(block));
            std::strcpy(frame->text, text);
            GlobalUnlock(block);
        }
        InvalidateRect(window, nullptr, TRUE);
        // Paints at once instead of waiting for the queue, so new text shows even if the caller
        // stays busy.
        UpdateWindow(window);
        return 0;
    }
    case WM_GETTEXT: {
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0) return 0;
        auto* frame = static_cast<Frame3D*>(GlobalLock(block));
        // wParam counts the terminator: 10 allows 9 characters. The zero check above keeps wParam
        // - 1 from wrapping around.
        const size_t n = std::min(std::strlen(frame->text), static_cast<size_t>(wParam - 1));
        std::memcpy(buffer, frame->text, n);
        buffer[n] = '\0';
        GlobalUnlock(block);
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        // The text lives in the record, so its length does too: the window's
        // own text still holds whatever it was created with.
        auto* frame = static_cast<Frame3D*>(GlobalLock(block));
        const LRESULT n = static_cast<LRESULT>(std::strlen(frame->text));
        GlobalUnlock(block);
        return n;
    }
    case WM_USER + 1:
        // Only wParam 1 is answered, and lParam must then point to a writable WORD.
        if (wParam != 1 || !lParam) return 0;
        *reinterpret_cast<WORD*>(lParam) = 20;
        return 1;
    case WM_PAINT: {
        auto* frame = static_cast<Frame3D*>(GlobalLock(block));
        // The block stays locked during the call, because Paint reads the record through a
        // reference.
        Paint(window, *frame);
        GlobalUnlock(block);
        return 0;
    }
    default:
        return DefWindowProcA(window, msg, wParam, lParam);
    }
}
