// Controls: COleControl, a window that is also an automation object with
// the interfaces a container drives (IOleObject, IOleInPlaceObject,
// IOleControl, IPersistPropertyBag), its ambient properties read through
// the client site's IDispatch, and properties persisted through
// DoPropExchange.
#pragma once

#include <framework/afxdisp.h>
#include <framework/afxwin.h>
#include <framework/dialog.h>

#include <map>
#include <string>
#include <vector>

// One property exchange: loading from or saving to a property bag, or a
// stream. A stream holds "TVPX", a version WORD (1), then one record per
// property in DoPropExchange's order: the name (a WORD count and its
// bytes), the VARTYPE (a WORD), and the value (I4: four bytes; BOOL: a
// WORD; BSTR: a DWORD byte count and UTF-16 units), little-endian.
class AFX_EXPORT CPropExchange {
public:
    CPropExchange(IPropertyBag* pBag, BOOL bLoading) : m_pBag(pBag), m_bLoading(bLoading) {}
    // Reads (or writes) the stream's header at once.
    CPropExchange(IStream* pStream, BOOL bLoading);
    BOOL IsLoading() const { return m_bLoading; }
    // Moves one value; a load of a value the bag does not hold keeps the
    // default. FALSE when the bag refused it. A stream that ends early or
    // holds another property than the one asked for is a fault: that
    // property and all after it keep their defaults.
    BOOL ExchangeProp(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault);
    // The stream's first fault (S_OK without one, or for a bag).
    HRESULT GetStreamResult() const { return m_hrStream; }

private:
    BOOL ExchangeStream(LPCSTR pszPropName, VARTYPE vtProp, void* pvProp, const void* pvDefault);
    IPropertyBag* m_pBag = nullptr;
    IStream* m_pStream = nullptr;
    BOOL m_bLoading;
    HRESULT m_hrStream = S_OK;
};

AFX_EXPORT BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault = 0);
AFX_EXPORT BOOL PX_Bool(CPropExchange* pPX, LPCSTR pszPropName, BOOL& bValue, BOOL bDefault = FALSE);
AFX_EXPORT BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault = "");

class AFX_EXPORT COleControl : public CWnd, public CAutomationTarget {
    DECLARE_DYNAMIC(COleControl)
public:
    COleControl();
    ~COleControl() override;

    // The control's class and outgoing interface.
    void InitializeIIDs(const CLSID* pClsid, const IID* piidEvents);

    // Persistence: the control's properties, both ways.
    virtual void DoPropExchange(CPropExchange* pPX);
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }

    // Ambient properties from the site; the defaults when it has none.
    BOOL GetAmbientProperty(DISPID dwDispid, VARTYPE vtProp, void* pvProp);
    BOOL AmbientUserMode();
    OLE_COLOR AmbientBackColor();
    // An OLE_COLOR (a system colour index with the high bit) as a COLORREF.
    COLORREF TranslateColor(OLE_COLOR clrColor, HPALETTE hpal = nullptr);
    virtual void OnAmbientPropertyChange(DISPID dispid);

    // Drawing in the control's window (WM_PAINT), or into a container's DC
    // (IViewObject2::Draw), within its bounds.
    virtual void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid);
    // The size IViewObject2::GetExtent answers (HIMETRIC); the base gives
    // the extent the container set.
    virtual BOOL OnGetViewExtent(DWORD dwDrawAspect, LONG lindex, SIZEL* lpsizel);

    BOOL IsInPlaceActive() const { return m_bInPlaceActive; }
    IOleClientSite* GetClientSite() const { return m_pClientSite; }
    DWORD m_dwMiscStatus = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
                           OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;

    // The classes of the control's property pages (ISpecifyPropertyPages);
    // the base has none.
    virtual const CLSID* GetPropPageIDs(ULONG& cPropPages);

    void* GetInterfaceHook(REFIID riid) override;
    void OnFinalRelease() override;

    // The interfaces' work, callable from the control's own code too.
    HRESULT OnDoVerb(LONG iVerb, HWND hwndParent, LPCRECT lprcPosRect);
    HRESULT OnClose(DWORD dwSaveOption);
    HRESULT OnSetObjectRects(LPCRECT lprcPosRect);
    HRESULT OnLoadBag(IPropertyBag* pBag);
    HRESULT OnSaveBag(IPropertyBag* pBag, BOOL bClearDirty);
    HRESULT OnLoadStream(IStream* pStream);
    HRESULT OnSaveStream(IStream* pStream, BOOL bClearDirty);
    void OnSetClientSite(IOleClientSite* pSite);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct XOleObject;
    struct XInPlaceObject;
    struct XOleControl;
    struct XPersistBag;
    struct XPersistStream;
    struct XViewObject;
    struct XActiveObject;
    struct XClassInfo;
    struct XPages;
    XPages* m_pXPages;
    XViewObject* m_pXView;
    XActiveObject* m_pXActive;
    XClassInfo* m_pXClassInfo;
    XOleObject* m_pXOleObject;
    XInPlaceObject* m_pXInPlace;
    XOleControl* m_pXOleControl;
    XPersistBag* m_pXPersistBag;
    XPersistStream* m_pXPersistStream;

    CLSID m_clsid{};
    IOleClientSite* m_pClientSite = nullptr;
    BOOL m_bModified = FALSE;
    BOOL m_bInPlaceActive = FALSE;
    SIZE m_extent{2540, 1270};  // HIMETRIC, one inch by a half
};

// A property page: a child dialog from the page's module, shown by a
// container's frame for the objects it is given (IPropertyPage).
class AFX_EXPORT COlePropertyPage : public CDialog, public CAutomationTarget {
    DECLARE_DYNAMIC(COlePropertyPage)
public:
    COlePropertyPage(UINT idTemplate, UINT idCaption);
    ~COlePropertyPage() override;

    // The objects the page edits (their IDispatch), as the frame gave them.
    LPDISPATCH* GetObjectArray(ULONG* pnObjects);
    void SetModifiedFlag(BOOL bModified = TRUE);
    BOOL IsModified() const { return m_bDirty; }
    // Apply: the page's values to its objects; TRUE when they took them.
    virtual BOOL OnApply();

    void* GetInterfaceHook(REFIID riid) override;
    void OnFinalRelease() override;

private:
    struct XPropertyPage;
    XPropertyPage* m_pXPage;
    UINT m_idTemplate;
    UINT m_idCaption;
    BOOL m_bDirty = FALSE;
    IPropertyPageSite* m_pSite = nullptr;
    std::vector<LPDISPATCH> m_objects;
};
