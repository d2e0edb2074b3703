// The tool bar control ("ToolbarWindow32"): buttons drawn from a bitmap
// pool with labels from a string pool, separators, check buttons and
// groups, rows broken by TBSTATE_WRAP (set by the caller, or by the control
// when TBSTYLE_WRAPABLE and the bar is too narrow), and tool tips for the
// buttons.
//
// Layout: buttons are all the bar's button size; a separator is as wide as
// its iBitmap (8 when that is 0); rows start at the left edge and the top;
// an item with TBSTATE_WRAP ends its row. A wrapping separator takes no
// width on its row and puts a gap of two thirds of its width (its whole
// width with TBSTYLE_FLAT) between the rows. Hidden buttons take no room.
#include "common.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace platform::comctl {

namespace {

constexpr int kDefaultSeparator = 8;
constexpr SIZE kDefaultBitmap{16, 15};
constexpr SIZE kDefaultButton{24, 22};

// Pairs the caller's button with the client rectangle that Layout gives it. Painting, hit testing
// and the tool tips read that rectangle, so a change to sizes, order or the hidden and wrap bits
// must be followed by a Layout.
struct Button {
    TBBUTTON b{};
    RECT rect{};
};

// One per window: attached in WM_NCCREATE, detached in WM_NCDESTROY.
struct ToolbarState {
    std::vector<Button> buttons;
    std::vector<std::string> strings;
    HIMAGELIST images = nullptr;  // made from the bitmap pool
    // Set by TB_SETIMAGELIST and drawn in preference to the pool. It stays the caller's and is not
    // destroyed with the bar.
    HIMAGELIST userImages = nullptr;
    // Pool size after the last TB_ADDBITMAP, which the next one returns as the index of its first
    // image.
    int bitmapCount = 0;
    SIZE bitmap = kDefaultBitmap;
    SIZE button = kDefaultButton;
    // While false, ButtonSize enlarges the size above to fit images and labels; once
    // TB_SETBUTTONSIZE sets it, the size is used as given.
    bool buttonSizeSet = false;
    // Distance in bytes between the buttons in a caller's array, and the number of bytes
    // TB_GETBUTTON writes back.
    UINT structSize = sizeof(TBBUTTON);
    HWND notify = nullptr;  // TB_SETPARENT
    HWND tips = nullptr;
    // True just for the tip window made in WM_CREATE. It decides whether the bar registers tools
    // in the tip window and destroys it.
    bool ownTips = false;
    // Index of the button held down with the mouse, or -1. It is not a command id.
    int pressed = -1;
    // Whether the mouse was over the held button at the last look, so that WM_MOUSEMOVE repaints
    // just when the edge is crossed.
    bool pressedInside = false;
    // Left edge of each row, not of the first one alone.
    int indent = 0;
    HFONT font = nullptr;
};

ToolbarState* St(HWND h) { return StateOf<ToolbarState>(h); }
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }
HWND Target(HWND h, ToolbarState* s) { return s->notify ? s->notify : GetParent(h); }
bool IsSep(const TBBUTTON& b) { return (b.fsStyle & TBSTYLE_SEP) != 0; }

// For a separator iBitmap is a width, not an image index.
int SepWidth(const TBBUTTON& b) { return b.iBitmap > 0 ? b.iBitmap : kDefaultSeparator; }

// Resolves the two meanings of iString: a pool index or a pointer to text. With three strings in
// the pool, 2 gives the third and 5 gives an empty label, because values up to 0xFFFF are not
// taken for pointers. The test for -1 has to come first, since as a pointer it would pass the last
// test and be read.
std::string LabelOf(ToolbarState* s, const TBBUTTON& b) {
    if (b.iString == -1) return {};
    if (b.iString >= 0 && b.iString < static_cast<INT_PTR>(s->strings.size()))
        return s->strings[static_cast<size_t>(b.iString)];
    if (!IS_INTRESOURCE(reinterpret_cast<LPCSTR>(b.iString))) return reinterpret_cast<LPCSTR>(b.iString);
    return {};
}

// Works out the one size shared by the buttons. The default 16x15 image needs 23x22, so the
// default 24x22 stands; a 32x32 image gives 39x39.
SIZE ButtonSize(ToolbarState* s) {
    SIZE sz = s->button;
    if (!s->buttonSizeSet) {
        sz.cx = std::max<LONG>(sz.cx, s->bitmap.cx + 7);
        sz.cy = std::max<LONG>(sz.cy, s->bitmap.cy + 7);
        // One labelled button makes the whole bar taller, and the widest label sets the width for
        // the others too. Hidden buttons count, so showing or hiding one does not change the size.
        bool labels = std::any_of(s->buttons.begin(), s->buttons.end(),
                                  [&](const Button& b) { return !IsSep(b.b) && !LabelOf(s, b.b).empty(); });
        if (labels) {
            int widest = 0;
            for (const auto& b : s->buttons)
                if (!IsSep(b.b)) widest = std::max<int>(widest, TextExtent(s->font, LabelOf(s, b.b)).cx + 6);
            sz.cx = std::max<LONG>(sz.cx, widest);
            sz.cy += TextExtent(s->font, "").cy + 1;
        }
    }
    return sz;
}

