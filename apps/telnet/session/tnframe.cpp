// The frame's services as a frame without windows answers them.
#include "tnframe.h"

#include <platform/kernel.h>

#include <tvipc.h>

namespace {
// Tells a started player which window to report to.
constexpr UINT kPlayerInit = 1274;
}  // namespace

// Joins the words with single blanks, quoting only where needed: the words a, b c and an empty one
// become a "b c" "".
std::string TN_QuoteCommandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) line += ' ';
        // An empty word must be quoted or it would vanish from the line. Backslashes alone need no
        // quoting, since they are special only before a quote.
        if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) {
            line += word;
            continue;
        }
        line += '"';
        // Backslashes are held back until the next character shows whether they stand before a
        // quote. One backslash and a quote come out as three backslashes and the quote.
        size_t backslashes = 0;
        for (char c : word) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, the quote escaped.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

TnCustomMenu::~TnCustomMenu() = default;
TnFrame::~TnFrame() = default;

void TnFrame::TVSTATUS_SetMessageText(const char*) {}
void TnFrame::TVSTATUS_RestoreMessageText() {}
void TnFrame::TVSTATUS_SetTerminalType(const char*) {}
void TnFrame::TVSTATUS_SetCapsLock(int) {}
void TnFrame::TVSTATUS_SetNumLock(int) {}
void TnFrame::TVSTATUS_SetCursorPos(int, int) {}

// Null is a normal answer, so callers test it before use, as TN_Disconnect does.
TnCustomMenu* TnFrame::CustomMenu() { return nullptr; }
void TnFrame::MAINFRM_SetMenuItem(UINT, UINT, UINT) {}
int TnFrame::MAINFRM_RemoveMenuItems(UINT, int, int) { return 0; }
void TnFrame::MAINFRM_AddMenuItem(UINT, UINT, const char*, UINT, int) {}
void TnFrame::MAINFRM_AddMenuItemAfter(UINT, UINT, const char*, UINT, int) {}
void TnFrame::TOOLBAR_SendToFrame(WPARAM, LPARAM) {}
void TnFrame::TOOLBAR_ReplaceButton(UINT, UINT, UINT, UINT) {}
int TnFrame::LinksMenuActive() { return 0; }

int TnFrame::HOST_DoConnectDialog(HWND) { return 0; }
// 1 lets the disconnect go ahead without also closing the program, which -1 would do.
int TnFrame::EXIT_ConfirmDisconnect(HWND) { return 1; }
int TnFrame::MAINFRM_ConfirmDisconnect(HWND) { return IDYES; }
int TnFrame::TNCFG_QuerySaveChanges(HWND) { return 1; }
int TnFrame::FILESPEC_GetFileName(HWND, char*, UINT, UINT, int, const char*, int*) { return 0; }

void TnFrame::MAINFRM_RunScript(HWND, const char*) {}
void TnFrame::StopRecording(HWND) {}
void TnFrame::LOG_ExecuteProgram(HWND window, const char* commandLine) {
    // Loaded on the first call and kept for the life of the process. A failed load is remembered
    // as well, so later calls then return without starting anything.
    static HMODULE ipc = LoadLibraryA("tvipc.dll");
    auto execute = ipc ? reinterpret_cast<PFN_IPC_ExecuteProcess>(GetProcAddress(ipc, "IPC_ExecuteProcess")) : nullptr;
    if (!execute || !commandLine) return;
    if (HWND started = execute(commandLine, SW_SHOWNORMAL))
        PostMessageA(started, kPlayerInit, 1, reinterpret_cast<LPARAM>(window));
}


int TnFrame::PSMGR_GetViewPixelWidth() { return 0; }
int TnFrame::PSMGR_GetViewPixelHeight() { return 0; }
int TnFrame::TNFONT_AddPrivateFonts() { return 0; }
void TnFrame::TNFONT_DeleteFonts() {}
void TnFrame::ABOUT_ReportSystemInfo(HWND, int) {}
HWND TnFrame::LOG_CreateWindow(HWND, LogCommand) { return nullptr; }
void TnFrame::LOG_ShowWindow(HWND) {}
void TnFrame::LOG_DestroyWindow(HWND) {}
void TnFrame::LOG_Printf(HWND, const char*) {}
void TnFrame::LOG_PrintfIfOn(HWND, const char*) {}
int TnFrame::TVGetOpenFileName(HWND, char*, int, const char*, const char*, const char*) { return 0; }
int TnFrame::AskQuestion(HWND, const char*, const char*, UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    // MB_YESNO with MB_DEFBUTTON2 gives IDNO, for example, and without it IDYES.
    const bool second = (type & MB_DEFMASK) == MB_DEFBUTTON2;
    if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) return second ? IDNO : IDYES;
    if (buttons == MB_OKCANCEL) return second ? IDCANCEL : IDOK;
    return IDOK;
}

namespace {
TnFrame gDefaultFrame;
// Never null, because TN_SetFrame puts the default back for a null argument; TN_Frame relies on
// this when it dereferences.
TnFrame* gFrame = &gDefaultFrame;
}  // namespace

TnFrame& TN_Frame() { return *gFrame; }

TnFrame* TN_SetFrame(TnFrame* frame) {
    // The default frame is reported as null, so handing the result back to TN_SetFrame restores
    // the earlier state in either case. Frames are not deleted here: the caller keeps its frame
    // alive while it is in place.
    TnFrame* previous = gFrame == &gDefaultFrame ? nullptr : gFrame;
    gFrame = frame ? frame : &gDefaultFrame;
    return previous;
}
