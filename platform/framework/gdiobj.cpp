// The drawing wrappers: ownership, temporary wrappers and a few composites.
#include <framework/afxwin.h>
#include <framework/gdiobj.h>

#include "handlemap.h"

// Wraps GDI handles and device contexts in C++ objects that release what they hold on destruction.
// Handles enter through Attach and leave through Detach, and the paint, client and window contexts
// pair the call that acquires with the one that releases. FromHandle looks in a process-wide map
// and makes a wrapper on the first request; DeleteTempMap deletes those wrappers after clearing
// their handles, so the handles survive. A pointer from FromHandle must therefore not be kept
// beyond that clearing.
IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

CHandleMap<HGDIOBJ, CGdiObject>& ObjectMap() {
    // The callback empties the wrapper before the map deletes it; otherwise ~CGdiObject would
    // destroy a handle that was only borrowed.
    static CHandleMap<HGDIOBJ, CGdiObject> map([](CGdiObject* p) { p->m_hObject = nullptr; });
    return map;
}
CHandleMap<HDC, CDC>& DCMap() {
    static CHandleMap<HDC, CDC> map([](CDC* p) { p->m_hDC = p->m_hAttribDC = nullptr; });
    return map;
}

// The wrapper is of the handle's own kind, so callers may cast it down.
CGdiObject* NewTemporaryObject(HGDIOBJ hObject) {
    // Runs while the map's non-recursive lock is held, so nothing here may look a handle up in the
    // same map.
    CGdiObject* p = nullptr;
    switch (::GetObjectType(hObject)) {
    case OBJ_PEN: case OBJ_EXTPEN: p = new CPen; break;
    case OBJ_BRUSH: p = new CBrush; break;
    case OBJ_FONT: p = new CFont; break;
    case OBJ_BITMAP: p = new CBitmap; break;
    case OBJ_PAL: p = new CPalette; break;
    case OBJ_REGION: p = new CRgn; break;
    default: p = new CGdiObject; break;
    }
    p->m_hObject = hObject;
    return p;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) { return ObjectMap().FromHandle(hObject, NewTemporaryObject); }

void CGdiObject::DeleteTempMap() { ObjectMap().DeleteTemp(); }

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) return FALSE;
    // The object held so far is destroyed first, whereas CDC::Attach refuses when it already holds
    // a context.
    DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Detach clears the member before the system call, so the destructor cannot delete the handle
    // a second time.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CFont::CreatePointFont(int nPointSize, LPCSTR lpszFaceName, HDC hDC) {
    LOGFONTA lf = {};
    HDC hScreen = hDC ? hDC : ::GetDC(nullptr);
    // nPointSize is in tenths of a point, 720 to the inch, and adding 360 rounds to the nearest
    // pixel. At 96 dpi, 80 gives (7680 + 360) / 720 = 11. The minus sign asks for character height
    // rather than cell height.
    lf.lfHeight = -((nPointSize * ::GetDeviceCaps(hScreen, LOGPIXELSY) + 360) / 720);
    if (hDC == nullptr) ::ReleaseDC(nullptr, hScreen);
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, lpszFaceName ? lpszFaceName : "", LF_FACESIZE);
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCE(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
    HINSTANCE hInst = AfxFindResourceHandle(lpszResourceName, RT_BITMAP);
    return hInst != nullptr && Attach(::LoadBitmapA(hInst, lpszResourceName));
}

CSize CBitmap::GetBitmapDimension() const {
    // Stays 0 by 0 if the call fails. These are the dimensions assigned to the bitmap in 0.1 mm
    // units, not its pixel size.
    SIZE size = {0, 0};
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
    return size;
}

CDC::~CDC() {
    // The derived contexts detach in their own destructors, which run first, so DeleteDC never
    // sees a handle that needs ReleaseDC or EndPaint.
    if (m_hDC != nullptr && !m_bTemporary) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC hDC) {
    return DCMap().FromHandle(hDC, [](HDC h) {
        auto* p = new CDC;
        p->m_hDC = p->m_hAttribDC = h;
        p->m_bTemporary = TRUE;
        return p;
    });
}

void CDC::DeleteTempMap() { DCMap().DeleteTemp(); }

BOOL CDC::Attach(HDC hDC) {
    if (hDC == nullptr || m_hDC != nullptr) return FALSE;
    m_hDC = m_hAttribDC = hDC;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::CreateDC(LPCSTR lpszDriverName, LPCSTR lpszDeviceName, LPCSTR lpszOutput, const void* lpInitData) {
    return Attach(::CreateDCA(lpszDriverName, lpszDeviceName, lpszOutput, lpInitData));
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    return ::DeleteDC(Detach());
}

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    // An opaque, empty text output fills the rectangle with the background colour, so no brush is
    // created; the old colour is put back afterwards.
    COLORREF crOld = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, crOld);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    CRect rc(x, y, x + cx, y + cy);
    FillSolidRect(&rc, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
               clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    // The top and left edges stop one pixel short, leaving those corners to the other colour. With
    // x = 10 and cx = 20 this covers columns 10 to 28.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // The width of -1 extends leftwards from the outer edge: x = 10 and cx = 20 give the span
    // between 30 and 29, which is column 29.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->m_hWnd) {
    Attach(::BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
    // Empties the base object first, so that EndPaint alone ends the use of the context.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd)) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(CWnd::SafeHwnd(pWnd)) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }
