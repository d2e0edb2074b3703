// The tab control ("SysTabControl32"): one row of tabs from the left edge,
// each as wide as its label (and image) plus padding unless TCS_FIXEDWIDTH;
// the current tab stands two pixels proud of the others and opens into the
// outlined display area below the row.
#include "common.h"

#include <platform/tabctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platform::comctl {

namespace {

constexpr int kPadX = 6;     // each side of a label
constexpr int kPadY = 3;     // above and below a label
constexpr int kRowTop = 2;   // room for the current tab to stand proud
// How far the current tab grows to the left, right and top. It equals kRowTop, so the raised tab
// reaches y = 0 and is not clipped.
constexpr int kProud = 2;
constexpr int kFrame = 4;    // display area inside the outline
constexpr int kImageGap = 3;

struct Tab {
    std::string text;
    // Index into the image list; a negative value means no image and reserves no width.
    int image = -1;
    LPARAM param = 0;
    DWORD state = 0;
};

struct TabState {
    std::vector<Tab> tabs;
    // The current tab, or -1 for none, which occurs when there are no tabs or after the current
    // one is deleted. Inserting and deleting shift it so that it stays on the same tab.
    int cur = -1;
    // The tab that gets the focus rectangle. It can differ from cur, since TCM_SETCURFOCUS moves
    // it alone.
    int focus = -1;
    HFONT font = nullptr;
    // Borrowed, like the font: the control stores the handle, and replacing it does not destroy
    // the old list.
    HIMAGELIST images = nullptr;
    // An exact width under TCS_FIXEDWIDTH, otherwise a minimum; zero or less means labels alone
    // decide.
    int fixedWidth = 0;
    int fixedHeight = 0;
};

TabState* St(HWND h) { return StateOf<TabState>(h); }

int Count(const TabState* s) { return static_cast<int>(s->tabs.size()); }
bool Valid(const TabState* s, int i) { return i >= 0 && i < Count(s); }

// Returns zeros without an image list, so callers can use the result in sums and maxima without a
// test of their own.
SIZE ImageSize(const TabState* s) {
    SIZE sz{0, 0};
    if (s->images) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s->images, &cx, &cy);
        sz = {cx, cy};
    }
    return sz;
}

int RowHeight(const TabState* s) {
    // A height set by TCM_SETITEMSIZE overrides the computed one, even if the text or images are
    // taller.
    if (s->fixedHeight > 0) return s->fixedHeight;
    int text = TextExtent(s->font, "").cy;
    // Text 13 high with 16 pixel images gives 16 + 6 = 22; without images it is 13 + 6 = 19.
    return std::max<int>(text, ImageSize(s).cy) + 2 * kPadY;
}

// The label as shown: '&' marks the next character and is not drawn.
std::string ShownText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Skipping the marker and then copying whatever follows turns "&File" into "File" and "&&"
        // into "&". A lone '&' at the very end has nothing to mark and is kept.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

int TabWidth(HWND h, const TabState* s, const Tab& t) {
    if ((GetWindowLongA(h, GWL_STYLE) & TCS_FIXEDWIDTH) && s->fixedWidth > 0) return s->fixedWidth;
    // Measures the label without its markers, because DrawTextA in Paint does not show them
    // either; counting them would make the tab too wide.
    int w = 2 * kPadX + TextExtent(s->font, ShownText(t.text)).cx;
    if (s->images && t.image >= 0) w += ImageSize(s).cx + kImageGap;
    // With fixedWidth 80 and no TCS_FIXEDWIDTH, a label 50 wide gives max(62, 80) = 80, and one
    // 100 wide gives 112.
    return s->fixedWidth > 0 ? std::max(w, s->fixedWidth) : w;
}

// The rectangle of tab `i` as it stands when not current.
RECT ItemRect(HWND h, const TabState* s, int i) {
    // Starting at kProud leaves room for the first tab to grow leftwards to x = 0 when it is
    // current.
    int x = kProud;
    // Positions are not cached: they are summed from the widths of the preceding tabs, so a change
    // of text, font or image needs only a repaint.
    for (int k = 0; k < i; ++k) x += TabWidth(h, s, s->tabs[static_cast<size_t>(k)]);
    int w = TabWidth(h, s, s->tabs[static_cast<size_t>(i)]);
    return {x, kRowTop, x + w, kRowTop + RowHeight(s)};
}

