// The printer's two windows: the hidden frame that owns the process and
// answers the connection manager, and the operator panel (the main dialog)
// with its commands, the reaction to the library's updates, the operator
// keys, the one-second timer and the orderly close.
#include "hostprint.h"

#include <tvcore32.h>
#include <tvfileio.h>
#include <tvtoolbox.h>
#include <tvzephlo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Creation, Timer and the close share this id. A SetTimer call that repeats it on the same window
// restarts the running timer instead of adding a second one.
constexpr UINT kTimerId = 1;
// writePos counts from the start of the PRT_PAGEBUFFER structure, header included, so a page with
// no text yet has writePos equal to the offset of data, not 0.
constexpr int kPageEmpty = offsetof(PRT_PAGEBUFFER, data);
// Loaded by the first support command and then kept, so later commands reuse the module.
HMODULE gSupHook = nullptr;

// Null until Creation has stored the dialog, which lets the menu helpers below be called at any
// time.
HMENU Menu() { return g_mainDlg ? GetMenu(g_mainDlg) : nullptr; }

void EnableItem(UINT id, bool on) {
    HMENU menu = Menu();
    if (!menu) return;
    EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    // EnableMenuItem changes the state without repainting the menu bar, so the new look of this
    // item needs an explicit redraw.
    if (id == CMD_CONNECT) DrawMenuBar(g_mainDlg);
}

// GetMenuState gives -1 for an id that is not in the menu, so a missing item counts as greyed,
// while a missing menu counts as not greyed. WM_CLOSE relies on this to refuse a close while
// CMD_CONNECT is greyed.
bool ItemGreyed(UINT id) {
    HMENU menu = Menu();
    return menu && (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED);
}

void EnableSysClose(bool on) {
    HMENU sys = g_mainDlg ? GetSystemMenu(g_mainDlg, FALSE) : nullptr;
    if (sys) EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void SetConnectText(UINT stringId) {
    HMENU menu = Menu();
    if (!menu) return;
    // A new text must not undo the item's greying.
    UINT greyed = GetMenuState(menu, CMD_CONNECT, MF_BYCOMMAND) & MF_GRAYED;
    // ModifyMenuA replaces the flags together with the text, which is why the grey bit read above
    // is passed back in.
    ModifyMenuA(menu, CMD_CONNECT, MF_BYCOMMAND | MF_STRING | greyed, CMD_CONNECT, PRT_String(stringId).c_str());
    DrawMenuBar(g_mainDlg);
}

void EnableButton(int id, bool on) {
    HWND button = g_mainDlg ? GetDlgItem(g_mainDlg, id) : nullptr;
    if (button) EnableWindow(button, on ? TRUE : FALSE);
}

void SetButtonText(int id, UINT stringId) {
    if (g_mainDlg) SetDlgItemTextA(g_mainDlg, id, PRT_String(stringId).c_str());
}

bool Lu1() { return g_session->connSettings.luType == 1; }

// The handle is written even when the result is false, so callers must test the result before
// using it. IsWindow is asked each time because the client belongs to another program and may have
// gone since it attached.
bool ClientWindow(HWND* window) {
    *window = reinterpret_cast<HWND>(static_cast<uintptr_t>(g_session->cmgrClientWindow));
    return *window && IsWindow(*window);
}

// Low word the atom, or 0 for none; high word the id the client gave in WM_CMGR_ATTACH.
LPARAM CmgrParam(ATOM atom) { return MAKELPARAM(atom, g_session->cmgrClientId); }

// A failure of the formatter becomes status 8 (intervention required).
int RunFormatter() {
    PRT_ShowJobStatus(1);
    return PRT_FormatJob() ? 8 : 1;
}

// Run at the end of PRT_ProcessUpdate, so that a change already acted on is not acted on again by
// the next update.
void ClearUpdateFlags() {
    uint8_t* flags[] = {&g_session->updateFlag54776, &g_session->updateFlag54777, &g_session->updateFlag54828,
                        &g_session->printStateChanged, &g_session->updateFlag54831, &g_session->bindChanged,
                        &g_session->alarm, &g_session->printDataReady, &g_session->endOfJob};
    for (uint8_t* f : flags) *f = 0;
}

// The library may unbind inside DSCloseConn without a message of its own;
// the unbind is then taken as the next update.
void CloseConnection() {
    DSCloseConn(g_session);
    if (g_session->bindChanged && g_mainDlg) PostMessageA(g_mainDlg, WM_DS_UPDATE, 0, 0);
}

// Only begins the disconnect. The print job and buffer are released later, when PRT_ProcessUpdate
// sees the unbind. A closeReason of 2 makes that update also post WM_CLOSE, so the reason has to
// be stored before the connection is closed.
void StartDisconnect(int closeReason) {
    PRT_SetStatusText(PRT_String(6110).c_str());
    g_session->statusCode = 0;
    EnableItem(CMD_CONNECT, false);
    g_session->closeReason = static_cast<uint16_t>(closeReason);
    CloseConnection();
}

// Never 0, because Timer uses the result as a divisor.
uint16_t Timeout() { return std::max<uint16_t>(g_settings.timeout, 1); }

// Locks Exit, the system Close and Connect for the length of the attempt. The update that reports
// a bind or unbind unlocks them in PRT_ProcessUpdate; a failed open unlocks them here.
void StartConnect(HWND dlg) {
    EnableSysClose(false);
    EnableItem(CMD_EXIT, false);
    EnableItem(CMD_CONNECT, false);
    // While this is set, the end of WM_DS_UPDATE leaves CMD_CONNECT greyed, so an update in the
    // middle of the attempt cannot offer a second connect.
    g_main.connecting = 1;
    PRT_DrawStatusIcon(dlg);
    PRT_PostCmgrState(1, 1, 0);
    if (!DSOpenConn(g_session)) {
        // Nothing will ever bind: the operator must be able to try again or leave.
        g_main.connecting = 0;
        EnableSysClose(true);
        EnableItem(CMD_EXIT, true);
        EnableItem(CMD_CONNECT, true);
        PRT_PostCmgrState(0, 0, 0);
    }
}

// Ends with 2 for disconnect, 1 for disconnect and exit, 0 for cancel. These are not closeReason
// values: Connect turns 1 into reason 2 and 2 into reason 1.
INT_PTR CALLBACK DisconnectProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_DISCONNECT: {
        HWND client;
        if (ClientWindow(&client)) PostMessageA(client, WM_CMGR_STATE, 3, CmgrParam(0));
        EndDialog(dlg, 2);
        return TRUE;
    }
    case IDC_DISCONNECT_EXIT: EndDialog(dlg, 1); return TRUE;
    case IDCANCEL: EndDialog(dlg, 0); return TRUE;
    default: return FALSE;
    }
}

