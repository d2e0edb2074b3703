// The button bar: a row of bitmap buttons, two-state buttons, combo boxes,
// edit fields and list boxes laid out from a description block, kept along
// the top of its parent, with help texts and accelerator characters.
#include "controlres.h"
#include "core32_internal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <new>
#include <vector>

namespace {

// Builds a strip of child controls from a block of entries and runs it as one window. Create
// copies the caller's block into a BarRecord whose pointer sits in the bar window's extra bytes,
// and each later message finds it there through Record. Entries are addressed by control id,
// counted from the header's first id, and hold the state that drawing, accelerators and the check
// functions share. Each control made from an entry runs BBWndProcSubClass, which reports hovering
// and accelerator characters before passing messages to its class procedure. The BBAlloc and
// BBInit functions work on the caller's block, so they affect only bars created afterwards.
constexpr int kLargeStyle = 0x0001;
// Button sizes in the two styles. With the top offset of 2 they fit the bar heights below: 2 + 34
// = 36 within 40, and 2 + 22 = 24 within 28.
constexpr int kLargeWidth = 60, kLargeHeight = 34;
constexpr int kSmallWidth = 24, kSmallHeight = 22;
constexpr int kLargeBar = 40, kSmallBar = 28;
constexpr int kHelpSize = 80;
// Any one of these bits is enough for OwnerDrawnButton; a button style that has none of them set
// does not match.
constexpr DWORD kOwnerDrawnBits = 0x0B;

// One record per bar window. Create allocates it and WM_DESTROY deletes it.
struct BarRecord {
    WNDPROC subclass;
    // The text shown for a control without help of its own. It is refreshed from defaultHelp only
    // when the pointer passes over the bar itself or a label.
    char help[kHelpSize];
    char defaultHelp[kHelpSize];
    int margin;
    int top;
    UINT charMessage;
    std::vector<char> block;  // the caller's BBCTLBLOCK, copied

    // Needs a block of at least one header, which Create ensures when it sizes the copy.
    BBCTLHEADER& Header() { return *reinterpret_cast<BBCTLHEADER*>(block.data()); }
    // The header's count is limited to the entries that really fit in the copy: a count of 9 with
    // room for 5 gives 5, and a negative one gives 0.
    int Count() {
        const size_t room = (block.size() - sizeof(BBCTLHEADER)) / sizeof(BBCTLENTRY);
        return std::clamp(Header().count, 0, static_cast<int>(room));
    }
    // Turns a control id into an entry. With a first id of 100 and three entries, 100 to 102 are
    // found and 99 or 103 give null, which callers use to ignore foreign ids.
    BBCTLENTRY* Entry(int id) {
        const int index = id - Header().firstId;
        if (index < 0 || index >= Count()) return nullptr;
        return reinterpret_cast<BBCTLENTRY*>(block.data() + sizeof(BBCTLHEADER)) + index;
    }
};

// Null until Create has stored the record and again once WM_DESTROY has cleared it, so callers
// must check.
BarRecord* Record(HWND bar) { return reinterpret_cast<BarRecord*>(GetWindowLongPtrA(bar, 0)); }

bool Large(HWND bar) { return (GetWindowLongA(bar, GWL_STYLE) & kLargeStyle) != 0; }
int BarHeight(HWND bar) { return Large(bar) ? kLargeBar : kSmallBar; }

HINSTANCE Module(BarRecord& bar) { return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(bar.Header().module)); }

// The size counts the terminator, so at most size - 1 characters come back. Id 0, a block without
// a module and a missing string all give an empty text.
std::string String(BarRecord& bar, UINT id, int size) {
    std::string text(static_cast<size_t>(size), '\0');
    const int n = id && Module(bar) ? LoadStringA(Module(bar), id, text.data(), size) : 0;
    text.resize(static_cast<size_t>(std::max(n, 0)));
    return text;
}

bool IsClass(const char* name, const char* what) { return lstrcmpiA(name, what) == 0; }

// The name may fill its field without a terminator, hence the bounded length.
std::string ClassOf(const BBCTLENTRY& e) { return std::string(e.className, strnlen(e.className, sizeof e.className)); }

// Asks the window and not the entry, so a BBAutoCheckBox entry also counts here: Create makes it
// with the BUTTON class.
bool OwnerDrawnButton(HWND control) {
    char cls[16] = "";
    GetClassNameA(control, cls, sizeof cls);
    return IsClass(cls, "button") && (GetWindowLongA(control, GWL_STYLE) & kOwnerDrawnBits);
}

