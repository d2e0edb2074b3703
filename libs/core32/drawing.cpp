// Drawing helpers: the progress meter, bitmaps and the stock font of the
// current language.
#include "controlres.h"
#include "core32_internal.h"

#include <platform/module.h>

#include <cstdio>
#include <cstring>

namespace {

// One of the library's bitmap resources (a packed device-independent bitmap).
HBITMAP LoadLibraryBitmap(UINT id) {
    HMODULE module = CORE_Instance();
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCE(id), RT_BITMAP) : nullptr;
    const void* data = found ? LockResource(LoadResource(module, found)) : nullptr;
    // The size is checked before any header field is read.
    if (!data || SizeofResource(module, found) < sizeof(BITMAPINFOHEADER)) return nullptr;
    const auto* info = static_cast<const BITMAPINFO*>(data);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    DWORD colours = header.biClrUsed;
    // A zero count means a full palette at 8 bits or fewer: 4 bits give 16 entries. Deeper bitmaps
    // have none unless the header states a count.
    if (colours == 0 && header.biBitCount <= 8) colours = 1u << header.biBitCount;
    // The pixels follow the header, the palette and, for BI_BITFIELDS, three 4-byte masks. A
    // 40-byte header with 16 colours puts them at 40 + 64 = 104.
    const size_t offset = header.biSize + colours * sizeof(RGBQUAD) + (header.biCompression == BI_BITFIELDS ? 12 : 0);
    if (offset >= SizeofResource(module, found)) return nullptr;
    HDC screen = GetDC(nullptr);
    // The new bitmap belongs to the caller, who must delete it; TVDrawBitmap does so after
    // drawing.
    HBITMAP bitmap = CreateDIBitmap(screen, &header, CBM_INIT, static_cast<const BYTE*>(data) + offset, info,
                                    DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

}  // namespace

HGDIOBJ TVGetStockFont(int stockObject) {
    // Only ANSI_VAR_FONT is replaced, and only for a double-byte language; other requests pass
    // through unchanged.
    if (stockObject == ANSI_VAR_FONT && TVINTIsLangDBCS()) return GetStockObject(SYSTEM_FONT);
    return GetStockObject(stockObject);
}

int TVProgressMeter(HWND window, HDC dc, int percent, LPCSTR text, BOOL noText) {
    if (!IsWindow(window)) return 0;
    // A percentage outside 0 to 100 draws nothing and instead has the whole window erased and
    // repainted.
    if (percent < 0 || percent > 100) return InvalidateRect(window, nullptr, TRUE);
    // `own` is set only when the DC was obtained here, so a caller's DC is never released.
    HDC own = dc ? nullptr : GetDC(window);
    HDC target = dc ? dc : own;
    if (!target) return 0;

    RECT client{};
    GetClientRect(window, &client);
    RECT bar = client;
    char className[32] = "";
    GetClassNameA(window, className, sizeof className);
    // For this class the bar is inset by 4 pixels at the sides and 2 at top and bottom, while the
    // text is still centred in the full client area.
    if (std::strcmp(className, "TV3DIMENSION") == 0) InflateRect(&bar, -4, -2);
    RECT filled = bar;
    // Rounds down: a bar from 4 to 204 at 25 percent is filled up to 54. At 100 it reaches
    // bar.right exactly, leaving `rest` empty.
    filled.right = bar.left + percent * (bar.right - bar.left) / 100;
    RECT rest = bar;
    rest.left = filled.right;

    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    FillRect(target, &filled, blue);
    FillRect(target, &rest, face);
    DeleteObject(blue);
    DeleteObject(face);

    if (!noText) {
        char number[16];
        std::snprintf(number, sizeof number, "%d%%", percent);
        const char* shown = text ? text : number;
        // The reference keeps the shared font alive while it is selected. It is dropped only after
        // RestoreDC has deselected the font, since the last release deletes it.
        const CORE_ControlResources& resources = CORE_AcquireControlResources();
        const int saved = SaveDC(target);
        SelectObject(target, resources.fonts[0]);
        SetBkMode(target, TRANSPARENT);
        RECT area = client;
        SetTextColor(target, RGB(0, 0, 255));
        DrawTextA(target, shown, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // The text is drawn twice at the same place, blue everywhere and then white clipped to the
        // filled part, so a letter crossing the boundary changes colour there.
        IntersectClipRect(target, filled.left, filled.top, filled.right, filled.bottom);
        SetTextColor(target, RGB(255, 255, 255));
        area = client;
        DrawTextA(target, shown, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        RestoreDC(target, saved);
        CORE_ReleaseControlResources();
    }
    return own ? ReleaseDC(window, own) : TRUE;
}

BOOL TVDrawBitmap(HWND window, HDC dc, const RECT* rect, HBITMAP bitmap, UINT resourceId, BOOL centre) {
    if (!rect && !IsWindow(window)) return FALSE;
    RECT area{};
    if (rect) {
        area = *rect;
    } else {
        GetClientRect(window, &area);
    }
    HDC own = dc ? nullptr : GetDC(window);
    HDC target = dc ? dc : own;
    if (!target) return FALSE;
    // A caller's bitmap wins over the resource id and is left undeleted; `loaded` marks the one to
    // delete here.
    HBITMAP loaded = bitmap ? nullptr : LoadLibraryBitmap(resourceId);
    HBITMAP shown = bitmap ? bitmap : loaded;
    BOOL result = FALSE;
    BITMAP info{};
    if (shown && GetObjectA(shown, sizeof info, &info)) {
        HDC memory = CreateCompatibleDC(target);
        HGDIOBJ old = SelectObject(memory, shown);
        // Without `centre` the bitmap sits in the bottom right corner of the area.
        int x = area.right - info.bmWidth;
        int y = area.bottom - info.bmHeight;
        if (centre) {
            // A 40-pixel bitmap in an area from 0 to 100 starts at 30; one 120 wide starts at -10
            // and overhangs both sides equally.
            x = area.left + ((area.right - area.left) - info.bmWidth) / 2;
            y = area.top + ((area.bottom - area.top) - info.bmHeight) / 2;
        }
        result = BitBlt(target, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory DC first, because DeleteObject fails on a bitmap still
        // selected.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (loaded) DeleteObject(loaded);
    // ReleaseDC stands first in the && so that it runs even when the drawing failed.
    if (own) result = ReleaseDC(window, own) && result;
    return result;
}
