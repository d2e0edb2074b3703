// CImageList: ownership of an image list, temporary wrappers and loading
// strips from the resource chain.
#include <framework/afxcmn.h>
#include <framework/resources.h>

#include "handlemap.h"

// Manages the lifetime of image lists and forwards drawing and editing to the common controls
// library. Attach records the object in a map as the one standing for its handle, and Detach
// removes that record. FromHandle returns the recorded object, or else a temporary wrapper that
// never destroys the list. Both ways of creating a list end in Attach.
IMPLEMENT_DYNCREATE(CImageList, CObject)

namespace {

CHandleMap<HIMAGELIST, CImageList>& ListMap() {
    static CHandleMap<HIMAGELIST, CImageList> map([](CImageList* p) { p->m_hImageList = nullptr; });
    return map;
}

// A null bitmap object becomes a null handle, so Add and Replace can be called without a mask.
HBITMAP BitmapOf(const CBitmap* pBitmap) { return pBitmap ? static_cast<HBITMAP>(pBitmap->m_hObject) : nullptr; }

}  // namespace

CImageList::~CImageList() {
    if (!m_bTemporary) DeleteImageList();
}

CImageList* CImageList::FromHandlePermanent(HIMAGELIST hImageList) { return ListMap().LookupPermanent(hImageList); }

CImageList* CImageList::FromHandle(HIMAGELIST hImageList) {
    return ListMap().FromHandle(hImageList, [](HIMAGELIST h) {
        auto* p = new CImageList;
        p->m_hImageList = h;
        p->m_bTemporary = TRUE;
        return p;
    });
}

void CImageList::DeleteTempMap() { ListMap().DeleteTemp(); }

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (hImageList == nullptr || m_hImageList != nullptr) return FALSE;
    // Discards any temporary wrapper of this handle, so pointers obtained earlier from FromHandle
    // become invalid here.
    ListMap().SetPermanent(hImageList, this);
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    // Does nothing for a null handle or for a temporary wrapper, since the entry must name this
    // very object.
    ListMap().RemovePermanent(h, this);
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList() {
    if (m_hImageList == nullptr) return FALSE;
    return ImageList_Destroy(Detach());
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    // Checked before the list is made: Attach would refuse a second list, and the new one would be
    // left without an owner.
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
    // The image count follows from the bitmap's width: a strip 64 pixels wide with cx = 16 yields
    // four images.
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
