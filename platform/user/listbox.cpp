// The "LISTBOX" class (and the list of a combo box, "ComboLBox"): items
// with strings or owner data, sorting (by text or through WM_COMPAREITEM),
// single, multiple and extended selection, owner drawing, tab stops.
#include "controls.h"

#include "state.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace platform::user::controls {

namespace {

// One row of the list. Lists with strings keep the caller's string in text; the others keep the
// caller's value in data, which is then what sorting and searching compare.
struct Item {
    std::string text;
    ULONG_PTR data = 0;
    bool selected = false;
    // Set only for lists with LBS_OWNERDRAWVARIABLE; 0 means that the row has no height of its
    // own, and HeightOf falls back to the common itemHeight.
    UINT height = 0;
};

// State of one list window, made at WM_NCCREATE and erased at WM_NCDESTROY. An index of -1 means
// none. Selection lives in two places: single for a single-selection list, and the selected flag
// of each Item for multiple and extended lists, so code has to ask MultiSel before it reads or
// writes either.
struct ListState {
    std::vector<Item> items;
    int caret = -1;   // the focus item
    int anchor = -1;  // where an extended selection started
    int single = -1;  // the selected item of a single-selection list
    int top = 0;
    UINT itemHeight = 13;
    std::vector<int> tabStops;
    int columnWidth = 0;
    int horizontalExtent = 0;
    bool focus = false;
    // True from a button press on an item until the release or the loss of the capture; mouse
    // moves change the selection only in between.
    bool tracking = false;
    bool changedWhileTracking = false;
    LCID locale = 0x0409;
    HWND notifyTarget = nullptr;  // the combo box of a "ComboLBox"
    // Made with WS_VSCROLL: the bar comes and goes with the items (hiding it
    // takes the style bit away, so the style alone cannot tell).
    bool verticalBar = false;
    // Drawing switched off (WM_SETREDRAW FALSE), and what is owed once it is
    // back on: the scroll bar's range and a paint of the whole list.
    bool drawingOff = false;
    bool scrollOwed = false;
    bool paintOwed = false;
};

// The map is allocated once and not destroyed at exit. A reference to a mapped value survives the
// insertion of other lists, so a ListState pointer stays good until its own window's entry is
// erased.
std::unordered_map<HWND, ListState>& States() {
    static auto* m = new std::unordered_map<HWND, ListState>;
    return *m;
}

// Returns null once the window's state is erased. Sending a message to the owner runs foreign code
// that may destroy the list, which is why callers look the state up again after such a call
// instead of keeping the old pointer.
ListState* Find(HWND lb) {
    auto it = States().find(lb);
    return it == States().end() ? nullptr : &it->second;
}

LONG StyleOf(HWND lb) { return GetWindowLongA(lb, GWL_STYLE); }
bool OwnerDraw(HWND lb) { return (StyleOf(lb) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// A list that is not owner-drawn has strings whatever LBS_HASSTRINGS says; the style only matters
// together with owner drawing.
bool HasStrings(HWND lb) { return !OwnerDraw(lb) || (StyleOf(lb) & LBS_HASSTRINGS); }
bool MultiSel(HWND lb) { return (StyleOf(lb) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool Extended(HWND lb) { return (StyleOf(lb) & LBS_EXTENDEDSEL) != 0; }
bool Notifies(HWND lb) { return (StyleOf(lb) & LBS_NOTIFY) != 0; }

// Where owner-draw messages go: the parent, or a combo box's parent.
HWND Owner(HWND lb) {
    ListState* s = Find(lb);
    if (s && s->notifyTarget) return GetParent(s->notifyTarget);
    return GetParent(lb);
}

UINT CtlType(HWND lb) { return Find(lb) && Find(lb)->notifyTarget ? ODT_COMBOBOX : ODT_LISTBOX; }

UINT CtlId(HWND lb) {
    ListState* s = Find(lb);
    return static_cast<UINT>(GetWindowLongA(s && s->notifyTarget ? s->notifyTarget : lb, GWL_ID));
}

// Notifications of a combo box's list go to the combo box itself, not to the Owner that gets the
// owner-draw messages. The handler may destroy the list, so the state must be looked up again
// before any use after this call.
void NotifyOwner(HWND lb, WORD code) {
    ListState* s = Find(lb);
    if (s && s->notifyTarget) {
        // The combo box turns the list's notifications into its own.
        SendMessageA(s->notifyTarget, WM_COMMAND, MAKEWPARAM(GetWindowLongA(lb, GWL_ID), code),
                     reinterpret_cast<LPARAM>(lb));
        return;
    }
    Notify(lb, code);
}

int Count(const ListState& s) { return static_cast<int>(s.items.size()); }

// Whole rows that fit, counted with the common itemHeight alone. The result is at least 1, even
// for a window with no height, so paging and scrolling by it make progress. A client height of 100
// with rows of 13 gives 7.
int VisibleRows(HWND lb, const ListState& s) {
    RECT r;
    GetClientRect(lb, &r);
    return std::max(1, static_cast<int>((r.bottom - r.top) / std::max<UINT>(1, s.itemHeight)));
}

UINT HeightOf(HWND lb, const ListState& s, int i) {
    if ((StyleOf(lb) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < Count(s) && s.items[static_cast<std::size_t>(i)].height)
        return s.items[static_cast<std::size_t>(i)].height;
    return s.itemHeight;
}

// The row's rectangle in client coordinates, with the top row at y 0. Heights are summed row by
// row because they may differ. With top 2 and rows of 13, item 4 spans 26 to 39 and item 1, above
// the view, spans -13 to 0.
RECT ItemRect(HWND lb, const ListState& s, int i) {
    RECT c;
    GetClientRect(lb, &c);
    int y = 0;
    if (i >= s.top)
        for (int k = s.top; k < i; ++k) y += static_cast<int>(HeightOf(lb, s, k));
    else
        for (int k = i; k < s.top; ++k) y -= static_cast<int>(HeightOf(lb, s, k));
    return {0, y, c.right, y + static_cast<int>(HeightOf(lb, s, i))};
}

// Takes client coordinates and settles on the nearest item: a point below the last row gives the
// last item, and -1 comes back only for an empty list. A caller that must tell a hit from a miss
// has to compare with the item's rectangle, as LB_ITEMFROMPOINT does.
int ItemFromPoint(HWND lb, const ListState& s, POINT p) {
    // A point above the client area names the row just before the top one, so dragging upwards out
    // of the list scrolls it one row at a time through EnsureVisible.
    if (p.y < 0) return s.top > 0 ? s.top - 1 : (Count(s) ? 0 : -1);
    int y = 0;
    for (int i = s.top; i < Count(s); ++i) {
        int h = static_cast<int>(HeightOf(lb, s, i));
        if (p.y < y + h) return i;
        y += h;
    }
    return Count(s) ? Count(s) - 1 : -1;
}

void SyncScrollBar(HWND lb, ListState& s) {
    if (!s.verticalBar) return;
    // The range is inclusive, hence Count - 1. With 20 items and 8 visible rows the range is 0 to
    // 19 with a page of 8, so the thumb stops at 12, the same limit that SetTop computes as 20 -
    // 8.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(s) - 1),
                  static_cast<UINT>(VisibleRows(lb, s)), s.top, 0};
    // With this flag a bar that is not needed is shown disabled instead of being hidden.
    if (StyleOf(lb) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(lb, SB_VERT, &si, TRUE);
}

// Whether a hidden bar is to come now: the items pass what the list shows.
bool BarComes(HWND lb, const ListState& s) {
    // WS_VSCROLL set means that the bar is showing already, and with LBS_DISABLENOSCROLL it does
    // not get hidden in the first place; in both cases nothing is about to appear.
    if (!s.verticalBar || (StyleOf(lb) & (LBS_DISABLENOSCROLL | WS_VSCROLL))) return false;
    return Count(s) > VisibleRows(lb, s);
}

// Items came, went or moved: the scroll bar follows and (unless `paint` is
// false) the whole list is painted again; with drawing off, both wait for
// it to come back on and then happen once, however many items changed.
// A bar that comes changes the client area, which owners and subclasses
// measure while they fill (column widths): it comes at once, as with
// drawing on. One that goes waits, so that emptying and filling again with
// drawing off (a re-sort) does not make it go and come back.
void ShowChange(HWND lb, ListState& s, bool paint = true) {
    if (s.drawingOff) {
        s.scrollOwed = true;
        // Once a paint is owed it stays owed: a later change with paint false must not cancel what
        // an earlier one asked for.
        s.paintOwed = s.paintOwed || paint;
        if (BarComes(lb, s)) SyncScrollBar(lb, s);
        return;
    }
    SyncScrollBar(lb, s);
    if (paint) InvalidateRect(lb, nullptr, TRUE);
}

// Scrolls so that the given item is the first row, clamped so that the last page stays full.
// Callers may pass values out of range, such as top - 1 at the start of the list. Nothing is
// repainted if the clamped value equals the present one.
void SetTop(HWND lb, ListState& s, int top) {
    int maxTop = std::max(0, Count(s) - VisibleRows(lb, s));
    top = std::clamp(top, 0, maxTop);
    if (top == s.top) return;
    s.top = top;
    ShowChange(lb, s);
}

// Scrolls by the least amount that brings the item into view. With 8 rows and top 0, item 10 moves
// the top to 3, so rows 3 to 10 show and the item is the last of them.
void EnsureVisible(HWND lb, ListState& s, int i) {
    if (i < 0) return;
    int rows = VisibleRows(lb, s);
    if (i < s.top) SetTop(lb, s, i);
    else if (i >= s.top + rows) SetTop(lb, s, i - rows + 1);
}

// Indexes out of range, including the -1 of an unset caret or selection, are ignored, so callers
// can pass the old and new positions unchecked.
void InvalidateItem(HWND lb, ListState& s, int i) {
    if (i < 0 || i >= Count(s)) return;
    // With drawing off the whole list is painted once it is back on; an
    // item's rectangle now could lie beyond the client area by then.
    if (s.drawingOff) {
        s.paintOwed = true;
        return;
    }
    RECT r = ItemRect(lb, s, i);
    InvalidateRect(lb, &r, TRUE);
}

bool IsSelected(const ListState& s, int i, bool multi) {
    if (i < 0 || i >= Count(s)) return false;
    return multi ? s.items[static_cast<std::size_t>(i)].selected : s.single == i;
}

// Makes item i the whole selection; -1 clears it. Only rows whose state really changes are
// invalidated, which keeps a click in a long list from repainting everything. The caret, the
// anchor and the scroll position are left to the caller.
void SelectOnly(HWND lb, ListState& s, int i) {
    if (MultiSel(lb)) {
        for (int k = 0; k < Count(s); ++k) {
            bool want = k == i;
            if (s.items[static_cast<std::size_t>(k)].selected != want) {
                s.items[static_cast<std::size_t>(k)].selected = want;
                InvalidateItem(lb, s, k);
            }
        }
    } else if (s.single != i) {
        // The old row is invalidated here and the new one after the assignment; both need
        // painting, since one loses the highlight and the other gains it.
        InvalidateItem(lb, s, s.single);
        s.single = i;
        InvalidateItem(lb, s, i);
    }
}

// Moves the focus item only, without selecting or scrolling; callers pair it with EnsureVisible
// where the item must be seen.
void SetCaret(HWND lb, ListState& s, int i) {
    if (s.caret == i) return;
    InvalidateItem(lb, s, s.caret);
    s.caret = i;
    InvalidateItem(lb, s, i);
}

// Asks the owner for a height through WM_MEASUREITEM. An index of -1 asks for the common height of
// all rows, a valid index for that row alone. The state is looked up again afterwards because the
// owner's handler may have destroyed the list.
void MeasureItem(HWND lb, ListState& s, int index) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = CtlType(lb);
    mis.CtlID = CtlId(lb);
    mis.itemID = static_cast<UINT>(index);
    // Filled in before the message goes out, so an owner that does not answer leaves the current
    // common height in force.
    mis.itemHeight = s.itemHeight;
    RECT c;
    GetClientRect(lb, &c);
    mis.itemWidth = static_cast<UINT>(c.right);
    if (index >= 0 && index < Count(s)) {
        const Item& it = s.items[static_cast<std::size_t>(index)];
        mis.itemData = HasStrings(lb) ? reinterpret_cast<ULONG_PTR>(it.text.c_str()) : it.data;
    }
    HWND owner = Owner(lb);
    if (owner) SendMessageA(owner, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    ListState* live = Find(lb);
    if (!live) return;
    if (index >= 0 && index < Count(*live)) live->items[static_cast<std::size_t>(index)].height = mis.itemHeight;
    else live->itemHeight = mis.itemHeight ? mis.itemHeight : live->itemHeight;
}

// Tells the owner that an item is going, so that it can free what the item's data refers to. A
// list that is not owner-drawn sends this only for items with nonzero data. The Item passed in has
// to be the caller's own copy or already out of the list, since the handler can change the list.
void DeleteItemNotice(HWND lb, const Item& it, int index) {
    if (!OwnerDraw(lb) && !it.data) return;
    HWND owner = Owner(lb);
    if (!owner) return;
    DELETEITEMSTRUCT dis{};
    dis.CtlType = CtlType(lb);
    dis.CtlID = CtlId(lb);
    dis.itemID = static_cast<UINT>(index);
    dis.hwndItem = lb;
    dis.itemData = it.data;
    SendMessageA(owner, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// Where a new item goes in a sorted list: by text without case, or by
// asking the owner (WM_COMPAREITEM) when the items have no strings.
int SortedPosition(HWND lb, const Item& item) {
    // The list must exist on entry; Insert checks that first. The search keeps the answer between
    // lo and hi and assumes that the items are already in order.
    int lo = 0, hi = Count(*Find(lb));
    bool strings = HasStrings(lb);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int cmp;
        ListState* s = Find(lb);
        if (!s) return 0;
        if (strings) {
            cmp = CompareNoCase(item.text, s->items[static_cast<std::size_t>(mid)].text);
        } else {
            COMPAREITEMSTRUCT cis{};
            cis.CtlType = CtlType(lb);
            cis.CtlID = CtlId(lb);
            cis.hwndItem = lb;
            // The new item is not in the list yet, so it has no index to give; -1 stands for that,
            // and the owner compares by itemData1.
            cis.itemID1 = static_cast<UINT>(-1);
            cis.itemData1 = item.data;
            cis.itemID2 = static_cast<UINT>(mid);
            cis.itemData2 = s->items[static_cast<std::size_t>(mid)].data;
            cis.dwLocaleId = s->locale;
            HWND owner = Owner(lb);
            cmp = owner ? static_cast<int>(SendMessageA(owner, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)))
                        : 0;
        }
        // Equal goes to the right, so a new item lands after the existing equal ones. Adding "b"
        // to a, b, c: mid 1 compares equal and lo becomes 2, mid 2 compares less and hi becomes 2,
        // giving position 2.
        if (cmp < 0) hi = mid;
        else lo = mid + 1;
        // WM_COMPAREITEM may have destroyed the list; the 0 returned then is not used as a
        // position, because Insert looks the state up again and gives LB_ERR.
        if (!Find(lb)) return 0;
    }
    return lo;
}

// Shared by LB_ADDSTRING and LB_INSERTSTRING. An index of -1 means the end, and Count itself is
// accepted too. The result is the index at which the item was put, or LB_ERR.
LRESULT Insert(HWND lb, int index, LPARAM lParam, bool sorted) {
    Item it;
    if (HasStrings(lb)) it.text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    else it.data = static_cast<ULONG_PTR>(lParam);
    ListState* s = Find(lb);
    if (!s) return LB_ERR;
    if (sorted) index = SortedPosition(lb, it);
    if (!(s = Find(lb))) return LB_ERR;
    if (index == -1) index = Count(*s);
    if (index < 0 || index > Count(*s)) return LB_ERR;
    s->items.insert(s->items.begin() + index, std::move(it));
    // Items at or after the new one move down by one, so the indexes that name them move along.
    // With the selection at 2, an insertion at 2 makes it 3 and the same item stays selected. An
    // unset -1 is below any valid index and stays as it is.
    if (s->single >= index) ++s->single;
    if (s->caret >= index) ++s->caret;
    if (s->anchor >= index) ++s->anchor;
    // Variable-height rows are measured one by one as they come in, after the insertion, because
    // MeasureItem stores the height in the item at this index.
    if (StyleOf(lb) & LBS_OWNERDRAWVARIABLE) MeasureItem(lb, *s, index);
    if ((s = Find(lb))) ShowChange(lb, *s, !(StyleOf(lb) & LBS_NOREDRAW));
    return index;
}

// Removes one item and returns how many remain. The owner is told first, while the item is still
// in the list, so the state and the index are checked a second time before the erase.
LRESULT Delete(HWND lb, int index) {
    ListState* s = Find(lb);
    if (!s || index < 0 || index >= Count(*s)) return LB_ERR;
    // A copy, because the handler of WM_DELETEITEM may alter the vector while the notice is being
    // sent.
    Item it = s->items[static_cast<std::size_t>(index)];
    DeleteItemNotice(lb, it, index);
    if (!(s = Find(lb)) || index >= Count(*s)) return LB_ERR;
    s->items.erase(s->items.begin() + index);
    // A deleted item leaves the selection and the anchor unset, and later ones move up: deleting 3
    // turns 5 into 4 and 3 into -1.
    auto shift = [index](int& v) {
        if (v == index) v = -1;
        else if (v > index) --v;
    };
    shift(s->single);
    // Unlike the selection, the caret keeps its place and so passes to the item that follows, or
    // to the new last item at the end. When the list becomes empty this gives -1.
    if (s->caret >= Count(*s)) s->caret = Count(*s) - 1;
    else if (s->caret > index) --s->caret;
    shift(s->anchor);
    // With fewer items the old top may lie past the last full page; passing it through SetTop
    // clamps it again.
    SetTop(lb, *s, s->top);
    ShowChange(lb, *s);
    return Count(*s);
}

void Reset(HWND lb) {
    ListState* s = Find(lb);
    if (!s) return;
    // The items are taken out and the indexes cleared before any notice is sent, so a handler that
    // queries the list during WM_DELETEITEM finds it empty, and the loop runs over a vector that
    // the handler cannot change.
    std::vector<Item> items = std::move(s->items);
    s->items.clear();
    s->single = s->caret = s->anchor = -1;
    s->top = 0;
    for (std::size_t i = 0; i < items.size(); ++i) DeleteItemNotice(lb, items[i], static_cast<int>(i));
    if ((s = Find(lb))) ShowChange(lb, *s);
}

// Searches the items after start and wraps round, looking at start itself last: with 4 items and
// start 2 the order is 3, 0, 1, 2. A start of -1 or out of range begins at item 0.
LRESULT FindItem(HWND lb, int start, LPARAM lParam, bool exact) {
    ListState* s = Find(lb);
    if (!s || s->items.empty()) return LB_ERR;
    int n = Count(*s);
    if (start < -1 || start >= n) start = -1;
    bool strings = HasStrings(lb);
    std::string want = strings && lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
    for (int k = 1; k <= n; ++k) {
        int i = (start + k) % n;
        const Item& it = s->items[static_cast<std::size_t>(i)];
        if (!strings) {
            // Without strings the data value must be equal, whether or not an exact match was
            // asked for.
            if (it.data == static_cast<ULONG_PTR>(lParam)) return i;
            continue;
        }
        // An inexact match compares only as many leading characters as the wanted text has,
        // ignoring case; the size test rules out items shorter than that.
        if (exact ? CompareNoCase(it.text, want) == 0
                  : it.text.size() >= want.size() && CompareNoCase(std::string_view(it.text).substr(0, want.size()), want) == 0)
            return i;
    }
    return LB_ERR;
}

// A selection change made by the user, notified once.
void UserSelect(HWND lb, ListState& s, int i, bool shift, bool ctrl, bool viaMouse) {
    if (i < 0 || i >= Count(s)) return;
    if (!MultiSel(lb)) {
        SelectOnly(lb, s, i);
    } else if (!Extended(lb)) {
        // In a multiple-selection list a click toggles the item, while the keyboard only moves the
        // caret here and leaves toggling to the space bar in OnKey.
        if (viaMouse) {
            auto& it = s.items[static_cast<std::size_t>(i)];
            it.selected = !it.selected;
            InvalidateItem(lb, s, i);
        }
    } else if (shift) {
        // The anchor stays where it is while Shift is used, so the range pivots on it. With the
        // anchor at 3, going to 6 selects 3 to 6, and then going to 1 selects 1 to 3 and clears 4
        // to 6. With Ctrl as well, items selected outside the range are kept.
        if (s.anchor < 0) s.anchor = i;
        int a = std::min(s.anchor, i), b = std::max(s.anchor, i);
        for (int k = 0; k < Count(s); ++k) {
            bool want = (k >= a && k <= b) || (ctrl && s.items[static_cast<std::size_t>(k)].selected);
            if (s.items[static_cast<std::size_t>(k)].selected != want) {
                s.items[static_cast<std::size_t>(k)].selected = want;
                InvalidateItem(lb, s, k);
            }
        }
    } else if (ctrl) {
        if (viaMouse) {
            auto& it = s.items[static_cast<std::size_t>(i)];
            it.selected = !it.selected;
            InvalidateItem(lb, s, i);
            s.anchor = i;
        }
    } else {
        SelectOnly(lb, s, i);
        s.anchor = i;
    }
    SetCaret(lb, s, i);
    EnsureVisible(lb, s, i);
}

// Handles a key in stages: the owner may take it first, then a combo box gets its closing keys,
// and the rest moves the caret or the selection.
void OnKey(HWND lb, WPARAM vk) {
    ListState* s = Find(lb);
    if (!s) return;
    if (StyleOf(lb) & LBS_WANTKEYBOARDINPUT) {
        HWND owner = Owner(lb);
        LRESULT r = owner ? SendMessageA(owner, WM_VKEYTOITEM, MAKEWPARAM(vk, std::max(0, s->caret)),
                                         reinterpret_cast<LPARAM>(lb))
                          : -1;
        // The owner's answer -2 means that it has dealt with the key, a value from 0 up is the
        // item to select, and -1 asks for the default handling below.
        if (!(s = Find(lb)) || r == -2) return;
        if (r >= 0) {
            UserSelect(lb, *s, static_cast<int>(r), false, false, false);
            if (Notifies(lb)) NotifyOwner(lb, LBN_SELCHANGE);
            return;
        }
    }
    // Enter, Escape and F4 are passed to the combo box, which owns the decision about its dropped
    // list.
    if (s->notifyTarget && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_F4)) {
        SendMessageA(s->notifyTarget, WM_KEYDOWN, vk, 0);
        return;
    }
    int n = Count(*s);
    if (!n) return;
    int cur = s->caret < 0 ? 0 : s->caret;
    int rows = VisibleRows(lb, *s);
    int target;
    switch (vk) {
    case VK_UP:
    case VK_LEFT: target = cur - 1; break;
    case VK_DOWN:
    // With no caret yet, the first Down goes to item 0 instead of skipping to item 1.
    case VK_RIGHT: target = s->caret < 0 ? 0 : cur + 1; break;
    // A page is one row less than what is visible, so one row stays in sight for orientation: 8
    // rows move by 7. With one or two rows the step is 1.
    case VK_PRIOR: target = cur - (rows - 1 > 0 ? rows - 1 : 1); break;
    case VK_NEXT: target = cur + (rows - 1 > 0 ? rows - 1 : 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_SPACE:
        if (MultiSel(lb) && s->caret >= 0) {
            bool shift = GetKeyState(VK_SHIFT) & 0x8000;
            // In an extended list plain Space selects only the caret item and Shift+Space extends
            // from the anchor. Ctrl+Space toggles the item, as Space does in a multiple-selection
            // list.
            if (Extended(lb) && !shift && !(GetKeyState(VK_CONTROL) & 0x8000)) {
                SelectOnly(lb, *s, s->caret);
                s->anchor = s->caret;
            } else if (Extended(lb) && shift) {
                UserSelect(lb, *s, s->caret, true, false, false);
            } else {
                auto& it = s->items[static_cast<std::size_t>(s->caret)];
                it.selected = !it.selected;
                InvalidateItem(lb, *s, s->caret);
                s->anchor = s->caret;
            }
            if (Notifies(lb)) NotifyOwner(lb, LBN_SELCHANGE);
        }
        return;
    default: return;
    }
    // Moves past either end stop at the first or last item; there is no wrapping.
    target = std::clamp(target, 0, n - 1);
    bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    // Read before UserSelect changes it. It is needed below to tell whether the key had any
    // effect.
    bool before = IsSelected(*s, target, MultiSel(lb));
    int oldCaret = s->caret;
    // Here the keys move only the focus item, so that several separate items can be picked with
    // the space bar. The selection is unchanged, hence no LBN_SELCHANGE.
    if (MultiSel(lb) && (!Extended(lb) || ctrl)) {
        SetCaret(lb, *s, target);
        EnsureVisible(lb, *s, target);
        return;
    }
    UserSelect(lb, *s, target, shift, false, false);
    // In a single-selection list, pressing Down on the last item when it is already selected and
    // has the caret changes nothing and is not reported. An extended list reports each such key.
    if ((!before || oldCaret != target || Extended(lb)) && Notifies(lb)) NotifyOwner(lb, LBN_SELCHANGE);
}

void OnChar(HWND lb, WPARAM ch) {
    ListState* s = Find(lb);
    if (!s) return;
    // Lists without strings ask the owner even without LBS_WANTKEYBOARDINPUT, because there is no
    // text here to match the character against. The answers mean the same as those of
    // WM_VKEYTOITEM in OnKey.
    if (StyleOf(lb) & LBS_WANTKEYBOARDINPUT || (OwnerDraw(lb) && !HasStrings(lb))) {
        HWND owner = Owner(lb);
        LRESULT r = owner ? SendMessageA(owner, WM_CHARTOITEM, MAKEWPARAM(ch, std::max(0, s->caret)),
                                         reinterpret_cast<LPARAM>(lb))
                          : -1;
        if (!(s = Find(lb)) || r == -2) return;
        if (r >= 0) {
            UserSelect(lb, *s, static_cast<int>(r), false, false, false);
            if (Notifies(lb)) NotifyOwner(lb, LBN_SELCHANGE);
            return;
        }
        if (!HasStrings(lb)) return;
    }
    char want[2] = {static_cast<char>(ch), 0};
    // The search begins after the caret, so typing the same letter again steps through the items
    // that start with it and wraps round to the first.
    LRESULT i = FindItem(lb, s->caret, reinterpret_cast<LPARAM>(want), false);
    if (i == LB_ERR) return;
    UserSelect(lb, *s, static_cast<int>(i), false, false, false);
    if (Notifies(lb)) NotifyOwner(lb, LBN_SELCHANGE);
}

// Draws rows from the top one until a row starts below the client area; a partly visible last row
// is still drawn. Rows go either to DrawListItem or, for owner drawing, to the owner through
// DrawItem.
void Paint(HWND lb) {
    ListState* s = Find(lb);
    if (!s) return;
    bool od = OwnerDraw(lb), multi = MultiSel(lb);
    PaintControl(lb, WM_CTLCOLORLISTBOX, true, [&](HDC hdc, const RECT& client, HBRUSH) {
        for (int i = s->top; i < Count(*s); ++i) {
            RECT r = ItemRect(lb, *s, i);
            if (r.top >= client.bottom) break;
            if (!od) {
                DrawListItem(hdc, lb, s->items[static_cast<std::size_t>(i)].text, r, IsSelected(*s, i, multi),
                             s->focus && s->caret == i, (StyleOf(lb) & LBS_USETABSTOPS) != 0, s->tabStops);
                continue;
            }
            UINT state = 0;
            if (IsSelected(*s, i, multi)) state |= ODS_SELECTED;
            if (s->focus && s->caret == i) state |= ODS_FOCUS;
            if (!IsWindowEnabled(lb)) state |= ODS_DISABLED;
            const Item& it = s->items[static_cast<std::size_t>(i)];
            DrawItem(lb, CtlType(lb), static_cast<UINT>(i), ODA_DRAWENTIRE, state, hdc, r,
                     HasStrings(lb) ? it.data : it.data);
            // Each owner-drawn row runs the owner's code, so the state is fetched afresh before
            // the loop goes on to the next row.
            if (!(s = Find(lb))) return;
        }
        // An empty owner-drawn list with the focus has no item to show it on, so the owner is
        // asked to draw the focus in the place of the first row, with item -1.
        if (od && s->items.empty() && s->focus) {
            RECT r{0, 0, client.right, static_cast<int>(s->itemHeight)};
            DrawItem(lb, CtlType(lb), static_cast<UINT>(-1), ODA_FOCUS, ODS_FOCUS, hdc, r, 0);
        }
    });
}

LRESULT CALLBACK ListBoxProc(HWND lb, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    ListState* s = Find(lb);
    // Windows receive some messages before WM_NCCREATE and can receive some after WM_NCDESTROY;
    // with no state to work on, they get the default handling. Past this line s is non-null for
    // every message except WM_NCCREATE.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(lb, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: {
        ListState& st = States()[lb];
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A combo box passes its own window handle as the creation parameter of its list. The
        // class check keeps a creation parameter given to a plain list box from being read as a
        // window handle.
        if (cs && cs->lpCreateParams && IsWindowOfClass(lb, "ComboLBox"))
            st.notifyTarget = reinterpret_cast<HWND>(cs->lpCreateParams);
        // Recorded now, while the style still tells what was asked for at creation.
        st.verticalBar = (StyleOf(lb) & WS_VSCROLL) != 0;
        return DefWindowProcA(lb, msg, wParam, lParam);
    }
    case WM_CREATE:
        // Fixed-height owner drawing is measured once for all rows, before the scroll bar is set,
        // since the page size depends on the height.
        if (StyleOf(lb) & LBS_OWNERDRAWFIXED) MeasureItem(lb, *s, -1);
        if ((s = Find(lb))) SyncScrollBar(lb, *s);
        return 0;
    // The items go here and the state only at WM_NCDESTROY, so the owner's WM_DELETEITEM handlers
    // still find a working list.
    case WM_DESTROY: Reset(lb); return 0;
    case WM_NCDESTROY:
        States().erase(lb);
        return DefWindowProcA(lb, msg, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        SetWindowFontField(lb, reinterpret_cast<HFONT>(wParam));
        if (lParam) InvalidateRect(lb, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(lb));
    case WM_SIZE: SyncScrollBar(lb, *s); return 0;
    case WM_SETREDRAW: {
        // The default handling comes first, so that drawing is really on again by the time the
        // owed scroll bar update and paint are made.
        LRESULT r = DefWindowProcA(lb, msg, wParam, lParam);
        if (!(s = Find(lb))) return r;
        s->drawingOff = wParam == 0;
        if (!s->drawingOff) {
            if (s->scrollOwed) SyncScrollBar(lb, *s);
            if (s->paintOwed) InvalidateRect(lb, nullptr, TRUE);
            s->scrollOwed = s->paintOwed = false;
        }
        return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(lb); return 0;
    case WM_ENABLE: InvalidateRect(lb, nullptr, TRUE); return 0;
    case WM_SETFOCUS:
        s->focus = true;
        // A list without a caret gets one when the focus arrives: the first item in a
        // multiple-selection list, the selected item in a single one. A single-selection list with
        // nothing selected keeps none.
        if (s->caret < 0 && Count(*s) && (MultiSel(lb) || s->single >= 0)) s->caret = MultiSel(lb) ? 0 : s->single;
        InvalidateItem(lb, *s, s->caret);
        NotifyOwner(lb, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        InvalidateItem(lb, *s, s->caret);
        NotifyOwner(lb, LBN_KILLFOCUS);
        return 0;
    case WM_MOUSEACTIVATE:
        // A dropped combo box list never takes the activation or the focus.
        if (s->notifyTarget && !(StyleOf(lb) & WS_CHILD)) return MA_NOACTIVATE;
        return DefWindowProcA(lb, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // A dropped combo box list (one without WS_CHILD) does not take the focus. SetFocus sends
        // messages, so the state is looked up again after it.
        if (GetFocus() != lb && !(s->notifyTarget && !(StyleOf(lb) & WS_CHILD))) SetFocus(lb);
        if (!(s = Find(lb))) return 0;
        // The casts to SHORT keep the sign: while the mouse is captured, coordinates left of or
        // above the client area are negative, and 0xFFFB has to become -5, not 65531.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        RECT client;
        GetClientRect(lb, &client);
        if (s->notifyTarget && !PtInRect(&client, p) && !(StyleOf(lb) & WS_CHILD)) {
            // A press outside a dropped list closes it without a choice.
            SendMessageA(s->notifyTarget, WM_KEYDOWN, VK_ESCAPE, 0);
            return 0;
        }
        int i = ItemFromPoint(lb, *s, p);
        if (msg == WM_LBUTTONDBLCLK) {
            // The first press of the pair has already selected the item, so the double click only
            // reports.
            if (i >= 0 && Notifies(lb)) NotifyOwner(lb, LBN_DBLCLK);
            return 0;
        }
        if (i >= 0 && !(StyleOf(lb) & LBS_NOSEL)) {
            UserSelect(lb, *s, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
            s->tracking = true;
            s->changedWhileTracking = true;
            // The capture keeps moves and the release coming when the mouse leaves the list, which
            // lets a drag scroll it and ends the tracking reliably.
            SetCapture(lb);
        }
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!s->tracking || GetCapture() != lb) return 0;
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        int i = ItemFromPoint(lb, *s, p);
        // Comparing with the caret makes each row count once, however many moves happen over it.
        // Multiple-selection lists are left out because a drag there has no range to extend.
        if (i >= 0 && i != s->caret && !(MultiSel(lb) && !Extended(lb))) {
            // An extended list passes shift as true, so dragging stretches the range from the
            // anchor that the press has set.
            UserSelect(lb, *s, i, Extended(lb), false, false);
            s->changedWhileTracking = true;
        }
        return 0;
    }
    case WM_LBUTTONUP:
        if (s->tracking) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure.
            s->tracking = false;
            if (GetCapture() == lb) ReleaseCapture();
            if ((s = Find(lb)) && s->changedWhileTracking && Notifies(lb)) {
                s->changedWhileTracking = false;
                NotifyOwner(lb, LBN_SELCHANGE);
            }
            // Releasing the button in a dropped list chooses the item.
            if ((s = Find(lb)) && s->notifyTarget && !(StyleOf(lb) & WS_CHILD))
                SendMessageA(s->notifyTarget, WM_KEYDOWN, VK_RETURN, 0);
        }
        return 0;
    case WM_CAPTURECHANGED: s->tracking = false; return 0;
    case WM_KEYDOWN: OnKey(lb, wParam); return 0;
    case WM_CHAR: OnChar(lb, wParam); return 0;
    case WM_VSCROLL: {
        int rows = VisibleRows(lb, *s);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(lb, *s, s->top - 1); break;
        case SB_LINEDOWN: SetTop(lb, *s, s->top + 1); break;
        case SB_PAGEUP: SetTop(lb, *s, s->top - rows); break;
        case SB_PAGEDOWN: SetTop(lb, *s, s->top + rows); break;
        case SB_TOP: SetTop(lb, *s, 0); break;
        // Count is past the last valid top on purpose; SetTop clamps it to the last full page.
        case SB_BOTTOM: SetTop(lb, *s, Count(*s)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(lb, *s, static_cast<SHORT>(HIWORD(wParam))); break;
        default: break;
        }
        return 0;
    }
    case LB_ADDSTRING: return Insert(lb, -1, lParam, (StyleOf(lb) & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(lb, static_cast<int>(wParam), lParam, false);
    case LB_DELETESTRING: return Delete(lb, static_cast<int>(wParam));
    case LB_RESETCONTENT: Reset(lb); return 0;
    case LB_GETCOUNT: return Count(*s);
    case LB_GETTEXT: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(*s) || !lParam) return LB_ERR;
        const Item& it = s->items[static_cast<std::size_t>(i)];
        if (!HasStrings(lb)) {
            // Without strings the caller receives the data value itself, so the buffer has to hold
            // a ULONG_PTR; LB_GETTEXTLEN reports that size.
            std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
            return sizeof it.data;
        }
        // The terminating zero is copied but not counted in the result, so the buffer needs the
        // length from LB_GETTEXTLEN plus one.
        std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(*s)) return LB_ERR;
        return HasStrings(lb) ? static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].text.size())
                              : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_GETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(*s)) return LB_ERR;
        return static_cast<LRESULT>(s->items[static_cast<std::size_t>(i)].data);
    }
    case LB_SETITEMDATA: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(*s)) return LB_ERR;
        s->items[static_cast<std::size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
        return TRUE;
    }
    case LB_SETCURSEL: {
        if (MultiSel(lb)) return LB_ERR;
        int i = static_cast<int>(wParam);
        // An index out of range clears the selection just as -1 does, and both return LB_ERR. The
        // owner is not notified, since the change comes from the program and not from the user.
        if (i < -1 || i >= Count(*s)) i = -1;
        SelectOnly(lb, *s, i);
        if (i >= 0) {
            SetCaret(lb, *s, i);
            EnsureVisible(lb, *s, i);
        }
        return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
        // With several items possibly selected there is no single answer, so the caret item is
        // given instead.
        if (MultiSel(lb)) return s->caret < 0 ? LB_ERR : s->caret;
        return s->single < 0 ? LB_ERR : s->single;
    case LB_SETSEL: {
        if (!MultiSel(lb)) return LB_ERR;
        int i = static_cast<int>(lParam);
        if (i < -1 || i >= Count(*s)) return LB_ERR;
        for (int k = 0; k < Count(*s); ++k) {
            // An index of -1 applies the new state to all items; in that case the caret and the
            // anchor stay where they are.
            if (i != -1 && k != i) continue;
            s->items[static_cast<std::size_t>(k)].selected = wParam != 0;
            InvalidateItem(lb, *s, k);
        }
        if (i >= 0 && wParam) {
            SetCaret(lb, *s, i);
            s->anchor = i;
        }
        return 0;
    }
    case LB_GETSEL: {
        int i = static_cast<int>(wParam);
        if (i < 0 || i >= Count(*s)) return LB_ERR;
        return IsSelected(*s, i, MultiSel(lb)) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(lb)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(lb)) return LB_ERR;
        auto* out = reinterpret_cast<int*>(lParam);
        int n = 0;
        // Stops at the number of entries that the caller gave in wParam, so no more than that are
        // written; the result is the number of indexes found up to there.
        for (int k = 0; k < Count(*s) && n < static_cast<int>(wParam); ++k)
            if (s->items[static_cast<std::size_t>(k)].selected) {
                if (out) out[n] = k;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(lb)) return LB_ERR;
        int a, b;
        bool select;
        if (msg == LB_SELITEMRANGE) {
            a = LOWORD(lParam);
            b = HIWORD(lParam);
            select = wParam != 0;
        } else {
            a = static_cast<int>(wParam);
            b = static_cast<int>(lParam);
            // The order of the two ends carries the choice: 2 to 5 selects these items, 5 to 2
            // clears them. It has to be read before the swap below puts them in ascending order.
            select = a <= b;
        }
        if (a > b) std::swap(a, b);
        for (int k = std::max(0, a); k <= b && k < Count(*s); ++k) {
            s->items[static_cast<std::size_t>(k)].selected = select;
            InvalidateItem(lb, *s, k);
        }
        return 0;
    }
    case LB_SELECTSTRING: {
        LRESULT i = FindItem(lb, static_cast<int>(wParam), lParam, false);
        if (i == LB_ERR) return LB_ERR;
        if (MultiSel(lb)) return LB_ERR;
        SelectOnly(lb, *s, static_cast<int>(i));
        SetCaret(lb, *s, static_cast<int>(i));
        EnsureVisible(lb, *s, static_cast<int>(i));
        return i;
    }
    case LB_FINDSTRING: return FindItem(lb, static_cast<int>(wParam), lParam, false);
    case LB_FINDSTRINGEXACT: return FindItem(lb, static_cast<int>(wParam), lParam, true);
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX:
        // The max lets index 0 through for an empty list, where no index would otherwise be valid.
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= std::max(1, Count(*s))) return LB_ERR;
        SetTop(lb, *s, static_cast<int>(wParam));
        return 0;
    case LB_SETTABSTOPS: {
        if (!(StyleOf(lb) & LBS_USETABSTOPS)) return FALSE;
        s->tabStops.clear();
        const auto* stops = reinterpret_cast<const int*>(lParam);
        for (WPARAM i = 0; stops && i < wParam; ++i) s->tabStops.push_back(stops[i]);
        InvalidateRect(lb, nullptr, TRUE);
        return TRUE;
    }
    case LB_GETHORIZONTALEXTENT: return s->horizontalExtent;
    case LB_SETHORIZONTALEXTENT: s->horizontalExtent = static_cast<int>(wParam); return 0;
    case LB_SETCOLUMNWIDTH: s->columnWidth = static_cast<int>(wParam); return 0;
    case LB_GETITEMRECT: {
        int i = static_cast<int>(wParam);
        // Index 0 of an empty list is accepted as well and yields the rectangle that a first row
        // of the common height would take.
        if (i < 0 || (i >= Count(*s) && !(i == 0 && Count(*s) == 0)) || !lParam) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = ItemRect(lb, *s, i);
        return 1;
    }
    case LB_SETANCHORINDEX:
        if (static_cast<int>(wParam) >= Count(*s)) return LB_ERR;
        s->anchor = static_cast<int>(wParam);
        return 0;
    case LB_GETANCHORINDEX: return s->anchor;
    case LB_SETCARETINDEX:
        if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= Count(*s)) return LB_ERR;
        SetCaret(lb, *s, static_cast<int>(wParam));
        // A zero lParam asks for the item to be scrolled into view; a nonzero one leaves the
        // scroll position alone.
        if (!lParam) EnsureVisible(lb, *s, static_cast<int>(wParam));
        return 0;
    case LB_GETCARETINDEX: return s->caret < 0 ? (Count(*s) ? 0 : LB_ERR) : s->caret;
    case LB_SETITEMHEIGHT: {
        UINT h = LOWORD(lParam);
        if (h == 0 || h > 255) return LB_ERR;
        // With variable heights wParam names the one item to change; in other lists the height
        // applies to all rows and wParam is ignored.
        if (StyleOf(lb) & LBS_OWNERDRAWVARIABLE) {
            int i = static_cast<int>(wParam);
            if (i < 0 || i >= Count(*s)) return LB_ERR;
            s->items[static_cast<std::size_t>(i)].height = h;
        } else {
            s->itemHeight = h;
        }
        // A new common height changes how many rows fit, so the page size of the bar has to
        // follow.
        SyncScrollBar(lb, *s);
        InvalidateRect(lb, nullptr, TRUE);
        return 0;
    }
    case LB_GETITEMHEIGHT: {
        int i = static_cast<int>(wParam);
        if ((StyleOf(lb) & LBS_OWNERDRAWVARIABLE) && (i < 0 || i >= Count(*s))) return LB_ERR;
        return HeightOf(lb, *s, i);
    }
    case LB_ITEMFROMPOINT: {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        RECT c;
        GetClientRect(lb, &c);
        int i = ItemFromPoint(lb, *s, p);
        // ItemFromPoint gives the last item for a point below it, so the row's bottom is checked
        // too. With three rows of 13 and y 50, item 2 ends at 39 and the high word becomes 1. The
        // test for i < 0 comes first so that ItemRect is not asked about -1.
        bool outside = !PtInRect(&c, p) || i < 0 || p.y >= ItemRect(lb, *s, i).bottom;
        return MAKELONG(std::max(0, i), outside ? 1 : 0);
    }
    case LB_SETLOCALE: {
        LCID old = s->locale;
        s->locale = static_cast<LCID>(wParam);
        return static_cast<LRESULT>(old);
    }
    case LB_GETLOCALE: return static_cast<LRESULT>(s->locale);
    case LB_INITSTORAGE:
        // wParam is the number of items to come on top of those present; only room is reserved and
        // the list itself does not change.
        s->items.reserve(s->items.size() + wParam);
        return static_cast<LRESULT>(s->items.capacity());
    case LB_SETCOUNT:
    case LB_DIR:
    case LB_ADDFILE: return LB_ERR;
    default: return DefWindowProcA(lb, msg, wParam, lParam);
    }
}

}  // namespace

// Registers both classes on the same window procedure, which tells them apart by the class name at
// WM_NCCREATE. Both need CS_DBLCLKS, without which WM_LBUTTONDBLCLK would not arrive and
// LBN_DBLCLK would not be sent.
void RegisterListBoxClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "ListBox";
    RegisterSystemClass(wc);
    // The same structure is reused, so only the fields that differ are set again. A dropped list
    // covers other windows for a short time, and CS_SAVEBITS lets the system restore what was
    // beneath it.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpszClassName = "ComboLBox";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