void Notify(HWND h, UINT code) { SendSimpleNotify(h, code); }

// Makes `i` current after asking the parent; false when refused.
bool Choose(HWND h, TabState* s, int i) {
    // Choosing the tab that is already current counts as refused, so the parent gets no
    // notification for a selection that would not change.
    if (!Valid(s, i) || i == s->cur) return false;
    // The parent is asked before cur changes, so during TCN_SELCHANGING it still reads the old
    // selection; a nonzero answer keeps it.
    if (SendSimpleNotify(h, TCN_SELCHANGING) != 0) return false;
    s->cur = i;
    s->focus = i;
    InvalidateRect(h, nullptr, TRUE);
    // The parent may have destroyed the control while answering.
    if (IsWindow(h)) Notify(h, TCN_SELCHANGE);
    return true;
}

void Paint(HWND h, TabState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, SysBrush(COLOR_BTNFACE));
    int row = RowHeight(s);
    RECT frame{c.left, kRowTop + row, c.right, c.bottom};
    // Drawn before the tabs, because the current tab's fill has to cover part of this outline
    // afterwards.
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    bool enabled = IsWindowEnabled(h) != FALSE;
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SIZE img = ImageSize(s);
    for (int i = 0; i < Count(s); ++i) {
        const Tab& t = s->tabs[static_cast<size_t>(i)];
        RECT r = ItemRect(h, s, i);
        bool current = i == s->cur;
        if (current) {
            r.left -= kProud;
            r.right += kProud;
            r.top -= kProud;
            r.bottom += 1;  // covers the outline: the tab opens into the page
        }
        FillRect(dc, &r, SysBrush(COLOR_BTNFACE));
        // No bottom edge: the frame closes the other tabs off, and the current one stays open to
        // the page.
        DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
        // Taken afresh, since r may have been enlarged for the current tab and the label should
        // not be centred in the larger box.
        RECT label = ItemRect(h, s, i);
        if (current) OffsetRect(&label, 0, -1);
        label.left += kPadX;
        label.right -= kPadX;
        if (s->images && t.image >= 0) {
            // Centres the image in the row: a row of 22 and an image of 16 leave 3 pixels above
            // it.
            int y = label.top + (label.bottom - label.top - img.cy) / 2;
            ImageList_Draw(s->images, t.image, dc, label.left, y, ILD_TRANSPARENT);
            // Moves the text area past the image, so the label is centred in what remains.
            label.left += img.cx + kImageGap;
        }
        DrawTextA(dc, t.text.c_str(), static_cast<int>(t.text.size()), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        // WM_SETFOCUS and WM_KILLFOCUS invalidate the control, which makes this rectangle appear
        // and vanish with the keyboard focus.
        if (i == s->focus && GetFocus() == h) {
            RECT f = ItemRect(h, s, i);
            InflateRect(&f, -2, -2);
            DrawFocusRect(dc, &f);
        }
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

int HitTest(HWND h, const TabState* s, TCHITTESTINFO* hit) {
    hit->flags = TCHT_NOWHERE;
    for (int i = 0; i < Count(s); ++i) {
        RECT r = ItemRect(h, s, i);
        if (i == s->cur) {
            // Matches the enlarged shape Paint gives the current tab, so its raised margin can be
            // clicked too. Where it overlaps a neighbour, the lower index wins.
            InflateRect(&r, kProud, 0);
            r.top -= kProud;
        }
        if (PtInRect(&r, hit->pt)) {
            hit->flags = TCHT_ONITEMLABEL;
            if (s->images && s->tabs[static_cast<size_t>(i)].image >= 0 && hit->pt.x < r.left + kPadX + ImageSize(s).cx)
                hit->flags = TCHT_ONITEMICON;
            return i;
        }
    }
    return -1;
}

void CopyOut(const Tab& t, TCITEMA* it) {
    if (it->mask & TCIF_TEXT) {
        if (it->pszText && it->cchTextMax > 0) {
            // One byte is held back for the terminator: with cchTextMax 5, "General" is returned
            // as "Gene".
            size_t n = std::min(t.text.size(), static_cast<size_t>(it->cchTextMax - 1));
            t.text.copy(it->pszText, n);
            it->pszText[n] = '\0';
        }
    }
    if (it->mask & TCIF_IMAGE) it->iImage = t.image;
    if (it->mask & TCIF_PARAM) it->lParam = t.param;
    if (it->mask & TCIF_STATE) it->dwState = t.state & it->dwStateMask;
}

void CopyIn(Tab& t, const TCITEMA* it) {
    // A null pszText leaves the existing label in place instead of clearing it.
    if ((it->mask & TCIF_TEXT) && it->pszText) t.text = it->pszText;
    if (it->mask & TCIF_IMAGE) t.image = it->iImage;
    if (it->mask & TCIF_PARAM) t.param = it->lParam;
    // Replaces only the bits named in dwStateMask: state 5 with mask 1 and new value 0 becomes 4.
    if (it->mask & TCIF_STATE) t.state = (t.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

void AdjustRect(const TabState* s, BOOL larger, RECT* r) {
    // The distance from the window's top to the display area: a row height of 19 gives 2 + 19 + 4
    // = 25.
    int top = kRowTop + RowHeight(s) + kFrame;
    // Converts a display area to the window rectangle around it; the other branch does the
    // reverse, turning {0, 0, 200, 100} into {4, 25, 196, 96} for a row height of 19.
    if (larger) {
        r->left -= kFrame;
        r->right += kFrame;
        r->top -= top;
        r->bottom += kFrame;
    } else {
        r->left += kFrame;
        r->right -= kFrame;
        r->top += top;
        r->bottom -= kFrame;
        // A window too small for the row and margins yields an empty area rather than an inverted
        // one. Such a result cannot be enlarged back to the original rectangle.
        if (r->bottom < r->top) r->bottom = r->top;
        if (r->right < r->left) r->right = r->left;
    }
}

void Step(HWND h, TabState* s, int delta) {
    if (Count(s) == 0) return;
    int from = s->cur >= 0 ? s->cur : 0;
    // Stops at the ends without wrapping. Home and End pass the full count as delta: with 5 tabs
    // and tab 2 current, -3 clamps to 0 and 7 clamps to 4. At an end Choose then sees no change
    // and sends nothing.
    int to = std::clamp(from + delta, 0, Count(s) - 1);
    Choose(h, s, to);
}

LRESULT CALLBACK TabProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TabState* s = St(h);
    // Messages that arrive before WM_NCCREATE has attached the state get default handling, as the
    // cases below dereference s.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<TabState>(h); break;
    case WM_NCDESTROY: DetachState<TabState>(h); break;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Without these flags a dialog would take the arrow keys for moving between controls, and they
    // would not reach WM_KEYDOWN.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(h, nullptr, TRUE); break;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); break;
    case WM_LBUTTONDOWN: {
        TCHITTESTINFO hit{PointOf(lParam), 0};
        int i = HitTest(h, s, &hit);
        if (i < 0) return 0;
        if (!(GetWindowLongA(h, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(h);
        // SetFocus runs focus handlers in other windows, and one of them may destroy this control,
        // taking s with it.
        if (!IsWindow(h)) return 0;
        Choose(h, s, i);
        return 0;
    }
    case WM_KEYDOWN: {
        NMTCKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wParam);
        kd.flags = static_cast<UINT>(HIWORD(lParam));
        // The parent hears of the key before the selection moves and may destroy the control in
        // its handler, hence the check that follows.
        SendNotify(h, TCN_KEYDOWN, &kd.hdr);
        if (!IsWindow(h)) return 0;
        if (wParam == VK_LEFT) Step(h, s, -1);
        else if (wParam == VK_RIGHT) Step(h, s, +1);
        else if (wParam == VK_HOME) Step(h, s, -Count(s));
        else if (wParam == VK_END) Step(h, s, Count(s));
        return 0;
    }
    case TCM_GETITEMCOUNT: return Count(s);
    case TCM_INSERTITEMA: {
        auto* it = reinterpret_cast<const TCITEMA*>(lParam);
        if (!it) return -1;
        // A position past the end appends and a negative one inserts at the front; the position
        // used is what the caller gets back.
        int at = std::clamp(static_cast<int>(wParam), 0, Count(s));
        Tab t;
        CopyIn(t, it);
        s->tabs.insert(s->tabs.begin() + at, std::move(t));
        if (s->cur < 0) s->cur = 0;  // the first tab is current at once
        else if (at <= s->cur) ++s->cur;
        // Inserting at or before the focused tab shifts it right, as for cur: inserting at 1 with
        // focus 2 gives 3. With no focused tab, the focus joins the current one.
        if (s->focus >= at) ++s->focus;
        if (s->focus < 0) s->focus = s->cur;
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_GETITEMA: {
        auto* it = reinterpret_cast<TCITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!it || !Valid(s, i)) return FALSE;
        CopyOut(s->tabs[static_cast<size_t>(i)], it);
        return TRUE;
    }
    case TCM_SETITEMA: {
        auto* it = reinterpret_cast<const TCITEMA*>(lParam);
        int i = static_cast<int>(wParam);
        if (!it || !Valid(s, i)) return FALSE;
        CopyIn(s->tabs[static_cast<size_t>(i)], it);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEITEM: {
        int i = static_cast<int>(wParam);
        if (!Valid(s, i)) return FALSE;
        s->tabs.erase(s->tabs.begin() + i);
        // Deleting the current tab selects no replacement and sends no notification; the caller
        // has to choose another.
        if (s->cur == i) s->cur = -1;
        else if (s->cur > i) --s->cur;
        // Relies on cur being adjusted already: with cur 3 and focus 1, deleting tab 1 makes cur
        // 2, and the focus follows to 2.
        if (s->focus == i) s->focus = s->cur;
        else if (s->focus > i) --s->focus;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_DELETEALLITEMS:
        s->tabs.clear();
        s->cur = s->focus = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        int i = static_cast<int>(wParam);
        if (!r || !Valid(s, i)) return FALSE;
        *r = ItemRect(h, s, i);
        return TRUE;
    }
    case TCM_GETCURSEL: return s->cur;
    case TCM_SETCURSEL: {
        int old = s->cur;
        int i = static_cast<int>(wParam);
        if (!Valid(s, i)) return -1;
        // Unlike Choose, this sends neither TCN_SELCHANGING nor TCN_SELCHANGE, so a parent that
        // selects a tab by message must switch the page itself.
        s->cur = s->focus = i;
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETCURFOCUS: return s->focus;
    case TCM_SETCURFOCUS: {
        int i = static_cast<int>(wParam);
        if (Valid(s, i)) {
            s->focus = i;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case TCM_HITTEST: {
        auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
        return hit ? HitTest(h, s, hit) : -1;
    }
    case TCM_ADJUSTRECT:
        if (lParam) AdjustRect(s, static_cast<BOOL>(wParam), reinterpret_cast<RECT*>(lParam));
        return 0;
    case TCM_SETITEMSIZE: {
        // Read before the fields are overwritten. The height reported is the one in effect, even
        // if it was computed from the font.
        LRESULT old = MAKELONG(s->fixedWidth, RowHeight(s));
        // The words are read as signed, and zero or a negative value restores automatic sizing for
        // that dimension.
        s->fixedWidth = static_cast<short>(LOWORD(lParam));
        s->fixedHeight = static_cast<short>(HIWORD(lParam));
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case TCM_GETROWCOUNT: return Count(s) > 0 ? 1 : 0;
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lParam);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->images);
    case TCM_SETITEMEXTRA: return Count(s) == 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

// Internal to this file: the class gets registered only through the pointer that the initialiser
// below hands over.
void RegisterTabClass() { RegisterControlClass(WC_TABCONTROLA, TabProc); }

// Registered with the other system classes, from the first window on.
[[maybe_unused]] const bool kTabRegistered = (platform::user::AddSystemClassRegistrar(&RegisterTabClass), true);

}  // namespace

}  // namespace platform::comctl