HFONT VarFont() { return static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); }

// Measures with the font that Create gives the labels, so a label sized by this result fits its
// text. The old font goes back in before the DC is released.
SIZE Extent(HWND window, const std::string& text) {
    SIZE size{};
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, VarFont());
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size;
}

// Runs on every hit test, that is on each mouse move, so the text is written only when it differs;
// otherwise the help window would repaint all the time. The window belongs to the caller and may
// be gone already.
void ShowHelp(BarRecord& bar, const char* text) {
    HWND window = reinterpret_cast<HWND>(static_cast<UINT_PTR>(bar.Header().helpWindow));
    if (!window || !IsWindow(window)) return;
    char current[kHelpSize] = "";
    GetWindowTextA(window, current, sizeof current);
    if (std::strcmp(current, text) != 0) SetWindowTextA(window, text);
}

// The help text for the control `id` (0: the bar itself or a label).
void HelpFor(HWND barWindow, int id) {
    BarRecord* bar = Record(barWindow);
    if (!bar) return;
    BBCTLENTRY* e = id ? bar->Entry(id) : nullptr;
    if (!e) {
        // The default is taken over here and not when it is set. After a change, controls without
        // help keep showing the former text until the pointer has crossed the bar itself.
        std::memcpy(bar->help, bar->defaultHelp, sizeof bar->help);
        ShowHelp(*bar, bar->help);
        return;
    }
    const std::string help = String(*bar, static_cast<UINT>(e->helpId), kHelpSize);
    ShowHelp(*bar, e->helpId && !help.empty() ? help.c_str() : bar->help);
}

// Raised edges have one white line at the top and left and two grey ones at the bottom and right;
// pressed edges swap the colours and are one pixel all round. The later fills win in the corners.
// For a raised 24 by 22 button the grey covers rows 20 and 21 and columns 22 and 23.
void Edge(HDC dc, const RECT& rc, bool pressed) {
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH grey = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    const int w = rc.right - rc.left, h = rc.bottom - rc.top;
    auto fill = [&](HBRUSH brush, int x, int y, int cx, int cy) {
        RECT r{rc.left + x, rc.top + y, rc.left + x + cx, rc.top + y + cy};
        FillRect(dc, &r, brush);
    };
    if (pressed) {
        fill(grey, 0, 0, w, 1);
        fill(grey, 0, 0, 1, h);
        fill(white, 0, h - 1, w, 1);
        fill(white, w - 1, 0, 1, h);
    } else {
        fill(white, 0, 0, w, 1);
        fill(white, 0, 0, 1, h);
        fill(grey, 0, h - 2, w, 2);
        fill(grey, w - 2, 0, 2, h);
    }
}

// A two-state button keeps its state in the entry, because its window is an owner-drawn button,
// which stores no check mark. Other buttons look pressed only while they are selected.
bool Pressed(BBCTLENTRY& e, const DRAWITEMSTRUCT& item) {
    if (IsClass(e.className, "BBAutoCheckBox")) return e.checked != 0;
    return (item.itemState & ODS_SELECTED) != 0;
}