// One menu command with two meanings: it opens the connect dialog while unbound and the disconnect
// dialog while bound.
void Connect(HWND dlg) {
    if (!g_session->bound) {
        if (PRT_ConnectDialog(dlg) == 1) StartConnect(dlg);
        return;
    }
    INT_PTR answer = DialogBoxParamA(g_instance, "DISCONNECT_DLG", dlg, DisconnectProc, 0);
    // Covers a cancelled dialog (0) as well as one that could not be created (0 or -1).
    if (answer <= 0) return;
    HWND client;
    // Sent rather than posted, so the client has dealt with the message before the connection
    // starts to close.
    if (ClientWindow(&client)) SendMessageA(client, WM_CMGR_STATE, 3, CmgrParam(0));
    // A hold does not outlive the session. The library is told status 1 while the connection still
    // exists, and the buttons go back to their released state.
    if (g_main.held) {
        g_main.held = 0;
        g_main.holdPending = 0;
        g_session->printerStatus = 1;
        DSSetPrinterStatus(g_session);
        SetButtonText(IDC_HOLD, 2801);
        EnableButton(IDC_PA1, false);
        EnableButton(IDC_PA2, false);
        EnableButton(IDC_FF, false);
    }
    StartDisconnect(answer == 1 ? 2 : 1);
    // The panel shows the unbound state at once instead of waiting for the library's update, which
    // does the remaining cleanup.
    g_main.iconState = 0;
    PRT_DrawStatusIcon(dlg);
    g_session->bound = 0;
    SetConnectText(50);
    PRT_ShowHostStatus(dlg);
}

// Toggles the hold. During an update the state must not change under the formatter, so the press
// is only noted in holdPending, and WM_DS_UPDATE posts IDC_HOLD again when it has finished. A
// second press before then withdraws the request.
void Hold(HWND dlg) {
    if (g_main.printing) {
        g_main.holdPending = !g_main.holdPending;
        return;
    }
    g_main.held = !g_main.held;
    // A buffer that arrived during the hold was left unanswered by PRT_ProcessUpdate. It is
    // formatted now, and DSSetPrinterStatus gives the library the outstanding answer.
    if (g_main.waitingBuffer) {
        int status = RunFormatter();
        g_session->printerStatus = static_cast<uint16_t>(status);
        g_main.lastStatus = status;
        DSSetPrinterStatus(g_session);
        g_main.waitingBuffer = 0;
    }
    g_main.iconState = g_main.held ? 3 : 0;
    SetButtonText(IDC_HOLD, g_main.held ? 2802 : 2801);
    if (!g_main.held) {
        // Takes back the last real result, replacing the 16 that may have been set while the
        // printer was held.
        g_session->printerStatus = static_cast<uint16_t>(g_main.lastStatus);
        EnableButton(IDC_PA1, false);
        EnableButton(IDC_PA2, false);
        EnableButton(IDC_FF, false);
    } else if (g_main.dataCounter % 2 == 0) {
        SetButtonText(IDC_HOLD, 2803);
        if (Lu1()) {
            EnableButton(IDC_PA1, true);
            EnableButton(IDC_PA2, true);
        }
    }
    EnableButton(2, g_main.held && g_session->bound);
    EnableButton(IDC_FF, g_main.held != 0);
    PRT_DrawStatusIcon(dlg);
    // The request, if there was one, is now carried out; left set, it would toggle the hold again
    // after the next update.
    g_main.holdPending = 0;
}

// Acts only while dataCounter is odd. With an even count it just gives the Hold button back and
// reports nothing to the library.
void CancelPrint() {
    EnableButton(IDC_HOLD, false);
    if (g_main.dataCounter % 2 == 0) {
        EnableButton(IDC_HOLD, true);
        return;
    }
    // The mark stays until Resume clears it, or until Timer does so during an idle hold.
    g_main.cancelMark = 4;
    g_session->printerStatus = 1;
    g_main.lastStatus = 1;
    DSSetPrinterStatus(g_session);
    EnableButton(IDC_RESUME, true);
}

// Text waiting in the page buffer is printed through PRT_OutputText. With nothing waiting, an open
// job has its current page ended and a new one begun; without an open job nothing happens.
void FormFeed() {
    PRT_PAGEBUFFER* page = g_settings.pageBuffer;
    bool empty = !page || page->writePos <= static_cast<uint32_t>(kPageEmpty);
    if (empty) {
        // A new page is begun only after the old one ended successfully.
        if (PRT_JobIsOpen() && PRT_EndPage()) PRT_StartPage();
    } else {
        PRT_OutputText(0);
    }
}

// Shows icon 4 while the key is sent and returns to 3, the held icon, because the PA buttons are
// enabled only during a hold. The Hold button is off meanwhile, so the hold cannot be released
// halfway.
void AttentionKey(HWND dlg, int id) {
    EnableButton(IDC_HOLD, false);
    g_main.iconState = 4;
    PRT_DrawStatusIcon(dlg);
    if (g_settings.sound) MessageBeep(static_cast<UINT>(-1));
    // The library's key number is derived from the button's id, so renumbering IDC_PA1 or IDC_PA2
    // would send different keys.
    DSSendPrinterKey(g_session, id + 27);
    TV_TimeOut(dlg, 50, dlg);
    g_main.iconState = 3;
    PRT_DrawStatusIcon(dlg);
    EnableButton(IDC_HOLD, true);
}

// Reached from the button and from Timer's automatic retry. Setting lastStatus to 1 drops the
// error bit 8, which ends the retries and lets the idle time-out close the print job again.
void Resume() {
    g_session->printerStatus = 1;
    g_main.lastStatus = 1;
    DSSetPrinterStatus(g_session);
    g_main.printerError = 0;
    g_main.cancelMark = 0;
    EnableButton(IDC_RESUME, false);
}

// "Save changes" before New and Open: false when the user cancelled.
bool AskSave(HWND dlg, UINT stringId);
void Save(HWND dlg);
void SaveAs(HWND dlg);

std::string DefaultFolder() {
    char folder[MAX_PATH] = "";
    TVCfgGetDefaultPath(nullptr, TRUE, folder, sizeof folder);
    return folder;
}

bool AskSave(HWND dlg, UINT stringId) {
    // Nothing to lose, so no question. Otherwise No also returns true: the caller goes on and the
    // changes are dropped.
    if (!g_session->modified) return true;
    std::string text = PRT_String(stringId) + g_session->configPath;
    int answer = MessageBoxA(dlg, text.c_str(), g_title, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) Save(dlg);
    return true;
}

void Save(HWND dlg) {
    // Tested before the modified flag, so a configuration without a name can be saved even when
    // nothing has changed.
    if (!g_session->configPath[0]) {
        SaveAs(dlg);
        return;
    }
    if (!g_session->modified) return;
    std::string path = g_session->configPath;
    // After a failed write the flag stays set, so the next New, Open or close asks again.
    if (PRT_SaveConfig(path.c_str())) g_session->modified = 0;
}

void SaveAs(HWND dlg) {
    char path[MAX_PATH] = "";
    std::string start = g_session->configPath[0] ? std::string(g_session->configPath)
                                                  : DefaultFolder() + PRT_String(506);
    PRT_CopyField(path, 81, start.c_str());
    // The printer's command line splits at blanks and '-': the path is quoted
    // so that a folder such as "My Printers" or a name with '-' stays whole.
    if (!TV_DlgIcon(dlg, "-i -f \"%s\"", g_title, 0, path, sizeof path)) return;
    // The names are compared without regard to case, because deleting the target would otherwise
    // destroy the current file itself. For a different name, the current file is copied first, so
    // its other entries are carried along before PRT_SaveConfig writes the settings over the copy.
    if (lstrcmpiA(path, g_session->configPath) != 0) {
        DeleteFileA(path);
        if (g_session->configPath[0]) CopyFileA(g_session->configPath, path, FALSE);
        PRT_UpdateTitle(dlg);
    }
    if (PRT_SaveConfig(path)) g_session->modified = 0;
    PRT_UpdateTitle(dlg);
}

// The order matters: the questions come first, and cancelling either one leaves the configuration
// untouched. No to the first question keeps the connection and still goes on to the new
// configuration.
void NewConfig(HWND dlg) {
    if (g_session->bound) {
        int answer = MessageBoxA(dlg, PRT_String(904).c_str(), g_title, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDCANCEL) return;
        // The reason already stored is passed back unchanged, so New does not itself ask for the
        // program to end after the unbind.
        if (answer == IDYES) StartDisconnect(g_session->closeReason);
    }
    if (!AskSave(dlg, 900)) return;
    // With no name, the next Save goes to SaveAs instead of overwriting the old file. The
    // remembered name is emptied for the same reason.
    g_session->configPath[0] = '\0';
    TVCfgWriteName("HOSTPRINT", "HOSTPRINT", "");
    PRT_UpdateTitle(dlg);
    g_session->modified = 1;
    PRT_DefaultConfig();
}

// The filter texts use their last character to separate their parts.
std::string Filter(UINT id) {
    // The open dialog wants its filter parts ended by a NUL and the list by one more. For example
    // "Text|*.txt|" has '|' as its last character, becomes "Text", NUL, "*.txt", NUL, and gets the
    // closing NUL appended, 12 characters in all.
    std::string f = PRT_String(id);
    // back() must not be called on an empty string; two NULs form an empty list.
    if (f.empty()) return std::string(2, '\0');
    char sep = f.back();
    for (char& c : f)
        if (c == sep) c = '\0';
    f.push_back('\0');
    return f;
}

// Replaces the running configuration. Up to the file dialog's OK nothing has changed, so a cancel
// there has no effect on the session.
void OpenConfig(HWND dlg) {
    if (!AskSave(dlg, 900)) return;
    char folder[MAX_PATH] = "", name[MAX_PATH] = "";
    if (g_session->configPath[0]) {
        TV_GetFilePath(g_session->configPath, folder);
        TV_GetFileName(g_session->configPath, name);
    } else {
        PRT_CopyField(folder, sizeof folder, DefaultFolder().c_str());
    }
    std::string filter = Filter(903), title = PRT_String(902);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dlg;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    // Used both ways: the present file name goes in as the suggestion, and the full path comes
    // back in the same buffer.
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return;
    // The old name is kept before it is overwritten on the next line.
    if (g_session->configPath[0]) PRT_SetField(g_session->previousConfigPath, g_session->configPath);
    PRT_SetField(g_session->configPath, name);
    TVCfgWriteName("HOSTPRINT", "HOSTPRINT", g_session->configPath);
    // It is given no path, so configPath has to hold the new name before this call.
    PRT_LoadConfig();
    // A file may hold any time-out; 0 means the default, as at creation.
    if (g_settings.timeout == 0) g_settings.timeout = 30;
    g_session->modified = 0;
    PRT_UpdateTitle(dlg);
    // Without the flag, WM_GETMINMAXINFO would pin the window to its present size and the size
    // from the new file could not be applied.
    g_main.layingOut = 1;
    // Left, top, width, height: the last two are sizes, not the right and bottom edges. A width or
    // height of 0 means the file gave no usable window, and the present one is kept.
    const int32_t* r = g_session->windowRect;
    if (r[2] > 0 && r[3] > 0) MoveWindow(dlg, r[0], r[1], r[2], r[3], TRUE);
    g_main.layingOut = 0;
    PostMessageA(dlg, WM_COMMAND, CMD_LAYOUT, 0);
}

