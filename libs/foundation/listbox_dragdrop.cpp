// The list box's drag and drop and clipboard: when a drag starts, its
// cursors, the drop marker, and the deleting after a move. The data are a
// derived class's.
#include "listbox_internal.h"

#include <framework/afxole.h>

#include <foundation/tvwinapp.h>

// The list box's drop source: its cursors come from the list.
class CTVLBDropSource : public COleDropSource {
public:
    // The list is only referred to, not owned. It deletes this object itself in DestroyDragDrop.
    explicit CTVLBDropSource(CTVListBox* list) : m_pList(list) {}
    SCODE GiveFeedback(DROPEFFECT dropEffect) override { return m_pList->GiveFeedback(dropEffect); }

private:
    CTVListBox* m_pList;
};

// Hands drags over a list box to that list box; any other window gets no
// effect.
class CTVLBDropTarget : public COleDropTarget {
public:
    DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override {
        CTVListBox* list = List(pWnd);
        return list ? list->OnDragEnter(data, keys, point) : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* data, DWORD keys, CPoint point) override {
        CTVListBox* list = List(pWnd);
        return list ? list->OnDragOver(data, keys, point) : DROPEFFECT_NONE;
    }
    BOOL OnDrop(CWnd* pWnd, COleDataObject* data, DROPEFFECT effect, CPoint point) override {
        CTVListBox* list = List(pWnd);
        return list ? list->OnDrop(data, effect, point) : FALSE;
    }
    void OnDragLeave(CWnd* pWnd) override {
        if (CTVListBox* list = List(pWnd)) list->OnDragLeave();
    }

private:
    // Checks the runtime class before the cast, so a null or foreign window becomes null, and the
    // callers above answer it with no effect.
    static CTVListBox* List(CWnd* pWnd) {
        return pWnd != nullptr && pWnd->IsKindOf(RUNTIME_CLASS(CTVListBox)) ? static_cast<CTVListBox*>(pWnd) : nullptr;
    }
};

namespace {

// Indexes into m_hDragCursors. The order must match the resource names in EnableDragAndDrop.
enum { kDragSingle, kDragMultiple, kDragSingleCopy, kDragMultipleCopy };

}  // namespace

// Needs the window to exist, as the drop target is registered for it. May be called again:
// whatever is already made, registered or loaded is kept. After a failed registration the source
// and target stay for the next try, but the cursors aren't loaded yet.
BOOL CTVListBox::EnableDragAndDrop() {
    m_bDragDrop = TRUE;
    if (m_pDropSource == nullptr) m_pDropSource = new CTVLBDropSource(this);
    if (m_pDropTarget == nullptr) m_pDropTarget = new CTVLBDropTarget;
    if (m_pDropTarget->GetWindow() == nullptr && !m_pDropTarget->Register(this)) return FALSE;
    HINSTANCE module = FoundationModule();
    const char* names[4] = {"DRAG_SINGLE", "DRAG_MULTIPLE", "DRAG_SINGLE_CP", "DRAG_MULTIPLE_CP"};
    for (int i = 0; i < 4; ++i) {
        if (m_hDragCursors[i] == nullptr) m_hDragCursors[i] = ::LoadCursorA(module, names[i]);
    }
    return TRUE;
}

// Called from OnDestroy, while the window handle is still valid for revoking. The registration
// goes before the target is deleted, or OLE would keep a pointer to a dead object. Cleared
// pointers make a second call harmless and let EnableDragAndDrop start anew.
void CTVListBox::DestroyDragDrop() {
    delete m_pDropSource;
    m_pDropSource = nullptr;
    if (m_pDropTarget != nullptr) m_pDropTarget->Revoke();
    delete m_pDropTarget;
    m_pDropTarget = nullptr;
    for (HCURSOR& c : m_hDragCursors) {
        if (c != nullptr) ::DestroyCursor(c);
        c = nullptr;
    }
}

// Runs the whole drag and returns when it ends. The derived class's CacheSelectedRows fills the
// source; its answer of 0, which is also the base class's, means that no drag starts.
DWORD CTVListBox::DoDragDrop(UINT nFlags, CPoint point) {
    if (!m_bDragDrop || !(nFlags & MK_LBUTTON)) return DROPEFFECT_NONE;
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) return DROPEFFECT_NONE;
    // Ends the list's own selection tracking.
    SendMessage(WM_LBUTTONUP, nFlags, MAKELPARAM(point.x, point.y));
    auto* source = new COleDataSource;
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (CacheSelectedRows(source, TRUE) > 0) {
        effect = source->DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE, nullptr, m_pDropSource);
        OnEndDragDrop(effect);
        // A move deletes the originals only after the drop. It has to come before the selection is
        // cleared, since the selection says which rows to delete.
        if (effect == DROPEFFECT_MOVE) DeleteSelectedRows();
        if (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) {
            SetSel(-1, FALSE);
        } else {
            SetCurSel(-1);
        }
    }
    // The data source is reference-counted: the drop side may still hold it, so it is released,
    // not deleted.
    source->InternalRelease();
    return effect;
}