// Centres the bitmap across the rectangle and aligns it with the top: 24 pixels in a width of 60
// start at 18.
void DrawBitmap(HDC dc, const RECT& rc, HBITMAP bitmap, bool greyed) {
    BITMAP info{};
    if (!GetObjectA(bitmap, sizeof info, &info)) return;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const int x = rc.left + (rc.right - rc.left - info.bmWidth) / 2;
    if (!greyed) {
        BitBlt(dc, x, rc.top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    } else {
        // Embossed: every pixel that is neither light grey nor white is
        // painted white one pixel right and down, then grey in place.
        for (int py = 0; py < info.bmHeight - 2; ++py)
            for (int px = 0; px < info.bmWidth - 2; ++px) {
                const COLORREF c = GetPixel(memory, px, py);
                if (c == RGB(192, 192, 192) || c == RGB(255, 255, 255)) continue;
                SetPixel(dc, x + px + 1, rc.top + py + 1, RGB(255, 255, 255));
            }
        // A second pass is needed because the white of one pixel lands on its lower right
        // neighbour. In a single pass that white could cover grey already drawn or be mixed with
        // it, depending on the scan order.
        for (int py = 0; py < info.bmHeight - 2; ++py)
            for (int px = 0; px < info.bmWidth - 2; ++px) {
                const COLORREF c = GetPixel(memory, px, py);
                if (c == RGB(192, 192, 192) || c == RGB(255, 255, 255)) continue;
                SetPixel(dc, x + px, rc.top + py, RGB(128, 128, 128));
            }
    }
    // The bitmap belongs to the caller and must leave the memory DC before that is deleted, since
    // a bitmap can be selected into only one DC at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawItem(HWND barWindow, BarRecord& bar, DRAWITEMSTRUCT& item) {
    BBCTLENTRY* e = bar.Entry(static_cast<int>(item.CtlID));
    if (!e) return;
    const bool greyed = (item.itemState & (ODS_DISABLED | ODS_GRAYED)) != 0;
    // A full draw paints face, bitmap, text and edge and ends here. A mere change of selection
    // further down redraws the edge only.
    if (item.itemAction & ODA_DRAWENTIRE) {
        HBITMAP bitmap = reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(e->bitmap));
        if (bitmap) {
            FillRect(item.hDC, &item.rcItem, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            DrawBitmap(item.hDC, item.rcItem, bitmap, greyed);
            BITMAP info{};
            GetObjectA(bitmap, sizeof info, &info);
            // Only the large style has room for a text. Its band starts 4 pixels above the
            // bitmap's lower end: a bitmap 22 high in a button 34 high leaves rows 18 to 33.
            if (Large(barWindow) && e->textId) {
                const std::string text = String(bar, static_cast<UINT>(e->textId), kHelpSize);
                const CORE_ControlResources& res = CORE_PeekControlResources();
                HGDIOBJ old = res.fonts[1] ? SelectObject(item.hDC, res.fonts[1]) : nullptr;
                SetBkMode(item.hDC, TRANSPARENT);
                SetTextColor(item.hDC, greyed ? RGB(128, 128, 128) : RGB(0, 0, 0));
                RECT band{item.rcItem.left, item.rcItem.top + info.bmHeight - 4, item.rcItem.right, item.rcItem.bottom};
                DrawTextA(item.hDC, text.c_str(), -1, &band, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
                if (old) SelectObject(item.hDC, old);
            }
        }
        // Drawn last so that neither bitmap nor text covers it. A button without a bitmap gets its
        // edge as well.
        Edge(item.hDC, item.rcItem, Pressed(*e, item));
        return;
    }
    // A two-state button flips when the press arrives, not at the release. From 0 the press stores
    // 1 and draws it sunken; the release comes without ODS_SELECTED, leaves the 1 alone and draws
    // the same edge again.
    if (item.itemAction & ODA_SELECT) {
        if (IsClass(e->className, "BBAutoCheckBox") && (item.itemState & ODS_SELECTED) && !greyed)
            e->checked = !e->checked;
        if (!greyed) Edge(item.hDC, item.rcItem, Pressed(*e, item));
    }
}

BOOL CALLBACK RestoreAndDestroy(HWND child, LPARAM lParam) { return BBDestroyChild(child, lParam); }

// Answers WM_CREATE. A result of -1 makes the window's creation fail, while the 1 given for a
// control that could not be made keeps the bar with the controls before it.
LRESULT Create(HWND barWindow, const CREATESTRUCTA& cs) {
    HGLOBAL block = static_cast<HGLOBAL>(cs.lpCreateParams);
    const void* data = block ? GlobalLock(block) : nullptr;
    if (!data) return -1;
    const auto* header = static_cast<const BBCTLHEADER*>(data);
    // The smaller of the claimed size and the real block size counts, with one header as the
    // minimum, because Count subtracts the header's size from an unsigned length.
    const size_t size = std::max<size_t>(sizeof(BBCTLHEADER), std::min<size_t>(header->size, GlobalSize(block)));
    auto* bar = new (std::nothrow) BarRecord{};
    if (!bar) {
        GlobalUnlock(block);
        return -1;
    }
    // From here on the bar uses its own copy. The caller keeps the handle and still has to free
    // it.
    bar->block.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    GlobalUnlock(block);
    // Must precede the creation of the children, since messages they send to the bar are handled
    // through this record.
    SetWindowLongPtrA(barWindow, 0, reinterpret_cast<LONG_PTR>(bar));
    SetWindowLongA(barWindow, GWL_STYLE, GetWindowLongA(barWindow, GWL_STYLE) | WS_BORDER);
    bar->subclass = BBWndProcSubClass;
    bar->margin = 8;
    bar->top = 2;
    // The parent has to register the same name to recognise the accelerator message.
    bar->charMessage = RegisterWindowMessageA("TVBB_CHAR");
    const int height = BarHeight(barWindow);

    LRESULT result = 0;
    // The running left edge. With the margin of 8 and two buttons 24 wide without gaps, the
    // buttons start at 8 and 32.
    int x = bar->margin;
    const int count = bar->Count();
    for (int i = 0; i < count; ++i) {
        BBCTLENTRY& e = *bar->Entry(bar->Header().firstId + i);
        x += e.gap;
        int y = bar->top;
        const std::string cls = ClassOf(e);
        // These classes get their text as a static label to their left; for the others it becomes
        // the window text.
        const bool labelled = IsClass(cls.c_str(), "combobox") || IsClass(cls.c_str(), "listbox") ||
                              IsClass(cls.c_str(), "edit");
        int w = e.width, h = e.height;
        if (labelled && e.textId) {
            const std::string label = String(*bar, static_cast<UINT>(e.textId), 200);
            const SIZE extent = Extent(barWindow, label);
            // The label has id 0, so HelpFor treats it like the bar. It is made directly before
            // its control because BBSetBmpLblHlp looks for it as the previous sibling.
            HWND l = CreateWindowExA(0, "static", label.c_str(), WS_CHILD | WS_VISIBLE, x, (height - extent.cy) / 2,
                                     extent.cx, extent.cy, barWindow, nullptr, CORE_Instance(), nullptr);
            if (l) SendMessageA(l, WM_SETFONT, reinterpret_cast<WPARAM>(VarFont()), FALSE);
            x += extent.cx + 1;
        }
        if (Large(barWindow)) {
            w = kLargeWidth;
            h = kLargeHeight;
        }
        if (labelled && IsClass(cls.c_str(), "edit")) y = (height - h - 2) / 2;
        // BBAutoCheckBox is only a name used in entries; its window is a plain button and DrawItem
        // supplies the two states.
        const char* created = IsClass(cls.c_str(), "BBAutoCheckBox") ? "BUTTON" : cls.c_str();
        HWND control = CreateWindowExA(0, created, "", static_cast<DWORD>(e.style) | WS_CHILD | WS_VISIBLE, x, y, w,
                                       h, barWindow,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(bar->Header().firstId + i)),
                                       CORE_Instance(), nullptr);
        if (!control) {
            result = 1;
            break;
        }
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(VarFont()), FALSE);
        // An entry's combo box height includes the dropped list, so the closed box is measured
        // after creation and then centred: in a bar of 28 a client height of 21 gives a top of 3.
        if (IsClass(cls.c_str(), "combobox")) {
            RECT client;
            GetClientRect(control, &client);
            SetWindowPos(control, nullptr, x, (height + client.top - client.bottom - 1) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        x += w;
        // No old procedure is saved, because the subclass procedure and BBDestroyChild both read
        // the original one from the window class.
        SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(bar->subclass));
        if (!labelled && e.textId)
            SetWindowTextA(control, String(*bar, static_cast<UINT>(e.textId), kHelpSize).c_str());
    }
    // Reached after a failed control too, so the release in WM_DESTROY always has its counterpart.
    CORE_AcquireControlResources();
    return result;
}

// Lays the children out again after a switch between large and small.
void Relayout(HWND barWindow, bool large) {
    // The height comes from the style bit, so the caller must have set the new style already.
    const int height = BarHeight(barWindow);
    int previousOldRight = 0, previousNewRight = 0;
    bool first = true;
    for (HWND child = GetWindow(barWindow, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rc;
        GetWindowRect(child, &rc);
        MapWindowPoints(nullptr, barWindow, reinterpret_cast<POINT*>(&rc), 2);
        // Keeps the old gaps while widths change. Buttons at 8 to 32 and 36 to 60 become 8 to 68
        // and 72 to 132, with the gap of 4 preserved.
        const int x = first ? rc.left : previousNewRight + (rc.left - previousOldRight);
        int w = rc.right - rc.left, h = rc.bottom - rc.top, y;
        if (OwnerDrawnButton(child)) {
            w = large ? kLargeWidth : kSmallWidth;
            h = large ? kLargeHeight : kSmallHeight;
            y = 2;
        } else {
            y = (height - h) / 2 - 1;
        }
        SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
        previousOldRight = rc.right;
        previousNewRight = x + w;
        first = false;
    }
}

}  // namespace

// Returns an unlocked movable block whose entries all start as default buttons, or null for a
// negative count or lack of memory. BBFreePtr releases it.
HGLOBAL BBAllocPtr(int count, int firstId, HINSTANCE module, HWND helpWindow) {
    if (count < 0) return nullptr;
    const size_t size = static_cast<size_t>(count) * sizeof(BBCTLENTRY) + 80;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, size);
    if (!block) return nullptr;
    auto* header = static_cast<BBCTLHEADER*>(GlobalLock(block));
    header->size = static_cast<uint32_t>(size);
    header->module = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(module));
    header->helpWindow = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(helpWindow));
    header->firstId = firstId;
    header->count = count;
    GlobalUnlock(block);
    for (int i = 0; i < count; ++i) BBInitCtl(block, i, 0, 0, 0, 0, 0, 0, nullptr, nullptr);
    return block;
}

