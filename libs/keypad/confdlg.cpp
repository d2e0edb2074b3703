// The pad's configuration dialog: names and their texts, the macro builder,
// the buttons in a row, and names dragged onto a live copy of the pad.
#include "keypad_internal.h"

#include "tvcore32.h"
#include "tvkeycfg.h"
#include "tvkeymap.h"
#include "tvtoolbox.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tvkeypad {

namespace {

// Edits the pad's "name=text" entries in a modal dialog. RunConfigurator opens it, and ConfProc
// passes messages to handlers that work on the PadState of the record kept in DWLP_USER. Adding
// and deleting change descr first, then entryCount, then the pad's rows and buttons, and refill
// the list box last. The rows of that box are pointers to strings held in listItems, so the box
// has to be emptied before the strings go. While the dialog runs the pad is its child: OnInit
// moves it in, and Close moves it out before the dialog ends.
enum : int {
    IDB_GROUP = 1143,
    IDB_NAME = 1127,
    IDB_STRING = 1139,
    IDB_BUILD = 1140,
    IDB_SHOW = 1144,
    IDB_LIST = 1130,
    IDB_OK = 1125,
    IDB_ADD = 1128,
    IDB_MODIFY = 1134,
    IDB_DELETE = 1129,
    IDB_SIZE = 1141,
    IDB_HELP = 1145,
    IDB_COLUMNS = 1132,
};
// Posted by the dialog to itself, so that the text in work2 is set only after the combo box has
// finished handling a selection.
constexpr UINT WM_BPCONF_SETSTRING = 3020;
constexpr UINT IDS_IDENTICAL = 16;
constexpr UINT IDS_NOTHING_TO_DROP = 17;
constexpr UINT IDS_NOT_SAVED = 65;

// The layout of a drop block: this header, then the name and two zeros.
struct DropHeader {
    // Counted in bytes from the start of the block; DragServer puts the name right behind the
    // header, so it is 16.
    DWORD textOffset;
    LONG x;
    LONG y;
    // 1 when the hit test at the drop point gave anything but HTCLIENT, otherwise 0.
    DWORD nonClient;
};
static_assert(sizeof(DropHeader) == 16);

// Gives null until WM_INITDIALOG has stored the record; ConfProc leaves messages that come earlier
// to the default handling.
BPstruct* RecordOfDialog(HWND dlg) { return reinterpret_cast<BPstruct*>(::GetWindowLongPtrA(dlg, DWLP_USER)); }

// Reads a control's text whatever its length. The length Windows reports may be larger than the
// text really is, so the string is cut at the first zero afterwards; a missing control gives an
// empty string.
std::string Text(HWND dlg, int id) {
    HWND w = ::GetDlgItem(dlg, id);
    int n = ::GetWindowTextLengthA(w);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    ::GetWindowTextA(w, s.data(), n + 1);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// A string of blanks only comes back empty, because find_first_not_of then returns npos and erase
// takes everything. Tabs and trailing blanks stay.
std::string TrimLeft(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    return s;
}

// The buffer starts zeroed, so an id without a string resource gives an empty text; longer texts
// are cut at 255 characters.
std::string LoadText(UINT id) {
    char text[256] = {};
    ::LoadStringA(Module(), id, text, sizeof text);
    return text;
}

void Enable(HWND dlg, int id, bool on) { ::EnableWindow(::GetDlgItem(dlg, id), on ? TRUE : FALSE); }

HWND List(HWND dlg) { return ::GetDlgItem(dlg, IDB_LIST); }

// Rebuilds all rows from descr. The selection is lost and both Add and, if there are entries,
// Modify are switched on, so callers that want another state have to set it after this call.
void FillList(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    HWND list = List(dlg);
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
    // Only after LB_RESETCONTENT: emptying the box sends WM_DELETEITEM for its rows, and that
    // handler still reads these strings.
    s.listItems.clear();
    Enable(dlg, IDB_ADD, true);
    Enable(dlg, IDB_MODIFY, s.descr.count > 0);
    for (BPNODE* n = s.descr.first; n; n = n->next) {
        // Each string has its own allocation, so the pointer given to the box stays valid while
        // the vector grows.
        s.listItems.push_back(std::make_unique<std::string>(n->text));
        ::SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.listItems.back().get()));
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

// The pointer belongs to listItems and is good only until the next FillList. An index outside the
// list gives null.
const std::string* Item(HWND dlg, int index) {
    LRESULT data = ::SendMessageA(List(dlg), LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR || data == 0 ? nullptr : reinterpret_cast<const std::string*>(data);
}

// The list row whose entry's name is `name` (any case), or -1.
int RowOfName(HWND dlg, const std::string& name) {
    int n = static_cast<int>(::SendMessageA(List(dlg), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (const std::string* e = Item(dlg, i); e && lstrcmpiA(EntryKey(e->c_str()).c_str(), name.c_str()) == 0) return i;
    return -1;
}

// Looser than RowOfName: it matches case and looks anywhere in "name=text", so "up" also finds
// "Setup=x". An empty text matches the first row.
int RowContaining(HWND dlg, const std::string& text) {
    int n = static_cast<int>(::SendMessageA(List(dlg), LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        if (const std::string* e = Item(dlg, i); e && e->find(text) != std::string::npos) return i;
    return -1;
}

// Makes a row current and copies its entry into both boxes. A row of -1 only clears the selection.
// LB_SETCURSEL sends no LBN_SELCHANGE, so this doesn't call itself through ConfProc.
void Select(HWND dlg, BPstruct* bp, int row) {
    PadState& s = State(bp);
    ::SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    const std::string* e = row >= 0 ? Item(dlg, row) : nullptr;
    if (!e) return;
    Enable(dlg, IDB_MODIFY, true);
    s.currentName = *e;
    // Set before the name box is filled: that raises EN_CHANGE, and OnNameChange leaves the
    // selection alone when the name equals secondName.
    s.secondName = EntryKey(e->c_str());
    ::SetDlgItemTextA(dlg, IDB_STRING, EntryValue(e->c_str()).c_str());
    ::SetDlgItemTextA(dlg, IDB_NAME, s.secondName.c_str());
}

// The lookup works on whichever list is current, so descr is made current first, and it stays
// current after the return.
bool HasEntry(BPstruct* bp, const std::string& name) {
    switch_to_list(&State(bp).descr);
    return is_string_present(name.c_str()) != 0;
}

// Recomputes the rows for entryCount and rebuilds the pad if needed. With fromSize the new column
// count is applied and only a change of columns counts; without it only a change of capacity does.
// entryCount must be up to date before the call.
void CreateView(BPstruct* bp, bool fromSize) {
    PadState& s = State(bp);
    int previous = s.rows * s.columns;
    bool mark = true;
    if (fromSize) {
        mark = s.newColumns != s.columns;
        if (mark) s.columns = s.newColumns;
    }
    // Rounds up: 7 entries in 3 columns give (7 + 2) / 3 = 3 rows. No entries still give one row.
    s.rows = std::clamp((s.entryCount + s.columns - 1) / std::max(s.columns, 1), 1, kMaxRows);
    int capacity = s.rows * s.columns;
    // Equal capacity is not enough to skip after a resize: 5 entries need 2 x 3 buttons with 3
    // columns and 3 x 2 with 2 columns, six each time, yet the keys move.
    if (!((capacity != previous && mark) || (capacity == previous && fromSize && mark))) return;
    s.configMode = 1;
    int i = 0;
    for (BPNODE* n = s.pos.first; n && i < capacity; n = n->next, ++i) {
        char key[8];
        // Renumbers the positions in list order, row letter first: with 3 columns, i = 4 gives 'A'
        // + 1 and 1 + 1, so "B2". What the button holds is carried over unchanged.
        wsprintfA(key, "%c%d", 'A' + i / s.columns, i % s.columns + 1);
        std::string entry = std::string(key) + "=" + EntryValue(n->text);
        // The node owns its text as a new[] array. The replacement was built in entry first, since
        // it is made from the old text.
        delete[] n->text;
        n->text = new char[entry.size() + 1];
        std::memcpy(n->text, entry.c_str(), entry.size() + 1);
    }
    // The pad is taken down and put up again so that it is laid out with the new rows and keys.
    ShowPad(bp, 0);
    ShowPad(bp, 1);
}

// Takes a name out of descr and off the buttons; an unknown name changes nothing. The list box is
// not touched here, so both callers run FillList afterwards.
void DeleteEntry(HWND dlg, BPstruct* bp, const std::string& name) {
    PadState& s = State(bp);
    if (!HasEntry(bp, name)) return;
    RemoveEntry(&s.descr, name);
    DeleteNameFromButtons(bp, name);
    // CreateView computes the rows from this count, so it has to follow the removal and come
    // before the call below.
    s.entryCount = s.descr.count;
    // With the last entry gone the show flag goes off; OnAdd turns it on again with the first one.
    if (s.descr.count == 0) {
        s.showFlag = 0;
        ::CheckDlgButton(dlg, IDB_SHOW, BST_UNCHECKED);
    }
    if (s.descr.count != 1 && LastRowEmpty(bp)) CreateView(bp, false);
    s.changed = 1;
}

// Adds the name and text from the boxes as a new entry. An empty name is ignored, and a name that
// already exists brings a message and leaves the boxes as they are.
void OnAdd(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    LRESULT sel = ::SendMessageA(List(dlg), LB_GETCURSEL, 0, 0);
    s.curDescrSel = sel == LB_ERR ? 0 : static_cast<int>(sel);
    std::string name = TrimLeft(Text(dlg, IDB_NAME));
    if (name.empty()) return;
    if (HasEntry(bp, name)) {
        ::MessageBoxA(dlg, LoadText(IDS_IDENTICAL).c_str(), "Message", MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // add_elem is given no list, so descr has to be the current one.
    switch_to_list(&s.descr);
    add_elem((name + "=" + Text(dlg, IDB_STRING)).c_str(), 0, bp);
    if (s.descr.count == 1) {
        s.showFlag = 1;
        ::CheckDlgButton(dlg, IDB_SHOW, BST_CHECKED);
    }
    s.entryCount = s.descr.count;
    // The pad grows before the name is placed, so that there is an empty button for it. With 3
    // columns and a full row, a fourth entry gives (4 + 2) / 3 = 2 rows.
    if (s.descr.count != 1 && LastRowFull(bp)) CreateView(bp, false);
    AddNameToEmptyButton(bp, name);
    // Comes before the boxes are cleared: FillList enables Add, and emptying the name box then
    // disables it again through OnNameChange.
    FillList(dlg, bp);
    s.changed = 1;
    ::SetDlgItemTextA(dlg, IDB_NAME, "");
    ::SetDlgItemTextA(dlg, IDB_STRING, "");
}

// A row has to be selected, but the entry removed is the one named in the name box.
void OnDelete(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    LRESULT sel = ::SendMessageA(List(dlg), LB_GETCURSEL, 0, 0);
    if (sel == LB_ERR) return;
    DeleteEntry(dlg, bp, TrimLeft(Text(dlg, IDB_NAME)));
    FillList(dlg, bp);
    ::SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(sel), 0);
    // True when the removed entry was in the last row: of 4 entries, row 3 was selected and 3 are
    // left. No row has that index now, so the boxes are emptied too.
    if (sel >= s.descr.count) {
        ::SetDlgItemTextA(dlg, IDB_NAME, "");
        ::SetDlgItemTextA(dlg, IDB_STRING, "");
        ::SendDlgItemMessageA(dlg, IDB_STRING, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
}

// Replaces the entry held in currentName with the contents of the boxes.
void OnModify(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    if (::SendMessageA(List(dlg), LB_GETCURSEL, 0, 0) == LB_ERR) {
        // Without a selection the row is searched by the text in the name box; if none contains
        // it, Modify is switched off and nothing changes.
        int row = RowContaining(dlg, Text(dlg, IDB_NAME));
        if (row < 0) {
            Enable(dlg, IDB_MODIFY, false);
            return;
        }
        Select(dlg, bp, row);
    }
    // The old name comes from currentName and not from the box, which may already hold a new name.
    // If descr no longer has the old one, nothing is replaced.
    std::string old = EntryKey(s.currentName.c_str());
    if (old.empty() || !HasEntry(bp, old)) return;
    std::string name = TrimLeft(Text(dlg, IDB_NAME));
    std::string entry = name + "=" + Text(dlg, IDB_STRING);
    modify_string(bp, entry.c_str());
    s.currentName = entry;
    FillList(dlg, bp);
    // The refill dropped the selection, and a changed name may sort to another place, so the row
    // is looked up again.
    int row = RowOfName(dlg, name);
    if (row >= 0) ::SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    s.changed = 1;
}

// Hands the two boxes to KC_BuildMacro and puts the resulting text back. Only the text is taken
// over; the name buffer is not read afterwards. If the library or the function can't be found, the
// text box stays as it is.
void OnBuild(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    s.currentName = Text(dlg, IDB_NAME);
    s.currentText = Text(dlg, IDB_STRING);
    // The builder library is loaded once and kept for the process.
    static HINSTANCE builder = TVLoadLibraryById(TVLIBID_KEYCFG, TVLIB_KIND_WIN32, TRUE, nullptr);
    // The static is set on the first call only, so a failed load is remembered as well and isn't
    // tried again.
    if (!builder) return;
    auto build = reinterpret_cast<PFN_KC_BuildMacro>(::GetProcAddress(builder, "KC_BuildMacro"));
    if (!build) return;
    // A zeroed map on the stack serves when the record has none of its own.
    KMMAP local{};
    KMMAP* map = bp->keyMap ? bp->keyMap : &local;
    // Both boxes are limited to 255 characters in OnInit, which with the final zero fits these
    // buffers; lstrcpynA would cut anything longer.
    std::vector<char> name(256, '\0'), text(256, '\0');
    lstrcpynA(name.data(), s.currentName.c_str(), 256);
    lstrcpynA(text.data(), s.currentText.c_str(), 256);
    map->request = kAliasRequest;
    map->nameBuffer = name.data();
    map->nameSize = 256;
    map->macro = text.data();
    map->macroSize = 256;
    build(bp->hostInstance, dlg, map, bp->savedHost, bp->macroValue, static_cast<int>(bp->macroHelpId));
    // The map may be the record's own and live on, while the two buffers end with this function,
    // so it must not keep their addresses.
    map->nameBuffer = nullptr;
    map->macro = nullptr;
    map->nameSize = map->macroSize = 0;
    // Ensures an end to the string even if the buffer came back full.
    text[255] = '\0';
    s.currentText = text.data();
    ::SetDlgItemTextA(dlg, IDB_STRING, s.currentText.c_str());
    Enable(dlg, IDB_MODIFY, true);
}

// The dialog keeps the width it opened with and at least its height; the pad
// stands at the bottom of the client area and the list grows into what the
// dialog gains beyond the pad's rows.
void OnDialogSize(HWND dlg, BPstruct* bp, int clientHeight) {
    PadState& s = State(bp);
    RECT wr{};
    ::GetWindowRect(dlg, &wr);
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    if (width != s.dialogWidth || height < s.dialogHeight) {
        // The new size comes back as another WM_SIZE.
        ::SetWindowPos(dlg, nullptr, 0, 0, s.dialogWidth, std::max(height, s.dialogHeight),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    int padHeight = s.rows * kButtonHeight;
    if (bp->pad) {
        // busy is cleared just for the pad's own size handling and then gets its earlier value
        // back.
        DWORD busy = bp->busy;
        bp->busy = 0;
        BpView_OnSize(dlg, bp->pad, 0, s.dialogWidth - 2 * ::GetSystemMetrics(SM_CXFRAME),
                      clientHeight - padHeight - 2 + (s.configMode ? 1 : 0));
        bp->busy = busy;
    }
    HWND list = List(dlg);
    RECT lr{};
    ::GetWindowRect(list, &lr);
    // The gain is what the client area has beyond its opening height plus the pad. Opened at 300
    // with a list of 120 and a pad of 90, a client height of 430 gives 120 + 430 - 90 - 300 = 160;
    // at 390 or less it stays 120.
    int listHeight = std::max(s.descrMinHeight, s.descrMinHeight + clientHeight - padHeight - s.dialogClientHeight);
    if (lr.bottom - lr.top != listHeight)
        ::SetWindowPos(list, nullptr, 0, 0, lr.right - lr.left, listHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Asks for the number of columns. It only stores newColumns and ends with 1 for OK or 0 for
// Cancel; the caller applies the number through CreateView.
INT_PTR CALLBACK SizeProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        auto* bp = reinterpret_cast<BPstruct*>(lParam);
        ::SendDlgItemMessageA(dlg, IDB_COLUMNS, NBM_SETRANGE, 1, MAKELPARAM(1, 15));
        ::SetDlgItemInt(dlg, IDB_COLUMNS, static_cast<UINT>(State(bp).columns), FALSE);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        auto* bp = RecordOfDialog(dlg);
        if (LOWORD(wParam) == IDOK) {
            BOOL ok = FALSE;
            UINT value = ::GetDlgItemInt(dlg, IDB_COLUMNS, &ok, FALSE);
            // Input that isn't a number reads as 0 and so becomes 1, which also keeps CreateView
            // from dividing by zero.
            State(bp).newColumns = std::clamp(static_cast<int>(value), 1, kMaxColumns);
        }
        ::EndDialog(dlg, LOWORD(wParam) == IDOK ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

// The trash picture's place in screen coordinates, computed anew on each call because the dialog
// can move. Its right edge is that of the group box and its top that of the help button: a group
// ending at 500 and a bitmap 32 wide start it at 468. Without the bitmap the rectangle is empty
// and no point hits it.
RECT TrashRect(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    BITMAP bm{};
    ::GetObjectA(s.trashOpen, sizeof bm, &bm);
    RECT group{}, help{};
    ::GetWindowRect(::GetDlgItem(dlg, IDB_GROUP), &group);
    ::GetWindowRect(::GetDlgItem(dlg, IDB_HELP), &help);
    return RECT{group.right - bm.bmWidth, help.top, group.right, help.top + bm.bmHeight};  // screen
}

void DrawTrash(HWND dlg, BPstruct* bp, bool open) {
    PadState& s = State(bp);
    RECT r = TrashRect(dlg, bp);
    POINT p{r.left, r.top};
    ::ScreenToClient(dlg, &p);
    // Painted through GetDC and not a paint DC, because the drag code also calls this outside
    // WM_PAINT.
    HDC hdc = ::GetDC(dlg);
    HDC mem = ::CreateCompatibleDC(hdc);
    HGDIOBJ old = ::SelectObject(mem, open ? s.trashOpen : s.trashClosed);
    ::BitBlt(hdc, p.x + 1, p.y + 1, r.right - r.left, r.bottom - r.top, mem, 0, 0, SRCCOPY);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
    ::ReleaseDC(dlg, hdc);
}

// Turns the dragged entry's name into a drop block and posts it to the pad as WM_DROPFILES.
// dragTarget and dragPoint must be current, which OnDragEnd ensures through OnDragMove.
void DragServer(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    std::string name = TrimLeft(EntryKey(s.currentName.c_str()));
    if (name.empty()) {
        ::MessageBoxA(dlg, LoadText(IDS_NOTHING_TO_DROP).c_str(), "Message", MB_OK);
        return;
    }
    HWND target = s.dragTarget;
    POINT pt = s.dragPoint;
    ::ScreenToClient(target, &pt);
    // WM_NCHITTEST takes screen coordinates, hence dragPoint and not the converted pt.
    LRESULT hit = ::SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(s.dragPoint.x, s.dragPoint.y));
    // The zeroed memory supplies the two closing zeros, so only the name is copied: "Up" needs 16
    // + 2 + 2 = 20 bytes. Once posted, the block is the receiver's to free.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(DropHeader) + name.size() + 2);
    if (!block) return;
    auto* p = static_cast<char*>(::GlobalLock(block));
    DropHeader header{sizeof(DropHeader), pt.x, pt.y, hit != HTCLIENT ? 1u : 0u};
    std::memcpy(p, &header, sizeof header);
    std::memcpy(p + sizeof header, name.c_str(), name.size());
    ::GlobalUnlock(block);
    if (target == List(dlg)) {
        ::GlobalFree(block);
        return;
    }
    ::PostMessageA(bp->pad, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    s.changed = 1;
}

bool InsideDialog(HWND dlg, POINT screen) {
    RECT r{};
    ::GetWindowRect(dlg, &r);
    return ::PtInRect(&r, screen) != FALSE;
}

// Takes the cursor's screen position, finds what lies under it and shows whether a release there
// is accepted. The values it leaves in dragPoint, dragTarget and trash are what OnDragEnd acts on.
void OnDragMove(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    POINT p{};
    ::GetCursorPos(&p);
    s.dragPoint = p;
    s.dragTarget = ::WindowFromPoint(p);
    RECT trash = TrashRect(dlg, bp);
    s.trash = ::PtInRect(&trash, p) ? 1 : 0;
    // WindowFromPoint can also return another program's window that accepts files, so the point
    // must lie within the dialog too.
    bool accepts = s.dragTarget && (::GetWindowLongA(s.dragTarget, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) && InsideDialog(dlg, p);
    // The list counts as a valid place for the cursor only; it is where the drag starts.
    bool drop = accepts || s.trash || s.dragTarget == List(dlg);
    HCURSOR cursor = ::LoadCursorA(Module(), drop ? "DRPFIL_SINGLE" : "DRPFIL_NOTALLOWED");
    ::SetCursor(cursor ? cursor : ::LoadCursorA(nullptr, drop ? IDC_ARROW : IDC_NO));
}

void OnDragEnd(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    // Run once more so that the outcome depends on the release point and not on the last mouse
    // move.
    OnDragMove(dlg, bp);
    s.dragging = false;
    ::ReleaseCapture();
    DrawTrash(dlg, bp, false);
    // Tested first, so over the trash the entry is deleted and never dropped.
    if (s.trash) {
        DeleteEntry(dlg, bp, EntryKey(s.currentName.c_str()));
        FillList(dlg, bp);
        s.trash = 0;
    } else if (s.dragTarget && (::GetWindowLongA(s.dragTarget, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) &&
               InsideDialog(dlg, s.dragPoint)) {
        DragServer(dlg, bp);
    }
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
}

// Runs on every EN_CHANGE, including those caused by the dialog's own SetDlgItemText calls. A
// known name allows Modify, a new one allows Add, an empty one switches Add off.
void OnNameChange(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    std::string name = TrimLeft(Text(dlg, IDB_NAME));
    if (name.empty()) {
        Enable(dlg, IDB_ADD, false);
        return;
    }
    if (HasEntry(bp, name)) {
        Enable(dlg, IDB_ADD, false);
        Enable(dlg, IDB_MODIFY, true);
        // Skipped when Select has just filled the box, since it sets secondName beforehand. For a
        // typed name the row is selected and the caret put at the end.
        if (lstrcmpiA(name.c_str(), s.secondName.c_str()) != 0) {
            s.secondName = name;
            int row = RowOfName(dlg, name);
            if (row >= 0) ::SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            ::SendDlgItemMessageA(dlg, IDB_NAME, EM_SETSEL, name.size(), static_cast<LPARAM>(name.size()));
        }
    } else {
        Enable(dlg, IDB_ADD, true);
        // Modify still being enabled marks the step from a known name to a new one, so the list
        // isn't refilled at each further keystroke.
        if (::IsWindowEnabled(::GetDlgItem(dlg, IDB_MODIFY))) {
            ::SendMessageA(List(dlg), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            FillList(dlg, bp);
            // Has to follow FillList, which switches Modify on whenever there are entries.
            Enable(dlg, IDB_MODIFY, false);
        }
        s.secondName = name;
    }
}

// Ends the dialog with 1 if the user wants the changes saved, otherwise 0. Saving itself is not
// done here; the number goes back through RunConfigurator.
void Close(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    INT_PTR result = 0;
    if (s.changed)
        result = ::MessageBoxA(dlg, "Save new configuration ?\n", "Button Pad", MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
    for (HBITMAP* b : {&s.mark, &s.trashClosed, &s.trashOpen}) {
        if (*b) ::DeleteObject(*b);
        *b = nullptr;
    }
    // The pad must be back under its former host before EndDialog, because destroying the dialog
    // destroys its child windows as well.
    ShowPad(bp, 0);
    ::SetParent(bp->pad, bp->savedHost);
    bp->host = bp->savedHost;
    s.changed = 0;
    ::EndDialog(dlg, result);
}

// Moves the pad into the dialog, records the opening sizes that later resizing is measured
// against, and fills the controls.
void OnInit(HWND dlg, BPstruct* bp) {
    PadState& s = State(bp);
    ::SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(bp));
    s.work2.clear();
    HWND former = ::SetParent(bp->pad, dlg);
    if (former != bp->host) return;
    // Kept before host is overwritten; Close needs it to give the pad back.
    bp->savedHost = bp->host;
    bp->host = dlg;
    s.mark = ::LoadBitmapA(Module(), "BUTTN_YELLOW_BITMAP");
    s.trashClosed = ::LoadBitmapA(Module(), "BUTTN_TRASH_CLOSE");
    s.trashOpen = ::LoadBitmapA(Module(), "BUTTN_TRASH_OPEN");
    SubclassListBox(List(dlg));
    RECT wr{}, lr{};
    ::GetWindowRect(dlg, &wr);
    ::GetWindowRect(List(dlg), &lr);
    s.dialogWidth = wr.right - wr.left;
    s.dialogHeight = wr.bottom - wr.top;
    s.descrMinHeight = lr.bottom - lr.top;
    RECT cr{};
    ::GetClientRect(dlg, &cr);
    s.dialogClientHeight = cr.bottom - cr.top;
    // currentName is expected as "name=text", and the part before '=' goes into the name box.
    // Without '=' it is cleared and the box starts empty.
    size_t eq = s.currentName.find('=');
    if (eq == std::string::npos) s.currentName.clear();
    ::SetDlgItemTextA(dlg, IDB_NAME, s.currentName.substr(0, eq == std::string::npos ? 0 : eq).c_str());
    ::CheckDlgButton(dlg, IDB_SHOW, s.showFlag ? BST_CHECKED : BST_UNCHECKED);
    FillList(dlg, bp);
    for (BPNODE* n = s.alias.first; n; n = n->next) ::SendDlgItemMessageA(dlg, IDB_STRING, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n->text));
    s.previousCapacity = s.rows * s.columns;
    // After FillList, which enables both buttons, though nothing is selected yet.
    Enable(dlg, IDB_ADD, false);
    Enable(dlg, IDB_MODIFY, false);
    ::SendDlgItemMessageA(dlg, IDB_STRING, CB_LIMITTEXT, 255, 0);
    ::SendDlgItemMessageA(dlg, IDB_NAME, EM_LIMITTEXT, 255, 0);
    ShowPad(bp, 1);
    // With a preselected name its row is made current, and the caret goes to the end of whatever
    // the name box holds.
    if (s.preselect) {
        int row = RowOfName(dlg, s.preselectName);
        if (row >= 0) Select(dlg, bp, row);
        int n = ::GetWindowTextLengthA(::GetDlgItem(dlg, IDB_NAME));
        ::SendDlgItemMessageA(dlg, IDB_NAME, EM_SETSEL, static_cast<WPARAM>(n), n);
    }
    ::SetFocus(::GetDlgItem(dlg, IDB_NAME));
}

INT_PTR CALLBACK ConfProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    // At WM_INITDIALOG the record is still in lParam only; OnInit stores it for the messages that
    // follow.
    BPstruct* bp = message == WM_INITDIALOG ? reinterpret_cast<BPstruct*>(lParam) : RecordOfDialog(dlg);
    if (!bp) return FALSE;
    PadState& s = State(bp);
    switch (message) {
        // FALSE keeps the dialog manager from setting the default focus, as OnInit has put it in
        // the name box.
        case WM_INITDIALOG: OnInit(dlg, bp); return FALSE;
        case WM_MEASUREITEM: reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->itemHeight = 15; return TRUE;
        // Gives a sorted list its order, by byte value over the whole "name=text", so "B=1" comes
        // before "a=1". WM_COMPAREITEM is one of the messages whose result a dialog procedure
        // returns directly.
        case WM_COMPAREITEM: {
            auto* cis = reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam);
            auto* a = reinterpret_cast<const std::string*>(cis->itemData1);
            auto* b = reinterpret_cast<const std::string*>(cis->itemData2);
            int r = std::strcmp(a ? a->c_str() : "", b ? b->c_str() : "");
            return r < 0 ? -1 : (r > 0 ? 1 : 0);
        }
        case WM_DRAWITEM: {
            auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
            // An itemID of -1 is sent for an empty list and has no entry to draw.
            if (dis->CtlType != ODT_LISTBOX || dis->itemID == static_cast<UINT>(-1)) return TRUE;
            auto* entry = reinterpret_cast<const std::string*>(dis->itemData);
            const RECT& rc = dis->rcItem;
            if (dis->itemAction & ODA_DRAWENTIRE) {
                ::FillRect(dis->hDC, &rc, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
                // Stays zero if there is no mark bitmap, and the text then starts at left + 4;
                // with a mark 12 wide it starts at left + 16.
                BITMAP bm{};
                if (s.mark && ::GetObjectA(s.mark, sizeof bm, &bm)) {
                    HDC mem = ::CreateCompatibleDC(dis->hDC);
                    HGDIOBJ old = ::SelectObject(mem, s.mark);
                    ::BitBlt(dis->hDC, rc.left + 1, rc.top + 1, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                    ::SelectObject(mem, old);
                    ::DeleteDC(mem);
                }
                HGDIOBJ oldFont = ::SelectObject(dis->hDC, ::GetStockObject(ANSI_VAR_FONT));
                ::SetBkMode(dis->hDC, TRANSPARENT);
                ::SetTextColor(dis->hDC, ::GetSysColor((dis->itemState & (ODS_GRAYED | ODS_DISABLED)) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
                if (entry) ::TextOutA(dis->hDC, rc.left + bm.bmWidth + 4, rc.top + 1, entry->c_str(), static_cast<int>(entry->size()));
                ::SelectObject(dis->hDC, oldFont);
                // The full drawing includes selection and focus because the branches below merely
                // toggle them: a second InvertRect or DrawFocusRect undoes the first.
                if (dis->itemState & ODS_SELECTED) ::InvertRect(dis->hDC, &rc);
                if (dis->itemState & ODS_FOCUS) ::DrawFocusRect(dis->hDC, &rc);
            } else if (dis->itemAction & ODA_SELECT) {
                ::InvertRect(dis->hDC, &rc);
            } else if (dis->itemAction & ODA_FOCUS) {
                ::DrawFocusRect(dis->hDC, &rc);
            }
            return TRUE;
        }
        case WM_DELETEITEM: {
            auto* del = reinterpret_cast<LPDELETEITEMSTRUCT>(lParam);
            // Each deleted row leaves its text in currentName, so emptying a filled list
            // overwrites that field.
            if (del->CtlType == ODT_LISTBOX && del->itemData) s.currentName = *reinterpret_cast<const std::string*>(del->itemData);
            return TRUE;
        }
        // Second half of picking an alias: the text prepared in work2 replaces the combo box's own
        // choice and is selected as a whole.
        case WM_BPCONF_SETSTRING:
            ::SetDlgItemTextA(dlg, IDB_STRING, s.work2.c_str());
            ::SendDlgItemMessageA(dlg, IDB_STRING, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
            return TRUE;
        case WM_LBUTTONDOWN: {
            POINT p{};
            ::GetCursorPos(&p);
            RECT lr{};
            ::GetWindowRect(List(dlg), &lr);
            // A drag can start only over the list and only if there are entries.
            if (!::PtInRect(&lr, p) || s.descr.count == 0) return TRUE;
            // The list's own press selected the entry; the drag follows the
            // mouse through the message loop until the release.
            int sel = static_cast<int>(::SendMessageA(List(dlg), LB_GETCURSEL, 0, 0));
            // Copies the entry into currentName, which is what the drag later drops or deletes.
            if (sel >= 0) Select(dlg, bp, sel);
            s.dragging = true;
            s.trash = 0;
            DrawTrash(dlg, bp, true);
            ::SetCapture(dlg);
            return TRUE;
        }
        case WM_MOUSEMOVE:
            if (s.dragging) OnDragMove(dlg, bp);
            return TRUE;
        case WM_LBUTTONUP:
            if (s.dragging) OnDragEnd(dlg, bp);
            return TRUE;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            ::BeginPaint(dlg, &ps);
            ::EndPaint(dlg, &ps);
            // Drawn after EndPaint, since BeginPaint may erase the background under it.
            DrawTrash(dlg, bp, s.dragging);
            return TRUE;
        }
        case WM_SIZE:
            // Sizes are ignored until OnInit has measured the dialog, and so is minimizing.
            if ((wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) && s.dialogWidth > 0) OnDialogSize(dlg, bp, HIWORD(lParam));
            return TRUE;
        case WM_GETMINMAXINFO: {
            if (s.dialogWidth == 0) return FALSE;
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            // Equal limits stop the user from changing the width; the minimum height below leaves
            // room for the pad's present rows.
            mmi->ptMinTrackSize.x = mmi->ptMaxTrackSize.x = s.dialogWidth + 2;
            mmi->ptMinTrackSize.y = s.dialogHeight + s.rows * kButtonHeight;
            return TRUE;
        }
        case WM_CLOSE: Close(dlg, bp); return TRUE;
        case WM_COMMAND: {
            int id = LOWORD(wParam), code = HIWORD(wParam);
            switch (id) {
                case IDB_ADD: OnAdd(dlg, bp); return TRUE;
                case IDB_DELETE: OnDelete(dlg, bp); return TRUE;
                case IDB_MODIFY: OnModify(dlg, bp); return TRUE;
                case IDB_BUILD: OnBuild(dlg, bp); return TRUE;
                case IDB_SIZE:
                    // Cancel gives 0 and changes nothing. After OK the configuration counts as
                    // changed even if the number of columns is the same.
                    if (::DialogBoxParamA(Module(), "BpConfSizeDlg", dlg, &SizeProc, reinterpret_cast<LPARAM>(bp)) == 1) {
                        CreateView(bp, true);
                        s.changed = 1;
                    }
                    return TRUE;
                case IDB_SHOW:
                    // The flag leads and the check box is set from it, so the two can't drift
                    // apart.
                    s.showFlag = !s.showFlag;
                    ::CheckDlgButton(dlg, IDB_SHOW, s.showFlag ? BST_CHECKED : BST_UNCHECKED);
                    s.changed = 1;
                    return TRUE;
                case IDB_HELP: ::WinHelpA(dlg, bp->helpFile, HELP_CONTEXT, bp->helpContext); return TRUE;
                case IDB_OK:
                case IDOK: {
                    ClearShiftAlt();
                    std::string name = TrimLeft(Text(dlg, IDB_NAME));
                    // Something is left over if the name isn't an entry yet, or if there is a text
                    // without a name. Answering No to the question keeps the dialog open.
                    bool unsaved = (!name.empty() && !HasEntry(bp, name)) || (name.empty() && !Text(dlg, IDB_STRING).empty());
                    if (unsaved && ::MessageBoxA(dlg, LoadText(IDS_NOT_SAVED).c_str(), "Button Pad", MB_YESNO | MB_ICONQUESTION) == IDNO)
                        return TRUE;
                    ::SendMessageA(dlg, WM_CLOSE, 0, 0);
                    return TRUE;
                }
                // Also goes through Close, so changes already made bring up the save question here
                // too.
                case IDCANCEL: ::SendMessageA(dlg, WM_CLOSE, 0, 0); return TRUE;
                case IDB_NAME:
                    if (code == EN_CHANGE) OnNameChange(dlg, bp);
                    return TRUE;
                case IDB_STRING:
                    if (code == CBN_SELCHANGE) {
                        LRESULT sel = ::SendDlgItemMessageA(dlg, IDB_STRING, CB_GETCURSEL, 0, 0);
                        if (sel != CB_ERR) {
                            LRESULT n = ::SendDlgItemMessageA(dlg, IDB_STRING, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0);
                            std::string alias(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, '\0');
                            ::SendDlgItemMessageA(dlg, IDB_STRING, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(alias.data()));
                            alias.resize(std::strlen(alias.c_str()));
                            // Picking the alias "Home" yields "<Home>". It is posted and not set
                            // at once, because the combo box writes the picked item into its edit
                            // field after this notification.
                            s.work2 = "<" + alias + ">";
                            ::PostMessageA(dlg, WM_BPCONF_SETSTRING, 0, 0);
                        }
                    } else if (code == CBN_EDITCHANGE && !Text(dlg, IDB_STRING).empty()) {
                        Enable(dlg, IDB_MODIFY, true);
                    }
                    return TRUE;
                case IDB_LIST:
                    if (code == LBN_SELCHANGE) {
                        int sel = static_cast<int>(::SendMessageA(List(dlg), LB_GETCURSEL, 0, 0));
                        if (sel >= 0) Select(dlg, bp, sel);
                    }
                    return TRUE;
                default: return TRUE;  // the pad's own messages while it stands in the dialog
            }
        }
        // Taken without any action, so no macro runs from here while the dialog is the pad's host.
        case WM_BP_RUNMACRO: return TRUE;
        default: return FALSE;
    }
}

}  // namespace

// Blocks until the dialog has ended and returns the result that Close passed to EndDialog.
INT_PTR RunConfigurator(BPstruct* bp) {
    INT_PTR result = ::DialogBoxParamA(Module(), "BpConfDlg", bp->host, &ConfProc, reinterpret_cast<LPARAM>(bp));
    // The list's entries outlive the list's last WM_DELETEITEM.
    State(bp).listItems.clear();
    return result;
}

}  // namespace tvkeypad
