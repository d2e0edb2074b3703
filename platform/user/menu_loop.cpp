// Menu bars of top-level windows, system menus, and the menu loop that
// runs while a bar or a popup menu is open (keyboard and mouse).
#include "menus.h"

#include "controls.h"
#include "state.h"

#include <platform/gdi.h>
#include <platform/kernel.h>

#include <algorithm>
#include <unordered_map>

namespace platform::user::menus {

namespace {

// Draws and tracks menus: a window's bar, the popups that open from it, and popups opened on their
// own. RunMenu builds a MenuLoop, which keeps a stack of open levels, reads the thread's messages
// until an item is chosen or the menu is cancelled, and hands back the command id, or 0 for none.
// A level's item rectangles are worked out once and the mouse is tested against them; popup
// windows paint from a selection kept in a shared map under Locked. The bar's functions reach the
// window code through a MenuBridge table installed during static initialisation.
constexpr int kPopupItemHeight = 19;
constexpr int kSeparatorHeight = 9;
constexpr int kCharWidth = 6;

std::unordered_map<HWND, HMENU>& SystemMenus() {
    // Allocated once and never freed, so the map is still valid for windows destroyed while static
    // objects are being torn down at exit.
    static auto* m = new std::unordered_map<HWND, HMENU>;
    return *m;
}

// Width of `s` drawn in the menus' font, '&' prefixes taken out as
// DrawText takes them out unless `format` says DT_NOPREFIX.
int MeasureInMenuFont(const std::string& s, UINT format) {
    if (s.empty()) return 0;
    HDC dc = CreateCompatibleDC(nullptr);
    // Without a device context the width is only estimated, at 6 pixels a character: "Open" counts
    // as 24.
    if (!dc) return static_cast<int>(s.size()) * kCharWidth;
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, s.c_str(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE | format);
    SelectObject(dc, old);
    DeleteDC(dc);
    return static_cast<int>(r.right - r.left);
}

// An item's label, and its accelerator text after a tab, as they are drawn:
// measured in the same font, so the items' rectangles hold them.
int TextWidth(const std::string& t) {
    // For "Open\tCtrl+O" the result is the label's width, a 12 pixel gap and the accelerator's
    // width. With no tab, substr(0, npos) takes the whole text; a tab at the very end adds
    // nothing.
    const std::size_t tab = t.find('\t');
    int w = MeasureInMenuFont(t.substr(0, tab), 0);
    if (tab != std::string::npos && tab + 1 < t.size())
        w += 2 * kCharWidth + MeasureInMenuFont(t.substr(tab + 1), DT_NOPREFIX);
    return w;
}

// ---- Geometry in screen coordinates ----------------------------------------------

RECT BarRect(HWND hwnd) {
    RECT c;
    GetClientRect(hwnd, &c);
    POINT o{0, 0};
    ClientToScreen(hwnd, &o);
    int h = GetSystemMetrics(SM_CYMENU);
    // The bar lies directly above the client area, so its bottom edge is the client's top edge on
    // the screen. The client rectangle starts at 0, which makes c.right its width.
    return {o.x, o.y - h, o.x + c.right, o.y};
}

std::vector<RECT> BarItemRects(HWND hwnd, const Menu& m) {
    RECT bar = BarRect(hwnd);
    std::vector<RECT> out;
    int x = bar.left;
    for (const auto& it : m.items) {
        // A separator gets a rectangle of zero width instead of being left out. That keeps the
        // result's indexes equal to the item positions, and PtInRect never matches an empty
        // rectangle. PaintBar repeats this width formula, so change the two together or clicks
        // will miss the drawn items.
        int w = it.type & MFT_SEPARATOR ? 0 : TextWidth(it.text) + 2 * kCharWidth;
        out.push_back({x, bar.top, x + w, bar.bottom});
        x += w;
    }
    return out;
}

std::vector<RECT> PopupItemRects(const Menu& m, POINT origin) {
    int w = 0;
    for (const auto& it : m.items) w = std::max(w, TextWidth(it.text));
    // All rows share the widest item's width plus 52 pixels, which hold the check mark on the
    // left, the submenu arrow on the right and the gaps between.
    w += 6 * kCharWidth + 16;
    std::vector<RECT> out;
    // Rows start 3 pixels inside the window to clear its raised edge. An item, a separator and an
    // item at origin.y 100 cover 103 to 122, 122 to 131 and 131 to 150.
    int y = origin.y + 3;
    for (const auto& it : m.items) {
        int h = (it.type & MFT_SEPARATOR) ? kSeparatorHeight : kPopupItemHeight;
        out.push_back({origin.x + 3, y, origin.x + 3 + w, y + h});
        y += h;
    }
    return out;
}

bool Selectable(const MenuItem& it) { return !(it.type & MFT_SEPARATOR); }
bool Enabled(const MenuItem& it) { return !(it.state & (MF_GRAYED | MF_DISABLED)); }

// ---- The loop ---------------------------------------------------------------------

struct Level {
    HMENU menu = nullptr;
    // Position of the highlighted item, or -1 for none. It also indexes rects, which has one entry
    // for each item, separators included.
    int sel = -1;
    POINT origin{};  // popups: top left on the screen
    std::vector<RECT> rects;
    HWND window = nullptr;  // the popup's window ("#32768")
};

// ---- Popup windows ----------------------------------------------------------------
// An open popup shows in a window of its own that never takes the
// activation; the loop reads the input, the window only paints.

struct PopupView {
    HMENU menu = nullptr;
    int sel = -1;
    POINT origin{};
};

std::unordered_map<HWND, PopupView>& Views() {
    static auto* m = new std::unordered_map<HWND, PopupView>;
    return *m;
}

void PaintPopup(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    PopupView v;
    std::vector<MenuItem> items;
    {
        // Selection and items are copied under the lock and drawn after it is released, so no GDI
        // call runs with the lock held. If the window has no view or its menu is gone, the items
        // stay empty and only the background and edge are drawn.
        Locked lock;
        auto it = Views().find(hwnd);
        if (it != Views().end()) v = it->second;
        if (Menu* m = FindMenu(v.menu)) items = m->items;
    }
    if (hdc) {
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(hdc, &client, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
        RECT edge = client;
        DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
        Menu shape;
        shape.items = items;
        // The same layout the loop uses for hit testing, here with origin 0,0 because the window's
        // top left corner is the popup's origin. Drawing and clicking agree only while both go
        // through PopupItemRects.
        std::vector<RECT> rects = PopupItemRects(shape, {0, 0});
        HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        SetBkMode(hdc, TRANSPARENT);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const MenuItem& it = items[i];
            RECT r = rects[i];
            if (it.type & MFT_SEPARATOR) {
                RECT line{r.left, (r.top + r.bottom) / 2 - 1, r.right, (r.top + r.bottom) / 2 + 1};
                DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
                continue;
            }
            bool selected = static_cast<int>(i) == v.sel;
            if (selected) FillRect(hdc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
            // Grey wins over the highlight colour, so a greyed item still shows as unavailable
            // when the selection is on it.
            SetTextColor(hdc, GetSysColor((it.state & MF_GRAYED) ? COLOR_GRAYTEXT
                                          : selected          ? COLOR_HIGHLIGHTTEXT
                                                              : COLOR_MENUTEXT));
            std::string label = it.text, accel;
            if (auto tab = label.find('\t'); tab != std::string::npos) {
                accel = label.substr(tab + 1);
                label.resize(tab);
            }
            // The text leaves 18 pixels free on the left for the check mark and 12 on the right
            // for the submenu arrow. Label and accelerator share this rectangle, one aligned left
            // and the other right.
            RECT tr{r.left + 18, r.top, r.right - 12, r.bottom};
            DrawTextA(hdc, label.c_str(), static_cast<int>(label.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            if (!accel.empty())
                DrawTextA(hdc, accel.c_str(), static_cast<int>(accel.size()), &tr,
                          DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            if (it.submenu) {
                RECT ar{r.right - 12, r.top, r.right - 2, r.bottom};
                DrawTextA(hdc, ">", 1, &ar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
            if (it.state & MF_CHECKED) {
                RECT cr{r.left + 2, r.top, r.left + 16, r.bottom};
                const char* mark = (it.type & MFT_RADIOCHECK) ? "o" : "v";
                DrawTextA(hdc, mark, 1, &cr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
        }
        SelectObject(hdc, old);
    }
    EndPaint(hwnd, &ps);
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // PaintPopup fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: PaintPopup(hwnd); return 0;
    case WM_NCDESTROY: {
        Locked lock;
        // The view lives exactly as long as the window, whichever path destroys it, so CloseAbove
        // and Finish need not touch the map.
        Views().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterPopupClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.lpfnWndProc = PopupProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "#32768";
    RegisterSystemClass(wc);
}

// The comma expression runs the registration during static initialisation; the constant's value is
// of no use to anyone.
[[maybe_unused]] const bool kPopupClass = (AddSystemClassRegistrar(&RegisterPopupClass), true);

HWND ShowPopup(HWND owner, HMENU menu, POINT origin, const std::vector<RECT>& rects) {
    int w = 0, h = 0;
    for (const RECT& r : rects) {
        // Adds the same 3 pixel border on the right and bottom that PopupItemRects leaves on the
        // left and top. Rows ending at 150 in a popup with origin.y 100 give a height of 53.
        w = std::max<int>(w, r.right - origin.x + 3);
        h = std::max<int>(h, r.bottom - origin.y + 3);
    }
    if (rects.empty()) {
        w = 40;
        h = 8;
    }
    HWND wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP, origin.x, origin.y, w, h,
                               owner, nullptr, nullptr, nullptr);
    if (!wnd) return nullptr;
    {
        Locked lock;
        // The window is created hidden and shown only after its view is stored, so its first paint
        // finds the menu to draw.
        Views()[wnd] = {menu, -1, origin};
    }
    SetWindowPos(wnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return wnd;
}

void ShowSelectionIn(HWND wnd, int sel) {
    if (!wnd) return;
    {
        Locked lock;
        auto it = Views().find(wnd);
        if (it == Views().end()) return;
        it->second.sel = sel;
    }
    // Done after the lock is released. The repaint picks up the new selection from the view, not
    // from the loop.
    InvalidateRect(wnd, nullptr, TRUE);
}

class MenuLoop {
public:
    MenuLoop(HWND owner, HMENU bar, bool popupOnly, UINT flags)
        : owner_(owner), popupOnly_(popupOnly), flags_(flags) {
        Level l;
        l.menu = bar;
        // levels_[0] exists for the loop's whole life: the bar itself, or the root popup when
        // popupOnly is set. Submenus are pushed after it, so the last entry is the deepest open
        // one.
        levels_.push_back(l);
        if (!popupOnly_) {
            Locked lock;
            if (Menu* m = FindMenu(bar)) levels_[0].rects = BarItemRects(owner_, *m);
        }
    }

    UINT Run();
    void Cancel() { End(0); }
    void StartKeyboard(LPARAM ch);
    void StartMouse(POINT screen);
    void StartPopup(POINT at);

private:
    bool Notifies() const { return !(flags_ & TPM_NONOTIFY); }
    int Count(HMENU menu) const { return GetMenuItemCount(menu); }
    MenuItem ItemAt(HMENU menu, int i) const {
        // Returns a copy, so callers can go on using the item after the lock is gone and after
        // messages that let the owner change the menu. A position that no longer exists gives a
        // default MenuItem.
        Locked lock;
        MenuItem* it = FindItem(menu, static_cast<UINT>(i), true);
        return it ? *it : MenuItem{};
    }
    Level& Top() { return levels_.back(); }
    void Select(std::size_t level, int index, bool mouse);
    void OpenPopup(std::size_t level);
    void CloseAbove(std::size_t level);
    void Choose(std::size_t level, int index);
    void Step(std::size_t level, int delta);
    void MoveBar(int delta);
    bool OnKey(const MSG& m);
    void OnChar(char ch);
    void OnMouse(const MSG& m);
    bool Hit(POINT p, std::size_t& level, int& index) const;
    void End(UINT cmd) {
        done_ = true;
        command_ = cmd;
    }
    // The open bar item shows highlighted.
    void HiliteBar(int index) {
        HMENU bar = levels_[0].menu;
        // Sets the highlight on one item and clears it on the others; an index of -1 clears them
        // all. The state is kept in the menu, where PaintBar reads it when DrawMenuBar repaints
        // the frame.
        int n = Count(bar);
        for (int i = 0; i < n; ++i)
            HiliteMenuItem(nullptr, bar, static_cast<UINT>(i), MF_BYPOSITION | (i == index ? MF_HILITE : MF_UNHILITE));
        if (IsWindow(owner_)) DrawMenuBar(owner_);
    }

public:
    void Finish() {
        // CloseAbove never removes level 0, so the root popup's window has to be destroyed
        // separately. For a bar that window is null and only the highlight is taken off.
        CloseAbove(0);
        if (levels_[0].window && IsWindow(levels_[0].window)) DestroyWindow(levels_[0].window);
        levels_[0].window = nullptr;
        if (!popupOnly_) HiliteBar(-1);
    }

private:

    HWND owner_;
    bool popupOnly_;
    UINT flags_;
    std::vector<Level> levels_;
    bool done_ = false;
    UINT command_ = 0;
    bool mouseDown_ = false;
};

void MenuLoop::Select(std::size_t level, int index, bool mouse) {
    Level& l = levels_[level];
    // Mouse moves within one item end here, so the owner gets one WM_MENUSELECT for each change
    // and not one for each move.
    if (l.sel == index) return;
    l.sel = index;
    if (level == 0 && !popupOnly_) HiliteBar(index);
    ShowSelectionIn(l.window, index);
    if (index < 0 || !Notifies()) return;
    MenuItem it = ItemAt(l.menu, index);
    UINT f = (it.type | it.state | MF_HILITE) & 0xFFFF;
    if (mouse) f |= MF_MOUSESELECT;
    // The low word of WM_MENUSELECT depends on the item: a submenu at position 2 sends 2 together
    // with MF_POPUP, a plain item with id 105 sends 105.
    WORD item = it.submenu ? static_cast<WORD>(index) : static_cast<WORD>(it.id);
    if (it.submenu) f |= MF_POPUP;
    SendMessageA(owner_, WM_MENUSELECT, MAKEWPARAM(item, f), reinterpret_cast<LPARAM>(l.menu));
}

void MenuLoop::CloseAbove(std::size_t level) {
    while (levels_.size() > level + 1) {
        HWND wnd = levels_.back().window;
        levels_.pop_back();
        if (wnd && IsWindow(wnd)) DestroyWindow(wnd);
    }
}

void MenuLoop::OpenPopup(std::size_t level) {
    // Whatever was open deeper belongs to an earlier selection and goes first, even when the
    // selected item turns out to have no submenu. Callers therefore compare the number of levels
    // to learn whether a popup opened.
    CloseAbove(level);
    Level& l = levels_[level];
    if (l.sel < 0) return;
    MenuItem it = ItemAt(l.menu, l.sel);
    if (!it.submenu) return;
    RECT r = l.rects[static_cast<std::size_t>(l.sel)];
    HMENU sub = it.submenu;
    if (Notifies())
        SendMessageA(owner_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(l.sel, 0));
    Level p;
    p.menu = sub;
    // From a bar the popup hangs below the item; from a popup it opens to the right. The 3 pixels
    // undo the top border in PopupItemRects: a parent row at 100 gives an origin of 97 and a first
    // row at 100 again.
    p.origin = (level == 0 && !popupOnly_) ? POINT{r.left, r.bottom} : POINT{r.right, r.top - 3};
    {
        Locked lock;
        // Looked up only after WM_INITMENUPOPUP, since the owner may add or change items in its
        // handler and the rectangles must fit the final list.
        Menu* m = FindMenu(sub);
        if (!m) return;
        p.rects = PopupItemRects(*m, p.origin);
    }
    p.window = ShowPopup(owner_, sub, p.origin, p.rects);
    // The push may move the vector's storage, so a Level reference taken before a call to
    // OpenPopup must not be used after it.
    levels_.push_back(std::move(p));
}

void MenuLoop::Choose(std::size_t level, int index) {
    MenuItem it = ItemAt(levels_[level].menu, index);
    if (it.submenu) {
        Select(level, index, false);
        OpenPopup(level);
        std::size_t up = levels_.size() - 1;
        if (up > level) Step(up, 1);
        return;
    }
    if (!Selectable(it) || !Enabled(it)) {
        // A separator leaves the menu open, while a disabled item closes it with no command.
        if (!Selectable(it)) return;
        End(0);
        return;
    }
    End(it.id);
}

void MenuLoop::Step(std::size_t level, int delta) {
    Level& l = levels_[level];
    int n = Count(l.menu);
    if (n <= 0) return;
    int i = l.sel;
    for (int k = 0; k < n; ++k) {
        // Adding n before the remainder keeps it from going negative: with 5 items, stepping -1
        // from 0 gives 4 and stepping +1 from 4 gives 0. With nothing selected, the walk starts at
        // the first or the last item by direction. Separators are passed over, disabled items are
        // not, and a menu of separators alone leaves the selection as it was.
        i = i < 0 ? (delta > 0 ? 0 : n - 1) : (i + delta + n) % n;
        if (Selectable(ItemAt(l.menu, i))) {
            Select(level, i, false);
            return;
        }
    }
}

void MenuLoop::MoveBar(int delta) {
    // Must be read before CloseAbove drops the popups. An open popup follows the selection to the
    // next bar item, with its first item selected; if that item has no submenu, only the bar stays
    // active.
    bool wasOpen = levels_.size() > 1;
    CloseAbove(0);
    Step(0, delta);
    if (wasOpen) {
        OpenPopup(0);
        if (levels_.size() > 1) Step(1, 1);
    }
}

bool MenuLoop::OnKey(const MSG& m) {
    // Keys go to the deepest open level. A true result means the key is used up; on false, Run
    // translates it, and the resulting character comes back through OnChar.
    std::size_t top = levels_.size() - 1;
    bool atBar = !popupOnly_ && top == 0;
    switch (m.wParam) {
    case VK_MENU:
    case VK_F10:
        if (m.message == WM_SYSKEYDOWN || m.message == WM_KEYDOWN) End(0);
        return true;
    case VK_ESCAPE:
        if (top == 0) End(0);
        else if (top == 1 && popupOnly_) End(0);
        else CloseAbove(top - 1);
        return true;
    case VK_LEFT:
        if (atBar) MoveBar(-1);
        else if (top >= 2) CloseAbove(top - 1);
        else if (!popupOnly_) MoveBar(-1);
        return true;
    case VK_RIGHT: {
        if (atBar) {
            MoveBar(1);
            return true;
        }
        Level& l = Top();
        if (l.sel >= 0 && ItemAt(l.menu, l.sel).submenu) {
            OpenPopup(top);
            // Selects the new popup's first item, but only if a level was really added.
            if (levels_.size() - 1 > top) Step(levels_.size() - 1, 1);
        } else if (!popupOnly_) {
            MoveBar(1);
        }
        return true;
    }
    case VK_UP:
    case VK_DOWN:
        if (atBar) {
            if (levels_[0].sel >= 0) {
                OpenPopup(0);
                // Down enters the popup at its first item, Up at its last.
                if (levels_.size() > 1) Step(1, m.wParam == VK_DOWN ? 1 : -1);
            }
        } else {
            Step(top, m.wParam == VK_DOWN ? 1 : -1);
        }
        return true;
    case VK_RETURN:
        if (Top().sel >= 0) Choose(top, Top().sel);
        return true;
    default: return false;
    }
}

void MenuLoop::OnChar(char ch) {
    std::size_t top = levels_.size() - 1;
    Level& l = Top();
    char want = platform::user::controls::Lower(ch);
    int n = Count(l.menu);
    for (int i = 0; i < n; ++i) {
        MenuItem it = ItemAt(l.menu, i);
        // The first item with the mnemonic wins. The test of want keeps a zero character from
        // matching.
        if (ItemMnemonic(it) == want && want) {
            Select(top, i, false);
            Choose(top, i);
            return;
        }
    }
    // No item matched, so the owner may decide: the high word of its answer is the action, the low
    // word an item position. Other answers just beep and leave the menu open.
    LRESULT r = SendMessageA(owner_, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(ch), popupOnly_ || top > 0 ? MF_POPUP : 0),
                             reinterpret_cast<LPARAM>(l.menu));
    switch (HIWORD(r)) {
    case MNC_EXECUTE: Choose(top, LOWORD(r)); return;
    case MNC_SELECT: Select(top, LOWORD(r), false); return;
    case MNC_CLOSE: End(0); return;
    default: MessageBeep(0); return;
    }
}

bool MenuLoop::Hit(POINT p, std::size_t& level, int& index) const {
    // Searches from the deepest level down, because a submenu may cover part of its parent and the
    // one on top must get the click. level and index are written only on a hit.
    for (std::size_t k = levels_.size(); k-- > 0;) {
        const Level& l = levels_[k];
        for (std::size_t i = 0; i < l.rects.size(); ++i)
            if (PtInRect(&l.rects[i], p)) {
                level = k;
                index = static_cast<int>(i);
                return true;
            }
    }
    return false;
}

void MenuLoop::OnMouse(const MSG& m) {
    std::size_t level = 0;
    int index = -1;
    bool hit = Hit(m.pt, level, index);
    bool bar = hit && level == 0 && !popupOnly_;
    switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
        if (!hit) return;
        if (bar) {
            // Moving along the bar switches popups only while one is open.
            if (levels_[0].sel != index && levels_.size() > 1) {
                Select(0, index, true);
                OpenPopup(0);
            }
            return;
        }
        CloseAbove(level);
        Select(level, index, true);
        if (ItemAt(levels_[level].menu, index).submenu) OpenPopup(level);
        return;
    // The second press of a quick pair comes as a double click: it is a
    // press all the same (the click that closes the menu just opened).
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCRBUTTONDBLCLK:
        mouseDown_ = true;
        if (!hit) {
            End(0);
            return;
        }
        if (bar) {
            // A second press on the bar item whose popup is open closes the menu.
            if (levels_[0].sel == index && levels_.size() > 1) {
                End(0);
                return;
            }
            Select(0, index, true);
            OpenPopup(0);
            if (!ItemAt(levels_[0].menu, index).submenu) Choose(0, index);
            return;
        }
        CloseAbove(level);
        Select(level, index, true);
        return;
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP:
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: {
        bool wasDown = mouseDown_;
        mouseDown_ = false;
        // The bar has already acted on the press, so its release does nothing. A release outside
        // the items also leaves the menu open, which lets a click that opened it end anywhere.
        if (!hit || bar) return;
        if (m.message == WM_RBUTTONUP || m.message == WM_NCRBUTTONUP) {
            // A right release without TPM_RIGHTBUTTON counts only after a press seen by this loop.
            // Otherwise, letting go of the right click that brought up the popup could choose an
            // item at once.
            if (!(flags_ & TPM_RIGHTBUTTON) && !wasDown) return;
        }
        MenuItem it = ItemAt(levels_[level].menu, index);
        if (it.submenu) {
            OpenPopup(level);
            return;
        }
        Select(level, index, true);
        Choose(level, index);
        return;
    }
    default: return;
    }
}

void MenuLoop::StartKeyboard(LPARAM ch) {
    if (ch) {
        OnChar(static_cast<char>(ch));
        // A character that selected nothing ends the menu before it starts. The test of done_
        // matters when WM_MENUCHAR answered MNC_EXECUTE: the command is then set without a
        // selection, and End(0) would wipe it out.
        if (!done_ && Top().sel < 0 && levels_.size() == 1) End(0);
        return;
    }
    Step(0, 1);
}

void MenuLoop::StartMouse(POINT screen) {
    std::size_t level;
    int index;
    if (!Hit(screen, level, index)) {
        // Run has not started yet; with done_ set it returns 0 without reading a message.
        End(0);
        return;
    }
    Select(0, index, true);
    if (ItemAt(levels_[0].menu, index).submenu) OpenPopup(0);
    else Choose(0, index);
}

void MenuLoop::StartPopup(POINT at) {
    Level& l = levels_[0];
    l.origin = at;
    {
        Locked lock;
        if (Menu* m = FindMenu(l.menu)) l.rects = PopupItemRects(*m, at);
    }
    l.window = ShowPopup(owner_, l.menu, at, l.rects);
}

// The innermost running loop of this thread, through which EndMenu finds it. Run puts the outer
// one back on every way out, so a popup tracked from a message handler can nest.
thread_local MenuLoop* t_running = nullptr;

UINT MenuLoop::Run() {
    MenuLoop* outer = t_running;
    t_running = this;
    struct Restore {
        MenuLoop* outer;
        ~Restore() { t_running = outer; }
    } restore{outer};
    while (!done_) {
        MSG m;
        // With the queue empty the loop is about to block in GetMessageA, so the owner is first
        // told that the menu is idle.
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && IsWindow(owner_))
            SendMessageA(owner_, WM_ENTERIDLE, MSGF_MENU, 0);
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0) {
            // WM_QUIT was meant for the program's own message loop. It is posted again so that
            // loop ends too, and the menu closes without a command.
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (!IsWindow(owner_)) break;
        if (CallMsgFilterA(&m, MSGF_MENU)) continue;
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (!OnKey(m)) TranslateMessage(&m);
            continue;
        case WM_KEYUP:
        case WM_SYSKEYUP: continue;
        case WM_CHAR:
        case WM_SYSCHAR: OnChar(static_cast<char>(m.wParam)); continue;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_NCLBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_NCRBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCRBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_NCRBUTTONDBLCLK: OnMouse(m); continue;
        default: break;
        }
        // Messages that are neither keyboard nor mouse input, such as paints and timers, go to
        // their windows as usual; the popups depend on this to be drawn.
        DispatchMessageA(&m);
    }
    return command_;
}

// The whole run of a menu: WM_ENTERMENULOOP, WM_INITMENU, the loop, the
// closing WM_MENUSELECT and WM_EXITMENULOOP; the chosen command's id.
template <typename Start>
UINT RunMenu(HWND owner, HMENU menu, bool popupOnly, UINT flags, Start start) {
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) SendMessageA(owner, WM_ENTERMENULOOP, popupOnly, 0);
    // Sent before the MenuLoop is built, because its constructor measures the bar and the owner
    // may change items while handling this message. The window is checked again since each handler
    // could have destroyed it.
    if (notify && IsWindow(owner)) SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    MenuLoop loop(owner, menu, popupOnly, flags);
    start(loop);
    UINT cmd = loop.Run();
    loop.Finish();
    if (IsWindow(owner) && notify) {
        // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
        SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageA(owner, WM_EXITMENULOOP, popupOnly, 0);
    }
    return cmd;
}

HMENU BarOf(HWND hwnd) { return GetWindowMenuField(hwnd); }

void Track(HWND hwnd, UINT sysCommand, LPARAM lParam) {
    HMENU bar = BarOf(hwnd);
    if (!bar || GetMenuItemCount(bar) <= 0 || (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) {
        // Alt with a letter beeps when there is no bar to search; Alt+Space does not.
        if ((sysCommand & 0xFFF0) == SC_KEYMENU && lParam && lParam != ' ') MessageBeep(0);
        return;
    }
    UINT cmd;
    if ((sysCommand & 0xFFF0) == SC_MOUSEMENU) {
        // The casts to SHORT keep the sign: a screen to the left of the primary one has negative
        // coordinates, and 0xFFF6 must become -10, not 65526.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        cmd = RunMenu(hwnd, bar, false, 0, [p](MenuLoop& l) { l.StartMouse(p); });
    } else {
        cmd = RunMenu(hwnd, bar, false, 0, [lParam](MenuLoop& l) { l.StartKeyboard(lParam); });
    }
    // Posted, not sent, so the owner handles the command from its own message loop after the menu
    // is fully closed.
    if (cmd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
}

void PaintBar(HWND hwnd, HDC hdc, const RECT& bar) {
    HMENU menu = BarOf(hwnd);
    if (!hdc || !menu) return;
    FillRect(hdc, &bar, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
    std::vector<MenuItem> items;
    {
        Locked lock;
        Menu* m = FindMenu(menu);
        if (!m) return;
        items = m->items;
    }
    HGDIOBJ old = SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    SetBkMode(hdc, TRANSPARENT);
    int x = bar.left;
    for (const MenuItem& it : items) {
        if (it.type & MFT_SEPARATOR) continue;
        int w = TextWidth(it.text) + 2 * kCharWidth;
        RECT r{x, bar.top, x + w, bar.bottom};
        if (it.state & MF_HILITE) FillRect(hdc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
        SetTextColor(hdc, GetSysColor((it.state & MF_GRAYED) ? COLOR_GRAYTEXT
                                      : (it.state & MF_HILITE) ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        DrawTextA(hdc, it.text.c_str(), static_cast<int>(it.text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        x += w;
    }
    SelectObject(hdc, old);
}

int BarHeight(HWND, HMENU menu, int) { return GetMenuItemCount(menu) >= 0 ? GetSystemMetrics(SM_CYMENU) : 0; }

void WindowDestroyed(HWND hwnd, HMENU menu) {
    // In a child window the menu field holds the control's id, not a menu, so it must not be
    // destroyed.
    if (menu && !(GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) DestroyMenu(menu);
    HMENU sys = nullptr;
    {
        Locked lock;
        auto it = SystemMenus().find(hwnd);
        if (it != SystemMenus().end()) {
            sys = it->second;
            SystemMenus().erase(it);
        }
    }
    // The entry is taken out of the map under the lock and the menu destroyed after it, so nobody
    // can look up a handle that is being destroyed.
    if (sys) DestroyMenu(sys);
}

HMENU LoadClassMenu(HINSTANCE instance, LPCSTR name) { return LoadMenuA(instance, name); }

const MenuBridge kBridge{BarHeight, PaintBar, Track, WindowDestroyed, LoadClassMenu};

[[maybe_unused]] const bool kInstalled = (SetMenuBridge(&kBridge), true);

}  // namespace

}  // namespace platform::user::menus

using namespace platform::user;
using namespace platform::user::menus;

BOOL SetMenu(HWND hWnd, HMENU hMenu) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) return FALSE;
    {
        Locked lock;
        if (hMenu && !FindMenu(hMenu)) return FALSE;
        HMENU old = GetWindowMenuField(hWnd);
        // The old menu is only detached, not destroyed; it is now the caller's to reuse or free.
        // WindowDestroyed frees just the menu set at that time.
        if (old) ForgetMenuOwner(hWnd, old);
        if (!SetWindowMenuField(hWnd, hMenu)) return FALSE;
        if (hMenu) SetMenuOwner(hMenu, hWnd);
    }
    // SWP_FRAMECHANGED makes the window work out its frame again, as the client area moves when a
    // bar appears or goes.
    SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hWnd) {
    if (!IsWindow(hWnd)) return nullptr;
    if (GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD) return nullptr;
    return GetWindowMenuField(hWnd);
}

BOOL DrawMenuBar(HWND hWnd) {
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!GetMenu(hWnd)) return TRUE;
    // The bar's height does not change with its items: repainting the frame
    // is enough.
    RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
    if (!IsWindow(hWnd)) return nullptr;
    HMENU old = nullptr;
    {
        Locked lock;
        auto it = SystemMenus().find(hWnd);
        if (it != SystemMenus().end()) {
            // The menu is built on the first request and kept, so a program's changes to it last.
            // With bRevert the kept one is dropped and null returned; the next call builds a fresh
            // default.
            if (!bRevert) return it->second;
            old = it->second;
            SystemMenus().erase(it);
        }
    }
    if (old) DestroyMenu(old);
    if (bRevert) return nullptr;
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    Locked lock;
    if (Menu* mm = FindMenu(m)) mm->system = true;
    SystemMenus()[hWnd] = m;
    return m;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS) {
    if (!IsMenu(hMenu) || !IsWindow(hwnd)) {
        SetLastError(IsWindow(hwnd) ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool notify = !(uFlags & TPM_NONOTIFY);
    UINT cmd = RunMenu(hwnd, hMenu, true, uFlags, [&](MenuLoop& l) {
        // Comes before StartPopup measures the items, so those the owner adds in its handler get
        // rectangles.
        if (notify) SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
        l.StartPopup({x, y});
    });
    // With TPM_RETURNCMD the result is the chosen id, or 0 if the menu was cancelled, and no
    // WM_COMMAND is posted. Without it the result is TRUE even after a cancel.
    if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(cmd);
    if (cmd && IsWindow(hwnd)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(cmd, 0), 0);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
    return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

BOOL EndMenu(void) {
    if (!t_running) return FALSE;
    // Only marks the loop as done; RunMenu closes the popups once Run returns. The WM_NULL posted
    // next gets GetMessageA to return so the mark is noticed.
    t_running->Cancel();
    // Wake the loop if it waits for input.
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    return TRUE;
}

BOOL GetMenuItemRect(HWND hWnd, HMENU hMenu, UINT uItem, LPRECT lprcItem) {
    if (!lprcItem || !IsWindow(hWnd)) return FALSE;
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m || uItem >= m->items.size()) return FALSE;
    // Only the window's own bar is answered for, in screen coordinates; uItem is a position, not a
    // command id.
    if (GetWindowMenuField(hWnd) == hMenu) {
        *lprcItem = BarItemRects(hWnd, *m)[uItem];
        return TRUE;
    }
    return FALSE;
}