void BBFreePtr(HGLOBAL block) {
    if (block) GlobalFree(block);
}

namespace {
// On success the block stays locked and the caller must unlock it after using the entry. On
// failure nothing stays locked.
BBCTLENTRY* LockEntry(HGLOBAL block, int index) {
    auto* header = block ? static_cast<BBCTLHEADER*>(GlobalLock(block)) : nullptr;
    if (!header) return nullptr;
    if (index < 0 || index >= header->count) {
        GlobalUnlock(block);
        return nullptr;
    }
    return reinterpret_cast<BBCTLENTRY*>(header + 1) + index;
}
}  // namespace

// Replaces the whole entry, including accelerator and check state. A zero width, height or style
// takes the class default, so an edit field given 0 by 0 becomes 100 by 20.
BOOL BBInitCtl(HGLOBAL block, int index, int gap, int width, int height, int textId, int helpId, DWORD style,
               HBITMAP bitmap, LPCSTR className) {
    BBCTLENTRY* e = LockEntry(block, index);
    if (!e) return FALSE;
    const char* cls = className && *className ? className : "button";
    struct Default {
        const char* name;
        int width, height;
        DWORD style;
    };
    constexpr Default kDefaults[] = {{"button", 24, 22, 0x0080000B},   {"BBAutoCheckBox", 24, 22, 0x0080000B},
                                     {"combobox", 120, 90, 3},         {"edit", 100, 20, 0x00800080},
                                     {"listbox", 120, 30, 0}};
    // A class that is not in the table has zeros as its defaults, so its caller has to pass a
    // size.
    Default d{cls, 0, 0, 0};
    for (const Default& known : kDefaults)
        if (lstrcmpiA(known.name, cls) == 0) d = known;
    *e = BBCTLENTRY{};
    e->gap = gap;
    e->width = width ? width : d.width;
    e->height = height ? height : d.height;
    e->style = style ? style : d.style;
    e->bitmap = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(bitmap));
    e->textId = textId;
    e->helpId = helpId;
    lstrcpynA(e->className, cls, sizeof e->className);
    GlobalUnlock(block);
    return TRUE;
}

