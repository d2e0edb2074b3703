// Menus: creation, templates, items by command and by position, states.
#include "menus.h"

#include "controls.h"
#include "state.h"

#include <platform/kernel.h>

#include <cstring>
#include <unordered_map>

namespace platform::user::menus {

namespace {

// Owns the menus: an HMENU is a key into this map, not a pointer. Each Menu sits behind a
// unique_ptr, so a Menu* stays valid when other menus are added and the map rehashes.
struct MenuTable {
    std::unordered_map<std::uintptr_t, std::unique_ptr<Menu>> menus;
    std::uintptr_t next = 1;
};

MenuTable& Table() {
    // Allocated once and not deleted, so the table can still be used while static objects are
    // being destroyed at exit.
    static auto* t = new MenuTable;
    return *t;
}

constexpr std::uintptr_t kMenuTag = 0x00AA0000u;

HMENU NewMenu(bool popup) {
    Locked lock;
    auto& t = Table();
    // The low 16 bits come from the counter and the rest is the tag, so the first handle is
    // 0x00AA0001 and none is null. The counter's low bits wrap after 0xFFFF, so the loop below
    // steps past handles still in use.
    std::uintptr_t h = kMenuTag | (t.next++ & 0xFFFF);
    while (t.menus.count(h)) h = kMenuTag | (t.next++ & 0xFFFF);
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    t.menus[h] = std::move(m);
    return reinterpret_cast<HMENU>(h);
}

// Destroys a menu and the popups under it. A handle not in the table is ignored and, unlike in
// FindMenu, leaves the last error alone.
void DestroyTree(HMENU menu) {
    auto& t = Table();
    auto it = t.menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (it == t.menus.end()) return;
    // The menu leaves the table before its popups are visited. A menu that contains itself is then
    // no longer found and the recursion ends, and no iterator is held across the erases of the
    // nested calls.
    std::unique_ptr<Menu> m = std::move(it->second);
    t.menus.erase(it);
    for (auto& item : m->items)
        if (item.submenu) DestroyTree(item.submenu);
}

// Applies MF_* flags (AppendMenu, InsertMenu, ModifyMenu) to an item.
void FromFlags(MenuItem& it, UINT flags, UINT_PTR idOrPopup, LPCSTR content) {
    // One flags word carries both type and state bits, which are stored apart. MF_POPUP is not
    // kept: a non-null submenu marks a popup item, and GetMenuState adds the flag back.
    it.type = flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
    it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    if (flags & MF_POPUP) {
        it.submenu = reinterpret_cast<HMENU>(idOrPopup);
        // The id of a popup item is its handle cut to 32 bits. Handles fit in that, so a search by
        // command can find the item by the popup's handle.
        it.id = static_cast<UINT>(idOrPopup);
        if (Menu* sub = FindMenu(it.submenu)) sub->popup = true;
    } else {
        it.submenu = nullptr;
        it.id = static_cast<UINT>(idOrPopup);
    }
    // ModifyMenuA passes an item already in use, so the old content has to go before the new is
    // set.
    it.text.clear();
    it.bitmap = nullptr;
    it.data = 0;
    // The kinds are tested in a fixed order: separator, bitmap, owner-drawn, text. The same
    // content pointer is a bitmap handle, a plain value or a string depending on which matches
    // first, so it must not be read as text before the others are ruled out.
    if (flags & MF_SEPARATOR) return;
    if (flags & MF_BITMAP)
        it.bitmap = reinterpret_cast<HBITMAP>(const_cast<LPSTR>(content));
    else if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(content);
    else if (content)
        it.text = content;
}

// Called before an item is created or changed, so a bad popup handle fails the call with the menu
// untouched. FindMenu sets the error code.
bool ValidPopupArg(UINT flags, UINT_PTR id) {
    if (!(flags & MF_POPUP)) return true;
    return FindMenu(reinterpret_cast<HMENU>(id)) != nullptr;
}

// Takes the menu handle the caller was given, not the popup in which the item was found, since the
// owner is recorded on the menu itself. Without a live owner window nothing is drawn.
void Redraw(HMENU menu) {
    Menu* m = FindMenu(menu);
    if (m && m->owner && IsWindow(m->owner)) DrawMenuBar(m->owner);
}

// A bounded cursor over template bytes. A failed read is remembered in ok_ and yields 0, so a
// parser can read several fields in a row and test Ok() once, before it uses them.
class Reader {
public:
    Reader(const BYTE* p, std::size_t n) : p_(p), n_(n) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= n_; }
    WORD Word() {
        // A word must fit whole: with 5 bytes and pos_ at 4, 6 > 5 fails and pos_ stays put. The
        // memcpy below allows for odd addresses.
        if (pos_ + 2 > n_) {
            ok_ = false;
            return 0;
        }
        WORD w;
        std::memcpy(&w, p_ + pos_, 2);
        pos_ += 2;
        return w;
    }
    DWORD Dword() {
        // The low word is read in its own statement because the operands of | have no set order.
        // Words 0x5678 then 0x1234 give 0x12345678.
        DWORD lo = Word();
        return lo | (static_cast<DWORD>(Word()) << 16);
    }
    std::string Text() {
        std::string s;
        // Ends at a zero word. A read past the end also returns 0, so unterminated text stops here
        // too, and only Ok() tells the two cases apart.
        while (ok_) {
            WORD w = Word();
            if (!w) break;
            s += platform::user::controls::FromUtf16(w);
        }
        return s;
    }
    // Rounds up to a multiple of 4 counted from the start of the buffer, not from its address: 5
    // becomes 8, and 8 stays 8.
    void Align4() { pos_ = (pos_ + 3) & ~std::size_t(3); }
    void Seek(std::size_t p) { pos_ = p; }
    std::size_t Pos() const { return pos_; }

private:
    const BYTE* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// A MENU template: items with flags, id (not for popups) and text, to the
// item flagged MF_END at each level.
bool ParseMenu(Reader& r, HMENU menu, int depth) {
    // The top level is depth 0, so levels 0 to 32 are read and a deeper one fails. This bounds the
    // recursion, whose depth is set by the data.
    if (depth > 32) return false;
    for (;;) {
        WORD flags = r.Word();
        UINT_PTR id = 0;
        HMENU sub = nullptr;
        // Popup entries have no id word. Reading one would take the first character of the text
        // for an id and shift all that follows.
        if (!(flags & MF_POPUP)) id = r.Word();
        std::string text = r.Text();
        if (!r.Ok()) return false;
        if (flags & MF_POPUP) {
            sub = CreatePopupMenu();
            // The popup is filled before it is attached to its parent. On failure no item refers
            // to it yet, so it must be destroyed here; popups already attached to it go with it.
            if (!ParseMenu(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            id = reinterpret_cast<UINT_PTR>(sub);
        }
        // MF_END has the same value as MF_HILITE, so it is masked out, or the last item of each
        // level would come out highlighted. An entry with id 0 and no text is how a template
        // writes a separator.
        UINT f = (flags & ~MF_END) | ((!(flags & MF_POPUP) && id == 0 && text.empty()) ? MF_SEPARATOR : 0);
        AppendMenuA(menu, f, id, (f & MF_SEPARATOR) ? nullptr : text.c_str());
        if (flags & MF_END) return true;
    }
}

// A MENUEX template: type, state, 32-bit id, resource flags (0x01 popup,
// 0x80 last), text, and for popups a help id before their items.
bool ParseMenuEx(Reader& r, HMENU menu, int depth) {
    if (depth > 32) return false;
    for (;;) {
        r.Align4();
        // Declarators are evaluated left to right, so the three values are read in template order.
        DWORD type = r.Dword(), state = r.Dword(), id = r.Dword();
        WORD res = r.Word();
        std::string text = r.Text();
        if (!r.Ok()) return false;
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
        mii.fType = type;
        mii.fState = state;
        mii.wID = id;
        // Points into the local string, which is enough: the insert below copies the text into the
        // item before this pass of the loop ends.
        if (!(type & MFT_SEPARATOR) && !(type & MFT_BITMAP)) mii.dwTypeData = text.data();
        if (res & 0x01) {
            r.Align4();
            // The value is not used, but it has to be read so that the popup's first item starts
            // at the right place.
            r.Dword();  // help id
            HMENU sub = CreatePopupMenu();
            if (!ParseMenuEx(r, sub, depth + 1)) {
                DestroyMenu(sub);
                return false;
            }
            mii.fMask |= MIIM_SUBMENU;
            mii.hSubMenu = sub;
        }
        // The current count as position is one past the last item, which InsertMenuItemA takes as
        // an append.
        InsertMenuItemA(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &mii);
        if (res & 0x80) return true;
    }
}

}  // namespace

// The pointer is good until that menu is destroyed. Callers in this file hold the lock while they
// use it.
Menu* FindMenu(HMENU menu) {
    auto& t = Table();
    auto it = t.menus.find(reinterpret_cast<std::uintptr_t>(menu));
    if (it == t.menus.end()) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return nullptr;
    }
    return it->second.get();
}

// By position only this menu is searched; by command, its popups too, depth first. `where` and
// `index` are written only on success and name the menu that really holds the item. The result
// points into that menu's vector, so an insert or erase there invalidates it.
MenuItem* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* where, int* index) {
    Menu* m = FindMenu(menu);
    if (!m) return nullptr;
    if (byPosition) {
        if (item >= m->items.size()) return nullptr;
        if (where) *where = menu;
        if (index) *index = static_cast<int>(item);
        return &m->items[item];
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (it.submenu) {
            // A popup's contents come before the popup's own id and before later items. If a popup
            // holds id 5 and a later item of this menu also has id 5, the one inside the popup is
            // returned.
            if (MenuItem* found = FindItem(it.submenu, item, false, where, index)) return found;
            if (it.id == item) {
                if (where) *where = menu;
                if (index) *index = static_cast<int>(i);
                return &it;
            }
            continue;
        }
        if (it.id == item && !(it.type & MFT_SEPARATOR)) {
            if (where) *where = menu;
            if (index) *index = static_cast<int>(i);
            return &it;
        }
    }
    return nullptr;
}

char ItemMnemonic(const MenuItem& it) {
    if (it.type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) return 0;
    return platform::user::controls::Mnemonic(it.text);
}

void SetMenuOwner(HMENU menu, HWND hwnd) {
    if (Menu* m = FindMenu(menu)) m->owner = hwnd;
}

void ForgetMenuOwner(HWND hwnd, HMENU menu) {
    Menu* m = FindMenu(menu);
    // Clears the owner only if it is still this window, so a menu since given to another window
    // keeps its new owner.
    if (m && m->owner == hwnd) m->owner = nullptr;
}

}  // namespace platform::user::menus

