// The tree view control ("SysTreeView32"): items in a hierarchy, expanded
// and collapsed, one selected (the caret) and one drop target, labels
// edited in place, drags started by the mouse and left to the parent.
#include "common.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// Stands outside the namespace because the system header declares HTREEITEM as a pointer to this
// very struct: a handle is simply the item's address. Items are created in Insert and freed in
// DeleteItem, and the pointers in `children` own them.
struct _TREEITEM {
    _TREEITEM* parent = nullptr;
    std::vector<_TREEITEM*> children;
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selectedImage = 0;
    // What the program said about children, not a count kept here. A positive value gives the item
    // a button before any child is inserted, and I_CHILDRENCALLBACK means the parent window is
    // asked.
    int cChildren = 0;
    UINT state = 0;
    LPARAM lParam = 0;
};

namespace platform::comctl {

namespace {

constexpr int kDefaultIndent = 19;
constexpr int kImageGap = 3;
constexpr int kTextPadding = 2;

struct TreeState {
    // A hidden item above the top-level ones. It is never drawn, its parent is null, which ends
    // the walks upwards, and it is a member of the state, so it must not be freed by itself.
    _TREEITEM root;
    // The handles that may be followed. Insert adds to it and DeleteItem removes from it, in step
    // with the items' lifetime; the root is not in it.
    std::unordered_set<HTREEITEM> live;
    HIMAGELIST images = nullptr;
    HIMAGELIST stateImages = nullptr;
    HFONT font = nullptr;
    int indent = kDefaultIndent;
    int itemHeight = 0;  // 0: from the font and the image list
    // An index into the result of Rows, so it counts rows and not pixels, and its item changes
    // when something above it is expanded or collapsed.
    int topIndex = 0;    // first visible row
    HTREEITEM caret = nullptr;
    HTREEITEM dropHilite = nullptr;
    HWND edit = nullptr;
    HTREEITEM editing = nullptr;
    // The edit control's own procedure, which EditProc calls for what it does not handle itself.
    WNDPROC editProc = nullptr;
    // Set while EndEdit runs. Its notification and the loss of focus can lead back into EndEdit,
    // which must then do nothing.
    bool endingEdit = false;
    // The mouse went down on an item and may yet become a drag.
    HTREEITEM pressed = nullptr;
    POINT pressedAt{};
    // Noted when the button goes down, before the click selects anything, so that ButtonUp can
    // tell a second click on a label from the first.
    bool pressedWasSelected = false;
    UINT_PTR editTimer = 0;
};

constexpr UINT_PTR kEditTimerId = 0x54;

TreeState* St(HWND h) { return StateOf<TreeState>(h); }
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

// Handles are checked against the live items before they are followed, so
// that a stale or foreign handle is refused rather than dereferenced.
bool Contains(TreeState* s, HTREEITEM item) {
    // The root passes too, so callers that cannot work on it test for it separately.
    return item && (item == &s->root || s->live.count(item) != 0);
}

bool Expanded(HTREEITEM i) { return (i->state & TVIS_EXPANDED) != 0; }

int RowHeight(HWND h, TreeState* s) {
    // A height that was set wins. Otherwise it is the larger of the text height plus 2 and the
    // image height: a font of 13 gives 15, and with 16-pixel images 16.
    if (s->itemHeight > 0) return s->itemHeight;
    int hgt = TextExtent(s->font, "").cy + 2;
    int cx = 0, cy = 0;
    if (s->images && ImageList_GetIconSize(s->images, &cx, &cy)) hgt = std::max(hgt, cy);
    (void)h;
    return hgt;
}

int Depth(HTREEITEM i) {
    // Starts at -1 because the step to the hidden root is counted as well: a top-level item gets
    // 0, its child 1.
    int d = -1;
    for (HTREEITEM p = i->parent; p; p = p->parent) ++d;
    return d;
}

// Every item shown (all of whose ancestors are expanded), top to bottom.
void Visible(HTREEITEM parent, std::vector<HTREEITEM>& out) {
    // Puts a parent before its children and goes down only into expanded items. Whether the
    // starting item itself is expanded is not asked, which is what lets the root work.
    for (HTREEITEM c : parent->children) {
        out.push_back(c);
        if (Expanded(c)) Visible(c, out);
    }
}
// The list is built afresh at each call, so a row number holds only until items are inserted,
// deleted, sorted, expanded or collapsed.
std::vector<HTREEITEM> Rows(TreeState* s) {
    std::vector<HTREEITEM> rows;
    Visible(&s->root, rows);
    return rows;
}
// Gives -1 for an item hidden below a collapsed ancestor.
int RowOf(TreeState* s, HTREEITEM item) {
    auto rows = Rows(s);
    auto it = std::find(rows.begin(), rows.end(), item);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

std::string TextOf(HWND h, HTREEITEM item);

// Geometry of a row: where the indentation ends, where the image and the
// label are.
struct RowGeometry {
    RECT row{};
    int indentEnd = 0;
    RECT stateIcon{};
    RECT icon{};
    RECT label{};
};

RowGeometry Geometry(HWND h, TreeState* s, HTREEITEM item, int row) {
    RowGeometry g;
    RECT client;
    GetClientRect(h, &client);
    int rh = RowHeight(h, s);
    // Rows scrolled off the top come out negative: row 2 with topIndex 5 and a height of 16 starts
    // at -48.
    int y = (row - s->topIndex) * rh;
    g.row = {0, y, client.right, y + rh};
    // Lines at the root give top-level items one more level, which makes room for their button. An
    // item of depth 1 with an indent of 19 then ends its indentation at 38.
    int levels = Depth(item) + ((StyleOf(h) & TVS_LINESATROOT) ? 1 : 0);
    int x = levels * s->indent;
    g.indentEnd = x;
    int cx = 0, cy = 0;
    // From here x moves right past each part that is present. The state icon takes space only when
    // the item's state names an image.
    if (s->stateImages && ImageList_GetIconSize(s->stateImages, &cx, &cy) && (item->state & TVIS_STATEIMAGEMASK)) {
        g.stateIcon = {x, y, x + cx, y + rh};
        x += cx;
    }
    if (s->images && ImageList_GetIconSize(s->images, &cx, &cy)) {
        g.icon = {x, y, x + cx, y + rh};
        x += cx + kImageGap;
    }
    // For a callback item this sends a notification to the parent, so computing a geometry can run
    // the parent's code.
    SIZE t = TextExtent(s->font, TextOf(h, item));
    g.label = {x, y, x + t.cx + 2 * kTextPadding, y + rh};
    return g;
}

bool HasChildren(HWND h, HTREEITEM item);

std::string TextOf(HWND h, HTREEITEM item) {
    if (!item->textCallback) return item->text;
    NMTVDISPINFOA di{};
    char buf[260] = "";
    di.item.mask = TVIF_TEXT;
    di.item.hItem = item;
    // The parent may fill the buffer or point pszText at its own string. A pointer that comes back
    // null or as the callback marker is taken as empty text instead of being followed.
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    di.item.lParam = item->lParam;
    SendNotify(h, TVN_GETDISPINFOA, &di.hdr);
    return di.item.pszText && di.item.pszText != LPSTR_TEXTCALLBACKA ? std::string(di.item.pszText) : std::string();
}

bool HasChildren(HWND h, HTREEITEM item) {
    // The count in di starts at zero, so a request that nobody answers means no children.
    if (item->cChildren == I_CHILDRENCALLBACK) {
        NMTVDISPINFOA di{};
        di.item.mask = TVIF_CHILDREN;
        di.item.hItem = item;
        di.item.lParam = item->lParam;
        SendNotify(h, TVN_GETDISPINFOA, &di.hdr);
        return di.item.cChildren != 0;
    }
    return !item->children.empty() || item->cChildren > 0;
}

// Copies the fields named in mask, and the handle in every case. Text is left to the callers,
// because a callback item needs the window to ask for it.
void FillItem(HTREEITEM item, TVITEMA& out, UINT mask) {
    out.hItem = item;
    // A stateMask of zero stands for all bits, which is what the notifications rely on, as they do
    // not set one.
    if (mask & TVIF_STATE) out.state = item->state & (out.stateMask ? out.stateMask : 0xFFFFFFFF);
    if (mask & TVIF_IMAGE) out.iImage = item->image;
    if (mask & TVIF_SELECTEDIMAGE) out.iSelectedImage = item->selectedImage;
    // The callback value is passed on as it is; other values are reduced to 0 or 1, with inserted
    // children counting when the program gave none.
    if (mask & TVIF_CHILDREN) out.cChildren = item->cChildren == I_CHILDRENCALLBACK ? I_CHILDRENCALLBACK
                                                                                     : (item->cChildren ? 1 : !item->children.empty());
    if (mask & TVIF_PARAM) out.lParam = item->lParam;
}

void NotifyItem(HWND h, UINT code, HTREEITEM item, UINT action, LRESULT* result = nullptr) {
    NMTREEVIEWA nm{};
    nm.action = action;
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    FillItem(item, nm.itemNew, nm.itemNew.mask);
    LRESULT r = SendNotify(h, code, &nm.hdr);
    if (result) *result = r;
}

void Redraw(HWND h) { InvalidateRect(h, nullptr, TRUE); }

void EndEdit(HWND h, TreeState* s, bool cancel);

// Expanding sends TVN_ITEMEXPANDING (a TRUE answer stops it) and
// TVN_ITEMEXPANDED; an item without children does not expand.
bool Expand(HWND h, TreeState* s, HTREEITEM item, UINT code) {
    if (!Contains(s, item) || item == &s->root) return false;
    // The low two bits hold the action and TVE_COLLAPSERESET is a flag above them. A toggle is
    // resolved at once, so that the notifications name what really happens.
    UINT action = code & 3;
    if (action == TVE_TOGGLE) action = Expanded(item) ? TVE_COLLAPSE : TVE_EXPAND;
    // Already expanded counts as success and sends nothing.
    if (action == TVE_EXPAND && Expanded(item)) return true;
    if (action == TVE_COLLAPSE && !Expanded(item)) return (code & TVE_COLLAPSERESET) != 0;
    if (action == TVE_EXPAND && !HasChildren(h, item)) return false;
    // Read before the state changes, because the same answer decides about both notifications.
    bool once = (item->state & TVIS_EXPANDEDONCE) != 0;
    // Windows notifies only the first expansion and the collapses of an item
    // that has been expanded once.
    if (!once || action == TVE_COLLAPSE) {
        LRESULT stop = 0;
        NotifyItem(h, TVN_ITEMEXPANDINGA, item, action, &stop);
        // Nothing has been changed yet, so a refusal leaves the item as it was.
        if (stop) return false;
    }
    if (action == TVE_EXPAND) item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    else item->state &= ~TVIS_EXPANDED;
    if (code & TVE_COLLAPSERESET) {
        item->state &= ~TVIS_EXPANDEDONCE;
        for (HTREEITEM c : item->children) SendMessageA(h, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
    }
    // A collapse that hides the caret moves it to the collapsed item.
    if (action == TVE_COLLAPSE && s->caret && s->caret != item) {
        // Walks up from the caret; meeting the collapsed item means that the caret is about to
        // vanish. The selected bit moves along with it, so that the two go on naming the same
        // item.
        for (HTREEITEM p = s->caret->parent; p; p = p->parent)
            if (p == item) {
                s->caret->state &= ~TVIS_SELECTED;
                s->caret = item;
                item->state |= TVIS_SELECTED;
                break;
            }
    }
    if (!once || action == TVE_COLLAPSE) NotifyItem(h, TVN_ITEMEXPANDEDA, item, action);
    Redraw(h);
    return true;
}

void EnsureVisible(HWND h, TreeState* s, HTREEITEM item) {
    // An item below a collapsed ancestor has no row, so its ancestors are opened before the row is
    // looked up. This can send expansion notifications.
    for (HTREEITEM p = item->parent; p && p != &s->root; p = p->parent)
        if (!Expanded(p)) Expand(h, s, p, TVE_EXPAND);
    int row = RowOf(s, item);
    RECT client;
    GetClientRect(h, &client);
    // Counts whole rows, but at least one, so that a window lower than a row can still scroll.
    // With 6 rows visible from topIndex 0, going to row 9 sets topIndex to 4 and shows rows 4 to
    // 9.
    int visible = std::max(1, static_cast<int>(client.bottom / RowHeight(h, s)));
    if (row < s->topIndex) s->topIndex = row;
    else if (row >= s->topIndex + visible) s->topIndex = row - visible + 1;
    Redraw(h);
}

// Selecting the caret sends TVN_SELCHANGING (TRUE stops it) and
// TVN_SELCHANGED with the old and the new item.
bool Select(HWND h, TreeState* s, HTREEITEM item, UINT how) {
    if (item && !Contains(s, item)) return false;
    // Selecting the caret again succeeds without notifications. A null item is allowed and clears
    // the selection.
    if (item == s->caret) return true;
    NMTREEVIEWA nm{};
    nm.action = how;
    UINT mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    nm.itemOld.mask = nm.itemNew.mask = mask;
    if (s->caret) FillItem(s->caret, nm.itemOld, mask);
    if (item) FillItem(item, nm.itemNew, mask);
    if (SendNotify(h, TVN_SELCHANGINGA, &nm.hdr)) return false;
    // The caret is read and checked again here, because the parent may have deleted items while it
    // handled TVN_SELCHANGING.
    if (s->caret && Contains(s, s->caret)) s->caret->state &= ~TVIS_SELECTED;
    HTREEITEM old = s->caret;
    s->caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        EnsureVisible(h, s, item);
    }
    // Filled anew rather than reused: the selected bits have changed since, and the old item may
    // have been deleted while ancestors were being opened, in which case it is left zero.
    nm = NMTREEVIEWA{};
    nm.action = how;
    nm.itemOld.mask = nm.itemNew.mask = mask;
    if (old && Contains(s, old)) FillItem(old, nm.itemOld, mask);
    if (item) FillItem(item, nm.itemNew, mask);
    SendNotify(h, TVN_SELCHANGEDA, &nm.hdr);
    Redraw(h);
    return true;
}

void DeleteItem(HWND h, TreeState* s, HTREEITEM item) {
    while (!item->children.empty()) DeleteItem(h, s, item->children.back());
    // Called with the root, this empties the tree and leaves the root itself in place. Children go
    // before their parent, so a TVN_DELETEITEM for a parent comes after those of its descendants.
    if (item == &s->root) return;
    // The edit is closed while the item still exists, since EndEdit reads from it.
    if (s->editing == item) EndEdit(h, s, true);
    NMTREEVIEWA nm{};
    nm.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
    nm.itemOld.hItem = item;
    nm.itemOld.lParam = item->lParam;
    // Sent while the item is still linked and live, so the parent can query it by its handle, for
    // instance to free what lParam refers to.
    SendNotify(h, TVN_DELETEITEMA, &nm.hdr);
    auto& sib = item->parent->children;
    sib.erase(std::find(sib.begin(), sib.end(), item));
    if (s->dropHilite == item) s->dropHilite = nullptr;
    if (s->pressed == item) s->pressed = nullptr;
    s->live.erase(item);
    if (s->caret == item) {
        // The caret is cleared and the item freed before the next one is selected, so Select
        // starts without an old item. The choice is the first sibling left, else the parent:
        // deleting C from A, B, C selects A. Select sends its own notifications, so a deletion can
        // cause them.
        s->caret = nullptr;
        HTREEITEM next = !sib.empty() ? sib.front() : (item->parent != &s->root ? item->parent : nullptr);
        delete item;
        if (next) Select(h, s, next, TVC_UNKNOWN);
        return;
    }
    delete item;
}

// Fields not named in the mask keep their value. The callback marker is tested before the pointer
// is read as a string, and a null pointer gives empty text.
void ApplyItem(HTREEITEM item, const TVITEMA& in) {
    if (in.mask & TVIF_TEXT) {
        item->textCallback = in.pszText == LPSTR_TEXTCALLBACKA;
        item->text = item->textCallback || !in.pszText ? std::string() : std::string(in.pszText);
    }
    if (in.mask & TVIF_IMAGE) item->image = in.iImage;
    if (in.mask & TVIF_SELECTEDIMAGE) item->selectedImage = in.iSelectedImage;
    if (in.mask & TVIF_CHILDREN) item->cChildren = in.cChildren;
    if (in.mask & TVIF_PARAM) item->lParam = in.lParam;
    if (in.mask & TVIF_STATE) {
        // The selection and the expansion follow the control's own rules.
        UINT mask = in.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
        // Bits outside the mask are kept and those inside are taken from the input. The selected
        // bit was taken out of the mask, so it cannot drift from the caret this way.
        item->state = (item->state & ~mask) | (in.state & mask);
    }
}

HTREEITEM Insert(HWND h, TreeState* s, const TVINSERTSTRUCTA& in) {
    // Null and TVI_ROOT both mean the hidden root. They are translated before the check, as
    // TVI_ROOT is a special value and not the address of an item.
    HTREEITEM parent = in.hParent == TVI_ROOT || !in.hParent ? &s->root : in.hParent;
    if (!Contains(s, parent)) return nullptr;
    auto* item = new _TREEITEM;
    // Live before it is linked, because sorting below may ask the parent window for its text, and
    // the parent may then use the handle.
    s->live.insert(item);
    item->parent = parent;
    TVITEMA it = in.item;
    ApplyItem(item, it);
    // A new item starts unselected and collapsed whatever the caller passed; the next line lets
    // the expanded bit through if both mask and state ask for it. With the expanded-once bit
    // clear, a later Expand still notifies.
    item->state &= ~static_cast<UINT>(TVIS_SELECTED | TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if ((it.mask & TVIF_STATE) && (it.stateMask & TVIS_EXPANDED)) item->state |= it.state & TVIS_EXPANDED;
    auto& sib = parent->children;
    HTREEITEM after = in.hInsertAfter;
    if (after == TVI_FIRST) {
        sib.insert(sib.begin(), item);
    } else if (after == TVI_SORT) {
        // Goes before the first sibling whose text is greater, so an equal text lands after those
        // already there: a second b in a, b, c comes between b and c. This expects the siblings to
        // be sorted already.
        std::string t = TextOf(h, item);
        auto pos = std::find_if(sib.begin(), sib.end(),
                                [&](HTREEITEM o) { return lstrcmpiA(TextOf(h, o).c_str(), t.c_str()) > 0; });
        sib.insert(pos, item);
    } else {
        // A handle that is not among the siblings is treated like TVI_LAST and the item goes to
        // the end.
        auto pos = std::find(sib.begin(), sib.end(), after);
        if (after == TVI_LAST || pos == sib.end()) sib.push_back(item);
        else sib.insert(pos + 1, item);
    }
    Redraw(h);
    return item;
}

HTREEITEM Next(HWND h, TreeState* s, HTREEITEM item, UINT code) {
    // Finds the item's place among its siblings and steps from there; a step past either end gives
    // null.
    auto sibling = [&](HTREEITEM i, int step) -> HTREEITEM {
        auto& sib = i->parent->children;
        auto pos = std::find(sib.begin(), sib.end(), i) - sib.begin() + step;
        return pos >= 0 && pos < static_cast<long>(sib.size()) ? sib[static_cast<size_t>(pos)] : nullptr;
    };
    // These codes ignore the item, so they are answered before it is checked.
    switch (code) {
    case TVGN_ROOT: return s->root.children.empty() ? nullptr : s->root.children.front();
    case TVGN_CARET: return s->caret;
    case TVGN_DROPHILITE: return s->dropHilite;
    case TVGN_FIRSTVISIBLE: {
        auto rows = Rows(s);
        return s->topIndex < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(s->topIndex)] : nullptr;
    }
    // This is the last row of the whole expanded tree, which may lie far below the window.
    case TVGN_LASTVISIBLE: {
        auto rows = Rows(s);
        return rows.empty() ? nullptr : rows.back();
    }
    default: break;
    }
    // The root is refused because it has no parent, and the sibling lookup follows that pointer.
    if (!item || !Contains(s, item) || item == &s->root) return nullptr;
    switch (code) {
    case TVGN_NEXT: return sibling(item, 1);
    case TVGN_PREVIOUS: return sibling(item, -1);
    // The hidden root is not handed out: the parent of a top-level item is reported as null.
    case TVGN_PARENT: return item->parent == &s->root ? nullptr : item->parent;
    case TVGN_CHILD: return item->children.empty() ? nullptr : item->children.front();
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE: {
        auto rows = Rows(s);
        int r = RowOf(s, item);
        if (r < 0) return nullptr;
        r += code == TVGN_NEXTVISIBLE ? 1 : -1;
        return r >= 0 && r < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(r)] : nullptr;
    }
    default: (void)h; return nullptr;
    }
}

HTREEITEM HitTest(HWND h, TreeState* s, TVHITTESTINFO& info) {
    RECT client;
    GetClientRect(h, &client);
    info.hItem = nullptr;
    info.flags = 0;
    POINT p = info.pt;
    if (p.x < 0) info.flags |= TVHT_TOLEFT;
    if (p.x >= client.right) info.flags |= TVHT_TORIGHT;
    if (p.y < 0) info.flags |= TVHT_ABOVE;
    if (p.y >= client.bottom) info.flags |= TVHT_BELOW;
    // Outside the client area the flags can combine, such as above and to the left, and there is
    // no item.
    if (info.flags) return nullptr;
    auto rows = Rows(s);
    // A point at y 40 with rows of 16 is in the third row of the window; with topIndex 5 that is
    // row 7.
    int row = p.y / RowHeight(h, s) + s->topIndex;
    if (row >= static_cast<int>(rows.size())) {
        info.flags = TVHT_NOWHERE;
        return nullptr;
    }
    HTREEITEM item = rows[static_cast<size_t>(row)];
    RowGeometry g = Geometry(h, s, item, row);
    info.hItem = item;
    // The same condition as in Paint, so that a button can be hit exactly where one is drawn.
    // Change both together.
    bool buttons = (StyleOf(h) & TVS_HASBUTTONS) && HasChildren(h, item) &&
                   (item->parent != &s->root || (StyleOf(h) & TVS_LINESATROOT));
    if (p.x < g.indentEnd) {
        // The button owns the last step of the indentation: with indentEnd 38 and an indent of 19
        // it reaches from 19 to 37, and what lies further left is plain indentation.
        info.flags = buttons && p.x >= g.indentEnd - s->indent ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    } else if (p.x < g.stateIcon.right && g.stateIcon.right > g.stateIcon.left) {
        info.flags = TVHT_ONITEMSTATEICON;
    } else if (p.x < g.icon.right && g.icon.right > g.icon.left) {
        info.flags = TVHT_ONITEMICON;
    } else if (p.x < g.label.right) {
        // The parts are tested from left to right, so the right edge is enough. The small gap
        // between image and text thereby counts as label.
        info.flags = TVHT_ONITEMLABEL;
    } else {
        info.flags = TVHT_ONITEMRIGHT;
    }
    return item;
}

// ---- label editing --------------------------------------------------------

LRESULT CALLBACK EditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The edit control is a child of the tree, so the state is reached through its parent.
    HWND tree = GetParent(e);
    TreeState* s = St(tree);
    if (!s) return DefWindowProcA(e, msg, wParam, lParam);
    WNDPROC base = s->editProc;
    switch (msg) {
    // Asks for all keys, or a dialog would take Enter and Escape for its default and cancel
    // buttons.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProcA(base, e, msg, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
            // This destroys the edit control, so the message must not go on to its old procedure.
            EndEdit(tree, s, wParam == VK_ESCAPE);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters belonging to Enter and Escape are swallowed as well; a single-line edit
        // would beep at them.
        if (wParam == '\r' || wParam == 27) return 0;
        break;
    default: break;
    }
    return CallWindowProcA(base, e, msg, wParam, lParam);
}

HWND BeginEdit(HWND h, TreeState* s, HTREEITEM item) {
    if (!Contains(s, item) || item == &s->root) return nullptr;
    // An edit that is still open is ended with its text offered to the parent, not cancelled.
    if (s->edit) EndEdit(h, s, false);
    // Must come before Geometry, since opening ancestors and scrolling change the row and its
    // position.
    EnsureVisible(h, s, item);
    NMTVDISPINFOA di{};
    std::string text = TextOf(h, item);
    di.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT;
    FillItem(item, di.item, TVIF_STATE | TVIF_PARAM);
    di.item.pszText = text.data();
    di.item.cchTextMax = static_cast<int>(text.size()) + 1;
    // A nonzero answer refuses the edit, and no window has been created by then.
    if (SendNotify(h, TVN_BEGINLABELEDITA, &di.hdr)) return nullptr;
    RowGeometry g = Geometry(h, s, item, RowOf(s, item));
    RECT client;
    GetClientRect(h, &client);
    // Created without WS_VISIBLE and shown once font, procedure and selection are set. The box
    // starts one pixel to the left to make up for its border and is 16 wider than the label, but
    // at least 40: a label of 54 gives 70.
    HWND e = CreateWindowExA(0, "EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, g.label.left - 1,
                             g.label.top, std::max<int>(g.label.right - g.label.left + 16, 40), g.row.bottom - g.row.top,
                             h, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    if (!e) return nullptr;
    SendMessageA(e, WM_SETFONT, reinterpret_cast<WPARAM>(ControlFont(s->font)), FALSE);
    // Stored before the procedure is replaced and the focus moves, as the messages that follow
    // look them up in the state.
    s->edit = e;
    s->editing = item;
    s->editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
    SendMessageA(e, EM_SETSEL, 0, -1);
    ShowWindow(e, SW_SHOW);
    SetFocus(e);
    return e;
}

// TVN_ENDLABELEDIT carries the new text (null when the edit was cancelled);
// a TRUE answer keeps the new text as the label.
void EndEdit(HWND h, TreeState* s, bool cancel) {
    if (!s->edit || s->endingEdit) return;
    s->endingEdit = true;
    HWND e = s->edit;
    HTREEITEM item = s->editing;
    char buf[1024] = "";
    // Read before the parent is told, because the same buffer is handed over in the notification.
    // At most 1023 characters are taken.
    GetWindowTextA(e, buf, sizeof buf);
    NMTVDISPINFOA di{};
    di.item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_TEXT;
    FillItem(item, di.item, TVIF_PARAM);
    di.item.pszText = cancel ? nullptr : buf;
    di.item.cchTextMax = cancel ? 0 : static_cast<int>(sizeof buf);
    // Noted before the notification, during which the parent may move the focus, for example by
    // opening a dialog.
    bool focused = GetFocus() == e;
    LRESULT keep = SendNotify(h, TVN_ENDLABELEDITA, &di.hdr);
    // The parent may have deleted the item while answering, so it is checked before it is written
    // to.
    if (!cancel && keep && Contains(s, item)) {
        // The text of a callback item is held by the parent, so the new one is sent there with
        // TVN_SETDISPINFO and not stored in the item.
        if (item->textCallback) {
            NMTVDISPINFOA set{};
            set.item.mask = TVIF_TEXT;
            set.item.hItem = item;
            set.item.pszText = buf;
            set.item.lParam = item->lParam;
            SendNotify(h, TVN_SETDISPINFOA, &set.hdr);
        } else {
            item->text = buf;
        }
    }
    // Cleared before the focus moves and the window is destroyed, so that the EN_KILLFOCUS this
    // causes no longer finds an edit to end.
    s->edit = nullptr;
    s->editing = nullptr;
    // The focus returns to the tree only if the edit had it; otherwise the user has already gone
    // elsewhere.
    if (focused) SetFocus(h);
    DestroyWindow(e);
    s->endingEdit = false;
    Redraw(h);
}

// ---- painting --------------------------------------------------------------

void Paint(HWND h, TreeState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    // The whole client area is filled here, which is why WM_ERASEBKGND has nothing to do.
    FillRect(dc, &client, SysBrush(COLOR_WINDOW));
    HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    auto rows = Rows(s);
    bool focused = GetFocus() == h;
    for (int r = s->topIndex; r < static_cast<int>(rows.size()); ++r) {
        HTREEITEM item = rows[static_cast<size_t>(r)];
        RowGeometry g = Geometry(h, s, item, r);
        if (g.row.top >= client.bottom) break;
        if ((StyleOf(h) & TVS_HASBUTTONS) && HasChildren(h, item) &&
            (item->parent != &s->root || (StyleOf(h) & TVS_LINESATROOT))) {
            // The button is centred half an indent left of the indentation's end: with both at 19
            // the centre is 10 and the box covers 6 to 14. The horizontal bar alone is a minus; a
            // collapsed item gets the vertical one too, making a plus.
            int cx = g.indentEnd - s->indent / 2, cy = (g.row.top + g.row.bottom) / 2;
            RECT box{cx - 4, cy - 4, cx + 5, cy + 5};
            FrameRect(dc, &box, SysBrush(COLOR_BTNSHADOW));
            PatBlt(dc, cx - 2, cy, 5, 1, BLACKNESS);
            if (!Expanded(item)) PatBlt(dc, cx, cy - 2, 1, 5, BLACKNESS);
        }
        if (s->images && g.icon.right > g.icon.left) {
            int img = (item->state & TVIS_SELECTED) ? item->selectedImage : item->image;
            int cx = 0, cy = 0;
            ImageList_GetIconSize(s->images, &cx, &cy);
            // The image is centred in the row: 16 pixels in a row of 20 start 2 down. The overlay
            // index sits at the same bits in the item state and in the draw flags, so it is passed
            // through unshifted.
            ImageList_Draw(s->images, img, dc, g.icon.left, g.icon.top + (g.row.bottom - g.row.top - cy) / 2,
                           ILD_TRANSPARENT | (item->state & TVIS_OVERLAYMASK));
        }
        // While there is a drop target it alone is highlighted, so the selection gives up its
        // colour for that time.
        bool hilite = item == s->dropHilite || ((item->state & TVIS_SELECTED) &&
                                                 (focused || (StyleOf(h) & TVS_SHOWSELALWAYS)) && !s->dropHilite);
        if (hilite) {
            FillRect(dc, &g.label, SysBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        }
        // The text of the item being edited is left out, so that it does not show around the edit
        // box.
        if (item != s->editing) {
            std::string t = TextOf(h, item);
            TextOutA(dc, g.label.left + kTextPadding, g.label.top + 1, t.c_str(), static_cast<int>(t.size()));
        }
        if (focused && item == s->caret) DrawFocusRect(dc, &g.label);
    }
    SelectObject(dc, oldFont);
    EndPaint(h, &ps);
}

// ---- input -----------------------------------------------------------------

void KeyDown(HWND h, TreeState* s, UINT vk) {
    NMTVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(vk);
    SendNotify(h, TVN_KEYDOWN, &kd.hdr);
    // Read after the notification, because the parent may change the selection or the items in its
    // handler.
    HTREEITEM c = s->caret;
    auto rows = Rows(s);
    if (rows.empty()) return;
    HTREEITEM to = nullptr;
    switch (vk) {
    // Without a caret, up and down both start at the first row. At either end Next gives null and
    // the caret stays put.
    case VK_UP: to = c ? Next(h, s, c, TVGN_PREVIOUSVISIBLE) : rows.front(); break;
    case VK_DOWN: to = c ? Next(h, s, c, TVGN_NEXTVISIBLE) : rows.front(); break;
    case VK_HOME: to = rows.front(); break;
    case VK_END: to = rows.back(); break;
    case VK_LEFT:
        // Left first collapses an expanded item and on the next press goes to its parent; right
        // mirrors this by expanding and then going to the first child.
        if (c && Expanded(c)) Expand(h, s, c, TVE_COLLAPSE);
        else if (c) to = Next(h, s, c, TVGN_PARENT);
        break;
    case VK_RIGHT:
        if (c && !Expanded(c) && HasChildren(h, c)) Expand(h, s, c, TVE_EXPAND);
        else if (c) to = Next(h, s, c, TVGN_CHILD);
        break;
    case VK_ADD:
        if (c) Expand(h, s, c, TVE_EXPAND);
        break;
    case VK_SUBTRACT:
        if (c) Expand(h, s, c, TVE_COLLAPSE);
        break;
    case VK_F2:
        if (c && (StyleOf(h) & TVS_EDITLABELS)) BeginEdit(h, s, c);
        break;
    default: break;
    }
    if (to) Select(h, s, to, TVC_BYKEYBOARD);
}

void ButtonDown(HWND h, TreeState* s, POINT p, bool right) {
    // Clicking elsewhere in the tree ends an open edit and keeps its text if the parent agrees.
    if (s->edit) EndEdit(h, s, false);
    if (GetFocus() != h) SetFocus(h);
    TVHITTESTINFO hit{};
    hit.pt = p;
    HTREEITEM item = HitTest(h, s, hit);
    // A button acts on the press itself. It takes no capture and notes no pressed item, so the
    // release does not count as a click.
    if (item && (hit.flags & TVHT_ONITEMBUTTON) && !right) {
        Expand(h, s, item, TVE_TOGGLE);
        return;
    }
    // A press on the indentation or on empty ground is not remembered as an item, so it can
    // neither start a drag nor select.
    s->pressed = item && (hit.flags & (TVHT_ONITEM | TVHT_ONITEMRIGHT)) ? item : nullptr;
    s->pressedAt = p;
    s->pressedWasSelected = item && item == s->caret && (hit.flags & TVHT_ONITEMLABEL);
    // With the capture the release arrives here even when the mouse has left the window.
    SetCapture(h);
}

void MouseMove(HWND h, TreeState* s, POINT p, WPARAM keys) {
    if (!s->pressed || GetCapture() != h) return;
    if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return;
    int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
    // Movement up to the system's drag size on both axes is still a click; going beyond it on one
    // axis is enough. With a drag size of 4, a move of 4 does nothing and one of 5 starts the
    // drag.
    if (std::abs(p.x - s->pressedAt.x) <= dx && std::abs(p.y - s->pressedAt.y) <= dy) return;
    // Taken out of the state first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears
    // `pressed`. With it cleared and the capture gone, the later release is not taken for a click.
    HTREEITEM item = s->pressed;
    s->pressed = nullptr;
    ReleaseCapture();
    if (StyleOf(h) & TVS_DISABLEDRAGDROP) return;
    NMTREEVIEWA nm{};
    nm.itemNew.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    FillItem(item, nm.itemNew, nm.itemNew.mask);
    // The parent gets the point where the button went down, not where the drag was recognised.
    nm.ptDrag = s->pressedAt;
    SendNotify(h, (keys & MK_LBUTTON) ? TVN_BEGINDRAGA : TVN_BEGINRDRAGA, &nm.hdr);
}

// A click is NM_CLICK first and then the selection, as Windows does it.
void ButtonUp(HWND h, TreeState* s, bool right) {
    // Copied before the capture is released, for the same reason as in MouseMove.
    HTREEITEM item = s->pressed;
    bool wasSelected = s->pressedWasSelected;
    s->pressed = nullptr;
    if (GetCapture() == h) ReleaseCapture();
    // A nonzero answer means the parent has dealt with the click, so neither selection nor editing
    // follows.
    if (SendSimpleNotify(h, right ? NM_RCLICK : NM_CLICK)) return;
    // The item may have been deleted in the click handler. A right click is reported but does not
    // select.
    if (!item || !Contains(s, item) || right) return;
    Select(h, s, item, TVC_BYMOUSE);
    // A second click on the selected label starts editing once the double
    // click time has gone by without a double click.
    if (wasSelected && (StyleOf(h) & TVS_EDITLABELS)) s->editTimer = SetTimer(h, kEditTimerId, GetDoubleClickTime(), nullptr);
}

LRESULT CALLBACK TreeProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TreeState* s = St(h);
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<TreeState>(h); break;
    case WM_NCDESTROY: {
        // The items are deleted while the state is still attached, since DeleteItem needs it and
        // sends TVN_DELETEITEM for them.
        DeleteItem(h, s, &s->root);
        DetachState<TreeState>(h);
        break;
    }
    case WM_DESTROY:
        // At WM_DESTROY the child windows still exist, so the edit can be closed in the usual way,
        // as cancelled.
        if (s->edit) EndEdit(h, s, true);
        break;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wParam);
        if (lParam) Redraw(h);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    // In a dialog the arrow keys would otherwise move the focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        SendSimpleNotify(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        Redraw(h);
        return 0;
    case WM_KEYDOWN: KeyDown(h, s, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // A new press, or the double click below, calls off an edit that is waiting to start.
        if (s->editTimer) {
            KillTimer(h, kEditTimerId);
            s->editTimer = 0;
        }
        ButtonDown(h, s, PointOf(lParam), msg == WM_RBUTTONDOWN);
        return 0;
    case WM_MOUSEMOVE: MouseMove(h, s, PointOf(lParam), wParam); return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (GetCapture() == h || s->pressed) ButtonUp(h, s, msg == WM_RBUTTONUP);
        return 0;
    case WM_LBUTTONDBLCLK: {
        if (s->editTimer) {
            KillTimer(h, kEditTimerId);
            s->editTimer = 0;
        }
        TVHITTESTINFO hit{};
        hit.pt = PointOf(lParam);
        HTREEITEM item = HitTest(h, s, hit);
        if (SendSimpleNotify(h, NM_DBLCLK)) return 0;
        // The item was found before the parent was notified; Expand checks the handle again, so
        // one deleted meanwhile is refused.
        if (item && (hit.flags & TVHT_ONITEM)) Expand(h, s, item, TVE_TOGGLE);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kEditTimerId) {
            // Timers repeat, so it is stopped at the first tick. The item edited is the caret at
            // this moment.
            KillTimer(h, kEditTimerId);
            s->editTimer = 0;
            if (s->caret) BeginEdit(h, s, s->caret);
            return 0;
        }
        break;
    // When another window takes the capture, the press is given up and becomes neither a click nor
    // a drag.
    case WM_CAPTURECHANGED: s->pressed = nullptr; return 0;
    case WM_COMMAND:
        // Losing the focus ends the edit and offers its text to the parent, as Enter does.
        if (s->edit && reinterpret_cast<HWND>(lParam) == s->edit && HIWORD(wParam) == EN_KILLFOCUS) {
            EndEdit(h, s, false);
            return 0;
        }
        break;

    case TVM_INSERTITEMA: {
        auto* in = reinterpret_cast<const TVINSERTSTRUCTA*>(lParam);
        return in ? reinterpret_cast<LRESULT>(Insert(h, s, *in)) : 0;
    }
    case TVM_DELETEITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!item || item == TVI_ROOT) {
            DeleteItem(h, s, &s->root);
            // The rows are gone, so the scroll position starts over.
            s->topIndex = 0;
            Redraw(h);
            return TRUE;
        }
        if (!Contains(s, item)) return FALSE;
        DeleteItem(h, s, item);
        Redraw(h);
        return TRUE;
    }
    case TVM_EXPAND: return Expand(h, s, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam));
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (!r) return FALSE;
        HTREEITEM item = nullptr;
        // By the message's convention the caller puts the handle into the first bytes of the
        // rectangle that receives the answer. It is copied out before the rectangle is
        // overwritten.
        std::memcpy(&item, r, sizeof item);
        if (!Contains(s, item)) return FALSE;
        int row = RowOf(s, item);
        // An item below a collapsed ancestor has no rectangle. One merely scrolled out of the
        // window still gets one.
        if (row < 0) return FALSE;
        RowGeometry g = Geometry(h, s, item, row);
        *r = wParam ? g.label : g.row;
        return TRUE;
    }
    case TVM_GETCOUNT: {
        int n = 0;
        // Counts all items, collapsed ones included, with a stack of its own in place of
        // recursion; the root is not counted.
        std::vector<HTREEITEM> stack{&s->root};
        while (!stack.empty()) {
            HTREEITEM i = stack.back();
            stack.pop_back();
            for (HTREEITEM c : i->children) {
                ++n;
                stack.push_back(c);
            }
        }
        return n;
    }
    case TVM_GETINDENT: return s->indent;
    case TVM_SETINDENT:
        s->indent = std::max(static_cast<int>(wParam), 0);
        Redraw(h);
        return 0;
    case TVM_GETIMAGELIST: return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s->stateImages : s->images);
    case TVM_SETIMAGELIST: {
        HIMAGELIST& slot = wParam == TVSIL_STATE ? s->stateImages : s->images;
        // The previous list is handed back and not destroyed, so it remains the caller's concern.
        HIMAGELIST old = slot;
        slot = reinterpret_cast<HIMAGELIST>(lParam);
        Redraw(h);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Next(h, s, reinterpret_cast<HTREEITEM>(lParam), static_cast<UINT>(wParam)));
    case TVM_SELECTITEM: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (item && !Contains(s, item)) return FALSE;
        switch (wParam & 0xFF) {
        case TVGN_CARET: return Select(h, s, item, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            // The mark is taken off the old target before the new one gets it; a null item just
            // clears the target.
            if (s->dropHilite && Contains(s, s->dropHilite)) s->dropHilite->state &= ~TVIS_DROPHILITED;
            s->dropHilite = item;
            if (item) item->state |= TVIS_DROPHILITED;
            Redraw(h);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!item) return FALSE;
            // Opens the ancestors first, so that the item has a row to be put at the top.
            EnsureVisible(h, s, item);
            s->topIndex = std::max(RowOf(s, item), 0);
            Redraw(h);
            return TRUE;
        default: return FALSE;
        }
    }
    case TVM_GETITEMA: {
        auto* it = reinterpret_cast<TVITEMA*>(lParam);
        if (!it || !Contains(s, it->hItem) || it->hItem == &s->root) return FALSE;
        HTREEITEM item = it->hItem;
        FillItem(item, *it, it->mask);
        if ((it->mask & TVIF_TEXT) && it->pszText && it->cchTextMax > 0) {
            std::string t = TextOf(h, item);
            // cchTextMax includes the terminator, so longer text is cut to one character less.
            lstrcpynA(it->pszText, t.c_str(), it->cchTextMax);
        }
        return TRUE;
    }
    case TVM_SETITEMA: {
        auto* it = reinterpret_cast<const TVITEMA*>(lParam);
        if (!it || !Contains(s, it->hItem) || it->hItem == &s->root) return FALSE;
        ApplyItem(it->hItem, *it);
        Redraw(h);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        auto item = reinterpret_cast<HTREEITEM>(wParam);
        return Contains(s, item) ? item->state & static_cast<UINT>(lParam) : 0;
    }
    case TVM_EDITLABELA: return reinterpret_cast<LRESULT>(BeginEdit(h, s, reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s->edit);
    case TVM_ENDEDITLABELNOW:
        if (!s->edit) return FALSE;
        EndEdit(h, s, wParam != 0);
        return TRUE;
    case TVM_GETVISIBLECOUNT: {
        RECT client;
        GetClientRect(h, &client);
        return client.bottom / RowHeight(h, s);
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        return info ? reinterpret_cast<LRESULT>(HitTest(h, s, *info)) : 0;
    }
    case TVM_CREATEDRAGIMAGE: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!Contains(s, item) || item == &s->root) return 0;
        // The item's image and label, as drawn, on a masked list of one.
        std::string t = TextOf(h, item);
        SIZE ts = TextExtent(s->font, t);
        int icx = 0, icy = 0;
        if (s->images) ImageList_GetIconSize(s->images, &icx, &icy);
        // Image, gap and padded label side by side: 16 + 3 + 50 + 4 gives 73. Without images the
        // gap falls away too.
        int w = icx + (icx ? kImageGap : 0) + ts.cx + 2 * kTextPadding;
        int hgt = std::max<int>(icy, RowHeight(h, s));
        HIMAGELIST list = ImageList_Create(w, hgt, ILC_MASK, 1, 1);
        HBITMAP bmp = CreateBitmap(w, hgt, 1, 32, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        RECT all{0, 0, w, hgt};
        // The background colour here must be the one passed to ImageList_AddMasked below, which
        // turns pixels of that colour transparent.
        HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &all, key);
        DeleteObject(key);
        if (s->images) ImageList_Draw(s->images, item->image, dc, 0, (hgt - icy) / 2, ILD_TRANSPARENT);
        HGDIOBJ oldFont = SelectObject(dc, ControlFont(s->font));
        // The label is drawn on the window colour, so it stays a solid block and is not cut out
        // along with the key colour.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT label{icx + (icx ? kImageGap : 0), 0, w, hgt};
        ExtTextOutA(dc, label.left + kTextPadding, 1, ETO_OPAQUE, &label, t.c_str(), static_cast<UINT>(t.size()),
                    nullptr);
        SelectObject(dc, oldFont);
        // The bitmap has to leave the device context before the image list can read it. The list
        // takes a copy, so the bitmap is deleted afterwards.
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_AddMasked(list, bmp, RGB(255, 0, 255));
        DeleteObject(bmp);
        return reinterpret_cast<LRESULT>(list);
    }
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
        HTREEITEM parent;
        PFNTVCOMPARE cmp = nullptr;
        LPARAM data = 0;
        if (msg == TVM_SORTCHILDRENCB) {
            auto* cb = reinterpret_cast<const TVSORTCB*>(lParam);
            if (!cb) return FALSE;
            parent = cb->hParent;
            cmp = cb->lpfnCompare;
            data = cb->lParam;
        } else {
            parent = reinterpret_cast<HTREEITEM>(lParam);
        }
        if (!parent || parent == TVI_ROOT) parent = &s->root;
        if (!Contains(s, parent)) return FALSE;
        auto& c = parent->children;
        // Only the direct children are sorted, and the stable sort keeps items that compare equal
        // in their old order. Without a callback the texts are compared regardless of case, which
        // asks the parent for those of callback items.
        if (cmp)
            std::stable_sort(c.begin(), c.end(), [&](HTREEITEM a, HTREEITEM b) { return cmp(a->lParam, b->lParam, data) < 0; });
        else
            std::stable_sort(c.begin(), c.end(), [&](HTREEITEM a, HTREEITEM b) {
                return lstrcmpiA(TextOf(h, a).c_str(), TextOf(h, b).c_str()) < 0;
            });
        Redraw(h);
        return TRUE;
    }
    case TVM_ENSUREVISIBLE: {
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        if (!Contains(s, item) || item == &s->root) return FALSE;
        EnsureVisible(h, s, item);
        return TRUE;
    }
    case TVM_SETITEMHEIGHT: {
        int old = RowHeight(h, s);
        // The low word is read as signed, so -1, like 0, returns to the height derived from font
        // and images. The height in force before the change is the answer.
        s->itemHeight = static_cast<int>(static_cast<short>(wParam));
        if (s->itemHeight < 1) s->itemHeight = 0;
        Redraw(h);
        return old;
    }
    case TVM_GETITEMHEIGHT: return RowHeight(h, s);
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

void RegisterTreeViewClass() { RegisterControlClass(WC_TREEVIEWA, TreeProc); }

}  // namespace platform::comctl