// Changes these four fields and leaves class, size and style alone. A later BBInitCtl on the same
// entry overwrites them.
BOOL BBInitLblHlpBmp(HGLOBAL block, int index, int gap, int textId, int helpId, HBITMAP bitmap) {
    BBCTLENTRY* e = LockEntry(block, index);
    if (!e) return FALSE;
    e->gap = gap;
    e->textId = textId;
    e->helpId = helpId;
    e->bitmap = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(bitmap));
    GlobalUnlock(block);
    return TRUE;
}

// The class procedure goes back in first, so the messages of the destruction no longer pass
// through the subclass. TRUE keeps an enumeration going.
BOOL CALLBACK BBDestroyChild(HWND child, LPARAM) {
    SetWindowLongPtrA(child, GWLP_WNDPROC, GetClassLongPtrA(child, GCLP_WNDPROC));
    DestroyWindow(child);
    return TRUE;
}

// Changes the stored state and repaints without telling the parent. Unknown ids are ignored.
void BBCheckButton(HWND barWindow, int id, BOOL state) {
    BarRecord* bar = Record(barWindow);
    BBCTLENTRY* e = bar ? bar->Entry(id) : nullptr;
    if (!e) return;
    e->checked = state;
    if (HWND control = CORE_ChildById(barWindow, id)) InvalidateRect(control, nullptr, FALSE);
}

