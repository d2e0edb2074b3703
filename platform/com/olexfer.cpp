// The framework's data source, data object, drop source and drop target.
#include <framework/afxole.h>

#include <cstring>

// Carries clipboard and drag-and-drop data between the framework and OLE. On the giving side a
// source lists memory blocks, or promises of them, by clipboard format, and its nested data object
// answers OLE's requests from that list. On the receiving side a wrapper around an IDataObject
// checks for formats, fetches blocks and steps through what is offered. A drop target holds such a
// wrapper, fills it when a drag enters or drops, and leaves the decisions to its handlers, which
// here refuse every drop. Cached blocks stay with the source; a requester gets a copy or a freshly
// rendered block.
IMPLEMENT_DYNAMIC(COleDataSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropSource, CCmdTarget)
IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

namespace {

// Uses the caller's FORMATETC as a template, but cf replaces its format. Without a template the
// request is for the content aspect, all of it (lindex -1), in global memory.
FORMATETC FormatOf(CLIPFORMAT cf, LPFORMATETC given) {
    if (given != nullptr) {
        FORMATETC fe = *given;
        fe.cfFormat = cf;
        return fe;
    }
    return FORMATETC{cf, nullptr, 1, -1, TYMED_HGLOBAL};
}

// The caller owns the copy. GlobalSize may report more than was first asked for, so the block's
// size is no exact data length.
HGLOBAL CopyBlock(HGLOBAL from) {
    const SIZE_T size = ::GlobalSize(from);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (copy == nullptr) return nullptr;
    std::memcpy(::GlobalLock(copy), ::GlobalLock(from), size);
    ::GlobalUnlock(copy);
    ::GlobalUnlock(from);
    return copy;
}

COleDataSource* g_clipboardSource = nullptr;

}  // namespace

// ---- the data source --------------------------------------------------------------------

COleDataSource::COleDataSource() { m_xDataObject.m_pOwner = this; }

COleDataSource::~COleDataSource() {
    // The global holds no reference, so it has to be cleared here, or GetClipboardOwner would
    // follow a dead pointer.
    if (g_clipboardSource == this) g_clipboardSource = nullptr;
    Empty();
}

void COleDataSource::Empty() {
    for (Entry& e : m_entries) {
        if (e.hGlobal != nullptr) ::GlobalFree(e.hGlobal);
    }
    m_entries.clear();
}

// Takes ownership of hGlobal. A format already listed has its old block freed and replaced, and
// keeps the FORMATETC it was first added with. Caching a real block thus also fulfils a format
// announced earlier by DelayRenderData.
void COleDataSource::CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc) {
    for (Entry& e : m_entries) {
        if (e.format.cfFormat == cfFormat) {
            if (e.hGlobal != nullptr) ::GlobalFree(e.hGlobal);
            e.hGlobal = hGlobal;
            return;
        }
    }
    m_entries.push_back({FormatOf(cfFormat, lpFormatEtc), hGlobal});
}

// A null block marks a promise: the format is offered like the others, and XDataObject::GetData
// calls OnRenderGlobalData once it is asked for. Doing this to a cached format frees its block.
void COleDataSource::DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    CacheGlobalData(cfFormat, nullptr, lpFormatEtc);
}

// FALSE makes GetData report the format as unavailable. A block supplied here goes to the
// requester without a copy, so it must not be one the source still uses.
BOOL COleDataSource::OnRenderGlobalData(LPFORMATETC, HGLOBAL*) { return FALSE; }

ULONG COleDataSource::InternalRelease() {
    // The count is kept in a local because m_dwRef is gone after the delete.
    const ULONG left = --m_dwRef;
    if (left == 0) delete this;
    return left;
}

// tymed is a bit mask, so one shared medium is enough: an HGLOBAL entry matches a request for
// HGLOBAL or ISTREAM. Aspect, index and device are not compared. The result is valid only until
// m_entries changes.
const COleDataSource::Entry* COleDataSource::FindEntry(const FORMATETC* fe) const {
    if (fe == nullptr) return nullptr;
    for (const Entry& e : m_entries) {
        if (e.format.cfFormat == fe->cfFormat && (e.format.tymed & fe->tymed)) return &e;
    }
    return nullptr;
}

// The call returns only when the drag is over, which is why a drop source on the stack will do
// when the caller gives none.
DROPEFFECT COleDataSource::DoDragDrop(DWORD dwEffects, LPCRECT, COleDropSource* pDropSource) {
    COleDropSource standard;
    COleDropSource* source = pDropSource ? pDropSource : &standard;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = ::DoDragDrop(&m_xDataObject, source->GetDropSource(), dwEffects, &effect);
    // A cancelled drag also returns a success code, so the test is for DRAGDROP_S_DROP itself.
    return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}

