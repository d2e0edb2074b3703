// The main window's routines of the session layer.
#include "tnmainwnd.h"

#include "porting.h"
#include "ptrsdefs.h"
#include "tncapture.h"
#include "tnconn.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnsessnames.h"
#include "tnstrings.h"

#include <platform/kernel.h>
#include <platform/strings.h>
#include <platform/sync.h>
#include <platform/user.h>

#include <tvcore32.h>
#include <tvzephlo.h>

#include <cstring>
#include <string>

namespace {

// 0 for none, 2 while command 209's mode is on, 3 while command 210's is; the two exclude each
// other.
int gPrintMode;
HMODULE gZephlo;
// What the library returned at registration; 0 means there is nothing to unregister.
DWORD gZephloHandle;

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }

// A missing string becomes empty text, so callers can append or format the result without a null
// check.
const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

// The file-name part of a path (either separator).
const char* FilePart(const char* path) {
    // `part` moves past each separator found: "C:\cfg\a.cfg" gives "a.cfg". A path that ends in a
    // separator gives empty text, which the window title replaces with string 37.
    const char* part = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') part = p + 1;
    return part;
}

using ZephloRegister = decltype(&::ZEPHLO_RegisterSession);
using ZephloUnregister = decltype(&::ZEPHLO_UnregisterSession);

// Loads the library on first use. After a failed load the handle stays null, so the next call
// tries again.
HMODULE Zephlo() {
    if (!gZephlo) gZephlo = LoadLibraryA("tvzephlo.dll");
    return gZephlo;
}

}  // namespace

// Copies the template and replaces '%' plus one of two words taken from the string table, ignoring
// case. The host word gives the host while connected and the configuration file otherwise; the
// session word gives the short name. A null template counts as empty, and the result is cut to
// `size` with its terminator.
void TN_ExpandTitleTemplate(const char* templ, char* output, int size) {
    if (!output || size <= 0) return;
    std::string out;
    const std::string host = Test(TNS_CONNECTED) ? PORTING_SettingText(TNSET_HOST) : PORTING_SettingText(TNSET_CONFIGFILE);
    const std::string hostWord = Str(7942), sessionWord = Str(7941);
    for (const char* p = templ ? templ : ""; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        if (!hostWord.empty() && CompareStringA(0, NORM_IGNORECASE, p + 1, static_cast<int>(hostWord.size()),
                                                hostWord.c_str(), static_cast<int>(hostWord.size())) == CSTR_EQUAL) {
            out += host;
            // Only the word's length is added, because the loop's own ++p accounts for the '%'.
            // With a four-letter word p lands on its last letter and the loop then moves on to the
            // text behind it.
            p += hostWord.size();
        } else if (!sessionWord.empty() &&
                   CompareStringA(0, NORM_IGNORECASE, p + 1, static_cast<int>(sessionWord.size()),
                                  sessionWord.c_str(), static_cast<int>(sessionWord.size())) == CSTR_EQUAL) {
            out += TN_SessionShortName();
            p += sessionWord.size();
        }
        // Any other '%' is dropped.
    }
    lstrcpynA(output, out.c_str(), size);
}

int TN_GetSessionName(char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    lstrcpynA(buffer, TN_SessionShortName(), size);
    return lstrlenA(buffer);
}

// A session title from the settings wins over everything else, `connectionText` included.
// Otherwise the caption is built as "program - what (name)", where `what` is the given text, else
// the file part of the host or configuration file, else string 37. The part in brackets is left
// out when the session has no short name.
void TN_SetWindowTitle(HWND window, const char* connectionText) {
    char caption[400];
    const char* title = PORTING_SettingText(TNSET_SESSIONTITLE);
    if (title[0]) {
        TN_ExpandTitleTemplate(title, caption, 260);
    } else {
        const char* what = connectionText && connectionText[0] ? connectionText : nullptr;
        if (!what) {
            const char* source = Test(TNS_CONNECTED) ? PORTING_SettingText(TNSET_HOST)
                                                     : PORTING_SettingText(TNSET_CONFIGFILE);
            what = FilePart(source);
            if (!what[0]) what = Str(37);
        }
        wsprintfA(caption, "%s - %s", Str(TNSTR_PROGRAM), what);
        char name[20];
        if (TN_GetSessionName(name, sizeof name)) {
            const std::string withName = std::string(caption) + " (" + name + ")";
            lstrcpynA(caption, withName.c_str(), sizeof caption);
        }
    }
    if (window) SetWindowTextA(window, caption);
}

// The tests run in order of priority, and the first state that holds decides the message: paused,
// printing, capture, trace, recording. Only when none holds is the connection status shown.
void TN_UpdateStatusMessage(HWND window) {
    TNSESSION* s = Session();
    if (!s) return;
    char text[400] = "";
    if (Test(TNS_PAUSED)) {
        lstrcpynA(text, Str(7700), sizeof text);
    } else if (Test(TNS_PRINTREDIRECT)) {
        // Auto print shows the data too; printer-controller mode takes it all.
        const int kind = TNEMU_PrinterJobKind();
        if (kind == 12) lstrcpynA(text, Str(7701), sizeof text);
        if (kind == 11) lstrcpynA(text, Str(7702), sizeof text);
    } else if (Test(TNS_CAPTURETEXT) || Test(TNS_CAPTUREALL)) {
        wsprintfA(text, Str(7703), TNOTHERS_GetCaptureFileName());
    } else if (Test(TNS_TRACE)) {
        TVLogOptions options{};
        // When the trace does not log to a file, `text` stays empty and the call at the end clears
        // the old message.
        if (s->traceWindow && TVLogGetOption(s->traceWindow, &options) && options.logToFile)
            wsprintfA(text, Str(7704), options.fileName);
    } else if (s->recording) {
        const bool paused = gRecorder.REC_IsPaused && gRecorder.REC_IsPaused(s->recorder);
        wsprintfA(text, Str(paused ? 7706 : 7705), s->recordingFile);
    } else {
        TN_ShowConnectionStatus(window);
        return;
    }
    TN_Frame().TVSTATUS_SetMessageText(text);
}

