// The frame as the session layer sees it: its status panes, menu changes,
// tool-bar helpers, questions and the view's size, put in place while the
// frame is created. Built once the session layer's side of it is in the
// tree.
#include "tnapp.h"

#if __has_include("tnframe.h")
#include "aboutdlg.h"
#include "commands.h"
#include "exitdlg.h"
#include "filespec.h"
#include "hostdlg.h"
#include "logwnd.h"
#include "scripts.h"
#include "mainfrm.h"
#include "menuedit.h"
#include "toolbar.h"
#include "tvstatus.h"

#include "tncfg.h"
#include "tnframe.h"
#include "tnreplay.h"

#include <platform/commdlg.h>

#include <string>

namespace {

// Gives the session layer its way into the frame: an override here passes its call on to the
// frame's own function, adapting arguments where the two sides differ. Where member and function
// share a name, the leading :: is essential, since without it the member would call itself without
// end.
class CSessionFrame : public TnFrame {
public:
    void TVSTATUS_SetMessageText(const char* text) override { ::TVSTATUS_SetMessageText(text); }
    void TVSTATUS_RestoreMessageText() override { ::TVSTATUS_RestoreMessageText(); }
    void TVSTATUS_SetTerminalType(const char* name) override { ::TVSTATUS_SetTerminalType(name); }
    void TVSTATUS_SetCapsLock(int on) override { ::TVSTATUS_SetCapsLock(on); }
    void TVSTATUS_SetNumLock(int on) override { ::TVSTATUS_SetNumLock(on); }
    // The two sides order the arguments differently: the session layer gives row first, the status
    // bar takes column first. Row 5, column 12 goes on as (12, 5).
    void TVSTATUS_SetCursorPos(int row, int column) override { ::TVSTATUS_SetCursorPos(column, row); }
    void MAINFRM_SetMenuItem(UINT command, UINT newCommand, UINT stringId) override {
        ::MAINFRM_SetMenuItem(command, newCommand, stringId);
    }
    int MAINFRM_RemoveMenuItems(UINT command, int flag1, int flag2) override {
        return ::MAINFRM_RemoveMenuItems(command, flag1, flag2);
    }
    void MAINFRM_AddMenuItem(UINT command, UINT stringId, const char* text, UINT atCommand, int flag) override {
        ::MAINFRM_AddMenuItem(command, static_cast<int>(stringId), text, atCommand, static_cast<UINT>(flag));
    }
    void MAINFRM_AddMenuItemAfter(UINT command, UINT stringId, const char* text, UINT afterCommand,
                                  int flag) override {
        ::MAINFRM_AddMenuItemAfter(command, static_cast<int>(stringId), text, afterCommand, static_cast<UINT>(flag));
    }
    void TOOLBAR_SendToFrame(WPARAM wParam, LPARAM lParam) override { ::TOOLBAR_SendToFrame(wParam, lParam); }
    void TOOLBAR_ReplaceButton(UINT command, UINT newCommand, UINT bitmapId, UINT tipId) override {
        ::TOOLBAR_ReplaceButton(nullptr, command, newCommand, static_cast<int>(bitmapId), tipId, tipId);
    }
    // The cell is reached through a pointer that may be null, so frame, pointer and value are
    // tested in that order. The answer is 1 only when all three are non-zero.
    int LinksMenuActive() override {
        CMainFrame* f = MAINFRM_GetFrame();
        return f != nullptr && f->m_pZephloCell != nullptr && *f->m_pZephloCell != 0 ? 1 : 0;
    }
    int EXIT_ConfirmDisconnect(HWND window) override { return ::EXIT_ConfirmDisconnect(window); }
    int HOST_DoConnectDialog(HWND window) override { return ::HOST_DoConnectDialog(window); }
    void ABOUT_ReportSystemInfo(HWND window, int trace) override { ::ABOUT_ReportSystemInfo(window, trace); }
    int MAINFRM_ConfirmDisconnect(HWND window) override { return ::MAINFRM_ConfirmDisconnect(window, 0); }
    // The window passed in is ignored; the recording belongs to the main frame, and without a
    // frame nothing is done.
    void StopRecording(HWND) override {
        if (CMainFrame* f = MAINFRM_GetFrame()) f->StopRecording();
    }
    int FILESPEC_GetFileName(HWND window, char* name, UINT titleId, UINT extensionId, int flag,
                             const char* checkBoxCaption, int* checkBoxState) override {
        return ::FILESPEC_GetFileName(window, name, titleId, extensionId, flag, checkBoxCaption, checkBoxState);
    }
    int TNCFG_QuerySaveChanges(HWND window) override { return ::TNCFG_AskSaveChanges(window); }
    void MAINFRM_RunScript(HWND window, const char* script) override { ::MAINFRM_RunScript(window, script); }
    // The Log window of the log replay.
    HWND LOG_CreateWindow(HWND window, LogCommand onCommand) override {
        // LogPlay has no parameter that could carry the command, so it is kept in a static and set
        // before the window exists. There is one slot: creating another Log window replaces the
        // command for the earlier one too.
        gLogCommand = onCommand;
        return ::LOG_CreateWindow(window, onCommand != nullptr ? &LogPlay : nullptr);
    }
    void LOG_ShowWindow(HWND log) override { ::LOG_ShowWindow(log); }
    void LOG_DestroyWindow(HWND log) override { ::LOG_DestroyWindow(log); }
    // The replay's lines may be longer than one addition: they go in parts.
    void LOG_Printf(HWND log, const char* text) override { InParts(log, text, false); }
    void LOG_PrintfIfOn(HWND log, const char* text) override { InParts(log, text, true); }
    int TVGetOpenFileName(HWND window, char* name, int size, const char* title, const char* extension,
                          const char* filter) override {
        // The filter's '@' separate its parts.
        std::string parts = filter ? filter : "";
        // The common dialog wants its filter parts separated by NUL characters. "Logs@*.log"
        // becomes "Logs", NUL, "*.log".
        for (char& c : parts)
            if (c == '@') c = '\0';
        // The filter list must end in two NULs. This adds one and c_str() supplies the other, so a
        // filter without a closing '@' still ends properly, and a null filter gives an empty list.
        parts += '\0';
        OPENFILENAMEA record{};
        record.lStructSize = sizeof record;
        record.hwndOwner = window;
        record.lpstrFilter = parts.c_str();
        // This buffer serves both ways: its text on entry is the file name first shown, so it must
        // be a terminated string, and the chosen path replaces it.
        record.lpstrFile = name;
        record.nMaxFile = static_cast<DWORD>(size);
        record.lpstrTitle = title;
        // The dialog expects the default extension without its dot, so ".log" is passed as "log".
        // A null pointer goes through unchanged.
        record.lpstrDefExt = extension && *extension == '.' ? extension + 1 : extension;
        record.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        return ::GetOpenFileNameA(&record) ? 1 : 0;
    }
    int AskQuestion(HWND window, const char* text, const char* caption, UINT type) override {
        return ::MessageBoxA(window, text, caption, type);
    }
    int PSMGR_GetViewPixelWidth() override { return ViewSize().cx; }
    int PSMGR_GetViewPixelHeight() override { return ViewSize().cy; }

private:
    static inline LogCommand gLogCommand = nullptr;
    // Called in the form of a window procedure; only the low word of wParam, the command number,
    // reaches the stored command.
    static LRESULT LogPlay(HWND window, UINT, WPARAM wParam, LPARAM) {
        if (gLogCommand != nullptr) gLogCommand(window, LOWORD(wParam));
        return 0;
    }
    // Cuts the text into pieces of at most LOG_ADDITION_MAX characters: two full lengths and 5
    // more make three additions. The loop tests at its end, so an empty or null text still makes
    // one addition. Pieces go through "%s" so that a percent sign in the text isn't taken for a
    // format.
    static void InParts(HWND log, const char* text, bool ifOn) {
        std::string rest = text != nullptr ? text : "";
        do {
            const std::string part = rest.substr(0, LOG_ADDITION_MAX);
            rest.erase(0, part.size());
            if (ifOn) {
                ::LOG_PrintfIfOn(log, "%s", part.c_str());
            } else {
                ::LOG_Printf(log, "%s", part.c_str());
            }
        } while (!rest.empty());
    }
    // Client size of the splitter window, or 0 by 0 while the frame or its splitter window doesn't
    // exist; callers that divide by it must allow for that.
    static CSize ViewSize() {
        CMainFrame* f = MAINFRM_GetFrame();
        CRect rc(0, 0, 0, 0);
        if (f != nullptr && f->m_wndSplit.m_hWnd != nullptr) f->m_wndSplit.GetClientRect(&rc);
        return rc.Size();
    }
};

// Static because TN_SetFrame is given its address; the object lasts as long as the program.
CSessionFrame gSessionFrame;

}  // namespace

void TNAPP_InstallSessionFrame() { TN_SetFrame(&gSessionFrame); }

#else

// Empty counterpart for a build without tnframe.h, so that callers need no condition of their own.
void TNAPP_InstallSessionFrame() {}

#endif