void COleDataSource::SetClipboard() {
    // The clipboard's reference is the one the creator held.
    if (SUCCEEDED(::OleSetClipboard(&m_xDataObject))) g_clipboardSource = this;
    // Must come last, as it can delete this object when OLE did not take a reference. Callers must
    // not use the source afterwards unless they hold a reference of their own.
    InternalRelease();
}

void COleDataSource::FlushClipboard() { ::OleFlushClipboard(); }

// The remembered pointer alone proves nothing, since another program may have replaced the
// clipboard's content; OLE is asked on each call.
COleDataSource* COleDataSource::GetClipboardOwner() {
    return g_clipboardSource && ::OleIsCurrentClipboard(&g_clipboardSource->m_xDataObject) == S_OK ? g_clipboardSource
                                                                                                   : nullptr;
}

HRESULT COleDataSource::XDataObject::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
        *ppv = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// The nested object has no count of its own: a reference to it keeps the whole source alive, and
// the last Release deletes both.
ULONG COleDataSource::XDataObject::AddRef() { return m_pOwner->InternalAddRef(); }
ULONG COleDataSource::XDataObject::Release() { return m_pOwner->InternalRelease(); }

HRESULT COleDataSource::XDataObject::GetData(FORMATETC* fe, STGMEDIUM* medium) {
    if (fe == nullptr || medium == nullptr) return E_INVALIDARG;
    // Clearing also leaves pUnkForRelease null, which tells the receiver that it owns the block
    // and must free it.
    std::memset(medium, 0, sizeof *medium);
    const Entry* e = m_pOwner->FindEntry(fe);
    if (e == nullptr) return DV_E_FORMATETC;
    HGLOBAL h = nullptr;
    if (e->hGlobal != nullptr) {
        // The caller frees what it gets: a copy of the cached block.
        h = CopyBlock(e->hGlobal);
    } else {
        // The renderer works on a copy, so it cannot alter the stored format.
        FORMATETC asked = e->format;
        if (!m_pOwner->OnRenderGlobalData(&asked, &h)) h = nullptr;
    }
    if (h == nullptr) return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = h;
    return S_OK;
}

HRESULT COleDataSource::XDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT COleDataSource::XDataObject::QueryGetData(FORMATETC* fe) {
    return m_pOwner->FindEntry(fe) != nullptr ? S_OK : DV_E_FORMATETC;
}

HRESULT COleDataSource::XDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT COleDataSource::XDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT COleDataSource::XDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    std::vector<FORMATETC> formats;
    // Promised formats are listed along with cached ones, in the order they were first added.
    for (const Entry& e : m_pOwner->m_entries) formats.push_back(e.format);
    return TvCreateFormatEnumerator(static_cast<ULONG>(formats.size()), formats.data(), out);
}

HRESULT COleDataSource::XDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT COleDataSource::XDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---- the data object --------------------------------------------------------------------

void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease) {
    // The former object goes first, while m_bAutoRelease still describes it. With bAutoRelease
    // TRUE the wrapper takes over the caller's reference; with FALSE it only borrows, and the
    // caller must keep the object alive.
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Hands the pointer over without releasing it, so a reference the wrapper held becomes the
// caller's.
LPDATAOBJECT COleDataObject::Detach() {
    LPDATAOBJECT p = m_lpDataObject;
    m_lpDataObject = nullptr;
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    return p;
}

void COleDataObject::Release() {
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    if (m_lpDataObject && m_bAutoRelease) m_lpDataObject->Release();
    m_lpDataObject = nullptr;
}

BOOL COleDataObject::AttachClipboard() {
    LPDATAOBJECT p = nullptr;
    if (FAILED(::OleGetClipboard(&p)) || p == nullptr) return FALSE;
    // OleGetClipboard returns a counted reference, hence TRUE.
    Attach(p, TRUE);
    return TRUE;
}

LPDATAOBJECT COleDataObject::GetIDataObject(BOOL bAddRef) {
    if (m_lpDataObject && bAddRef) m_lpDataObject->AddRef();
    return m_lpDataObject;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    if (m_lpDataObject == nullptr) return FALSE;
    FORMATETC fe = FormatOf(cfFormat, lpFormatEtc);
    // S_FALSE is a success code too, so only S_OK counts as available.
    return m_lpDataObject->QueryGetData(&fe) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc) {
    if (m_lpDataObject == nullptr || lpStgMedium == nullptr) return FALSE;
    FORMATETC fe = FormatOf(cfFormat, lpFormatEtc);
    return SUCCEEDED(m_lpDataObject->GetData(&fe, lpStgMedium));
}

HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc) {
    STGMEDIUM medium = {};
    if (!GetData(cfFormat, &medium, lpFormatEtc)) return nullptr;
    if (medium.tymed != TYMED_HGLOBAL) {
        ReleaseStgMedium(&medium);
        return nullptr;
    }
    // With no pUnkForRelease the block is already the caller's. Otherwise its provider keeps it,
    // so the caller gets a copy and the original goes back through ReleaseStgMedium.
    if (medium.pUnkForRelease == nullptr) return medium.hGlobal;
    HGLOBAL copy = CopyBlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return copy;
}

