// Saving and restoring a window's placement under fixed key names.
#include "toolbox_internal.h"

// Stores a window's show state, its minimised and maximised positions and its normal rectangle as
// integers in one INI section, and reads the same keys back to place a window. On restore, missing
// keys and a top-left corner off the primary screen are replaced by values worked out from the
// screen size.
BOOL WINAPI TVSaveWindowPlacement(HWND window, LPCSTR section, LPCSTR file) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(window, &wp);
    TVWritePrivateProfileInt(section, "ShowCmd", static_cast<int>(wp.showCmd), file);
    TVWritePrivateProfileInt(section, "MinX", wp.ptMinPosition.x, file);
    TVWritePrivateProfileInt(section, "MinY", wp.ptMinPosition.y, file);
    TVWritePrivateProfileInt(section, "MaxX", wp.ptMaxPosition.x, file);
    TVWritePrivateProfileInt(section, "MaxY", wp.ptMaxPosition.y, file);
    TVWritePrivateProfileInt(section, "Top", wp.rcNormalPosition.top, file);
    TVWritePrivateProfileInt(section, "Left", wp.rcNormalPosition.left, file);
    TVWritePrivateProfileInt(section, "Bottom", wp.rcNormalPosition.bottom, file);
    return TVWritePrivateProfileInt(section, "Right", wp.rcNormalPosition.right, file);
}

BOOL WINAPI TVRenewWindowPlacement(HWND window, LPCSTR section, LPCSTR file, BOOL useMinimised, int* showState) {
    auto read = [&](LPCSTR key, int fallback) {
        return static_cast<int>(GetPrivateProfileIntA(section, key, fallback, file));
    };
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    wp.flags = useMinimised ? WPF_SETMINPOSITION : 0;
    int show = showState ? *showState : -1;
    // A null pointer or -1 means the stored state is used and handed back; another value overrides
    // the file.
    if (show == -1) {
        show = read("ShowCmd", 1);
        if (showState) *showState = show;
    }
    wp.showCmd = static_cast<UINT>(show);
    wp.ptMinPosition.x = read("MinX", -1);
    wp.ptMinPosition.y = read("MinY", -1);
    // -1 doubles as the default for a missing key, so without a stored minimised position the flag
    // is dropped.
    if (wp.ptMinPosition.x == -1 || wp.ptMinPosition.y == -1) wp.flags = 0;
    wp.ptMaxPosition.x = read("MaxX", 0);
    wp.ptMaxPosition.y = read("MaxY", 0);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    int top = read("Top", height / 8);
    int left = read("Left", width / 8);
    bool outOfRange = false;
    if (top > height - 10 || top < 0) {
        top = height / 8;
        outOfRange = true;
    }
    if (left > width - 10 || left < 0) {
        left = width / 8;
        outOfRange = true;
    }
    int bottom, right;
    if (outOfRange) {
        // The stored far edges are ignored here because they belong to the rejected corner. On a
        // screen 1080 high, top becomes 135 and bottom 945, an eighth from either end.
        bottom = top * 7;
        right = left * 7;
    } else {
        bottom = read("Bottom", top * 7);
        right = read("Right", left * 7);
        if (bottom > height) bottom = height * 9 / 10;
        if (right > width) right = width * 9 / 10;
    }
    wp.rcNormalPosition = RECT{left, top, right, bottom};
    return SetWindowPlacement(window, &wp);
}