using namespace platform::user;
using namespace platform::user::menus;

HMENU CreateMenu(void) { return NewMenu(false); }
HMENU CreatePopupMenu(void) { return NewMenu(true); }

BOOL DestroyMenu(HMENU hMenu) {
    Locked lock;
    // DestroyTree ignores unknown handles, so this lookup is what supplies the error code and the
    // FALSE result.
    if (!FindMenu(hMenu)) return FALSE;
    DestroyTree(hMenu);
    return TRUE;
}

BOOL IsMenu(HMENU hMenu) {
    Locked lock;
    auto& t = Table();
    // Looks in the table directly because FindMenu would set the last error, and a mere test
    // should not.
    return t.menus.count(reinterpret_cast<std::uintptr_t>(hMenu)) ? TRUE : FALSE;
}

HMENU LoadMenuIndirectA(const void* lpMenuTemplate) {
    if (!lpMenuTemplate) return nullptr;
    // Templates given in memory carry no size; resources pass theirs below.
    Reader r(static_cast<const BYTE*>(lpMenuTemplate), 1u << 24);
    WORD version = r.Word(), offset = r.Word();
    HMENU menu = CreateMenu();
    bool ok;
    if (version == 1) {
        // The offset counts from the end of the 4-byte header: an offset of 4 puts the first item
        // at byte 8.
        r.Seek(4 + offset);
        ok = ParseMenuEx(r, menu, 0);
    } else {
        r.Seek(4 + offset);
        ok = ParseMenu(r, menu, 0);
    }
    if (!ok) {
        // Removes the partly built menu with the popups attached so far. The error is set
        // afterwards so that the cleanup cannot replace it.
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

HMENU LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
    HRSRC res = FindResourceA(hInstance, lpMenuName, RT_MENU);
    if (!res) return nullptr;
    const void* data = LockResource(LoadResource(hInstance, res));
    DWORD size = SizeofResource(hInstance, res);
    // The header needs 4 bytes. Beyond it the reader is bounded by the resource's size, so a
    // truncated template fails in the parser.
    if (!data || size < 4) return nullptr;
    Reader r(static_cast<const BYTE*>(data), size);
    WORD version = r.Word(), offset = r.Word();
    HMENU menu = CreateMenu();
    r.Seek(4 + offset);
    bool ok = version == 1 ? ParseMenuEx(r, menu, 0) : ParseMenu(r, menu, 0);
    if (!ok) {
        DestroyMenu(menu);
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return menu;
}

BOOL InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m || !ValidPopupArg(uFlags, uIDNewItem)) return FALSE;
    HMENU where = hMenu;
    // Appending is the default: it stays in force for a position past the end and for a command of
    // -1.
    int index = static_cast<int>(m->items.size());
    if (uFlags & MF_BYPOSITION) {
        if (uPosition < m->items.size()) index = static_cast<int>(uPosition);
    } else if (uPosition != static_cast<UINT>(-1)) {
        // The command may lie in a nested popup. `where` then becomes that popup, and the new item
        // goes in front of the found one there, not into hMenu.
        if (!FindItem(hMenu, uPosition, false, &where, &index)) {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        m = FindMenu(where);
    }
    MenuItem it;
    FromFlags(it, uFlags, uIDNewItem, lpNewItem);
    m->items.insert(m->items.begin() + index, std::move(it));
    Redraw(hMenu);
    return TRUE;
}

BOOL AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    // Position -1 is the largest UINT, past the end of the list, so InsertMenuA falls back to
    // appending.
    return InsertMenuA(hMenu, static_cast<UINT>(-1), (uFlags & ~MF_BYPOSITION) | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

BOOL ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
    Locked lock;
    if (!FindMenu(hMnu) || !ValidPopupArg(uFlags, uIDNewItem)) return FALSE;
    MenuItem* it = FindItem(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // A popup that the item held and that is not kept goes with it.
    HMENU oldSub = it->submenu;
    FromFlags(*it, uFlags, uIDNewItem, lpNewItem);
    // The old popup is compared after the change, so modifying an item while passing its present
    // popup again does not destroy it.
    if (oldSub && oldSub != it->submenu) DestroyTree(oldSub);
    Redraw(hMnu);
    return TRUE;
}

// Shared by RemoveMenu and DeleteMenu. With `destroy` false the popup stays in the table and its
// handle remains usable, so the caller has to attach or destroy it.
static BOOL RemoveItem(HMENU hMenu, UINT uPosition, UINT uFlags, bool destroy) {
    Locked lock;
    if (!FindMenu(hMenu)) return FALSE;
    HMENU where = nullptr;
    int index = -1;
    if (!FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &where, &index)) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    Menu* m = FindMenu(where);
    // Copied out first, because the erase below ends the item's life.
    HMENU sub = m->items[static_cast<std::size_t>(index)].submenu;
    m->items.erase(m->items.begin() + index);
    if (destroy && sub) DestroyTree(sub);
    Redraw(hMenu);
    return TRUE;
}

BOOL RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, false); }
BOOL DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return RemoveItem(hMenu, uPosition, uFlags, true); }

