// CImageList: ownership of an image list, temporary wrappers and loading
// strips from the resource chain.
#include <framework/afxcmn.h>
#include <framework/resources.h>

#include <unordered_map>

IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

std::unordered_map<HIMAGELIST, CImageList*>& PermanentLists() {
    static std::unordered_map<HIMAGELIST, CImageList*> map;
    return map;
}
std::unordered_map<HIMAGELIST, CImageList*>& TempLists() {
    static std::unordered_map<HIMAGELIST, CImageList*> map;
    return map;
}

HBITMAP BitmapOf(const CBitmap* pBitmap) { return pBitmap ? static_cast<HBITMAP>(pBitmap->m_hObject) : nullptr; }

}  // namespace

CImageList::~CImageList() {
    if (!m_bTemporary) DeleteImageList();
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList) {
    auto it = PermanentLists().find(hImageList);
    return it == PermanentLists().end() ? nullptr : it->second;
}

CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
    if (hImageList == nullptr) return nullptr;
    if (CImageList* p = FromHandlePermanent(hImageList)) return p;
    auto& temp = TempLists();
    auto it = temp.find(hImageList);
    if (it != temp.end()) return it->second;
    auto* p = new CImageList;
    p->m_hImageList = hImageList;
    p->m_bTemporary = TRUE;
    temp.emplace(hImageList, p);
    return p;
}

void CImageList::DeleteTempMap() {
    for (auto& [h, p] : TempLists()) {
        p->m_hImageList = nullptr;
        delete p;
    }
    TempLists().clear();
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (hImageList == nullptr || m_hImageList != nullptr) return FALSE;
    // A temporary wrapper of the same list would otherwise outlive its meaning.
    auto& temp = TempLists();
    auto it = temp.find(hImageList);
    if (it != temp.end()) {
        it->second->m_hImageList = nullptr;
        delete it->second;
        temp.erase(it);
    }
    PermanentLists()[hImageList] = this;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    if (h != nullptr) {
        auto it = PermanentLists().find(h);
        if (it != PermanentLists().end() && it->second == this) PermanentLists().erase(it);
    }
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList() {
    if (m_hImageList == nullptr) return FALSE;
    return ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    if (m_hImageList != nullptr) return FALSE;
    return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask) {
    return Create(MAKEINTRESOURCE(nBitmapID), cx, nGrow, crMask);
}

BOOL CImageList::Create(LPCSTR lpszBitmapID, int cx, int nGrow, COLORREF crMask) {
    if (m_hImageList != nullptr) return FALSE;
    HINSTANCE hInst = AfxFindResourceHandle(lpszBitmapID, RT_BITMAP);
    if (hInst == nullptr) return FALSE;
    return Attach(ImageList_LoadImageA(hInst, lpszBitmapID, cx, nGrow, crMask, IMAGE_BITMAP, 0));
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Add(m_hImageList, BitmapOf(pbmImage), BitmapOf(pbmMask));
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    return ImageList_AddMasked(m_hImageList, BitmapOf(pbmImage), crMask);
}

BOOL CImageList::Replace(int nImage, CBitmap* pbmImage, CBitmap* pbmMask) {
    return ImageList_Replace(m_hImageList, nImage, BitmapOf(pbmImage), BitmapOf(pbmMask));
}

BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (pDC == nullptr) return FALSE;
    return ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}
