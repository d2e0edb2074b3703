// The framework's data transfer classes: a data source (formats offered in
// global memory, cached or rendered when asked, dragged or put on the
// clipboard), a data object over what another source offers, and the drop
// source and drop target a window drags and drops with.
#pragma once

#include <framework/afxwin.h>
#include <platform/oledata.h>

#include <vector>

class COleDropSource;

class AFX_EXPORT COleDataSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDataSource)
public:
    COleDataSource();
    ~COleDataSource() override;

    // The block is the source's from now on (freed with it).
    void CacheGlobalData(CLIPFORMAT cfFormat, HGLOBAL hGlobal, LPFORMATETC lpFormatEtc = nullptr);
    // Offered now, made by OnRenderGlobalData when someone asks.
    void DelayRenderData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    void Empty();
    int GetFormatCount() const { return static_cast<int>(m_entries.size()); }

    // The drag with this source's data: the effect the target chose, or
    // DROPEFFECT_NONE when cancelled.
    DROPEFFECT DoDragDrop(DWORD dwEffects = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK,
                          LPCRECT lpRectStartDrag = nullptr, COleDropSource* pDropSource = nullptr);
    // Puts the source on the clipboard, which owns it from then on: the
    // caller must not delete it.
    void SetClipboard();
    static void FlushClipboard();
    static COleDataSource* GetClipboardOwner();

    // Fills *phGlobal (a new block when null) with the format's data.
    virtual BOOL OnRenderGlobalData(LPFORMATETC lpFormatEtc, HGLOBAL* phGlobal);

    IDataObject* GetDataObject() { return &m_xDataObject; }
    ULONG InternalAddRef() { return ++m_dwRef; }
    ULONG InternalRelease();

protected:
    struct Entry {
        FORMATETC format;
        HGLOBAL hGlobal;  // null: rendered when asked
    };
    std::vector<Entry> m_entries;
    ULONG m_dwRef = 1;

    class XDataObject : public IDataObject {
    public:
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override;
        ULONG Release() override;
        HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
        HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
        HRESULT QueryGetData(FORMATETC* pformatetc) override;
        HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
        HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) override;
        HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
        HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
        HRESULT DUnadvise(DWORD dwConnection) override;
        HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;
        COleDataSource* m_pOwner = nullptr;
    } m_xDataObject;

private:
    const Entry* FindEntry(const FORMATETC* fe) const;
};

// A view of another source's data: attached to a data object (a drop's) or
// to the clipboard.
class AFX_EXPORT COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    void Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease = TRUE);
    LPDATAOBJECT Detach();
    void Release();
    BOOL AttachClipboard();
    LPDATAOBJECT GetIDataObject(BOOL bAddRef);

    BOOL IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    // A copy the caller owns (GlobalFree), or null.
    HGLOBAL GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc = nullptr);
    BOOL GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc = nullptr);
    void BeginEnumFormats();
    BOOL GetNextFormat(LPFORMATETC lpFormatEtc);

protected:
    LPDATAOBJECT m_lpDataObject = nullptr;
    IEnumFORMATETC* m_lpEnumerator = nullptr;
    BOOL m_bAutoRelease = TRUE;
};

class AFX_EXPORT COleDropSource : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropSource)
public:
    COleDropSource() { m_xDropSource.m_pOwner = this; }
    // Esc cancels; releasing the button drops.
    virtual SCODE QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState);
    // DRAGDROP_S_USEDEFAULTCURSORS, or S_OK after setting a cursor.
    virtual SCODE GiveFeedback(DROPEFFECT dropEffect);
    IDropSource* GetDropSource() { return &m_xDropSource; }

protected:
    class XDropSource : public IDropSource {
    public:
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override {
            return m_pOwner->QueryContinueDrag(fEscapePressed, grfKeyState);
        }
        HRESULT GiveFeedback(DWORD dwEffect) override { return m_pOwner->GiveFeedback(dwEffect); }
        COleDropSource* m_pOwner = nullptr;
    } m_xDropSource;
};

// Points reach the handlers in the registered window's client coordinates.
class AFX_EXPORT COleDropTarget : public CCmdTarget {
    DECLARE_DYNAMIC(COleDropTarget)
public:
    COleDropTarget() { m_xDropTarget.m_pOwner = this; }
    ~COleDropTarget() override { Revoke(); }
    BOOL Register(CWnd* pWnd);
    void Revoke();
    CWnd* GetWindow() const { return m_hWnd ? CWnd::FromHandle(m_hWnd) : nullptr; }

    virtual DROPEFFECT OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point);
    virtual BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point);
    virtual void OnDragLeave(CWnd* pWnd);

protected:
    HWND m_hWnd = nullptr;
    COleDataObject m_dataObject;

    class XDropTarget : public IDropTarget {
    public:
        HRESULT QueryInterface(REFIID riid, void** ppv) override;
        ULONG AddRef() override { return 1; }
        ULONG Release() override { return 1; }
        HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        HRESULT DragLeave() override;
        HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
        COleDropTarget* m_pOwner = nullptr;
    } m_xDropTarget;
};
