// The header control ("SysHeader32"): columns with widths, text and
// formats, laid out left to right; clicks and divider drags notify the
// parent (HDN_ITEMCLICK, HDN_BEGINTRACK/TRACK/ENDTRACK, HDN_ITEMCHANGING/ED).
#include "common.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::comctl {

namespace {

// Runs a row of resizable columns from one window procedure, with the state allocated at
// WM_NCCREATE and freed at WM_NCDESTROY. Column positions are not stored: ItemRect adds up widths
// whenever painting or hit testing needs them. A button press goes through HitTest and starts
// either a divider drag or a held button, mouse moves update the drag, and the release settles it.
// The parent can refuse a drag at each stage, and width changes that end a drag go through Change
// like those from HDM_SETITEMA.
constexpr int kDividerSlack = 3;

struct Column {
    // Stays in force for an inserted column whose mask lacks HDI_WIDTH, as Apply touches only
    // masked fields.
    int width = 50;
    std::string text;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    HBITMAP bitmap = nullptr;
    int image = 0;
};

struct HeaderState {
    std::vector<Column> columns;
    HFONT font = nullptr;
    // Index of the column whose divider is being dragged, or -1. trackStart (a client x) and
    // trackWidth have meaning only while this is set.
    int tracking = -1;
    int trackStart = 0;
    int trackWidth = 0;
    // Index of the column held down as a button, or -1; it is set only under the HDS_BUTTONS
    // style.
    int pressed = -1;
};

HeaderState* St(HWND h) { return StateOf<HeaderState>(h); }

// Needs a valid index. Widths 30, 40 and 50 put column 2 at x 70 to 120; since nothing is cached,
// a new width moves the later columns by itself.
RECT ItemRect(HWND h, HeaderState* s, int i) {
    RECT c;
    GetClientRect(h, &c);
    int x = 0;
    for (int k = 0; k < i; ++k) x += s->columns[static_cast<size_t>(k)].width;
    return {x, 0, x + s->columns[static_cast<size_t>(i)].width, c.bottom};
}

void Fill(const Column& c, HDITEMA& out) {
    if (out.mask & HDI_WIDTH) out.cxy = c.width;
    // lstrcpynA counts the terminator in cchTextMax, so a size of 4 turns "Name" into "Nam".
    if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) lstrcpynA(out.pszText, c.text.c_str(), out.cchTextMax);
    if (out.mask & HDI_FORMAT) out.fmt = c.fmt;
    if (out.mask & HDI_LPARAM) out.lParam = c.lParam;
    if (out.mask & HDI_BITMAP) out.hbm = c.bitmap;
    if (out.mask & HDI_IMAGE) out.iImage = c.image;
}

void Apply(Column& c, const HDITEMA& in) {
    if (in.mask & HDI_WIDTH) c.width = std::max(in.cxy, 0);
    // LPSTR_TEXTCALLBACKA is a marker value and not the address of a string, so it must not be
    // read; it and null both store empty text.
    if (in.mask & HDI_TEXT) c.text = in.pszText && in.pszText != LPSTR_TEXTCALLBACKA ? in.pszText : "";
    if (in.mask & HDI_FORMAT) c.fmt = in.fmt;
    if (in.mask & HDI_LPARAM) c.lParam = in.lParam;
    if (in.mask & HDI_BITMAP) c.bitmap = in.hbm;
    if (in.mask & HDI_IMAGE) c.image = in.iImage;
}

// `data` travels by pointer, so what the parent writes there is seen by the caller afterwards. The
// result is the parent's answer, where nonzero refuses in the notifications that ask.
LRESULT NotifyItem(HWND h, UINT code, int item, HDITEMA* data, int button = 0) {
    NMHEADERA nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = data;
    return SendNotify(h, code, &nm.hdr);
}