int GetMenuItemCount(HMENU hMenu) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(nPos)];
    return it.submenu ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU hMenu, int nPos) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m || nPos < 0 || static_cast<std::size_t>(nPos) >= m->items.size()) return nullptr;
    return m->items[static_cast<std::size_t>(nPos)].submenu;
}

int GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
    Locked lock;
    // Emptied up front so that the early returns leave a valid string behind.
    if (lpString && cchMax > 0) lpString[0] = 0;
    MenuItem* it = FindItem(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
    if (!it) return 0;
    if (it->type & (MFT_SEPARATOR | MFT_BITMAP | MFT_OWNERDRAW)) return 0;
    // With no buffer the result is the full length without the terminator. Otherwise it is the
    // number of characters copied: "Open" with cchMax 3 gives "Op" and 2.
    if (!lpString || cchMax <= 0) return static_cast<int>(it->text.size());
    std::size_t n = std::min<std::size_t>(it->text.size(), static_cast<std::size_t>(cchMax - 1));
    std::memcpy(lpString, it->text.data(), n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    Locked lock;
    MenuItem* it = FindItem(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
    if (!it) return static_cast<UINT>(-1);
    UINT st = it->type | it->state;
    if (it->submenu) {
        // The popup may have been destroyed on its own while the item kept its handle; it then
        // counts as empty.
        Menu* sub = FindMenu(it->submenu);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // The item count takes the bits from 8 up, so only the low byte of the state is kept. A
        // disabled popup with 3 items gives 0x300 | 0x02 | 0x10 = 0x312.
        return (count << 8) | (st & 0xFF) | MF_POPUP;
    }
    return st;
}

BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    Locked lock;
    MenuItem* it = FindItem(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
    // 0 is a valid answer, meaning the item was enabled before, so a missing item is reported as
    // -1.
    if (!it) return static_cast<BOOL>(-1);
    UINT old = it->state & (MF_GRAYED | MF_DISABLED);
    it->state = (it->state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    Menu* m = FindMenu(hMenu);
    if (m && m->owner && !m->popup) Redraw(hMenu);
    return static_cast<BOOL>(old);
}

DWORD CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
    Locked lock;
    MenuItem* it = FindItem(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->state & MF_CHECKED;
    it->state = (it->state & ~MF_CHECKED) | (uCheck & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
    Locked lock;
    bool byPos = (flags & MF_BYPOSITION) != 0;
    HMENU where = hmenu;
    if (!byPos) {
        // The menu that holds `first` is the one worked on; the range does not extend into other
        // menus.
        if (!FindItem(hmenu, first, false, &where)) return FALSE;
    }
    Menu* m = FindMenu(where);
    if (!m) return FALSE;
    bool found = false;
    if (byPos) {
        // The whole range is checked before any item changes. As `last` is below the item count,
        // the loop counter cannot wrap.
        if (first > last || last >= m->items.size()) return FALSE;
        for (UINT i = first; i <= last; ++i) {
            MenuItem& it = m->items[i];
            if (i == check) {
                it.state |= MF_CHECKED;
                it.type |= MFT_RADIOCHECK;
                found = true;
            } else {
                it.state &= ~MF_CHECKED;
            }
        }
    } else {
        bool inRange = false;
        // The range follows item order, not the value of the ids: with ids 10, 30, 20, a range
        // from 10 to 20 covers all three. Popups and separators inside it are passed over. If
        // `last` does not turn up, the range runs to the end of the menu.
        for (auto& it : m->items) {
            if (it.id == first) inRange = true;
            if (inRange && !it.submenu && !(it.type & MFT_SEPARATOR)) {
                if (it.id == check) {
                    it.state |= MF_CHECKED;
                    it.type |= MFT_RADIOCHECK;
                    found = true;
                } else {
                    it.state &= ~MF_CHECKED;
                }
            }
            if (it.id == last && inRange) break;
        }
    }
    return found ? TRUE : FALSE;
}

BOOL SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m) return FALSE;
    // Clearing first keeps at most one default item per menu. It also means that a call which
    // finds no match returns FALSE with the former default gone.
    for (auto& it : m->items) it.state &= ~MFS_DEFAULT;
    if (uItem == static_cast<UINT>(-1)) return TRUE;
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (fByPos ? i == uItem : (it.id == uItem && !(it.type & MFT_SEPARATOR))) {
            it.state |= MFS_DEFAULT;
            return TRUE;
        }
    }
    return FALSE;
}

UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
    Locked lock;
    Menu* m = FindMenu(hMenu);
    if (!m) return static_cast<UINT>(-1);
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.state & MFS_DEFAULT)) continue;
        // A disabled default item counts as no default at all unless the caller asks for disabled
        // ones; the search does not go on to later items.
        if ((it.state & MFS_GRAYED) && !(gmdiFlags & GMDI_USEDISABLED)) return static_cast<UINT>(-1);
        if (it.submenu && (gmdiFlags & GMDI_GOINTOPOPUPS)) {
            // If the popup has no default of its own, the popup item itself is the answer. By
            // position, a result from inside is an index in the inner menu, not in this one.
            UINT inner = GetMenuDefaultItem(it.submenu, fByPos, gmdiFlags);
            if (inner != static_cast<UINT>(-1)) return inner;
        }
        return fByPos ? static_cast<UINT>(i) : it.id;
    }
    return static_cast<UINT>(-1);
}

