// The 3270 terminal control: the engine's emulation window inside a
// container (or a popup of its own), driven by name through _Dtvhostctl.
#pragma once

#include <framework/afxctl.h>
#include <displayinterface.h>

#include "connection.h"
#include "hostctl_odl.h"
#include "subobjects.h"

// How a control hosts its engine; what the module's popup table holds.
struct PopupEntry {
    // An entry counts as in use when both fields are set. ExitInstance destroys the window through
    // this interface, so the interface must stay valid while the entry names a live window.
    hosteng::DisplayInterface* display;
    HWND window;
};
// The table is a plain array of fixed size that HostCtlPopupTable hands out without a length, so
// code that walks it must take its bound from here.
constexpr int kPopupTableSize = 256;

class CInternetFile;

// Script calls come in through the dispatch map. A method typically checks m_state, gets the
// engine with NeedEngine, acts on m_display and reports failure with Raise. The engine answers
// through m_xSink, which calls the OnEngine members, sometimes from inside the very call the
// control has made.
class CTN32AtxCtrl : public COleControl {
    DECLARE_DYNCREATE(CTN32AtxCtrl)
public:
    CTN32AtxCtrl();
    ~CTN32AtxCtrl() override;

    // Error reporting: the code and its string become the last error and
    // the call's automation exception. The caller returns at once.
    void Raise(LONG code);

    // Persistent properties.
    BOOL m_popupFrame = FALSE;
    // LaunchEXE turns position and size into corners: with x 50 and width 200 the right edge is
    // 250.
    LONG m_popupX = 0;
    LONG m_popupY = 0;
    LONG m_popupWidth = 200;
    LONG m_popupHeight = 100;
    BOOL m_invisible = FALSE;

    void DoPropExchange(CPropExchange* pPX) override;
    void OnDraw(CDC* pdc, const CRect& rcBounds, const CRect& rcInvalid) override;
    BOOL OnGetViewExtent(DWORD dwDrawAspect, LONG lindex, SIZEL* lpsizel) override;
    const CLSID* GetPropPageIDs(ULONG& cPropPages) override;
    void* GetInterfaceHook(REFIID riid) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The engine's events, as its sink forwards them.
    void OnEngineState(int code);
    void OnEngineSelection();
    void OnEngineActivate(BOOL withUserInterface);
    void OnEngineStatusLine(const char* text);
    // Only the pointer is cleared; the engine has already destroyed the window, so nothing may be
    // called on it any more.
    void OnEngineWindowDestroyed() { m_emulation = nullptr; }

    // Members of _Dtvhostctl (methods.cpp).
    LONG GetConnType() { return m_connType; }
    CString GetInstallationPath() { return m_installPath; }
    LPDISPATCH GetCurrentConnection();
    // TRUE adds a reference that the caller has to release. The objects behind this and the next
    // four getters are members of the control, not separate allocations.
    LPDISPATCH GetProfiles() { return m_profiles.GetIDispatch(TRUE); }
    LPDISPATCH GetTerminalPref() { return m_pref.GetIDispatch(TRUE); }
    LPDISPATCH GetStatus() { return m_status.GetIDispatch(TRUE); }
    LPDISPATCH GetClipBoard() { return m_clipBoard.GetIDispatch(TRUE); }
    LPDISPATCH GetFileTransfer() { return m_fileTransfer.GetIDispatch(TRUE); }
    void InitConnection(LONG connType);
    void InitConnectionFromProfile(LPCSTR profileName);
    void CFGUpdateFromURL(LPCSTR url, LPCSTR configName);
    void LaunchEXE();
    void CFGFileLoad(LPCSTR path);
    void CFGFileSave();
    void CFGFileSaveAs(LPCSTR path);
    void Connect();
    void DoConnectionDlg();
    void Print();
    void PrintDlg();
    void PrintSetupDlg();
    void SnapshotDlg();
    void Snapshot(LPCSTR fileName, BOOL append);
    void HelpContents();
    void AboutDlg();
    void LaunchKbdMapper();
    void CaptureToPrinter();
    void CaptureToPrinterDlg();
    void CaptureToFile(LPCSTR fileName);
    void CaptureToFileDlg();
    void DiagnosticLogDlg();
    void Disconnect(BOOL freeResources);