void TN_EnableMenuItem(HWND window, UINT command, int grey) {
    if (HMENU bar = window ? GetMenu(window) : nullptr)
        EnableMenuItem(bar, command, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
    // The frame gets the opposite sense of `grey`: 1 for enabled, 0 for greyed.
    TN_Frame().TOOLBAR_SendToFrame(command, grey ? 0 : 1);
}

int TN_PrintMode() { return gPrintMode; }

// Commands 209 and 210 each toggle their own mode, and command 0 resets the stored mode. From mode
// 0, command 209 leads to mode 2 with 210 and 207 greyed; a second 209 leads back to 0 and enables
// both again.
void TN_TogglePrintMode(HWND window, UINT command) {
    HMENU bar = window ? GetMenu(window) : nullptr;
    if (command == 209 || command == 210) {
        const bool auto209 = command == 209;
        const bool on = gPrintMode != (auto209 ? 2 : 3);
        const int agreed = auto209 ? EMINIT_SetAutoPrint(on ? 1 : 0) : EMINIT_SetPrinterController(on ? 1 : 0);
        // Check marks and gPrintMode change only after the emulator has agreed, so a refusal
        // leaves the menu and the mode as they were.
        if (agreed) {
            if (bar) {
                CheckMenuItem(bar, command, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
                EnableMenuItem(bar, command, MF_BYCOMMAND | MF_ENABLED);
                EnableMenuItem(bar, auto209 ? 210 : 209, MF_BYCOMMAND | (on ? MF_GRAYED : MF_ENABLED));
            }
            gPrintMode = on ? (auto209 ? 2 : 3) : 0;
        }
    } else if (command == 0) {
        gPrintMode = 0;
    }
    if (bar) EnableMenuItem(bar, 207, MF_BYCOMMAND | (gPrintMode ? MF_GRAYED : MF_ENABLED));
}

// Builds a text of fields separated by '#': program, configuration file, host or dial number,
// emulation name with a suffix for the connection type, and the short name while a connection
// exists or is under way. GlobalAddAtom counts a reference on each call, so every atom returned
// needs its own GlobalDeleteAtom.
ATOM TN_CMGR_MakeSessionAtom(HWND window) {
    std::string text = "CMGR:#";
    text += Str(TNSTR_PROGRAM);
    text += "#";
    text += PORTING_SettingText(TNSET_CONFIGFILE);
    text += "#";
    const int type = static_cast<int>(PORTING_GetInt(TNSET_CONNECTIONTYPE));
    if (type == TNCT_TELNET) {
        text += PORTING_SettingText(TNSET_HOST);
    } else if (type == TNCT_SERIAL) {
        TNDIALBLOCK dial{};
        PORTING_GetSetting(TNSET_DIALBLOCK, &dial);
        // strnlen bounds the read, since a number that fills the whole array would have no
        // terminator.
        text += std::string(dial.number, strnlen(dial.number, sizeof dial.number));
    }
    text += "#";
    char name[80] = "";
    PREFERIO_GetEmulationName(window, name, sizeof name);
    text += name;
    if (type == TNCT_SERIAL) text += Str(7863);
    if (type == TNCT_TELNET) text += Str(7864);
    text += "#";
    if (Test(TNS_CONNECTING) || Test(TNS_CONNECTED) || Test(TNS_CONNECTPENDING)) {
        if (const char* shortName = ATAPISNAMEGetName(window)) text += shortName;
        text += "#";
    }
    // An atom holds at most 255 characters.
    if (text.size() > 255) text.resize(255);
    return GlobalAddAtom(text.c_str());
}

// Stores the client first, then posts the connection state (2 connected, 0 not). A connected
// session also posts the connect time to the client. The atom describing the session is the
// message result; 0 means there is no session.
LRESULT TN_OnClientAttach(HWND window, HWND client, WORD clientId) {
    TNSESSION* s = Session();
    if (!s) return 0;
    s->clientWindow = client;
    s->clientId = clientId;
    const bool connected = Test(TNS_CONNECTED);
    TN_PostClientState(connected ? 2 : 0);
    if (connected && client)
        PostMessageA(client, WM_CMGR_INFO, clientId, static_cast<LPARAM>(TN_ConnectTime()));
    return static_cast<LRESULT>(TN_CMGR_MakeSessionAtom(window));
}

HICON TN_OnQueryDragIcon(HWND) {
    TNSESSION* s = Session();
    if (!s) return nullptr;
    return Test(TNS_CONNECTED) ? s->connectedIcon : s->idleIcon;
}

void TN_OnDrawClipboard(HWND) {
    TNSESSION* s = Session();
    // A clipboard viewer has to pass this message on, or the viewers behind it in the chain miss
    // the change.
    if (s && s->nextViewer) SendMessageA(s->nextViewer, WM_DRAWCLIPBOARD, 0, 0);
}

void TN_OnChangeCbChain(HWND, HWND removed, HWND next) {
    TNSESSION* s = Session();
    if (!s) return;
    // When our own successor leaves, its successor takes its place and the message ends here. Any
    // other removal concerns a later link, so it is passed along.
    if (removed == s->nextViewer) {
        s->nextViewer = next;
    } else if (s->nextViewer) {
        SendMessageA(s->nextViewer, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(removed),
                     reinterpret_cast<LPARAM>(next));
    }
}

// Toggles one kind of capture: it stops when running and starts when neither kind runs. While the
// other kind runs nothing changes and the result is still 1. Only a failed start returns 0; a stop
// that is refused keeps the flag set.
int TN_CaptureControl(HWND window, int all, int request, const char* file, int mode) {
    const DWORD kind = all ? TNS_CAPTUREALL : TNS_CAPTURETEXT;
    const DWORD other = all ? TNS_CAPTURETEXT : TNS_CAPTUREALL;
    int result = 1;
    if (Test(kind)) {
        if (TNOTHERS_SessionLog(window, 3, 0, nullptr, request ? 3 : 0)) {
            TN_SessionFlags(nullptr, TNSF_CLEAR, kind);
            TN_Frame().TVSTATUS_SetMessageText("");
        }
    } else if (!Test(other)) {
        // The flag is already set while the log starts, and is taken back if the start fails.
        TN_SessionFlags(nullptr, TNSF_SET, kind);
        if (!TNOTHERS_SessionLog(window, 0, 0, file ? file : "", mode)) {
            TN_SessionFlags(nullptr, TNSF_CLEAR, kind);
            result = 0;
        }
    }
    if (window && IsWindow(window)) TN_UpdateStatusMessage(window);
    return result;
}

int TN_AskOkCancel(HWND window, UINT textId, UINT captionId) {
    // A caption id of 0 selects the program's name.
    return TN_Host().MessageBox(window, Str(textId), Str(captionId ? captionId : TNSTR_PROGRAM),
                                MB_OKCANCEL | MB_ICONQUESTION) == IDOK
               ? 1
               : 0;
}

int TN_PumpWaitingMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Taking WM_QUIT off the queue here would hide it from the outer message loop, so it
            // is posted again with its exit code. The 0 tells the caller to stop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 1;
}

int TN_PumpAndPoll(HWND window) {
    MSG msg;
    // Handles at most one message per call, unlike TN_PumpWaitingMessages, so that a busy queue
    // cannot hold up the poll below.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (Test(TNS_DATAWAITING) || Test(TNS_SENDBLOCKED)) TN_PollConnection(window);
    return 1;
}

void TN_RegisterZephloSession(HWND window, int connectionType) {
    if (!TN_Frame().LinksMenuActive() || !Zephlo()) return;
    // The function is looked up by its ordinal, 113, not by name.
    auto reg = reinterpret_cast<ZephloRegister>(GetProcAddress(gZephlo, MAKEINTRESOURCE(113)));
    if (!reg) return;
    char caption[260] = "";
    if (window) GetWindowTextA(window, caption, sizeof caption);
    char program[260] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    ZEPHLO_SESSION record{};
    record.size = sizeof record;
    const bool serial = connectionType == 2 || connectionType == 3;
    record.kind1 = serial ? 5 : 3;
    record.kind2 = serial ? 4 : 2;
    // Window handles have only 32 significant bits, so the cast loses nothing in a 64-bit process.
    record.window = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(window));
    gZephloHandle = reg(&record, caption, program);
}

