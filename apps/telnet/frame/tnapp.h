// The application object, its empty document, start-up and idle work, and
// the small process-wide values the frame reads.
#pragma once

#include <framework/afxwin.h>
#include <framework/docview.h>

class TV_INTERNAL CTnApp : public CWinApp {
public:
    CTnApp() : CWinApp(nullptr) {}
    BOOL InitApplication() override;
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnIdle(LONG lCount) override;
    void OnAppAbout();
    DECLARE_MESSAGE_MAP()
};

class TV_INTERNAL CTelDoc : public CDocument {
    DECLARE_DYNCREATE(CTelDoc)
public:
    void Serialize(CArchive&) override {}
};

// True when the command line holds the minimise switch "-i" or "-I" as a
// word of its own.
TV_INTERNAL bool TNAPP_HasMinimiseSwitch(const char* commandLine);
// True when the command line names a script ("-S file").
TV_INTERNAL bool TNAPP_CommandLineNamesScript(const char* commandLine);

TV_INTERNAL int TN_OnIdle(LONG idleCount);
TV_INTERNAL void TN_PollConnection(HWND window);
TV_INTERNAL BOOL TN_PumpMessage();

TV_INTERNAL HINSTANCE TNAPP_GetInstance();
TV_INTERNAL void TNAPP_SetInstance(HINSTANCE instance);
TV_INTERNAL const char* TNAPP_CommandLine();
TV_INTERNAL void TNAPP_SetCommandLine(const char* commandLine);
// The installation folder with a trailing backslash.
TV_INTERNAL void TNAPP_InstallFolder(char* buffer, int size);
TV_INTERNAL BOOL TNAPP_SmartButtons();
TV_INTERNAL void TNAPP_SetSmartButtons(BOOL on);
// Deferral of message 1092 while input waits: expires after 100 ms.
TV_INTERNAL bool TNAPP_DeferralExpired();
TV_INTERNAL void TNAPP_DeferralReset();

// Services of neighbours reached through the frame (outside.cpp).
TV_INTERNAL void TNAPP_ApplyWindowSettings();
TV_INTERNAL void TNAPP_CopyScrollMode();
TV_INTERNAL void TNAPP_RegisterClient(HWND frame);
TV_INTERNAL void TNAPP_UnRegisterClient(HWND frame);
TV_INTERNAL LRESULT TNAPP_OfferToZephlo(CWnd* frame, DWORD handle, UINT message, WPARAM wParam, LPARAM lParam,
                                        BOOL* handled);
TV_INTERNAL void TNAPP_ReleaseZephlo(DWORD handle);
TV_INTERNAL bool TNAPP_FromThisProcess();
TV_INTERNAL bool TNAPP_IsLoadedModule(HMODULE module);
TV_INTERNAL void TNAPP_ReportSystemInfo(HWND window, HMODULE support, LPARAM target);
TV_INTERNAL void TNAPP_SetOffLine(bool off);
TV_INTERNAL bool TNAPP_IsOffLine();
TV_INTERNAL bool TNAPP_EmulatorExists();
class CSplitWnd;
TV_INTERNAL bool TNAPP_HasSelection(CSplitWnd& window);
// Makes the current emulator when the session has not (the type of setting
// 6; one without a maker starts as VT100) and shows it in the window.
TV_INTERNAL void TNAPP_AttachEmulator(CSplitWnd& window);
// Unbinds the emulator from a terminal window that is being destroyed.
TV_INTERNAL void TNAPP_DetachEmulator(CSplitWnd& window);
// The view's services of the frame, put in place before the view exists.
TV_INTERNAL void TNAPP_InstallFrameServices();
// The frame as the session layer asks for it, put in place at creation.
TV_INTERNAL void TNAPP_InstallSessionFrame();
// The session's services of the frame's libraries (framehost.cpp).
TV_INTERNAL void TNAPP_InstallFrameHost();
// The terminal font, chosen once before the terminal window is made.
TV_INTERNAL void TNAPP_PrepareTerminalFont();
class CMainFrame;
// The terminal's rows for the test driver; the length written.
TV_INTERNAL int TNAPP_TerminalText(CMainFrame* frame, char* buffer, int size);
TV_INTERNAL int TNAPP_PrinterJobKind();
TV_INTERNAL int TNAPP_HistoryLines();
TV_INTERNAL void TNAPP_RescanBlink();
struct TNSESSION;
// The connection descriptor's Write with no data: held data goes out.
TV_INTERNAL void TNAPP_RetryWrite(HWND window, TNSESSION* session);
TV_INTERNAL DWORD TNAPP_TelnetConnectionId();
TV_INTERNAL int TNAPP_ViewRows();
TV_INTERNAL int TNAPP_ViewColumns();
