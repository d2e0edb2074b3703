/*
 * Paints one status-bar pane and puts the device context's settings back afterwards. DrawPane
 * insets the item with InnerRect and, for a negative percentage, writes the text once along the
 * bottom edge. Otherwise it splits the inner rectangle at the fill position and writes the same
 * text twice from the same origin, each pass clipped to its part, so a letter on the boundary
 * changes colour in the middle.
 */
#include <panedraw/panedraw.h>

#include <cstring>

namespace panedraw {
namespace {

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

}  // namespace

// An item of 0, 0, 100, 20 becomes 2, 1, 98, 19.
RECT InnerRect(const RECT& rcItem) {
    RECT rc = rcItem;
    rc.left += 2;
    rc.right -= 2;
    rc.top += 1;
    rc.bottom -= 1;
    return rc;
}

void DrawPane(HDC hDC, const RECT& rcItem, LPCSTR lpszText, int nPercent, HFONT hFont) {
    if (hDC == nullptr || lpszText == nullptr || *lpszText == 0) return;
    int len = static_cast<int>(std::strlen(lpszText));
    int oldMode = ::SetBkMode(hDC, TRANSPARENT);
    COLORREF oldText = ::SetTextColor(hDC, kBlue);
    COLORREF oldBk = ::SetBkColor(hDC, ::GetSysColor(COLOR_BTNFACE));
    RECT inner = InnerRect(rcItem);
    if (nPercent < 0) {
        UINT oldAlign = ::SetTextAlign(hDC, TA_BOTTOM | TA_LEFT);
        ::ExtTextOutA(hDC, inner.left, inner.bottom, ETO_CLIPPED, &inner, lpszText, static_cast<UINT>(len), nullptr);
        ::SetTextAlign(hDC, oldAlign);
    } else {
        // A pane too narrow for its margins counts as width 0; the unsigned difference would
        // otherwise wrap to a huge value.
        unsigned width = inner.right > inner.left ? static_cast<unsigned>(inner.right - inner.left) : 0u;
        // Multiplied before dividing to keep the precision: width 96 at 33 percent gives 3168 /
        // 100, so 31 pixels.
        unsigned fill = width * static_cast<unsigned>(nPercent) / 100u;
        RECT done = inner, rest = inner;
        done.right = inner.left + static_cast<LONG>(fill);
        rest.left = inner.left + static_cast<LONG>(fill);
        HGDIOBJ oldFont = hFont ? ::SelectObject(hDC, hFont) : nullptr;
        UINT oldAlign = ::SetTextAlign(hDC, TA_TOP | TA_LEFT);
        ::SetTextColor(hDC, kWhite);
        ::SetBkColor(hDC, kBlue);
        ::ExtTextOutA(hDC, inner.left, inner.top, ETO_CLIPPED | ETO_OPAQUE, &done, lpszText, static_cast<UINT>(len),
                      nullptr);
        ::SetTextColor(hDC, kBlue);
        ::SetBkColor(hDC, ::GetSysColor(COLOR_BTNFACE));
        ::ExtTextOutA(hDC, inner.left, inner.top, ETO_CLIPPED | ETO_OPAQUE, &rest, lpszText, static_cast<UINT>(len),
                      nullptr);
        ::SetTextAlign(hDC, oldAlign);
        if (oldFont) ::SelectObject(hDC, oldFont);
    }
    ::SetTextColor(hDC, oldText);
    ::SetBkColor(hDC, oldBk);
    ::SetBkMode(hDC, oldMode);
}

}  // namespace panedraw