void TN_UnregisterZephloSession(HWND) {
    // Tests gZephlo directly instead of calling Zephlo(), which would load the library just to
    // unregister.
    if (!TN_Frame().LinksMenuActive() || !gZephlo || !gZephloHandle) return;
    if (auto unreg = reinterpret_cast<ZephloUnregister>(GetProcAddress(gZephlo, MAKEINTRESOURCE(112))))
        unreg(gZephloHandle);
    gZephloHandle = 0;
}

// Has to come after TN_UnregisterZephloSession, which needs both the library and the handle
// dropped here.
void TN_ReleaseZephlo() {
    if (gZephlo) FreeLibrary(gZephlo);
    gZephlo = nullptr;
    gZephloHandle = 0;
}

namespace {
char gDroppedFile[260];
constexpr UINT kSendFile = 600;
constexpr UINT kOpenConfiguration = 201;
}  // namespace

char* TN_DroppedFile() { return gDroppedFile; }

// Keeps the recording items alike in the frame and in the menu. Event 1 adds 315 and 317, and
// event 2 removes them. Event 3 relabels 315 and removes 317; event 4 puts both back. Event 6
// enables the run-script command when the low word of `value` is nonzero.
LRESULT TN_OnRecorderEvent(HWND window, WPARAM event, LPARAM value) {
    TnFrame& f = TN_Frame();
    HMENU bar = window ? GetMenu(window) : nullptr;
    HMENU scripts = bar ? GetSubMenu(bar, 3) : nullptr;
    auto insertAt = [&](UINT position, UINT command, UINT text) {
        if (scripts) InsertMenuA(scripts, position, MF_BYPOSITION | MF_STRING, command, Str(text));
    };
    auto remove = [&](UINT command) {
        f.MAINFRM_RemoveMenuItems(command, 0, 0);
        if (bar) DeleteMenu(bar, command, MF_BYCOMMAND);
        if (scripts) DeleteMenu(scripts, command, MF_BYCOMMAND);
    };
    auto set = [&](UINT command, UINT text) { TN_SetMenuItem(window, command, command, text); };
    switch (event) {
    case 1:
        set(314, 7865);
        // 315 goes in first because 317 is placed after it.
        f.MAINFRM_AddMenuItemAfter(315, 7866, Str(7866), 314, 0);
        f.MAINFRM_AddMenuItemAfter(317, 7867, Str(7867), 315, 0);
        insertAt(5, 315, 7866);
        insertAt(6, 317, 7867);
        break;
    case 2:
        set(314, 7868);
        remove(315);
        remove(317);
        break;
    case 3:
        set(315, 7869);
        remove(317);
        break;
    case 4:
        set(315, 7866);
        f.MAINFRM_AddMenuItemAfter(317, 7867, Str(7867), 315, 0);
        insertAt(6, 317, 7867);
        break;
    case 6:
        TN_EnableMenuItem(window, IDM_RUN_SCRIPT, LOWORD(value) ? 0 : 1);
        break;
    default:
        break;
    }
    // Changes to a window's menu bar may not show until it is redrawn.
    if (window) DrawMenuBar(window);
    return 1;
}