// Sets a column through HDN_ITEMCHANGING (TRUE refuses) and HDN_ITEMCHANGED.
bool Change(HWND h, HeaderState* s, int i, HDITEMA in) {
    // `in` is this call's own copy: a parent may adjust it here, and Apply then stores the
    // adjusted values.
    if (NotifyItem(h, HDN_ITEMCHANGINGA, i, &in)) return false;
    Apply(s->columns[static_cast<size_t>(i)], in);
    NotifyItem(h, HDN_ITEMCHANGEDA, i, &in);
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

void HitTest(HWND h, HeaderState* s, HDHITTESTINFO& hit) {
    RECT c;
    GetClientRect(h, &c);
    hit.iItem = -1;
    hit.flags = 0;
    // Outside the client area the flags can combine, such as above and to the left, and iItem
    // stays -1.
    if (hit.pt.y < 0) hit.flags |= HHT_ABOVE;
    if (hit.pt.y >= c.bottom) hit.flags |= HHT_BELOW;
    if (hit.pt.x < 0) hit.flags |= HHT_TOLEFT;
    if (hit.pt.x >= c.right) hit.flags |= HHT_TORIGHT;
    if (hit.flags) return;
    for (int i = 0; i < static_cast<int>(s->columns.size()); ++i) {
        RECT r = ItemRect(h, s, i);
        // The divider is tested before the body, and columns go left to right. With two columns of
        // 50 pixels, x from 47 to 53 takes column 0's divider and 54 falls on column 1's body.
        if (std::abs(hit.pt.x - r.right) <= kDividerSlack) {
            hit.iItem = i;
            hit.flags = HHT_ONDIVIDER;
            return;
        }
        if (hit.pt.x >= r.left && hit.pt.x < r.right) {
            hit.iItem = i;
            hit.flags = HHT_ONHEADER;
            return;
        }
    }
    hit.flags = HHT_NOWHERE;
}

void Paint(HWND h, HeaderState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT c;
    GetClientRect(h, &c);
    FillRect(dc, &c, SysBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < static_cast<int>(s->columns.size()); ++i) {
        const Column& col = s->columns[static_cast<size_t>(i)];
        RECT r = ItemRect(h, s, i);
        // The parent draws such a column entirely, in this same DC, so the edge and text below are
        // skipped.
        if (col.fmt & HDF_OWNERDRAW) {
            DRAWITEMSTRUCT di{};
            di.CtlType = ODT_HEADER;
            di.CtlID = static_cast<UINT>(GetWindowLongA(h, GWL_ID));
            di.itemID = static_cast<UINT>(i);
            di.itemAction = ODA_DRAWENTIRE;
            di.hwndItem = h;
            di.hDC = dc;
            di.rcItem = r;
            di.itemData = static_cast<ULONG_PTR>(col.lParam);
            SendMessageA(GetParent(h), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        DrawEdge(dc, &r, i == s->pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT tr = r;
        InflateRect(&tr, -4, 0);
        UINT align = (col.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT
                     : (col.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
        DrawTextA(dc, col.text.c_str(), static_cast<int>(col.text.size()), &tr,
                  align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT CALLBACK HeaderProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    HeaderState* s = St(h);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state, and the cases
    // below would dereference null.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    // Breaks out to DefWindowProcA, whose result lets the creation go on.
    case WM_NCCREATE: AttachState<HeaderState>(h); break;
    case WM_NCDESTROY: DetachState<HeaderState>(h); break;
    case WM_PAINT: Paint(h, s); return 0;
    // Paint fills the whole client area itself, so claiming the erase as done avoids flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_LBUTTONDOWN: {
        HDHITTESTINFO hit{};
        hit.pt = PointOf(lParam);
        HitTest(h, s, hit);
        if (hit.flags & HHT_ONDIVIDER) {
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            it.cxy = s->columns[static_cast<size_t>(hit.iItem)].width;
            if (NotifyItem(h, HDN_BEGINTRACKA, hit.iItem, &it)) return 0;
            s->tracking = hit.iItem;
            s->trackStart = hit.pt.x;
            // Read after the notification, so a starting width the parent wrote into `it` is the
            // one the drag builds on.
            s->trackWidth = it.cxy;
            SetCapture(h);
        } else if ((hit.flags & HHT_ONHEADER) && (GetWindowLongA(h, GWL_STYLE) & HDS_BUTTONS)) {
            s->pressed = hit.iItem;
            SetCapture(h);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking >= 0) {
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            // Measured from the start of the drag, so rounding or refused steps do not add up.
            // Starting at x 81 with width 80, a move to 101 gives 100, and one to -20 gives -21,
            // held at 0; capture makes such negative positions possible.
            it.cxy = std::max(0, s->trackWidth + PointOf(lParam).x - s->trackStart);
            if (!NotifyItem(h, HDN_TRACKA, s->tracking, &it)) {
                s->columns[static_cast<size_t>(s->tracking)].width = it.cxy;
                InvalidateRect(h, nullptr, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() == h) ReleaseCapture();
        if (s->tracking >= 0) {
            int i = s->tracking;
            // Reset before the parent is notified, so a mouse message handled during the
            // notification does not continue the drag.
            s->tracking = -1;
            HDITEMA it{};
            it.mask = HDI_WIDTH;
            it.cxy = std::max(0, s->trackWidth + PointOf(lParam).x - s->trackStart);
            if (NotifyItem(h, HDN_ENDTRACKA, i, &it)) {
                s->columns[static_cast<size_t>(i)].width = s->trackWidth;
                InvalidateRect(h, nullptr, TRUE);
                return 0;
            }
            // The starting width is put back first, so if the parent refuses HDN_ITEMCHANGING the
            // column keeps it and not the last dragged width.
            s->columns[static_cast<size_t>(i)].width = s->trackWidth;
            Change(h, s, i, it);
        } else if (s->pressed >= 0) {
            int i = s->pressed;
            s->pressed = -1;
            InvalidateRect(h, nullptr, TRUE);
            HDHITTESTINFO hit{};
            hit.pt = PointOf(lParam);
            HitTest(h, s, hit);
            // Counts as a click only when the release is on the body of the column that was
            // pressed; sliding off or onto a divider cancels it.
            if (hit.iItem == i && (hit.flags & HHT_ONHEADER)) NotifyItem(h, HDN_ITEMCLICKA, i, nullptr);
        }
        return 0;
    }
    case HDM_GETITEMCOUNT: return static_cast<LRESULT>(s->columns.size());
    case HDM_INSERTITEMA: {
        auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in) return -1;
        Column c;
        Apply(c, *in);
        // An index past the end appends: with 3 columns, 99 inserts at 3, and that actual position
        // is returned.
        size_t at = std::min<size_t>(wParam, s->columns.size());
        s->columns.insert(s->columns.begin() + static_cast<long>(at), c);
        InvalidateRect(h, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
        if (wParam >= s->columns.size()) return FALSE;
        s->columns.erase(s->columns.begin() + static_cast<long>(wParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMA: {
        auto* out = reinterpret_cast<HDITEMA*>(lParam);
        if (!out || wParam >= s->columns.size()) return FALSE;
        Fill(s->columns[wParam], *out);
        return TRUE;
    }
    case HDM_SETITEMA: {
        auto* in = reinterpret_cast<const HDITEMA*>(lParam);
        if (!in || wParam >= s->columns.size()) return FALSE;
        return Change(h, s, static_cast<int>(wParam), *in);
    }
    case HDM_LAYOUT: {
        auto* lay = reinterpret_cast<HDLAYOUT*>(lParam);
        if (!lay || !lay->prc || !lay->pwpos) return FALSE;
        // Three pixels above and below a line of text: a font height of 13 gives 19. A hidden
        // header takes no height.
        int height = (GetWindowLongA(h, GWL_STYLE) & HDS_HIDDEN) ? 0 : TextExtent(s->font, "").cy + 6;
        WINDOWPOS& wp = *lay->pwpos;
        wp.hwnd = h;
        wp.hwndInsertAfter = nullptr;
        wp.x = lay->prc->left;
        wp.y = lay->prc->top;
        wp.cx = lay->prc->right - lay->prc->left;
        wp.cy = height;
        wp.flags = SWP_NOZORDER | SWP_NOACTIVATE;
        // Done after wp.y has taken the old top, so the header sits at the top and the rectangle
        // left to the caller begins below it. The window is not moved here; the caller applies the
        // WINDOWPOS.
        lay->prc->top += height;
        return TRUE;
    }
    case HDM_HITTEST: {
        auto* hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!hit) return -1;
        HitTest(h, s, *hit);
        return hit->iItem;
    }
    case HDM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r || wParam >= s->columns.size()) return FALSE;
        *r = ItemRect(h, s, static_cast<int>(wParam));
        return TRUE;
    }
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

void RegisterHeaderClass() { RegisterControlClass(WC_HEADERA, HeaderProc); }

}  // namespace platform::comctl