// Switches between printer and file; an empty printFile means the printer. In both directions the
// open job is closed before the name changes, so that it ends at the destination where it began.
void PrintToFile(HWND dlg) {
    if (!g_settings.printFile[0]) {
        char name[MAX_PATH] = "";
        if (!PRT_AskPrintFile(dlg, name, sizeof name)) return;
        PRT_ClosePrintJob(1);
        PRT_SetField(g_settings.printFile, name);
    } else {
        if (MessageBoxA(dlg, PRT_String(2810).c_str(), g_title, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
        PRT_ClosePrintJob(1);
        g_settings.printFile[0] = '\0';
    }
    g_session->modified = 1;
    PRT_ShowPrinterInfo();
}

void Help(HWND dlg) {
    if (!WinHelpA(dlg, PRT_String(IDS_HELPFILE).c_str(), HELP_FINDER, 0)) {
        MessageBoxA(dlg, PRT_String(2).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Makes the close send HELP_QUIT, which tells the help program that this window no longer
    // needs it.
    g_main.helpUsed = 1;
}

void SupportHook(UINT command) {
    // The library is optional. If it cannot be loaded the command does nothing, and the next
    // support command tries again.
    if (!gSupHook) gSupHook = LoadLibraryA("TVSUPHOOK.DLL");
    if (!gSupHook) return;
    // The function is looked up by its ordinal, 104, not by a name.
    auto hook = reinterpret_cast<PFN_SUPHOOK>(GetProcAddress(gSupHook, MAKEINTRESOURCE(104)));
    if (hook) hook(0, command, g_session->configPath);
}

// Close from the bound check on: false when the dialog stays open.
bool CloseFromStep3(HWND dlg) {
    // A bound session cannot be closed in one go. Yes starts a disconnect with reason 2 and the
    // dialog stays; the unbind update then posts WM_CLOSE, and this function runs a second time
    // with bound off and gets past this check.
    if (g_session->bound) {
        int answer = MessageBoxA(dlg, PRT_String(916).c_str(), g_title, MB_YESNO | MB_ICONEXCLAMATION);
        if (answer == IDYES) StartDisconnect(2);
        return false;
    }
    if (g_session->modified) {
        // A configuration with a file is named in the question; one without gets a text of its
        // own.
        std::string text = g_session->configPath[0] ? PRT_String(905) + g_session->configPath : PRT_String(906);
        int answer = MessageBoxA(dlg, text.c_str(), g_title, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL) return false;
        if (answer == IDYES) Save(dlg);
    }
    DSDetach(g_session);
    g_session->bound = 0;
    // From here on WM_DS_UPDATE is swallowed, so a late update cannot touch the buffers freed
    // below.
    g_main.closing = 1;
    if (g_links) ZEPHLO_Destroy(g_links);
    // A zero handle stops EmuWndProc from offering further messages to the destroyed links.
    g_links = 0;
    PRT_ReleaseSessionNames();
    // Only a close that goes ahead, and only into a file that has a name,
    // writes the version marks, the window and the font.
    if (g_session->initialised && g_session->configPath[0]) {
        const char* path = g_session->configPath;
        std::string version = PRT_String(5400);
        WritePrivateProfileStringA(version.c_str(), PRT_String(5401).c_str(), "470", path);
        WritePrivateProfileStringA(version.c_str(), PRT_String(5402).c_str(), PRT_String(5403).c_str(), path);
        char window[64];
        const int32_t* r = g_session->windowRect;
        // Written as left, top, width and height, for example "10 20 400 300".
        std::snprintf(window, sizeof window, "%d %d %d %d", r[0], r[1], r[2], r[3]);
        std::string terminal = PRT_String(826);
        WritePrivateProfileStringA(terminal.c_str(), PRT_String(829).c_str(), window, path);
        int32_t height = g_settings.fontHeight, weight = static_cast<int32_t>(g_settings.fontWeight);
        // printerFont holds a LOGFONTA as raw bytes. lfHeight is at offset 0, and lfWeight at 16,
        // after four 4-byte fields (height, width, escapement, orientation). The current values
        // are put there before the whole font is written.
        std::memcpy(g_session->printerFont, &height, 4);
        std::memcpy(g_session->printerFont + 16, &weight, 4);
        PRT_WriteFontKey(reinterpret_cast<const LOGFONTA*>(g_session->printerFont), terminal.c_str(), path);
    }
    // The job is closed first, while its fonts and buffers still exist.
    PRT_ClosePrintJob(1);
    PRT_DeletePageFonts();
    PRT_FreePageBuffer();
    PRT_ReleasePrintBuffer();
    PRT_FreePrinterSelection();
    if (g_main.helpUsed) WinHelpA(dlg, PRT_String(IDS_HELPFILE).c_str(), HELP_QUIT, 0);
    KillTimer(dlg, kTimerId);
    // Posted, because the frame's WM_CLOSE destroys this dialog, and that should not happen while
    // one of its own messages is being handled.
    if (g_frame) PostMessageA(g_frame, WM_CLOSE, 0, 0);
    return true;
}

// Sets up the panel on WM_INITDIALOG. g_mainDlg comes first because the menu and button helpers do
// nothing without it.
void Creation(HWND dlg) {
    g_mainDlg = dlg;
    PRT_LoadStatusIcons();
    if (g_newShell) SendMessageA(dlg, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(PRT_StatusIcon(0)));
    DSSetTermHandle(g_session, dlg);
    g_session->minimised = IsIconic(dlg) ? 1 : 0;
    PRT_CreateStatusBar(dlg);
    // Clears the state left from before, so it has to precede the fields set below and the connect
    // at the end, which sets connecting.
    g_main = PRT_MAINSTATE{};
    PRT_ShowHostStatus(dlg);
    g_main.idleCounting = 1;
    if (g_settings.timeout == 0) g_settings.timeout = 30;
    // These buttons make sense only during a hold or after an error; Hold, Timer and
    // PRT_ProcessUpdate enable them when needed.
    for (int id : {IDC_PA1, IDC_PA2, 2, IDC_FF, IDC_RESUME}) EnableButton(id, false);
    SetDlgItemTextA(dlg, IDC_IDLE_TEXT, "0");
    SetDlgItemTextA(dlg, IDC_JOB_TEXT, PRT_String(936).c_str());
    SetButtonText(IDC_BASE, g_settings.onlineInfo ? 2850 : 2851);
    SetTimer(dlg, kTimerId, 1000, nullptr);
    // Created during start-up, the program connects once the command line's
    // profile is loaded (PRT_WinMain); created later, at once.
    if (g_session->initialised) PRT_ConnectAtStart(dlg);
    // Posted, so the layout runs after the initialisation has returned.
    PostMessageA(dlg, WM_COMMAND, CMD_LAYOUT, 0);
}

// Runs once a second. WM_DS_UPDATE sets idleCounting to 0, so the first tick after an update
// restarts the count at 0 and later ticks add one each. With a time-out of 30 the job is closed on
// the tick that brings the count to 30.
void Timer(HWND dlg) {
    const bool wasCounting = g_main.idleCounting != 0;
    if (!wasCounting) {
        g_main.idleSeconds = 0;
    } else {
        ++g_main.idleSeconds;
        const unsigned timeout = Timeout();
        // Equality, not "at least", makes this happen once per idle period. The job is left open
        // after an error, during output or a font dialog, and when printing to a file.
        if (g_main.idleSeconds == timeout && !(g_main.lastStatus & 8) && !g_main.fontDialogOpen && !g_main.printing &&
            !PRT_Outputting() && !g_settings.printFile[0])
            PRT_ClosePrintJob(1);
        // For a time-out of 30 this gives 15, so a held panel is refreshed at 15, 30, 45 and so
        // on. A time-out of 1 would give 0, which is raised to 1 because it is used as a divisor.
        const unsigned half = std::max(timeout / 2, 1u);
        // After half the time-out without data, a held printer offers its keys whatever
        // dataCounter says, which covers a hold that began with an odd count.
        if (g_main.held && g_main.idleSeconds % half == 0) {
            g_main.cancelMark = 0;
            EnableButton(IDC_HOLD, true);
            SetButtonText(IDC_HOLD, 2803);
            if (Lu1()) {
                EnableButton(IDC_PA1, true);
                EnableButton(IDC_PA2, true);
            }
            EnableButton(2, true);
            EnableButton(IDC_FF, true);
        }
    }
    PRT_ShowHostStatus(dlg);
    PRT_ShowJobStatus(wasCounting ? 0 : 1);
    // Counting resumes with the next tick unless another update turns it off first.
    g_main.idleCounting = 1;
    // Restarts the second from here, so time spent in the work above does not bring the next tick
    // forward.
    SetTimer(dlg, kTimerId, 1000, nullptr);
    // Automatic recovery after an error. With a time-out of 30 it is tried at idle seconds 1, 31,
    // 61 and so on. PRT_EndPage stands last because it acts on the job and must be called only
    // when the other conditions hold.
    if ((g_main.lastStatus & 8) && g_settings.onPrintError == 1 && !g_main.fontDialogOpen && !PRT_Outputting() &&
        g_main.idleSeconds % Timeout() == 1 && PRT_EndPage()) {
        PRT_StartPage();
        g_main.lastStatus = 1;
        // Resume then tells the library that the printer is ready and clears the error marks.
        PostMessageA(dlg, WM_COMMAND, IDC_RESUME, 0);
    }
}

// Called each time the menu is about to open, so code that changes these settings need not keep
// the check marks up to date itself.
void InitMenu(HMENU menu) {
    CheckMenuItem(menu, CMD_STATUS_BAR, MF_BYCOMMAND | (g_session->statusBarShown ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, CMD_SOUND, MF_BYCOMMAND | (g_settings.sound ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, CMD_PRINT_TO_FILE, MF_BYCOMMAND | (g_settings.printFile[0] ? MF_CHECKED : MF_UNCHECKED));
    EnableMenuItem(menu, CMD_SAVE, MF_BYCOMMAND | (g_session->modified ? MF_ENABLED : MF_GRAYED));
    // While bound, these settings can be changed only during a hold, when arriving data waits
    // instead of being formatted.
    const bool locked = g_session->bound && !g_main.held;
    for (UINT id : {CMD_PREFERENCES, CMD_INTERNATIONAL, CMD_PRINT_TO_FILE, CMD_PRINT_SETUP})
        EnableMenuItem(menu, id, MF_BYCOMMAND | (locked ? MF_GRAYED : MF_ENABLED));
}

// Serves the menu, the buttons and the commands the program posts to itself. False means the id is
// unknown and the dialog's default handling goes on.
bool Command(HWND dlg, UINT id) {
    if (id >= 700 && id <= 706) {
        SupportHook(id);
        return true;
    }
    switch (id) {
    case CMD_NEW: NewConfig(dlg); return true;
    case CMD_OPEN: OpenConfig(dlg); return true;
    case CMD_SAVE: Save(dlg); return true;
    case CMD_SAVE_AS: SaveAs(dlg); return true;
    case CMD_PRINT_SETUP: PRT_PrintSetup(dlg, 0); return true;
    case CMD_PRINT_TO_FILE: PrintToFile(dlg); return true;
    // Takes the same way as the system Close, so the check for a greyed CMD_CONNECT and the
    // questions apply here too.
    case CMD_EXIT: PostMessageA(dlg, WM_CLOSE, 0, 0); return true;
    case CMD_LOG:
        // The byte is addressed by its offset in the session, so this line depends on the
        // structure's layout staying as it is.
        reinterpret_cast<uint8_t*>(g_session)[43496] = 0;
        DSOpenLog(g_session, 8);
        return true;
    case IDC_PA1:
    case IDC_PA2: AttentionKey(dlg, static_cast<int>(id)); return true;
    case IDC_FF: FormFeed(); return true;
    case 2: CancelPrint(); return true;
    case IDC_HOLD: Hold(dlg); return true;
    case IDC_BASE:
        g_settings.onlineInfo = !g_settings.onlineInfo;
        SetButtonText(IDC_BASE, g_settings.onlineInfo ? 2850 : 2851);
        g_session->modified = 1;
        // The layout is posted rather than called, so the command finishes before the window is
        // rearranged.
        PostMessageA(dlg, WM_COMMAND, CMD_LAYOUT, 0);
        return true;
    case CMD_SOUND:
        g_settings.sound = !g_settings.sound;
        g_session->modified = 1;
        return true;
    case CMD_PREFERENCES: PRT_PrefDialog(dlg); return true;
    case CMD_PROFILES: PRT_ProfileDialog(dlg); return true;
    case CMD_STATUS_BAR:
        g_session->statusBarShown = !g_session->statusBarShown;
        g_session->modified = 1;
        PostMessageA(dlg, WM_COMMAND, CMD_LAYOUT, 0);
        return true;
    case CMD_INTERNATIONAL:
        if (PRT_InternationalDialog(dlg)) EnableItem(CMD_SAVE, true);
        return true;
    case CMD_CONNECT: Connect(dlg); return true;
    case CMD_HELP: Help(dlg); return true;
    case CMD_ABOUT: PRT_AboutBox(dlg); return true;
    case IDC_RESUME: Resume(); return true;
    case CMD_LAYOUT: PRT_Layout(dlg); return true;
    case CMD_DRAW_ICON: PRT_DrawStatusIcon(dlg); return true;
    default: return false;
    }
}

}  // namespace

void PRT_ConnectAtStart(HWND dlg) {
    if (!g_session->connectAtStart) return;
    // Cleared before connecting, so the automatic connect happens once, whichever of the two
    // callers comes first.
    g_session->connectAtStart = 0;
    SetConnectText(50);
    StartConnect(dlg);
}

// May be called repeatedly: the handle and pointer are set to null, and FormFeed treats a null
// page as an empty one.
void PRT_FreePageBuffer() {
    if (g_settings.pageBufferHandle) {
        GlobalUnlock(g_settings.pageBufferHandle);
        GlobalFree(g_settings.pageBufferHandle);
    }
    g_settings.pageBufferHandle = nullptr;
    g_settings.pageBuffer = nullptr;
}

// Ends the use of the print buffer for both kinds. Only the LU type 1 buffer (kind 2) has a handle
// to free; for LU type 3 printData points into the session's own printArea, so dropping the
// pointer is enough. A bufferKind of 0 means that no buffer is set up.
void PRT_ReleasePrintBuffer() {
    if (g_main.bufferHandle) {
        GlobalUnlock(g_main.bufferHandle);
        GlobalFree(g_main.bufferHandle);
    }
    g_main.bufferHandle = nullptr;
    if (g_session) g_session->printData = nullptr;
    g_main.bufferKind = 0;
}

// Builds the text that describes this session to the connection manager, its parts separated by
// '#'. With title T, no configuration file and host h it begins "CMGR:#T## h#". The resource is
// the host for connType 0, otherwise the text shown on the panel.
std::string PRT_SessionAtomText(int withLu) {
    std::string resource;
    if (g_session->connSettings.connType == 0) {
        resource = g_session->connSettings.host;
    } else {
        char text[81] = "";
        if (g_mainDlg) GetDlgItemTextA(g_mainDlg, IDC_RESOURCE_TEXT, text, sizeof text);
        resource = text;
    }
    std::string device = "IBM3287";
    // The LU type is added on request, and only while a print buffer is set up.
    if (withLu && g_main.bufferKind) device += g_session->connSettings.luType == 3 ? " LU3" : " LU1";
    std::string text = std::string("CMGR:#") + g_title + "#" + g_session->configPath + "# " + resource + "#" + device +
                       "# #";
    // A global atom holds at most 255 characters.
    if (text.size() > 255) text.resize(255);
    return text;
}

// Reports a state to the attached client, if there is one. In this program 0 stands for unbound, 1
// for connecting, 2 for bound, 3 for a disconnect asked for by the operator, and 4 for the frame
// closing.
void PRT_PostCmgrState(int state, int withAtom, int withLu) {
    HWND client;
    if (!g_session || !ClientWindow(&client)) return;
    ATOM atom = withAtom ? GlobalAddAtom(PRT_SessionAtomText(withLu).c_str()) : 0;
    // A posted atom passes to the receiver. If the post fails nobody else will delete it, and the
    // global atom would outlive the program.
    if (!PostMessageA(client, WM_CMGR_STATE, static_cast<WPARAM>(state), CmgrParam(atom)) && atom)
        GlobalDeleteAtom(atom);
}

// Takes the library's news and acts on it in a fixed order: bind, print state, data, end of job.
// The order lets one update set up the buffer and then format data into it. The result becomes
// lastStatus, where bit 8 marks an error.
int PRT_ProcessUpdate() {
    if (!g_session->initialised) return 0;
    HWND dlg = g_mainDlg;
    PRT_SESSION* s = g_session;
    DSGetUpdate(s);
    int result = 0;
    if (s->alarm) MessageBeep(0);

    if (s->bindChanged) {
        if (s->bound) {
            EnableSysClose(true);
            EnableItem(CMD_EXIT, true);
            SetConnectText(51);
            g_main.connectTime = static_cast<int64_t>(std::time(nullptr));
            PRT_SetStatusText(PRT_String(801).c_str());
            s->statusCode = 0;
        } else {
            // Posted, so the close runs after the cleanup below. That also matters because
            // WM_CLOSE is ignored while CMD_CONNECT is greyed, and the item is enabled again
            // further down.
            if (s->connSettings.exitOnDisconnect || s->closeReason == 2) {
                if (dlg) PostMessageA(dlg, WM_CLOSE, 0, 0);
                s->closeReason = 0;
            }
            g_main.connectTime = 0;
            EnableItem(CMD_CONNECT, true);
            SetConnectText(50);
            s->printStateAux = 0;
            // An unbind with a status code is an error: it beeps, and the status text stays for
            // the operator. Without a code the text is cleared.
            if (s->statusCode) {
                s->statusCode = 702;
                MessageBeep(0);
            }
            EnableItem(CMD_EXIT, true);
            EnableSysClose(true);
            PRT_ReleasePrintBuffer();
            PRT_ClosePrintJob(1);
            s->printerStatus = 0;
            s->printState = 0;
            if (!s->statusCode) PRT_SetStatusText("");
        }
        g_main.connecting = 0;
        HWND client;
        if (ClientWindow(&client)) {
            // The client gets the outcome of the attempt announced by StartConnect, and for a bind
            // the connect time as well.
            PostMessageA(client, WM_CMGR_STATE, s->bound ? 2 : 0, CmgrParam(0));
            if (s->bound)
                PostMessageA(client, WM_CMGR_INFO, s->cmgrClientId, static_cast<LPARAM>(g_main.connectTime));
        }
        PRT_UpdateTitle(dlg);
        if (dlg) InvalidateRect(dlg, nullptr, TRUE);
        EnableItem(CMD_CONNECT, true);
        EnableItem(CMD_EXIT, true);
        EnableSysClose(true);
        PRT_ShowHostStatus(dlg);
        PRT_RegisterShortName();
        PRT_SetWindowIcon();
    }

    if (s->printStateChanged) {
        bool setUp = false;
        // States 3 and 6 ask for printing. The buffer is set up once; while bufferKind is set, a
        // repeated request leaves it alone.
        if ((s->printState == 3 || s->printState == 6) && !g_main.bufferKind) {
            bool ok = false;
            PRT_CONNSETTINGS& c = s->connSettings;
            if (c.luType == 1 && c.lu1BufferSize) {
                // Four bytes are allocated for each unit of lu1BufferSize, so 4096 gives 16384.
                // The cast comes before the multiplication, so the product is computed in SIZE_T.
                HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(c.lu1BufferSize) * 4);
                uint8_t* data = h ? static_cast<uint8_t*>(GlobalLock(h)) : nullptr;
                if (data) {
                    g_main.bufferHandle = h;
                    s->printData = data;
                    g_main.bufferKind = 2;
                    g_main.lu1Carried = 0;
                    ok = true;
                } else if (h) {
                    // The block was allocated but could not be locked; it is freed here because no
                    // handle to it is kept.
                    GlobalFree(h);
                }
            } else if (c.luType == 3) {
                // No allocation: the data stays in the session's own area, and bufferHandle
                // remains null. A negative length is taken as 0.
                s->printData = s->printArea;
                g_main.bufferKind = 3;
                c.lu1BufferSize = static_cast<uint32_t>(std::max<int16_t>(s->lu3DataLength, 0));
                ok = true;
            }
            PRT_CopyPageFormat();
            // No usable buffer, or an LU type other than 1 and 3: the request is answered with
            // state 0 and no job is opened.
            if (!ok) {
                g_main.bufferKind = 0;
                s->printState = 0;
            } else {
                s->printState = 1;
                PRT_OpenPrintJob(1);
                g_main.dataCounter = 0;
            }
            s->printerStatus = s->printState;
            result = s->printState;
            // printState is now 1 or 0, neither 3 nor 6, so without this mark the next test would
            // release the buffer that has just been set up.
            setUp = true;
        }
        if (s->printState != 3 && s->printState != 6 && !setUp && g_main.bufferKind) {
            PRT_ReleasePrintBuffer();
            s->printerStatus = 0;
            s->printState = 0;
            if (PRT_JobIsOpen()) {
                PRT_ShowJobStatus(1);
                PRT_ClosePrintJob(1);
                PRT_ShowJobStatus(0);
            }
        }
        PRT_ShowHostStatus(dlg);
    }

    if (s->printDataReady && g_main.bufferKind) {
        // During a hold the data is kept and the status is 16, but DSSetPrinterStatus is not
        // called. Hold gives that answer once it has formatted the buffer.
        if (g_main.held) {
            g_main.waitingBuffer = 1;
            s->printerStatus = 16;
            if (Lu1()) {
                EnableButton(IDC_PA1, true);
                EnableButton(IDC_PA2, true);
            }
            EnableButton(IDC_FF, true);
            EnableButton(2, true);
            EnableButton(IDC_HOLD, true);
            SetButtonText(IDC_HOLD, 2803);
        } else {
            result = RunFormatter();
            s->printerStatus = static_cast<uint16_t>(result);
            g_main.waitingBuffer = 0;
            DSSetPrinterStatus(s);
            // With onPrintError 2 the operator must resume by hand; setting 1 leaves the retry to
            // Timer.
            if (g_settings.onPrintError == 2 && (result == 8 || g_main.printerError || g_main.cancelMark))
                EnableButton(IDC_RESUME, true);
        }
    }

    if (s->endOfJob) {
        PRT_ShowJobStatus(1);
        PRT_ClosePrintJob(1);
        PRT_ShowJobStatus(0);
        if (!s->minimised) PRT_ShowPrinterInfo();
    }
    ClearUpdateFlags();
    return result;
}

// The hidden frame's procedure. It answers the connection manager and the system, and passes what
// concerns the panel on to the dialog.
extern "C" LRESULT CALLBACK FrameWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CMGR_ATTACH:
        if (!g_session) return 0;
        // The sender's window comes in wParam and its id in the low word of lParam. Both must be
        // stored before ClientWindow and CmgrParam are used below.
        g_session->cmgrClientId = LOWORD(lParam);
        g_session->cmgrClientWindow = static_cast<uint32_t>(wParam);
        {
            HWND client;
            if (ClientWindow(&client)) {
                PostMessageA(client, WM_CMGR_STATE, g_session->bound ? 2 : 0, CmgrParam(0));
                if (g_session->bound)
                    PostMessageA(client, WM_CMGR_INFO, g_session->cmgrClientId,
                                 static_cast<LPARAM>(g_main.connectTime));
            }
        }
        // The atom is the reply to the sender, so it is not deleted here.
        return GlobalAddAtom(PRT_SessionAtomText(0).c_str());
    case WM_CMGR_CLOSE:
        if (g_mainDlg) PostMessageA(g_mainDlg, WM_CMGR_CLOSE, wParam, lParam);
        return 1;
    case WM_SYSCOMMAND:
        if (g_mainDlg) PostMessageA(g_mainDlg, WM_SYSCOMMAND, wParam, lParam);
        return 1;
    case WM_QUERYDRAGICON:
        PRT_ForgetDrawnIcon();
        return reinterpret_cast<LRESULT>(PRT_StatusIcon(PRT_ChooseStatusIcon()));
    case WM_QUERYENDSESSION:
        // With no bound session the dialog is closed synchronously, before the system is told that
        // it may end. A bound session refuses, and the operator is told why.
        if (!g_session || !g_session->bound) {
            if (g_mainDlg) SendMessageA(g_mainDlg, WM_CLOSE, 0, 0);
            return 1;
        }
        MessageBoxA(wnd, PRT_String(2830).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    case WM_CLOSE: {
        // The dialog goes first, then the status bar and icons it uses, and the frame last, since
        // its WM_DESTROY ends the message loop.
        if (g_mainDlg && IsWindow(g_mainDlg)) DestroyWindow(g_mainDlg);
        g_mainDlg = nullptr;
        PRT_DestroyStatusBar();
        PRT_ReleaseStatusIcons();
        HWND client;
        if (g_session && ClientWindow(&client)) PostMessageA(client, WM_CMGR_STATE, 4, CmgrParam(0));
        DestroyWindow(wnd);
        return 1;
    }
    case WM_DESTROY:
        g_frame = nullptr;
        PostQuitMessage(0);
        return 0;
    default: return DefWindowProcA(wnd, msg, wParam, lParam);
    }
}

// The panel's dialog procedure. The links see each message first and may answer it; what they
// leave comes here, where TRUE means handled and FALSE lets the dialog manager go on.
extern "C" INT_PTR CALLBACK EmuWndProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_links) {
        BOOL handled = FALSE;
        LRESULT answer = ZEPHLO_OfferMessage(g_links, dlg, msg, wParam, lParam, &handled);
        if (handled) return static_cast<INT_PTR>(answer);
    }
    if (msg == WM_INITDIALOG) {
        Creation(dlg);
        return TRUE;
    }
    // The cases below read the session without testing it again.
    if (!g_session) return FALSE;
    if (g_session->bound) g_main.connecting = 0;
    switch (msg) {
    case WM_COMMAND: return Command(dlg, LOWORD(wParam)) ? TRUE : FALSE;
    case WM_DS_UPDATE:
        if (g_main.closing) return TRUE;
        // An update that comes while one is being processed (inside the
        // print-to-file question, the output-error dialog or the printer
        // set-up) waits for it: taken now, it would act on the flags of the
        // one still running and release the print buffer it is setting up.
        if (g_main.printing) {
            g_main.updateDeferred = 1;
            return TRUE;
        }
        // Greyed during the update, which also makes WM_CLOSE a no-op until the item is enabled
        // again.
        EnableItem(CMD_CONNECT, false);
        g_main.printing = 1;
        // Tells Timer that there was activity, so the idle count starts again.
        g_main.idleCounting = 0;
        g_main.lastStatus = PRT_ProcessUpdate();
        g_main.printing = 0;
        if (g_main.updateDeferred) {
            // However many updates came in meanwhile, one message is enough, because
            // PRT_ProcessUpdate fetches the library's current state.
            g_main.updateDeferred = 0;
            PostMessageA(dlg, WM_DS_UPDATE, 0, 0);
        }
        // Carries out a Hold pressed while printing was set; posted, it runs after this update has
        // returned.
        if (g_main.holdPending) PostMessageA(dlg, WM_COMMAND, IDC_HOLD, 0);
        // The item stays greyed during a connection attempt, and for connType 4 while the session
        // is unbound with a printer status other than 1.
        if (!g_main.connecting && !(g_session->connSettings.connType == 4 && g_session->printerStatus != 1 &&
                                    !g_session->bound))
            EnableItem(CMD_CONNECT, true);
        return TRUE;
    case WM_DS_STATUS: {
        // A global atom name has at most 255 characters, so the text and its NUL fit.
        char text[257] = "";
        ATOM atom = static_cast<ATOM>(wParam);
        if (GlobalGetAtomName(atom, text, sizeof text) > 0) PRT_SetStatusText(text);
        // The sender hands the atom over, so it is deleted here whether or not its text could be
        // read.
        GlobalDeleteAtom(atom);
        // A dialog procedure's own return value only says "handled"; the 1 for the sender must be
        // placed in DWLP_MSGRESULT.
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 1);
        return TRUE;
    }
    // Unlike WM_CLOSE, the connection manager's request is not held back by a greyed CMD_CONNECT.
    case WM_CMGR_CLOSE: CloseFromStep3(dlg); return TRUE;
    case WM_CLOSE:
        if (ItemGreyed(CMD_CONNECT)) return TRUE;
        CloseFromStep3(dlg);
        return TRUE;
    case WM_TIMER:
        if (wParam == kTimerId) Timer(dlg);
        return TRUE;
    case WM_INITMENU: InitMenu(reinterpret_cast<HMENU>(wParam)); return TRUE;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of wParam itself, so they are masked off before the
        // comparison.
        if ((wParam & 0xFFF0) == SC_MINIMIZE) {
            g_session->minimised = 1;
        } else if ((wParam & 0xFFF0) == SC_RESTORE && g_session->minimised) {
            // The flag is cleared before the layout and the update, which both depend on whether
            // the window is minimised or shown.
            g_session->minimised = 0;
            SendMessageA(dlg, WM_COMMAND, CMD_LAYOUT, 0);
            g_main.lastStatus = PRT_ProcessUpdate();
            return TRUE;
        }
        return FALSE;
    case WM_PAINT:
        // The minimised window is painted completely here, hence BeginPaint and EndPaint; the
        // normal one is left to the dialog manager.
        if (g_session->minimised) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(dlg, &ps);
            RECT r{2, 2, GetSystemMetrics(SM_CXICON) + 2, GetSystemMetrics(SM_CYICON) + 2};
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
            HICON icon = PRT_StatusIcon(PRT_ChooseStatusIcon());
            if (icon) DrawIcon(dc, 2, 2, icon);
            EndPaint(dlg, &ps);
            return TRUE;
        } else {
            HWND frame = GetDlgItem(dlg, IDC_ICON_FRAME);
            if (frame)
                SetWindowPos(frame, nullptr, 0, 0, GetSystemMetrics(SM_CXICON) + 4, GetSystemMetrics(SM_CYICON) + 4,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            // The paint wipes the icon, so the record of the one drawn is dropped, and a posted
            // command draws it again after the default painting.
            PRT_ForgetDrawnIcon();
            PostMessageA(dlg, WM_COMMAND, CMD_DRAW_ICON, 0);
            return FALSE;
        }
    case WM_MOVE:
        // The window's own corner, not its client area's: the layout moves
        // the window back to this place.
        if (!g_session->minimised && !IsIconic(dlg)) {
            RECT r;
            GetWindowRect(dlg, &r);
            g_session->windowRect[0] = r.left;
            g_session->windowRect[1] = r.top;
        }
        return FALSE;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) {
            RECT r;
            GetWindowRect(dlg, &r);
            g_session->windowRect[0] = r.left;
            g_session->windowRect[1] = r.top;
            g_session->minimised = 0;
            const int32_t* w = g_session->windowRect;
            // Brings a restored window back to the stored size. MoveWindow sends WM_SIZE again
            // from inside this handler, and layingOut keeps that inner call from moving the window
            // once more.
            if (!g_main.layingOut && w[2] > 0 && w[3] > 0 &&
                (r.right - r.left != w[2] || r.bottom - r.top != w[3])) {
                g_main.layingOut = 1;
                MoveWindow(dlg, w[0], w[1], w[2], w[3], TRUE);
                g_main.layingOut = 0;
            }
            PostMessageA(dlg, WM_COMMAND, CMD_DRAW_ICON, 0);
            return TRUE;
        }
        if (wParam == SIZE_MINIMIZED) g_session->minimised = 1;
        return FALSE;
    // Minimum and maximum are both set to the present size, so the operator cannot resize the
    // panel. Program moves made under layingOut are exempt.
    case WM_GETMINMAXINFO:
        if (!g_main.layingOut && !g_session->minimised) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            RECT r;
            GetWindowRect(dlg, &r);
            POINT size{r.right - r.left, r.bottom - r.top};
            if (size.x > 0 && size.y > 0) {
                info->ptMaxSize = size;
                info->ptMinTrackSize = size;
                info->ptMaxTrackSize = size;
            }
        }
        return FALSE;
    // Forces a size change back to the stored width and height; pure moves, marked SWP_NOSIZE,
    // pass unchanged. A new size must therefore be in windowRect before the window is resized, as
    // OpenConfig arranges by loading the file first.
    case WM_WINDOWPOSCHANGING:
        if (!g_session->minimised && g_session->windowRect[2] > 0 && g_session->windowRect[3] > 0) {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            if (!(pos->flags & SWP_NOSIZE)) {
                pos->cx = g_session->windowRect[2];
                pos->cy = g_session->windowRect[3];
            }
            return TRUE;
        }
        return FALSE;
    case WM_QUERYDRAGICON:
        PRT_ForgetDrawnIcon();
        SetWindowLongPtrA(dlg, DWLP_MSGRESULT,
                          reinterpret_cast<LONG_PTR>(PRT_StatusIcon(PRT_ChooseStatusIcon())));
        return TRUE;
    default: break;
    }
    return FALSE;
}