BOOL InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmi) {
    Locked lock;
    Menu* m = FindMenu(hmenu);
    if (!m || !lpmi) return FALSE;
    HMENU where = hmenu;
    int index = static_cast<int>(m->items.size());
    if (fByPosition) {
        if (item < m->items.size()) index = static_cast<int>(item);
    } else if (!FindItem(hmenu, item, false, &where, &index)) {
        // An unknown command appends here, whereas InsertMenuA fails.
        index = static_cast<int>(m->items.size());
        where = hmenu;
    }
    MenuItem it;
    m = FindMenu(where);
    // A blank item goes in first and SetMenuItemInfoA fills it by position, so the mask is
    // interpreted in one place. If that fails, the blank item is taken out again. The lock is held
    // across the call, so it has to allow nesting.
    m->items.insert(m->items.begin() + index, it);
    if (!SetMenuItemInfoA(where, static_cast<UINT>(index), TRUE, lpmi)) {
        m = FindMenu(where);
        if (m) m->items.erase(m->items.begin() + index);
        return FALSE;
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmi) {
    Locked lock;
    if (!lpmi) return FALSE;
    MenuItem* it = FindItem(hmenu, item, fByPositon != FALSE);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    UINT mask = lpmi->fMask;
    // MIIM_TYPE sets type and content together, with dwTypeData read as a bitmap handle or a
    // string according to fType. The single-field masks below run later and so override it when
    // both are given.
    if (mask & MIIM_TYPE) {
        it->type = lpmi->fType;
        it->text.clear();
        it->bitmap = nullptr;
        if (lpmi->fType & MFT_BITMAP) it->bitmap = reinterpret_cast<HBITMAP>(lpmi->dwTypeData);
        else if (!(lpmi->fType & (MFT_SEPARATOR | MFT_OWNERDRAW)) && lpmi->dwTypeData) it->text = lpmi->dwTypeData;
    }
    if (mask & MIIM_FTYPE) it->type = (it->type & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) | lpmi->fType;
    if (mask & MIIM_STRING) it->text = lpmi->dwTypeData ? lpmi->dwTypeData : "";
    if (mask & MIIM_BITMAP) it->bitmap = lpmi->hbmpItem;
    if (mask & MIIM_STATE) it->state = lpmi->fState;
    if (mask & MIIM_ID) it->id = lpmi->wID;
    if (mask & MIIM_SUBMENU) {
        if (lpmi->hSubMenu && !FindMenu(lpmi->hSubMenu)) return FALSE;
        // The former submenu is only detached and stays in the table, unlike in ModifyMenuA, which
        // destroys it.
        it->submenu = lpmi->hSubMenu;
        // EnableMenuItem reads this mark to skip the menu bar redraw for popups.
        if (Menu* sub = FindMenu(it->submenu)) sub->popup = true;
    }
    if (mask & MIIM_CHECKMARKS) {
        it->checked = lpmi->hbmpChecked;
        it->unchecked = lpmi->hbmpUnchecked;
    }
    if (mask & MIIM_DATA) it->data = lpmi->dwItemData;
    Redraw(hmenu);
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii) {
    Locked lock;
    if (!lpmii) return FALSE;
    MenuItem* it = FindItem(hmenu, item, fByPosition != FALSE);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    UINT mask = lpmii->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) lpmii->fType = it->type;
    if (mask & (MIIM_TYPE | MIIM_STRING)) {
        if ((mask & MIIM_TYPE) && (it->type & MFT_BITMAP)) {
            lpmii->dwTypeData = reinterpret_cast<LPSTR>(it->bitmap);
        } else if (!(it->type & (MFT_SEPARATOR | MFT_OWNERDRAW)) || (mask & MIIM_STRING)) {
            // On input cch is the buffer size with the terminator; on output it is the full text
            // length. "Paste" with cch 3 stores "Pa" and returns 5, so a caller can ask with a
            // null buffer, then allocate cch + 1.
            if (lpmii->dwTypeData && lpmii->cch) {
                std::size_t n = std::min<std::size_t>(it->text.size(), lpmii->cch - 1);
                std::memcpy(lpmii->dwTypeData, it->text.data(), n);
                lpmii->dwTypeData[n] = 0;
            }
            lpmii->cch = static_cast<UINT>(it->text.size());
        } else if (mask & MIIM_TYPE) {
            lpmii->cch = 0;
        }
    }
    if (mask & MIIM_BITMAP) lpmii->hbmpItem = it->bitmap;
    if (mask & MIIM_STATE) lpmii->fState = it->state;
    if (mask & MIIM_ID) lpmii->wID = it->id;
    if (mask & MIIM_SUBMENU) lpmii->hSubMenu = it->submenu;
    if (mask & MIIM_CHECKMARKS) {
        lpmii->hbmpChecked = it->checked;
        lpmii->hbmpUnchecked = it->unchecked;
    }
    if (mask & MIIM_DATA) lpmii->dwItemData = it->data;
    return TRUE;
}

BOOL HiliteMenuItem(HWND hWnd, HMENU hMenu, UINT uIDHiliteItem, UINT uHilite) {
    Locked lock;
    MenuItem* it = FindItem(hMenu, uIDHiliteItem, (uHilite & MF_BYPOSITION) != 0);
    if (!it) return FALSE;
    // MF_UNHILITE is 0, so passing it simply leaves the bit cleared.
    it->state = (it->state & ~MF_HILITE) | (uHilite & MF_HILITE);
    if (hWnd) DrawMenuBar(hWnd);
    return TRUE;
}

LONG GetMenuCheckMarkDimensions(void) {
    // Width in the low word, height in the high word: 13 by 15 gives 0x000F000D.
    return MAKELONG(GetSystemMetrics(SM_CXMENUCHECK), GetSystemMetrics(SM_CYMENUCHECK));
}