int BBIsButtonChecked(HWND barWindow, int id) {
    BarRecord* bar = Record(barWindow);
    BBCTLENTRY* e = bar ? bar->Entry(id) : nullptr;
    return e ? e->checked : -1;
}

// Mode 1 selects small and 2 large; any other mode, or the one already in use, changes nothing and
// returns the current style.
LRESULT BBSwitchButtonBar(HWND barWindow, int mode, BOOL repaint) {
    const LONG style = GetWindowLongA(barWindow, GWL_STYLE);
    LONG next = style;
    if (mode == 1) next &= ~kLargeStyle;
    else if (mode == 2) next |= kLargeStyle;
    if (next == style) return style;
    SetWindowLongA(barWindow, GWL_STYLE, next);
    Relayout(barWindow, mode == 2);
    RECT rc;
    GetWindowRect(barWindow, &rc);
    // The height of 1 is only a placeholder that WM_WINDOWPOSCHANGING replaces with the real one.
    // A 0 would be kept there as it is.
    const LRESULT result = SetWindowPos(barWindow, nullptr, 0, 0, rc.right - rc.left, 1, SWP_NOMOVE | SWP_NOZORDER);
    if (!repaint) return result;
    return InvalidateRect(barWindow, nullptr, TRUE);
}

// Set bits in keep protect a value: 1 the bitmap, 2 the help id, 4 the text. A keep of 5 therefore
// changes only the help. A replaced bitmap is not deleted and stays the caller's.
int BBSetBmpLblHlp(HWND barWindow, int id, HBITMAP bitmap, int textId, int helpId, UINT keep, BOOL erase) {
    BarRecord* bar = Record(barWindow);
    BBCTLENTRY* e = bar ? bar->Entry(id) : nullptr;
    if (!e) return 0;
    if (!(keep & 1)) e->bitmap = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(bitmap));
    if (!(keep & 2)) e->helpId = helpId;
    if (!(keep & 4) && e->textId != textId) {
        e->textId = textId;
        HWND control = CORE_ChildById(barWindow, id);
        if (control && OwnerDrawnButton(control)) {
            if (erase) InvalidateRect(control, nullptr, TRUE);
        } else if (control) {
            HWND label = GetWindow(control, GW_HWNDPREV);
            if (!label) return 0;
            const std::string text = String(*bar, static_cast<UINT>(textId), 200);
            SetWindowTextA(label, text.c_str());
            RECT rc;
            GetWindowRect(label, &rc);
            // The label takes the new text's width and everything from its control onwards shifts
            // by the difference: from 40 to 55 pixels moves them 15 to the right.
            const int delta = Extent(barWindow, text).cx - (rc.right - rc.left);
            SetWindowPos(label, nullptr, 0, 0, rc.right - rc.left + delta, rc.bottom - rc.top,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            for (HWND later = control; later; later = GetWindow(later, GW_HWNDNEXT)) {
                GetWindowRect(later, &rc);
                MapWindowPoints(nullptr, barWindow, reinterpret_cast<POINT*>(&rc), 2);
                SetWindowPos(later, nullptr, rc.left + delta, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            if (erase) InvalidateRect(barWindow, nullptr, TRUE);
        }
    } else if (!(keep & 1) && erase) {
        if (HWND control = CORE_ChildById(barWindow, id)) InvalidateRect(control, nullptr, TRUE);
    }
    return 1;
}

LRESULT CALLBACK BBWndProcSubClass(HWND control, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto original = reinterpret_cast<WNDPROC>(GetClassLongPtrA(control, GCLP_WNDPROC));
    HWND barWindow = GetParent(control);
    BarRecord* bar = barWindow ? Record(barWindow) : nullptr;
    switch (msg) {
    case WM_NCHITTEST:
        // A hit test precedes every mouse message, which makes it a hover signal even when no
        // button is pressed.
        HelpFor(barWindow, CORE_ControlId(control));
        break;
    case WM_NCPAINT:
        if (OwnerDrawnButton(control)) {
            HDC dc = GetWindowDC(control);
            RECT rc;
            GetWindowRect(control, &rc);
            OffsetRect(&rc, -rc.left, -rc.top);
            FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(control, dc);
            return 0;
        }
        break;
    case WM_CHAR:
        if (bar) {
            const int id = CORE_ControlId(control);
            BBCTLENTRY* e = bar->Entry(id);
            // The character must match exactly, so upper and lower case differ. The parent gets it
            // with the control's id in the low word; answering 0 swallows it, anything else lets
            // the control have it.
            if (e && e->accelEnabled && static_cast<int>(wParam) == e->accelChar) {
                const LRESULT answer = SendMessageA(GetParent(barWindow), bar->charMessage, wParam,
                                                    MAKELONG(id, HIWORD(lParam)));
                if (answer == 0) return 0;
            }
        }
        break;
    default:
        break;
    }
    return CallWindowProcA(original, control, msg, wParam, lParam);
}

LRESULT CALLBACK BBWndProc(HWND barWindow, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) return Create(barWindow, *reinterpret_cast<const CREATESTRUCTA*>(lParam));
    BarRecord* bar = Record(barWindow);
    if (!bar) return DefWindowProcA(barWindow, msg, wParam, lParam);
    switch (msg) {
    case WM_DESTROY:
        // The children go while the record still exists, because their messages may still reach
        // it. The pointer is cleared before the delete so that later messages take the default
        // path.
        EnumChildWindows(barWindow, RestoreAndDestroy, 0);
        CORE_ReleaseControlResources();
        SetWindowLongPtrA(barWindow, 0, 0);
        delete bar;
        return 0;
    case WM_USER + 1:
        if (!lParam) return 0;
        if (wParam == 1) *reinterpret_cast<WORD*>(lParam) = static_cast<WORD>(BarHeight(barWindow));
        else if (wParam == 2) *reinterpret_cast<WORD*>(lParam) = 103;
        else return 0;
        return 1;
    case WM_USER + 3:
        if (lParam) lstrcpynA(bar->defaultHelp, reinterpret_cast<LPCSTR>(lParam), sizeof bar->defaultHelp);
        return 1;
    case WM_USER + 4:
        // Sets the accelerator of the entry whose id is in the low word; character 0 turns it off.
        // Entries without a text are skipped.
        if (BBCTLENTRY* e = bar->Entry(LOWORD(lParam)); e && e->textId) {
            e->accelChar = static_cast<int>(wParam);
            e->accelEnabled = wParam != 0;
        }
        return 0;
    case WM_COMMAND:
        // Posted, so the parent acts after the control has finished its own message. Ids outside
        // the block, such as a label's 0, are dropped.
        if (bar->Entry(LOWORD(wParam))) PostMessageA(GetParent(barWindow), WM_COMMAND, wParam, lParam);
        return 0;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        BBCTLENTRY* e = bar->Entry(static_cast<int>(wParam));
        if (!e || !item) return DefWindowProcA(barWindow, msg, wParam, lParam);
        item->CtlType = ODT_BUTTON;
        item->CtlID = static_cast<UINT>(wParam);
        item->itemID = 0;
        item->itemWidth = static_cast<UINT>(e->width);
        item->itemHeight = static_cast<UINT>(e->height);
        item->itemData = 0;
        return 1;
    }
    case WM_DRAWITEM:
        if (lParam) DrawItem(barWindow, *bar, *reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return 1;
    case WM_NCHITTEST: {
        const LRESULT hit = DefWindowProcA(barWindow, msg, wParam, lParam);
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(barWindow, &pt);
        // Labels and disabled controls leave the hit test to the bar, so the child under the
        // pointer is looked up here to find its help.
        HWND child = ChildWindowFromPoint(barWindow, pt);
        HelpFor(barWindow, child && child != barWindow ? CORE_ControlId(child) : 0);
        return hit;
    }
    case WM_WINDOWPOSCHANGING: {
        const LRESULT result = DefWindowProcA(barWindow, msg, wParam, lParam);
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        RECT parent{};
        if (HWND p = GetParent(barWindow)) GetClientRect(p, &parent);
        // The bar starts at -1, -1 and is 2 wider than the parent's client area, which puts its
        // top and side borders out of sight: 400 becomes 402, from -1 to 401. A requested height
        // of 0 is respected and leaves the size alone.
        if (!(pos->flags & SWP_NOMOVE)) {
            pos->x = -1;
            pos->y = -1;
        }
        if (!(pos->flags & SWP_NOSIZE) && pos->cy != 0) {
            pos->cy = BarHeight(barWindow);
            pos->cx = parent.right + 2;
        }
        return result;
    }
    default:
        return DefWindowProcA(barWindow, msg, wParam, lParam);
    }
}
