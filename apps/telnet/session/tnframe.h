// What the session layer asks of the main frame and the parts it owns: the
// status bar, the custom menu, the tool bar, the frame's dialogs, the view
// and the script runner. The frame puts its own
// implementation in place with TN_SetFrame while it is created; until then
// (and in tests that need no frame) the defaults answer as a frame without
// windows would: nothing shown, questions answered with their default
// button, no dialog run.
#pragma once

#include <platform/types.h>
#include <platform/user.h>

#include <string>
#include <vector>

// The frame's custom menu: a tree of items found by the text of their path.
class TV_INTERNAL TnCustomMenu {
public:
    virtual ~TnCustomMenu();
    // Paths are the positions from the top, `depth` entries long; -1 when no
    // (further) item has the name.
    virtual int GetFirstPathByName(const char* name, int* path, int* depth) = 0;
    virtual int GetNextPathByName(const char* name, int* path, int* depth, int previous) = 0;
    virtual int DeleteMenuItem(const int* path, int depth, int flag) = 0;
    virtual int AddMenuItem(UINT command, const char* text, const int* path, int depth, int position, int flag) = 0;
    virtual int AddPopupMenu(HMENU menu, const char* text, const int* path, int depth, int position, int flag) = 0;
};

class TV_INTERNAL TnFrame {
public:
    virtual ~TnFrame();

    // The status bar.
    virtual void TVSTATUS_SetMessageText(const char* text);
    virtual void TVSTATUS_RestoreMessageText();
    virtual void TVSTATUS_SetTerminalType(const char* name);
    virtual void TVSTATUS_SetCapsLock(int on);
    virtual void TVSTATUS_SetNumLock(int on);
    virtual void TVSTATUS_SetCursorPos(int row, int column);

    // Menus and the tool bar. The window menu itself is the frame window's
    // menu (GetMenu), which the session layer changes directly.
    virtual TnCustomMenu* CustomMenu();
    virtual void MAINFRM_SetMenuItem(UINT command, UINT newCommand, UINT stringId);
    virtual int MAINFRM_RemoveMenuItems(UINT command, int flag1, int flag2);
    virtual void MAINFRM_AddMenuItem(UINT command, UINT stringId, const char* text, UINT atCommand, int flag);
    virtual void MAINFRM_AddMenuItemAfter(UINT command, UINT stringId, const char* text, UINT afterCommand,
                                          int flag);
    virtual void TOOLBAR_SendToFrame(WPARAM wParam, LPARAM lParam);
    virtual void TOOLBAR_ReplaceButton(UINT command, UINT newCommand, UINT bitmapId, UINT tipId);
    // Nonzero while the frame's internet-links menu is active.
    virtual int LinksMenuActive();

    // Dialogs and questions of the frame.
    // 0 when cancelled; otherwise the settings are as the dialog left them.
    virtual int HOST_DoConnectDialog(HWND window);
    // 0 Cancel, -1 "Disconnect && Exit", other values Disconnect.
    virtual int EXIT_ConfirmDisconnect(HWND window);
    // IDYES or IDNO: end the connection when the program is closed?
    virtual int MAINFRM_ConfirmDisconnect(HWND window);
    // The configuration commands' question whether to save changed
    // settings: 0 when the user cancelled, else 1 (saved or not).
    virtual int TNCFG_QuerySaveChanges(HWND window);
    // The file dialog (260-character name in and out); nonzero when chosen.
    virtual int FILESPEC_GetFileName(HWND window, char* name, UINT titleId, UINT extensionId, int flag,
                                     const char* checkBoxCaption, int* checkBoxState);

    // Scripts and programs.
    virtual void MAINFRM_RunScript(HWND window, const char* script);
    virtual void StopRecording(HWND window);
    // Starts a program through the inter-process library (no shell; the
    // command line is quoted by the Windows rules) and, when that gives the
    // started program's window, posts it message 1274 with wParam 1 and
    // lParam the window. The default does exactly that with tvipc.
    virtual void LOG_ExecuteProgram(HWND window, const char* commandLine);

    // The view.
    virtual int PSMGR_GetViewPixelWidth();
    virtual int PSMGR_GetViewPixelHeight();
    virtual int TNFONT_AddPrivateFonts();
    virtual void TNFONT_DeleteFonts();
    virtual void ABOUT_ReportSystemInfo(HWND window, int trace);

    // The "Log" window with its "&Play" button: `onCommand` gets the
    // window's command messages (control 1912 for "&Play"). Null when it
    // cannot be made (the default: a frame without windows).
    using LogCommand = void (*)(HWND log, UINT control);
    virtual HWND LOG_CreateWindow(HWND window, LogCommand onCommand);
    virtual void LOG_ShowWindow(HWND log);
    virtual void LOG_DestroyWindow(HWND log);
    // Appends text to the window; the IfOn form only while its output is on.
    virtual void LOG_Printf(HWND log, const char* text);
    virtual void LOG_PrintfIfOn(HWND log, const char* text);
    // The open-file dialog: `name` (size bytes) in and out; nonzero when
    // chosen.
    virtual int TVGetOpenFileName(HWND window, char* name, int size, const char* title, const char* extension,
                                  const char* filter);
    // A message box; the default answers with the default button.
    virtual int AskQuestion(HWND window, const char* text, const char* caption, UINT type);
};

// One command line of words, each quoted by the Windows rules when it holds
// a blank, a tab or a quote, so that every word arrives as one argument.
TV_INTERNAL std::string TN_QuoteCommandLine(const std::vector<std::string>& words);

// The frame in use; the defaults until the frame sets itself.
TV_INTERNAL TnFrame& TN_Frame();
// Puts `frame` in place (null restores the defaults); returns the previous one.
TV_INTERNAL TnFrame* TN_SetFrame(TnFrame* frame);
