// Uniform data transfer: data objects (formats in global memory), drag and
// drop between windows of this process, and data objects on the platform
// clipboard.
//
// DoDragDrop captures the mouse and follows it over this process's windows
// registered with RegisterDragDrop (other processes and the desktop are no
// targets); the source decides with QueryContinueDrag (Esc cancels, the
// button's release drops), the target answers the effect (a target usually
// copies with Ctrl held). OleSetClipboard puts a data object's HGLOBAL
// formats on the clipboard as promises, rendered when someone asks
// (another program, or the desktop through the presenter).
#pragma once

#include <platform/com.h>

typedef WORD CLIPFORMAT;
typedef struct _POINTL {
    LONG x;
    LONG y;
} POINTL, *PPOINTL;
struct DVTARGETDEVICE;

typedef struct tagFORMATETC {
    CLIPFORMAT cfFormat;
    DVTARGETDEVICE* ptd;
    DWORD dwAspect;
    LONG lindex;
    DWORD tymed;
} FORMATETC, *LPFORMATETC;

#define TYMED_NULL 0
#define TYMED_HGLOBAL 1
#define TYMED_FILE 2
#define TYMED_ISTREAM 4
#define TYMED_ISTORAGE 8
#define DATADIR_GET 1
#define DATADIR_SET 2

struct IStorage;

typedef struct tagSTGMEDIUM {
    DWORD tymed;
    union {
        HGLOBAL hGlobal;
        LPOLESTR lpszFileName;
        IStream* pstm;
        IStorage* pstg;
    };
    IUnknown* pUnkForRelease;
} STGMEDIUM, *LPSTGMEDIUM;

typedef DWORD DROPEFFECT;
#define DROPEFFECT_NONE 0
#define DROPEFFECT_COPY 1
#define DROPEFFECT_MOVE 2
#define DROPEFFECT_LINK 4
#define DROPEFFECT_SCROLL 0x80000000u

#define DRAGDROP_S_DROP TVCOM_HR(0x00040100u)
#define DRAGDROP_S_CANCEL TVCOM_HR(0x00040101u)
#define DRAGDROP_S_USEDEFAULTCURSORS TVCOM_HR(0x00040102u)
#define DRAGDROP_E_NOTREGISTERED TVCOM_HR(0x80040100u)
#define DRAGDROP_E_ALREADYREGISTERED TVCOM_HR(0x80040101u)
#define DRAGDROP_E_INVALIDHWND TVCOM_HR(0x80040102u)
#define DV_E_FORMATETC TVCOM_HR(0x80040064u)
#define DV_E_TYMED TVCOM_HR(0x80040069u)
#define OLE_E_ADVISENOTSUPPORTED TVCOM_HR(0x80040003u)
#define CLIPBRD_E_CANT_OPEN TVCOM_HR(0x800401D0u)
#define CLIPBRD_E_CANT_SET TVCOM_HR(0x800401D2u)

TV_DEFINE_GUID(IID_IDataObject, 0x0000010E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
TV_DEFINE_GUID(IID_IEnumFORMATETC, 0x00000103, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
TV_DEFINE_GUID(IID_IDropSource, 0x00000121, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
TV_DEFINE_GUID(IID_IDropTarget, 0x00000122, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

struct IEnumFORMATETC : IUnknown {
    virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

struct IAdviseSink;
struct IEnumSTATDATA;

struct IDataObject : IUnknown {
    virtual HRESULT GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
    virtual HRESULT GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
    virtual HRESULT QueryGetData(FORMATETC* pformatetc) = 0;
    virtual HRESULT GetCanonicalFormatEtc(FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
    virtual HRESULT SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium, BOOL fRelease) = 0;
    virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
    virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
    virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
    virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};
typedef IDataObject* LPDATAOBJECT;

struct IDropSource : IUnknown {
    virtual HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) = 0;
    virtual HRESULT GiveFeedback(DWORD dwEffect) = 0;
};

struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) = 0;
};

// Frees what a medium holds (a global block unless pUnkForRelease owns it).
STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pmedium);
// An enumerator over copies of the formats.
TVCOM_API HRESULT TvCreateFormatEnumerator(ULONG count, const FORMATETC* formats, IEnumFORMATETC** ppenum);

// DRAGDROP_E_INVALIDHWND for no window of this process,
// DRAGDROP_E_ALREADYREGISTERED / DRAGDROP_E_NOTREGISTERED.
STDAPI RegisterDragDrop(HWND hwnd, IDropTarget* pDropTarget);
STDAPI RevokeDragDrop(HWND hwnd);
// Runs the drag until the source drops or cancels: DRAGDROP_S_DROP with
// the effect the target chose, or DRAGDROP_S_CANCEL.
STDAPI DoDragDrop(IDataObject* pDataObj, IDropSource* pDropSource, DWORD dwOKEffects, DWORD* pdwEffect);

// The clipboard holds the object (null empties the clipboard when it holds
// one of ours) until another program's data replaces it; OleFlushClipboard
// renders every format now and lets the object go; OleGetClipboard gives a
// data object over whatever the clipboard holds.
STDAPI OleSetClipboard(IDataObject* pDataObj);
STDAPI OleGetClipboard(IDataObject** ppDataObj);
STDAPI OleFlushClipboard();
STDAPI OleIsCurrentClipboard(IDataObject* pDataObj);