// With no effect OLE shows its own "no drop" cursor. Otherwise the list's cursor is set, by effect
// and by whether several rows are selected, and S_OK tells OLE to leave it. If none fits or it
// failed to load, the current cursor stays.
HRESULT CTVListBox::GiveFeedback(DWORD dropEffect) {
    const DWORD effect = dropEffect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    if (effect == DROPEFFECT_NONE) return DRAGDROP_S_USEDEFAULTCURSORS;
    // GetSelCount works only for multiple-selection lists, so the style is tested first.
    const bool several = (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) && GetSelCount() > 1;
    HCURSOR cursor = nullptr;
    if (effect == DROPEFFECT_MOVE) cursor = m_hDragCursors[several ? kDragMultiple : kDragSingle];
    if (effect == DROPEFFECT_COPY) cursor = m_hDragCursors[several ? kDragMultipleCopy : kDragSingleCopy];
    if (cursor != nullptr) ::SetCursor(cursor);
    return S_OK;
}

// Ctrl means copy, otherwise move. The data aren't looked at; a derived class that accepts only
// some formats overrides this and OnDragOver.
DWORD CTVListBox::OnDragEnter(COleDataObject*, DWORD keyState, CPoint) {
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

DWORD CTVListBox::OnDragOver(COleDataObject*, DWORD keyState, CPoint point) {
    MoveMarker(point);
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

BOOL CTVListBox::OnDrop(COleDataObject*, DWORD, CPoint) {
    // The point (-1, -1) is on no row, so this just takes the marker away.
    MoveMarker(CPoint(-1, -1));
    return TRUE;
}

void CTVListBox::OnDragLeave() { MoveMarker(CPoint(-1, -1)); }

// These four are the derived class's part. As they stand here, nothing is cached, deleted or
// pasted.
int CTVListBox::CacheSelectedRows(COleDataSource*, BOOL) { return 0; }
void CTVListBox::DeleteSelectedRows() {}
void CTVListBox::OnEndDragDrop(DWORD) {}
BOOL CTVListBox::OnDataPaste(COleDataObject*) { return FALSE; }

// ---- the drop marker ---------------------------------------------------------------------

int CTVListBox::RowAt(CPoint point) {
    // Relies on equal row heights: with top row 5, height 16 and y = 45 the row is 5 + 45 / 16 =
    // 7. Below the last row the answer is -1.
    if (point.x < 0 || point.y < 0) return -1;
    const int row = GetTopIndex() + point.y / CellHeight();
    return row < GetCount() ? row : -1;
}

// m_nGhostRow is the row whose frame is inverted now, -1 for none. Going from row 2 to row 3 draws
// 2 again to clear it, then 3. The early return matters: redrawing the same row would make the
// marker vanish.
void CTVListBox::MoveMarker(CPoint point) {
    const int row = RowAt(point);
    if (row == m_nGhostRow) return;
    if (m_nGhostRow != -1) DrawMarker(m_nGhostRow);
    m_nGhostRow = row;
    if (row != -1) DrawMarker(row);
}

// Inverts the row's frame: drawing it twice takes it away.
void CTVListBox::DrawMarker(int row) {
    CRect r;
    if (GetItemRect(row, &r) == LB_ERR) return;
    HDC hdc = ::GetDC(m_hWnd);
    if (hdc == nullptr) return;
    CBorrowedDC dc(hdc);
    // R2_NOT inverts the pixels under the pen, so the pen's colour has no influence; the hollow
    // brush leaves the inside of the row alone.
    const int oldRop = dc.SetROP2(R2_NOT);
    CPen pen(PS_SOLID, 1, ::GetSysColor(COLOR_ACTIVEBORDER));
    HGDIOBJ oldPen = dc.SelectObject(pen.m_hObject);
    HGDIOBJ oldBrush = dc.SelectObject(::GetStockObject(HOLLOW_BRUSH));
    dc.Rectangle(&r);
    dc.SelectObject(oldBrush);
    // The pen must be out of the DC before its destructor runs, as GDI doesn't delete a selected
    // object properly.
    dc.SelectObject(oldPen);
    dc.SetROP2(oldRop);
    ::ReleaseDC(m_hWnd, hdc);
}

// ---- the clipboard ------------------------------------------------------------------------

void CTVListBox::CopyToClipboard() {
    auto* source = new COleDataSource;
    CacheSelectedRows(source, FALSE);
    source->SetClipboard();  // the clipboard's from now on
}

// Copies first: the rows must be in the data source before they are deleted.
void CTVListBox::CutToClipboard() {
    CopyToClipboard();
    DeleteSelectedRows();
}

// TRUE means that the clipboard could be opened as a data object, whatever OnDataPaste answered.
BOOL CTVListBox::PasteFromClipboard() {
    COleDataObject data;
    if (!data.AttachClipboard()) return FALSE;
    OnDataPaste(&data);
    return TRUE;
}

void CTVListBox::OnKeyDown(UINT nChar, UINT, UINT) {
    // A negative state means the key is down. Letter key codes equal the capital letters, so the
    // comparisons hold with or without Shift. The key still goes to the default handling
    // afterwards.
    if (::GetKeyState(VK_CONTROL) < 0) {
        if (nChar == 'C') CopyToClipboard();
        if (nChar == 'V') PasteFromClipboard();
        if (nChar == 'X') CutToClipboard();
    }
    Default();
}