    // What tests and the members read.
    hosteng::DisplayInterface* Engine() const { return m_display; }
    // May be null, so the methods test m_data before they read or write the configuration.
    hosteng::DataBlock3270* DataBlock() const { return m_data; }
    LONG ConnectionState() const { return m_state; }
    LONG LastErrorCode() const { return m_lastError; }
    const CString& LastErrorText() const { return m_lastErrorText; }
    const CString& LastStatusLine() const { return m_lastStatusLine; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Gives IObjectSafety a vtable of its own while sharing the control's identity: the IUnknown
    // calls go to the control, so there is one reference count.
    struct XSafety final : IObjectSafety {
        // Must point to the control before the interface is handed out, since each IUnknown call
        // goes through it.
        CTN32AtxCtrl* m_pThis = nullptr;
        HRESULT QueryInterface(REFIID riid, void** ppv) override { return m_pThis->ExternalQueryInterface(riid, ppv); }
        ULONG AddRef() override { return m_pThis->ExternalAddRef(); }
        ULONG Release() override { return m_pThis->ExternalRelease(); }
        HRESULT GetInterfaceSafetyOptions(REFIID riid, DWORD* pdwSupported, DWORD* pdwEnabled) override;
        HRESULT SetInterfaceSafetyOptions(REFIID riid, DWORD dwMask, DWORD dwEnabled) override;
    };
    // Held by value, so it lives as long as the control; the engine must not call it after that.
    struct XSink final : hosteng::DisplayEventSink {
        CTN32AtxCtrl* m_pThis = nullptr;
        void ConnectionStateChanged(int state) override { m_pThis->OnEngineState(state); }
        void SelectionMade() override { m_pThis->OnEngineSelection(); }
        void Activate(BOOL withUserInterface) override { m_pThis->OnEngineActivate(withUserInterface); }
        void StatusLineText(const char* text) override { m_pThis->OnEngineStatusLine(text); }
        void EmulationWindowDestroyed() override { m_pThis->OnEngineWindowDestroyed(); }
        void Event5() override {}
    };

    LONG UpdateFromRemote(CInternetFile& remote, LPCSTR configName);
    BOOL CreateEmulation();
    void DestroyEmulation();
    void ReleaseEngine();
    void ClearInterface();
    // A member needing the engine: FALSE (and 1004 raised) without one.
    BOOL NeedEngine();
    void DropConnection();
    // The caller must pass a valid ok. When it comes back FALSE the error is already raised, and
    // the caller just returns.
    CString ResolveConfigName(LPCSTR name, BOOL* ok);
    void SetState(LONG state);

    XSafety m_xSafety;
    CString m_installPath;
    CHostCtlProfiles m_profiles;
    CHostCtlTerminalPref m_pref;
    CHostCtlStatus m_status;
    CHostCtlClipBoard m_clipBoard;
    CHostCtlFileTransfer m_fileTransfer;
    CString m_lastErrorText;
    LONG m_lastError = 0;
    CString m_lastStatusLine;
    LONG m_connType = 0;
    // Owned here. InitConnection and DropConnection change it together with m_connType, so null
    // goes with type 0.
    CTN32Connection* m_current = nullptr;
    // The engine's block, obtained from GetSessionData or LoadConfiguration.
    hosteng::DataBlock3270* m_data = nullptr;
    // Points into m_data, so it must be taken again whenever m_data changes.
    hosteng::ConnectionRecord* m_connection = nullptr;
    hosteng::DisplayInterface* m_display = nullptr;
    HMODULE m_engineModule = nullptr;
    CWnd* m_emulation = nullptr;
    HBITMAP m_bitmap = nullptr;
    SIZE m_bitmapSize{0, 0};
    // 0 is disconnected, 1 disconnecting, 2 connecting, 3 connected, 4 failed and 5 lost. Connect
    // needs 0, Disconnect needs 3, and InitConnection takes 0, 4 or 5.
    LONG m_state = 0;
    XSink m_xSink;

    DECLARE_DISPATCH_MAP()
};

// The CONNTYPES value of an engine connection type code; the coax code
// follows the coax variant of the connection record.
LONG ConnTypeOfEngineCode(uint16_t code, int32_t coaxVariant);

// The module's table of popup emulation windows.
PopupEntry* HostCtlPopupTable();

// Raise passes these numbers to scripts as the automation exception, so a changed value breaks
// their error handling. The numbering has a gap between 1014 and 1018.
constexpr LONG kErrBadParameter = 1001;
constexpr LONG kErrOutOfMemory = 1002;
constexpr LONG kErrNoConnection = 1003;
// Also what NeedEngine raises when there is no engine.
constexpr LONG kErrInternal = 1004;
constexpr LONG kErrBadConfig = 1005;
constexpr LONG kErrNotDisconnected = 1006;
constexpr LONG kErrCantChangeConnection = 1007;
constexpr LONG kErrItemNotFound = 1008;
constexpr LONG kErrPrint = 1009;
constexpr LONG kErrSnapshot = 1010;
constexpr LONG kErrNeedGraph = 1011;
constexpr LONG kErrFtNotAvailable = 1012;
constexpr LONG kErrFtNotConnected = 1013;
constexpr LONG kErrFtBadConnection = 1014;
constexpr LONG kErrBadUrl = 1018;
constexpr LONG kErrBadRemoteConfig = 1019;
constexpr LONG kErrFileCapture = 1020;
constexpr LONG kErrPrinterCapture = 1021;