// Registers a tool for each button, or moves the one already there. Layout calls this at its end
// so that the tips follow the buttons. It adds and moves but does not remove; TB_DELETEBUTTON does
// that.
void UpdateTips(HWND h, ToolbarState* s) {
    if (!s->tips || !s->ownTips) return;
    for (const auto& b : s->buttons) {
        if (IsSep(b.b)) continue;
        TTTOOLINFOA ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = h;
        // Window and command id together are the key by which the tip window finds the tool again.
        ti.uId = static_cast<UINT_PTR>(b.b.idCommand);
        ti.rect = b.rect;
        ti.lpszText = LPSTR_TEXTCALLBACKA;
        if (!SendMessageA(s->tips, TTM_GETTOOLINFOA, 0, reinterpret_cast<LPARAM>(&ti))) {
            // No text is stored: the tip window asks for it with WM_NOTIFY when needed, and
            // ToolbarProc passes the question to the owner.
            ti.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(s->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        } else {
            // The successful query has filled the structure with the old rectangle, so the new one
            // must be put back before it is sent.
            ti.rect = b.rect;
            SendMessageA(s->tips, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
        }
    }
}

// Breaks rows where a TBSTYLE_WRAPABLE bar is too narrow: the item before
// the first one that does not fit gets TBSTATE_WRAP.
void Wrap(HWND h, ToolbarState* s) {
    if (!(StyleOf(h) & TBSTYLE_WRAPABLE)) return;
    RECT client;
    GetClientRect(h, &client);
    // With no width there is nothing to measure against, so the present breaks stay.
    if (client.right <= 0) return;
    SIZE bs = ButtonSize(s);
    // Breaks are worked out afresh, so marks set by the caller are dropped as well.
    for (auto& b : s->buttons) b.b.fsState &= ~TBSTATE_WRAP;
    int x = s->indent;
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        TBBUTTON& b = s->buttons[i].b;
        if (b.fsState & TBSTATE_HIDDEN) continue;
        int w = IsSep(b) ? SepWidth(b) : bs.cx;
        // The first item of a row stays there even when it is too wide. This keeps the loop moving
        // forward and i - 1 valid. In a client width of 100, four 24 wide buttons reach 96; the
        // fifth would reach 120, so the fourth gets the mark.
        if (x > s->indent && x + w > client.right) {
            // Wrap at a separator on this row when there is one.
            size_t at = i - 1;
            for (size_t k = i; k-- > 0;) {
                // The mark of the previous row ends the search; separators before it belong to
                // finished rows.
                if (s->buttons[k].b.fsState & TBSTATE_WRAP) break;
                if (IsSep(s->buttons[k].b)) {
                    at = k;
                    break;
                }
            }
            // A separator that does not fit takes the mark itself, as it needs no width once it
            // wraps.
            if (IsSep(b)) at = i;
            s->buttons[at].b.fsState |= TBSTATE_WRAP;
            // Going back to the break makes the loop measure the items after it again, now from
            // the start of the new row. With 24 wide buttons, an 8 wide separator at index 2 and a
            // width of 100, button 4 would end at 104; the separator gets the mark and measuring
            // resumes at button 3.
            i = at;
            x = s->indent;
            continue;
        }
        x += w;
    }
}

// Walks the buttons once, placing each at the running x and y, and returns the height of the rows.
// It obeys the wrap marks but does not set them; that is left to Wrap and the callers.
int Layout(HWND h, ToolbarState* s) {
    SIZE bs = ButtonSize(s);
    bool flat = (StyleOf(h) & TBSTYLE_FLAT) != 0;
    int x = s->indent, y = 0;
    int bottom = bs.cy;
    for (auto& item : s->buttons) {
        TBBUTTON& b = item.b;
        if (b.fsState & TBSTATE_HIDDEN) {
            // An empty rectangle gives the tip window no area to react to. A hidden button that
            // carries the wrap mark still ends its row below.
            item.rect = {x, y, x, y + bs.cy};
        } else if (IsSep(b)) {
            int w = SepWidth(b);
            if (b.fsState & TBSTATE_WRAP) {
                // An 8 wide separator leaves a gap of 16 / 3 = 5, so with 22 high buttons the next
                // row starts 27 lower; in a flat bar it starts 30 lower.
                int gap = flat ? w : w * 2 / 3;
                item.rect = {x, y, x + w, y + bs.cy};
                x = s->indent;
                y += bs.cy + gap;
                bottom = y + bs.cy;
                // The row has already been ended here; falling through to the wrap test below
                // would add a second row height.
                continue;
            }
            item.rect = {x, y, x + w, y + bs.cy};
            x += w;
        } else {
            item.rect = {x, y, x + bs.cx, y + bs.cy};
            x += bs.cx;
        }
        if (b.fsState & TBSTATE_WRAP) {
            x = s->indent;
            y += bs.cy;
            bottom = y + bs.cy;
        }
    }
    // A trailing wrap mark starts no new row.
    if (!s->buttons.empty() && (s->buttons.back().b.fsState & TBSTATE_WRAP)) bottom = y;
    UpdateTips(h, s);
    return std::max<int>(bottom, bs.cy);
}

// Counts the marks that have an item after them, as a mark on the last one starts no row. Writing
// i + 1 rather than size() - 1 keeps the unsigned arithmetic right for an empty bar, which has one
// row.
int Rows(ToolbarState* s) {
    int rows = 1;
    for (size_t i = 0; i + 1 < s->buttons.size(); ++i)
        if (s->buttons[i].b.fsState & TBSTATE_WRAP) ++rows;
    return rows;
}

// The one place that calls Wrap, so automatic breaks change on TB_AUTOSIZE and not on other
// changes. Wrap must precede Layout, whose height then sizes the window.
void AutoSize(HWND h, ToolbarState* s) {
    Wrap(h, s);
    int height = Layout(h, s);
    DWORD style = StyleOf(h);
    if (!(style & CCS_NORESIZE)) {
        HWND parent = GetParent(h);
        RECT pr{};
        if (parent) GetClientRect(parent, &pr);
        // Two pixels are added for the divider line unless the style turns it off.
        int border = (style & CCS_NODIVIDER) ? 0 : 2;
        // CCS_BOTTOM is made of both low bits, so the masked value is compared rather than tested
        // for non-zero. In a parent 300 high, a 22 high row with its divider goes to y = 276.
        int y = (style & 3) == CCS_BOTTOM ? pr.bottom - height - border : 0;
        // Without parent alignment the bar keeps its place and width and just the height changes;
        // otherwise it spans the parent's client width.
        if (style & CCS_NOPARENTALIGN) {
            RECT wr;
            GetWindowRect(h, &wr);
            SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, height + border, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            SetWindowPos(h, nullptr, 0, y, pr.right, height + border, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Finds the first button with this command id, or -1. When ids repeat, the later buttons can be
// reached by index alone.
int IndexOf(ToolbarState* s, int id) {
    for (size_t i = 0; i < s->buttons.size(); ++i)
        if (s->buttons[i].b.idCommand == id) return static_cast<int>(i);
    return -1;
}

// Places the buttons again and repaints, keeping the row breaks and the window size as they are.
void Changed(HWND h, ToolbarState* s) {
    Layout(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// Sets or clears bits for the button with command id. Hiding and wrapping move other buttons and
// need a new layout; for other bits repainting this one button is enough. The result becomes the
// message's answer, false for an unknown id.
bool SetState(HWND h, ToolbarState* s, int id, BYTE bits, bool on) {
    int i = IndexOf(s, id);
    if (i < 0) return false;
    BYTE& st = s->buttons[static_cast<size_t>(i)].b.fsState;
    BYTE before = st;
    st = on ? static_cast<BYTE>(st | bits) : static_cast<BYTE>(st & ~bits);
    if (((before ^ st) & (TBSTATE_HIDDEN | TBSTATE_WRAP)) != 0) Changed(h, s);
    else InvalidateRect(h, &s->buttons[static_cast<size_t>(i)].rect, TRUE);
    return true;
}

// A check button in a group unchecks the others of its group (the run of
// TBSTYLE_GROUP buttons around it).
void CheckInGroup(ToolbarState* s, size_t i) {
    auto inGroup = [&](size_t k) {
        const TBBUTTON& b = s->buttons[k].b;
        return !IsSep(b) && (b.fsStyle & TBSTYLE_GROUP);
    };
    // Button i itself is left alone; the caller checks it. The decrement inside the test lets the
    // walk stop cleanly at index 0, even when i is 0.
    for (size_t k = i; k-- > 0 && inGroup(k);) s->buttons[k].b.fsState &= ~TBSTATE_CHECKED;
    for (size_t k = i + 1; k < s->buttons.size() && inGroup(k); ++k) s->buttons[k].b.fsState &= ~TBSTATE_CHECKED;
}

// Adds images to the pool and returns the index of the first, or -1 for bad arguments. The pool
// grows by the promised count whatever the bitmap holds, so that callers can work out image
// indexes from their own counts.
int AddBitmap(ToolbarState* s, int count, const TBADDBITMAP* ab) {
    if (!ab || count < 0) return -1;
    // The pool is created on first use with the image size known then.
    if (!s->images) s->images = ImageList_Create(s->bitmap.cx, s->bitmap.cy, ILC_MASK | ILC_COLOR32, count, 4);
    int first = s->bitmapCount;
    HBITMAP bmp = nullptr;
    bool owned = false;
    if (ab->hInst == HINST_COMMCTRL) {
        bmp = nullptr;
    } else if (!ab->hInst) {
        // Without an instance nID is a bitmap handle. It belongs to the caller, so unlike a loaded
        // one it is not deleted below.
        bmp = reinterpret_cast<HBITMAP>(ab->nID);
    } else {
        bmp = LoadBitmapA(ab->hInst, MAKEINTRESOURCE(ab->nID));
        owned = true;
    }
    int before = ImageList_GetImageCount(s->images);
    // Light grey is the button face in tool bar bitmaps and shows through.
    if (bmp) ImageList_AddMasked(s->images, bmp, RGB(192, 192, 192));
    int added = ImageList_GetImageCount(s->images) - before;
    // With 10 images present and count 4, the pool ends at 14 whether the bitmap held three images
    // or five: it is extended or trimmed from the end. A count of 0 keeps what was added.
    if (added < count) ImageList_SetImageCount(s->images, static_cast<UINT>(before + count));
    else if (added > count && count > 0) {
        while (ImageList_GetImageCount(s->images) > before + count)
            ImageList_Remove(s->images, ImageList_GetImageCount(s->images) - 1);
    }
    if (owned && bmp) DeleteObject(bmp);
    s->bitmapCount = ImageList_GetImageCount(s->images);
    return first;
}

// Takes a string resource when inst is given, otherwise a list of strings in memory, and returns
// the pool index of the first new string. A failed load or null list gives -1 and leaves the pool
// unchanged.
int AddStrings(ToolbarState* s, HINSTANCE inst, LPARAM lParam) {
    int first = static_cast<int>(s->strings.size());
    if (inst) {
        char buf[1024] = "";
        int n = LoadStringA(inst, static_cast<UINT>(LOWORD(lParam)), buf, sizeof buf);
        if (n <= 0) return -1;
        // The first character of a string resource may separate several.
        char sep = buf[n - 1];
        std::string all(buf, static_cast<size_t>(n));
        // The test looks at the last character. "New|Open|" ends in a bar and is split into "New"
        // and "Open"; "Save as." ends in a full stop and stays whole. As the text ends with the
        // separator, no remainder is left after the loop.
        if (n > 1 && !std::isalnum(static_cast<unsigned char>(sep)) && sep != ' ' && sep != '.') {
            size_t start = 0;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k] == sep) {
                    s->strings.push_back(all.substr(start, k - start));
                    start = k + 1;
                }
        } else {
            s->strings.push_back(all);
        }
        return first;
    }
    auto* p = reinterpret_cast<const char*>(lParam);
    if (!p) return -1;
    // An empty string ends the list, so the caller must supply two zero bytes at the end. Each
    // string is copied, and the step of its size plus one passes its terminator.
    while (*p) {
        s->strings.emplace_back(p);
        p += s->strings.back().size() + 1;
    }
    return first;
}

bool Insert(HWND h, ToolbarState* s, int at, const TBBUTTON* src, int count) {
    if (!src || count < 0) return false;
    // The array is walked in bytes because the caller's structure may be shorter than TBBUTTON.
    // Fields the caller does not have stay zero from the initialization of b.
    auto* bytes = reinterpret_cast<const BYTE*>(src);
    for (int k = 0; k < count; ++k) {
        Button b;
        std::memcpy(&b.b, bytes + static_cast<size_t>(k) * s->structSize, std::min<size_t>(s->structSize, sizeof(TBBUTTON)));
        // A negative position or one past the end appends. TB_ADDBUTTONS passes -1 for its whole
        // array, TB_INSERTBUTTON passes an index with a single button.
        int pos = at < 0 || at > static_cast<int>(s->buttons.size()) ? static_cast<int>(s->buttons.size()) : at + k;
        s->buttons.insert(s->buttons.begin() + pos, b);
    }
    Changed(h, s);
    return true;
}

// A disabled button's image: its dark shape in the shadow colour over the
// same shape in the highlight colour one pixel down and right; light parts
// of the image drop out.
void DrawEmbossed(HDC dc, HIMAGELIST il, int index, int x, int y, SIZE size) {
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, size.cx, size.cy);
    if (!mem || !bmp) {
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        return;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, size.cx, size.cy};
    // On white, the transparent pixels count as light and fall out of the shape.
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ImageList_Draw(il, index, mem, 0, 0, ILD_TRANSPARENT);
    std::vector<POINT> shape;
    for (int py = 0; py < size.cy; ++py) {
        for (int px = 0; px < size.cx; ++px) {
            COLORREF c = GetPixel(mem, px, py);
            // The limit is a sum of 576: light grey (192, 192, 192) reaches it and drops out,
            // while mid grey (128, 128, 128) with 384 stays.
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 0xC0) shape.push_back({px, py});
        }
    }
    // A bitmap must be out of the device context before it can be deleted.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The highlight goes first so that the shadow wins where the two shapes overlap. This is why
    // the points are collected before drawing.
    for (const POINT& p : shape) SetPixel(dc, x + p.x + 1, y + p.y + 1, light);
    for (const POINT& p : shape) SetPixel(dc, x + p.x, y + p.y, shadow);
}

void Paint(HWND h, ToolbarState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    // The background is painted here because WM_ERASEBKGND does nothing but report it done.
    FillRect(dc, &client, SysBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    HIMAGELIST il = s->userImages ? s->userImages : s->images;
    bool flat = (StyleOf(h) & TBSTYLE_FLAT) != 0;
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        const Button& item = s->buttons[i];
        const TBBUTTON& b = item.b;
        if (b.fsState & TBSTATE_HIDDEN) continue;
        RECT r = item.rect;
        if (IsSep(b)) {
            if (flat) {
                // In a flat bar a separator is an etched line at its middle: a rectangle from 48
                // to 56 gives a line from 51 to 53. In other bars it is plain space.
                int x = (r.left + r.right) / 2;
                RECT line{x - 1, r.top + 2, x + 1, r.bottom - 2};
                DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
            }
            continue;
        }
        bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) != 0;
        // A flat button has no edge until it is pressed or checked; those two states look alike.
        if (!flat || down) DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        int off = down ? 1 : 0;
        if (il) {
            // A 16 wide image in a 24 wide button starts 4 pixels in. Image and label move one
            // pixel right and down while the button is down.
            int ix = r.left + (r.right - r.left - s->bitmap.cx) / 2 + off;
            if (b.fsState & TBSTATE_ENABLED) ImageList_Draw(il, b.iBitmap, dc, ix, r.top + 3 + off, ILD_TRANSPARENT);
            else DrawEmbossed(dc, il, b.iBitmap, ix, r.top + 3 + off, s->bitmap);
        }
        std::string label = LabelOf(s, b);
        if (!label.empty()) {
            SetTextColor(dc, GetSysColor((b.fsState & TBSTATE_ENABLED) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            RECT tr{r.left + off, r.top + 3 + s->bitmap.cy + off, r.right + off, r.bottom};
            DrawTextA(dc, label.c_str(), static_cast<int>(label.size()), &tr, DT_CENTER | DT_SINGLELINE | DT_TOP);
        }
    }
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

// Returns the index of the visible item under the point, or -1. Separators are found too, so
// callers must test for them.
int HitButton(ToolbarState* s, POINT p) {
    for (size_t i = 0; i < s->buttons.size(); ++i) {
        const Button& b = s->buttons[i];
        if (!(b.b.fsState & TBSTATE_HIDDEN) && PtInRect(&b.rect, p)) return static_cast<int>(i);
    }
    return -1;
}

// The tools are added without subclassing, so the tip window learns of mouse movement just through
// this relay. A window given by TB_SETTOOLTIPS gets it too.
void RelayToTips(HWND h, ToolbarState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!s->tips || msg < WM_MOUSEFIRST || msg > WM_MOUSELAST) return;
    MSG m{h, msg, wParam, lParam, static_cast<DWORD>(GetMessageTime()), {}};
    SendMessageA(s->tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
}

LRESULT CALLBACK ToolbarProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    ToolbarState* s = St(h);
    // Until WM_NCCREATE attaches the state there is nothing to work on, so earlier messages get
    // default handling.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    if (s) RelayToTips(h, s, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<ToolbarState>(h); break;
    case WM_CREATE:
        if (StyleOf(h) & TBSTYLE_TOOLTIPS) {
            s->tips = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, h, nullptr,
                                      nullptr, nullptr);
            s->ownTips = s->tips != nullptr;
        }
        return 0;
    case WM_DESTROY:
        if (s->ownTips && s->tips) DestroyWindow(s->tips);
        s->tips = nullptr;
        break;
    case WM_NCDESTROY:
        // Must come before the detach, since the handle is kept in the state.
        if (s->images) ImageList_Destroy(s->images);
        DetachState<ToolbarState>(h);
        break;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) Changed(h, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // Row breaks are left alone here. Calling AutoSize instead would resize the window from within
    // its own size message.
    case WM_SIZE: Layout(h, s); return 0;
    case WM_NOTIFY: {
        // The buttons' tips ask the tool bar; it asks its owner.
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The structure is passed on as it is, so the text the owner fills in reaches the tip
        // window directly.
        if (hdr && hdr->hwndFrom == s->tips) return SendMessageA(Target(h, s), WM_NOTIFY, wParam, lParam);
        break;
    }
    case WM_LBUTTONDOWN:
    // A double click counts as a second press, so that quick clicking loses no clicks.
    case WM_LBUTTONDBLCLK: {
        int i = HitButton(s, PointOf(lParam));
        if (i < 0 || IsSep(s->buttons[static_cast<size_t>(i)].b) ||
            !(s->buttons[static_cast<size_t>(i)].b.fsState & TBSTATE_ENABLED))
            return 0;
        s->pressed = i;
        s->pressedInside = true;
        s->buttons[static_cast<size_t>(i)].b.fsState |= TBSTATE_PRESSED;
        InvalidateRect(h, &s->buttons[static_cast<size_t>(i)].rect, TRUE);
        // The capture brings the button-up message here even when the mouse is released outside
        // the bar.
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->pressed >= 0) {
            Button& b = s->buttons[static_cast<size_t>(s->pressed)];
            POINT p = PointOf(lParam);
            bool inside = PtInRect(&b.rect, p) != 0;
            if (inside != s->pressedInside) {
                s->pressedInside = inside;
                if (inside) b.b.fsState |= TBSTATE_PRESSED;
                else b.b.fsState &= ~TBSTATE_PRESSED;
                InvalidateRect(h, &b.rect, TRUE);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (s->pressed < 0) return 0;
        size_t i = static_cast<size_t>(s->pressed);
        // Cleared before the capture is released: ReleaseCapture sends WM_CAPTURECHANGED at once,
        // and its handler would take a button still marked as held for a cancelled press.
        s->pressed = -1;
        if (GetCapture() == h) ReleaseCapture();
        TBBUTTON& b = s->buttons[i].b;
        b.fsState &= ~TBSTATE_PRESSED;
        InvalidateRect(h, nullptr, TRUE);
        // Releasing the mouse away from the button cancels the click, with no change of check and
        // no command.
        if (!PtInRect(&s->buttons[i].rect, PointOf(lParam))) return 0;
        if (b.fsStyle & TBSTYLE_CHECK) {
            if ((b.fsStyle & TBSTYLE_GROUP) && !(b.fsState & TBSTATE_CHECKED)) CheckInGroup(s, i);
            // A plain check button toggles. In a group, clicking B while A is checked clears A
            // above and checks B here; clicking B again changes nothing, though the command is
            // still sent.
            if (!(b.fsStyle & TBSTYLE_GROUP) || !(b.fsState & TBSTATE_CHECKED)) b.fsState ^= TBSTATE_CHECKED;
        }
        // The id is read before sending because the owner may add or delete buttons, or destroy
        // the bar, while handling the command. For the same reason nothing of the state is touched
        // afterwards.
        int id = b.idCommand;
        SendMessageA(Target(h, s), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(h));
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture to another window drops the press without a command. The bar taking
        // the capture again is not a loss.
        if (s->pressed >= 0 && reinterpret_cast<HWND>(lParam) != h) {
            s->buttons[static_cast<size_t>(s->pressed)].b.fsState &= ~TBSTATE_PRESSED;
            s->pressed = -1;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;

    case TB_ENABLEBUTTON: return SetState(h, s, static_cast<int>(wParam), TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return SetState(h, s, static_cast<int>(wParam), TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return SetState(h, s, static_cast<int>(wParam), TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: return SetState(h, s, static_cast<int>(wParam), TBSTATE_HIDDEN, LOWORD(lParam) != 0);
    case TB_INDETERMINATE:
        return SetState(h, s, static_cast<int>(wParam), TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_MARKBUTTON: return SetState(h, s, static_cast<int>(wParam), TBSTATE_MARKED, LOWORD(lParam) != 0);
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
        int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0) return 0;
        BYTE bit = msg == TB_ISBUTTONENABLED   ? TBSTATE_ENABLED
                   : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                   : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED
                   : msg == TB_ISBUTTONHIDDEN  ? TBSTATE_HIDDEN
                                               : TBSTATE_INDETERMINATE;
        return (s->buttons[static_cast<size_t>(i)].b.fsState & bit) ? 1 : 0;
    }
    case TB_SETSTATE: {
        int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0) return FALSE;
        // Replaces the whole state, including the hidden and wrap bits, hence the full layout.
        s->buttons[static_cast<size_t>(i)].b.fsState = static_cast<BYTE>(LOWORD(lParam));
        Changed(h, s);
        return TRUE;
    }
    case TB_GETSTATE: {
        int i = IndexOf(s, static_cast<int>(wParam));
        // An unknown id gives -1, which differs from a button whose state is 0.
        return i < 0 ? -1 : s->buttons[static_cast<size_t>(i)].b.fsState;
    }
    case TB_ADDBITMAP: return AddBitmap(s, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDBUTTONSA:
        return Insert(h, s, -1, reinterpret_cast<const TBBUTTON*>(lParam), static_cast<int>(wParam));
    case TB_INSERTBUTTONA: return Insert(h, s, static_cast<int>(wParam), reinterpret_cast<const TBBUTTON*>(lParam), 1);
    case TB_DELETEBUTTON: {
        if (wParam >= s->buttons.size()) return FALSE;
        // The tool has to go before the erase, as its key is read from the button.
        if (s->tips && s->ownTips) {
            TTTOOLINFOA ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = h;
            ti.uId = static_cast<UINT_PTR>(s->buttons[wParam].b.idCommand);
            SendMessageA(s->tips, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
        }
        s->buttons.erase(s->buttons.begin() + static_cast<long>(wParam));
        Changed(h, s);
        return TRUE;
    }
    case TB_GETBUTTON: {
        auto* out = reinterpret_cast<TBBUTTON*>(lParam);
        if (wParam >= s->buttons.size() || !out) return FALSE;
        // Copies no more than the caller's structure size, so a shorter structure is not overrun.
        std::memcpy(out, &s->buttons[wParam].b, std::min<size_t>(s->structSize, sizeof(TBBUTTON)));
        return TRUE;
    }
    case TB_BUTTONCOUNT: return static_cast<LRESULT>(s->buttons.size());
    case TB_COMMANDTOINDEX: return IndexOf(s, static_cast<int>(wParam));
    case TB_ADDSTRINGA: return AddStrings(s, reinterpret_cast<HINSTANCE>(wParam), lParam);
    case TB_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (wParam >= s->buttons.size() || !r) return FALSE;
        // A hidden button has no rectangle to report here, whereas TB_GETRECT answers with its
        // empty one.
        if (s->buttons[wParam].b.fsState & TBSTATE_HIDDEN) return FALSE;
        *r = s->buttons[wParam].rect;
        return TRUE;
    }
    case TB_GETRECT: {
        int i = IndexOf(s, static_cast<int>(wParam));
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (i < 0 || !r) return FALSE;
        *r = s->buttons[static_cast<size_t>(i)].rect;
        return TRUE;
    }
    case TB_BUTTONSTRUCTSIZE:
        // Older callers pass the structure without its last two fields.
        if (wParam >= offsetof(TBBUTTON, dwData) && wParam <= sizeof(TBBUTTON)) s->structSize = static_cast<UINT>(wParam);
        return 0;
    case TB_SETBUTTONSIZE:
        s->button = {std::max<LONG>(LOWORD(lParam), 1), std::max<LONG>(HIWORD(lParam), 1)};
        s->buttonSizeSet = true;
        Changed(h, s);
        return TRUE;
    case TB_SETBITMAPSIZE:
        s->bitmap = {std::max<LONG>(LOWORD(lParam), 1), std::max<LONG>(HIWORD(lParam), 1)};
        if (s->images) ImageList_SetIconSize(s->images, s->bitmap.cx, s->bitmap.cy);
        Changed(h, s);
        return TRUE;
    case TB_GETBUTTONSIZE: {
        SIZE bs = ButtonSize(s);
        return MAKELONG(bs.cx, bs.cy);
    }
    case TB_AUTOSIZE: AutoSize(h, s); return 0;
    case TB_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s->tips);
    case TB_SETTOOLTIPS:
        // A tip window made by the bar is destroyed when replaced. The new one stays the caller's,
        // who must also add its tools.
        if (s->ownTips && s->tips) DestroyWindow(s->tips);
        s->tips = reinterpret_cast<HWND>(wParam);
        s->ownTips = false;
        return 0;
    case TB_SETPARENT: {
        // Answers with the window notified so far, which is the parent when none was set. Passing
        // null goes back to the parent.
        HWND old = Target(h, s);
        s->notify = reinterpret_cast<HWND>(wParam);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS: {
        // Wraps so that the buttons make LOWORD(wParam) rows at most.
        int rows = std::max(1, static_cast<int>(LOWORD(wParam)));
        for (auto& b : s->buttons) b.b.fsState &= ~TBSTATE_WRAP;
        // Rounds up: 10 items in 3 rows give 4 to a row, hence rows of 4, 4 and 2. Four items in 3
        // rows give 2 to a row and so just two rows. Separators and hidden buttons count as items.
        size_t perRow = (s->buttons.size() + static_cast<size_t>(rows) - 1) / static_cast<size_t>(rows);
        for (size_t i = perRow; perRow && i < s->buttons.size(); i += perRow) s->buttons[i - 1].b.fsState |= TBSTATE_WRAP;
        Changed(h, s);
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r) {
            *r = RECT{};
            // UnionRect ignores empty rectangles, so hidden buttons do not stretch the result.
            for (const auto& b : s->buttons) UnionRect(r, r, &b.rect);
        }
        return 0;
    }
    case TB_GETROWS: return Rows(s);
    case TB_SETCMDID:
        if (wParam >= s->buttons.size()) return FALSE;
        s->buttons[wParam].b.idCommand = static_cast<int>(lParam);
        return TRUE;
    case TB_CHANGEBITMAP: {
        int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0) return FALSE;
        s->buttons[static_cast<size_t>(i)].b.iBitmap = static_cast<int>(LOWORD(lParam));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TB_GETBITMAP: {
        int i = IndexOf(s, static_cast<int>(wParam));
        return i < 0 ? 0 : s->buttons[static_cast<size_t>(i)].b.iBitmap;
    }
    case TB_GETBUTTONTEXTA: {
        int i = IndexOf(s, static_cast<int>(wParam));
        if (i < 0) return -1;
        std::string t = LabelOf(s, s->buttons[static_cast<size_t>(i)].b);
        // The terminator is copied too, so the buffer needs one byte more than the returned
        // length: "Open" writes 5 bytes and returns 4. Callers can pass null first to learn the
        // length.
        if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), t.c_str(), t.size() + 1);
        return static_cast<LRESULT>(t.size());
    }
    case TB_SETINDENT:
        s->indent = static_cast<int>(wParam);
        Changed(h, s);
        return TRUE;
    case TB_SETIMAGELIST: {
        HIMAGELIST old = s->userImages;
        s->userImages = reinterpret_cast<HIMAGELIST>(lParam);
        int cx = 0, cy = 0;
        // The size of the new images is adopted, so that button size and centring follow them.
        if (s->userImages && ImageList_GetIconSize(s->userImages, &cx, &cy)) s->bitmap = {cx, cy};
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TB_GETIMAGELIST: return reinterpret_cast<LRESULT>(s->userImages ? s->userImages : s->images);
    case TB_SETSTYLE: SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(lParam)); Changed(h, s); return 0;
    case TB_GETSTYLE: return StyleOf(h);
    case TB_HITTEST: {
        auto* p = reinterpret_cast<const POINT*>(lParam);
        if (!p) return -1;
        int i = HitButton(s, *p);
        if (i < 0) return -1;
        // A separator answers with its index negated.
        return IsSep(s->buttons[static_cast<size_t>(i)].b) ? -i : i;
    }
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

// Must run before a tool bar is created; without the class, CreateToolbarEx gets no window and
// returns null.
void RegisterToolbarClass() { RegisterControlClass(TOOLBARCLASSNAMEA, ToolbarProc); }

}  // namespace platform::comctl

// Creates the bar and fills it through its own messages, whose order matters. The structure size
// comes first because it sets how lpButtons is read, and the bitmap size precedes the bitmaps
// because the pool is created with it. Sizing comes last, when images and labels are known. Bitmap
// or button dimensions that are not both positive leave the defaults in force.
WINUSERAPI HWND CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst,
                                           UINT_PTR wBMID, LPCTBBUTTON lpButtons, int iNumButtons, int dxButton,
                                           int dyButton, int dxBitmap, int dyBitmap, UINT uStructSize) {
    HWND tb = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", ws | WS_CHILD, 0, 0, 100, 30, hwnd,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(wID)), nullptr, nullptr);
    if (!tb) return nullptr;
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, uStructSize, 0);
    if (dxBitmap > 0 && dyBitmap > 0) SendMessageA(tb, TB_SETBITMAPSIZE, 0, MAKELONG(dxBitmap, dyBitmap));
    if (dxButton > 0 && dyButton > 0) SendMessageA(tb, TB_SETBUTTONSIZE, 0, MAKELONG(dxButton, dyButton));
    if (nBitmaps > 0) {
        TBADDBITMAP ab{hBMInst, wBMID};
        SendMessageA(tb, TB_ADDBITMAP, static_cast<WPARAM>(nBitmaps), reinterpret_cast<LPARAM>(&ab));
    }
    if (lpButtons && iNumButtons > 0)
        SendMessageA(tb, TB_ADDBUTTONSA, static_cast<WPARAM>(iNumButtons), reinterpret_cast<LPARAM>(lpButtons));
    SendMessageA(tb, TB_AUTOSIZE, 0, 0);
    return tb;
}