void TN_ShowDropMenu(HWND window, POINT point, int script) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    // The drop menu: the offered command, then "Send File".
    if (script)
        AppendMenuA(menu, MF_STRING, IDM_RUN_SCRIPT, Str(7931));
    else
        AppendMenuA(menu, MF_STRING, kOpenConfiguration, Str(7932));
    AppendMenuA(menu, MF_STRING, kSendFile, Str(7933));
    // `point` must be in screen coordinates. The choice reaches the window as WM_COMMAND, so the
    // caller has to store the file name before the menu opens.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, window, nullptr);
    DestroyMenu(menu);
}

// Only the first dropped file is used. The extension, compared without case, decides: SCR and VBA
// go to the script buffer, CFG and everything else to gDroppedFile. "a.b.cfg" counts as CFG
// because the last dot is taken.
void TN_OnDropFiles(HWND window, HDROP drop) {
    if (!drop) return;
    POINT point{};
    DragQueryPoint(drop, &point);
    char file[260] = "";
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > 0) DragQueryFileA(drop, 0, file, sizeof file);
    // DragQueryPoint gives client coordinates, but the popup menu needs screen coordinates.
    if (window) ClientToScreen(window, &point);
    const char* dot = std::strrchr(file, '.');
    const char* ext = dot ? dot + 1 : "";
    if (lstrcmpiA(ext, "SCR") == 0 || lstrcmpiA(ext, "VBA") == 0) {
        lstrcpynA(TN_StartScript(), file, 260);
        TN_ShowDropMenu(window, point, 1);
    } else if (lstrcmpiA(ext, "CFG") == 0) {
        lstrcpynA(gDroppedFile, file, sizeof gDroppedFile);
        TN_ShowDropMenu(window, point, 0);
    } else {
        lstrcpynA(gDroppedFile, file, sizeof gDroppedFile);
        PostMessageA(window, WM_COMMAND, kSendFile, 0);
    }
    // Releases the memory behind `drop`, so it comes after the last query.
    DragFinish(drop);
}

void TN_OnSysColorChange(HWND window) {
    // No 3-D controls library to tell here; the status bar repaints.
    TNSESSION* s = Session();
    if (s && s->statusBar && window) InvalidateRect(window, nullptr, TRUE);
}

BOOL TN_OnSetCursor(HWND window, HWND under, UINT, UINT) {
    TNSESSION* s = Session();
    // Once the pointer is over neither the toolbar nor one of its children, the status bar gets
    // its normal text back.
    if (s && s->toolBar && under != s->toolBar && !IsChild(s->toolBar, under)) TN_Frame().TVSTATUS_RestoreMessageText();
    // TRUE ends the handling of the message, so that default processing does not replace the
    // hourglass.
    if (TN_HourglassShown() && TVShowHourglass(window)) return TRUE;
    return FALSE;
}