// Each call starts from the first format again. It has to precede GetNextFormat, which returns
// FALSE while there is no enumerator.
void COleDataObject::BeginEnumFormats() {
    if (m_lpEnumerator) m_lpEnumerator->Release();
    m_lpEnumerator = nullptr;
    if (m_lpDataObject) m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator);
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc) {
    if (m_lpEnumerator == nullptr || lpFormatEtc == nullptr) return FALSE;
    ULONG got = 0;
    return m_lpEnumerator->Next(1, lpFormatEtc, &got) == S_OK && got == 1;
}

// ---- the drop source ----------------------------------------------------------------------

SCODE COleDropSource::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
    if (bEscapePressed) return DRAGDROP_S_CANCEL;
    // The drop comes when neither button is down: MK_CONTROL alone drops, MK_CONTROL with
    // MK_LBUTTON goes on dragging.
    if (!(dwKeyState & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
}

SCODE COleDropSource::GiveFeedback(DROPEFFECT) { return DRAGDROP_S_USEDEFAULTCURSORS; }

HRESULT COleDropSource::XDropSource::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropSource)) {
        *ppv = static_cast<IDropSource*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// ---- the drop target ---------------------------------------------------------------------

BOOL COleDropTarget::Register(CWnd* pWnd) {
    // m_hWnd doubles as the mark of being registered, so a target serves one window at a time and
    // needs Revoke before the next.
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr || m_hWnd != nullptr) return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget))) return FALSE;
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke() {
    if (m_hWnd == nullptr) return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

DROPEFFECT COleDropTarget::OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) { return DROPEFFECT_NONE; }
BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint) { return FALSE; }
void COleDropTarget::OnDragLeave(CWnd*) {}

HRESULT COleDropTarget::XDropTarget::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
        *ppv = static_cast<IDropTarget*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

namespace {

// OLE gives screen coordinates; the handlers get them relative to the window's client area.
CPoint ClientPoint(HWND hWnd, POINTL pt) {
    POINT p = {pt.x, pt.y};
    ::ScreenToClient(hWnd, &p);
    return CPoint(p.x, p.y);
}

}  // namespace

HRESULT COleDropTarget::XDropTarget::DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    if (pdwEffect == nullptr) return E_INVALIDARG;
    COleDropTarget* t = m_pOwner;
    // The object is borrowed for the length of the drag: FALSE keeps the wrapper from releasing a
    // reference it never took.
    t->m_dataObject.Attach(pDataObj, FALSE);
    *pdwEffect &= t->OnDragEnter(t->GetWindow(), &t->m_dataObject, grfKeyState, ClientPoint(t->m_hWnd, pt));
    return S_OK;
}

// Has no data object of its own to work with and relies on the one DragEnter attached. The answer
// is masked by what the source allows: copy or move (3) with an answer of move (2) gives 2, and an
// answer of link gives none.
HRESULT COleDropTarget::XDropTarget::DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    if (pdwEffect == nullptr) return E_INVALIDARG;
    COleDropTarget* t = m_pOwner;
    *pdwEffect &= t->OnDragOver(t->GetWindow(), &t->m_dataObject, grfKeyState, ClientPoint(t->m_hWnd, pt));
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::DragLeave() {
    COleDropTarget* t = m_pOwner;
    // The handler runs before the release, so it can still look at the data.
    t->OnDragLeave(t->GetWindow());
    t->m_dataObject.Release();
    return S_OK;
}

HRESULT COleDropTarget::XDropTarget::Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) {
    if (pdwEffect == nullptr) return E_INVALIDARG;
    COleDropTarget* t = m_pOwner;
    t->m_dataObject.Attach(pDataObj, FALSE);
    const CPoint point = ClientPoint(t->m_hWnd, pt);
    // The effect the last drag-over chose, as the target saw it.
    DROPEFFECT effect = *pdwEffect & t->OnDragOver(t->GetWindow(), &t->m_dataObject, grfKeyState, point);
    // A handler that returns FALSE makes the source see no effect, so a move does not cost it its
    // data.
    if (!t->OnDrop(t->GetWindow(), &t->m_dataObject, effect, point)) effect = DROPEFFECT_NONE;
    *pdwEffect = effect;
    t->m_dataObject.Release();
    return S_OK;
}
