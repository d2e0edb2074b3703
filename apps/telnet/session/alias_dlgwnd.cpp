// The "Connection Profile" dialog: a page per enabled connection type beside
// the list of every profile; Add, Modify and Delete write the file at once.
#include "alias_dlg.h"
#include "tninit.h"

#include "preferio.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnsettings.h"
#include "tnstrings.h"
#include "tvcode.h"

#include <platform/win32.h>
#include <tvcore32.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <string>

namespace {

// Runs the tabbed profile dialog. ALIAS_DoConnectionProfiles resets gState, lists the frame and
// one page per enabled type, and starts the dialog; FrameProc then passes the list and buttons to
// OnFrameCommand, and PageProc passes page fields to OnPageCommand. FillPage and ReadPage carry a
// profile between the record and the controls of the page gState.type names, so that type must be
// right before either is called. Serial and dial settings travel beside the record in the shared
// profile blocks.
struct DialogState {
    // The page that Ctl searches when it is given no type; it follows the active tab and the
    // loaded profile.
    int type = ALIAS_TELNET;
    // Unsaved edits are on the page. While it is set, loading another profile, New and closing ask
    // first.
    bool changed = false;
    // The page shows a stored profile, so the serial and dial blocks hold that profile's settings.
    // When false, "M&ore..." and Add work from the program's settings instead.
    bool loaded = false;
    // Set while FillPage writes the controls, whose change notifications would otherwise count as
    // the user's edits.
    bool filling = false;
    // Indexed by the type value itself (1, 2 or 4), which is why there are five slots and 0 and 3
    // stay unused. Page 0 is the frame, so a 0 here means the type has no page.
    int pageOf[5] = {0, 0, 0, 0, 0};
    std::string dialNumber;  // the dial field's text when its list last dropped down
};

DialogState gState;

UINT TemplateOf(int type) {
    return type == ALIAS_SERIAL ? IDD_PROFILE_SERIAL : type == ALIAS_RLOGIN ? IDD_PROFILE_RLOGIN : IDD_PROFILE_TELNET;
}

// Several page templates use the same control numbers, such as the port on Telnet and Rlogin, so a
// number is first translated for its template and then looked up in the dialog. Type 0 means the
// current page. The result is null when that page or field is not there, which TextOf and SetText
// accept.
HWND Ctl(HWND dialog, int id, int type = 0) {
    const int merged = TV_TabGetID(dialog, static_cast<WORD>(id),
                                   MAKEINTRESOURCE(TemplateOf(type != 0 ? type : gState.type)));
    return ::GetDlgItem(dialog, merged);
}

// A missing control reads as empty text. The buffer holds 299 characters and the terminator, more
// than the widest profile field, the title with 260 bytes.
std::string TextOf(HWND control) {
    char text[300] = "";
    if (control != nullptr) ::GetWindowTextA(control, text, sizeof text);
    return text;
}

void SetText(HWND control, const char* text) {
    if (control != nullptr) ::SetWindowTextA(control, text != nullptr ? text : "");
}

HWND List(HWND dialog) { return ::GetDlgItem(dialog, IDC_PROFILE_LIST); }

// The dialog's copies of the line and dial blocks: what a serial profile is
// written with, and what "M&ore..." edits.
TNSERIALBLOCK& SerialCopy() { return *ALIAS_ProfileSerialBlock(); }
TNDIALBLOCK& DialCopy() { return *ALIAS_ProfileDialBlock(); }

// Overwrites both blocks, so line settings read from a profile or edited for it are lost; call it
// only when the page is to start afresh.
void CopyLineSettings() {
    PORTING_GetSetting(TNSET_SERIALBLOCK, &SerialCopy());
    PORTING_GetSetting(TNSET_DIALBLOCK, &DialCopy());
}

// The serial page's dial list: the two words that are no number, at most 50
// characters typed.
void FillDialList(HWND dialog) {
    HWND combo = Ctl(dialog, IDC_PROFILE_DIAL, ALIAS_SERIAL);
    // There is no such control when the serial type is disabled, since its page is then not part
    // of the dialog.
    if (combo == nullptr) return;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (UINT id : {TNSTR_DIAL_DIRECT, TNSTR_DIAL_ANSWER}) {
        char word[40] = "";
        PREFERIO_LoadAppString(id, word, sizeof word);
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word));
    }
    ::SendMessageA(combo, CB_LIMITTEXT, 50, 0);
}

std::string TypeName(int type) {
    const UINT id = type == ALIAS_SERIAL ? TNSTR_TYPE_ASYNC : type == ALIAS_RLOGIN ? TNSTR_TYPE_RLOGIN
                                                                                   : TNSTR_TYPE_TELNET;
    char name[80] = "";
    PREFERIO_LoadAppString(id, name, sizeof name);
    return name;
}

// The same name may exist once per type, so both columns must match. The name is compared without
// regard to case, as ALIAS_ModifyProfile does; the type is compared by its displayed word, because
// the row holds that text and not the number. The result is -1 when nothing matches or the list is
// empty, and Select takes that as "no row".
int FindRow(HWND dialog, const char* name, int type) {
    HWND list = List(dialog);
    const int rows = TN_Host().TVLBRowCount(list);
    for (int row = 0; row < rows; ++row) {
        char cellName[256] = "", cellType[80] = "";
        TN_Host().TVLBGetCellData(list, row, 1, cellName);
        TN_Host().TVLBGetCellData(list, row, 0, cellType);
        if (lstrcmpiA(cellName, name) == 0 && TypeName(type) == cellType) return row;
    }
    return -1;
}

// Row -1 removes the selection, which LB_SETCURSEL defines for a single-selection list box.
void Select(HWND dialog, int row) { ::SendMessageA(List(dialog), LB_SETCURSEL, static_cast<WPARAM>(row), 0); }

// Row numbers found earlier no longer hold after this, so callers select again by name or by a
// checked position.
void RefillList(HWND dialog) {
    TN_Host().TVLBEmpty(List(dialog));
    ALIAS_FillProfileList(List(dialog));
}

// Nothing calls this by itself: each path that changes the selection or the description has to end
// with it, or the buttons show the earlier state.
void UpdateButtons(HWND dialog) {
    const bool selected = TN_Host().TVLBGetSelection(List(dialog)) >= 0;
    const bool described = !TextOf(Ctl(dialog, IDC_PROFILE_DESCRIPTION)).empty();
    ::EnableWindow(::GetDlgItem(dialog, IDC_PROFILE_MODIFY), selected);
    ::EnableWindow(::GetDlgItem(dialog, IDC_PROFILE_DELETE), selected);
    ::EnableWindow(::GetDlgItem(dialog, IDC_PROFILE_ICON), selected);
    ::EnableWindow(::GetDlgItem(dialog, IDC_PROFILE_ADD), described);
    ::EnableWindow(::GetDlgItem(dialog, IDC_PROFILE_NEW), described);
}

// The port fields are numeric boxes of 0 to 65535 in steps of 1.
void SetPortRange(HWND dialog, int type) {
    if (HWND port = Ctl(dialog, IDC_PROFILE_PORT, type)) ::SendMessageA(port, NBM_SETRANGE, 1, MAKELONG(0, 65535));
}

// The names go in by emulation number from 0, so a combo row equals the number stored in a
// profile. FillPage and ReadPage rely on this, and a sorted combo box would break it. Emptying the
// box first lets the function run again without doubling the names.
void FillEmulations(HWND dialog, int type) {
    HWND combo = Ctl(dialog, IDC_PROFILE_EMULATION, type);
    if (combo == nullptr) return;
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < EMU_COUNT; ++i) {
        char name[80] = "";
        PREFERIO_LoadEmulationName(nullptr, i, name, sizeof name);
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
}

// The user and password fields follow the prompts: no login prompt, no
// user; no password prompt, no password.
void EnableLoginFields(HWND dialog, int type) {
    // The Rlogin page has user names but no prompts, so there is nothing for its fields to follow.
    if (type == ALIAS_RLOGIN) return;
    const bool login = !TextOf(Ctl(dialog, IDC_PROFILE_LOGINPROMPT, type)).empty();
    // A password needs both prompts: clearing the login prompt also switches off the password
    // field, even if a password prompt is still written there. Disabled fields keep their text,
    // and ReadPage still collects it.
    const bool password = login && !TextOf(Ctl(dialog, IDC_PROFILE_PASSWORDPROMPT, type)).empty();
    for (int id : {IDC_PROFILE_USER, 180, IDC_PROFILE_PASSWORDPROMPT, 181}) {
        ::EnableWindow(Ctl(dialog, id, type), login);
    }
    for (int id : {IDC_PROFILE_PASSWORD, 182}) ::EnableWindow(Ctl(dialog, id, type), password);
}

// Shows a record on the page of gState.type and leaves the changed and loaded flags to the caller.
// For a serial page the dial block must already hold the right number, because the record has no
// field for it.
void FillPage(HWND dialog, const ALIAS_PROFILE& r) {
    gState.filling = true;
    const int t = gState.type;
    SetText(Ctl(dialog, IDC_PROFILE_DESCRIPTION), r.name);
    SetText(Ctl(dialog, IDC_PROFILE_TITLE), r.title);
    ::SendMessageA(Ctl(dialog, IDC_PROFILE_EMULATION), CB_SETCURSEL, static_cast<WPARAM>(r.emulation), 0);
    if (t != ALIAS_SERIAL) {
        SetText(Ctl(dialog, IDC_PROFILE_HOST), r.host);
        SetText(Ctl(dialog, IDC_PROFILE_PORT), std::to_string(r.port).c_str());
    }
    if (t == ALIAS_TELNET) SetText(Ctl(dialog, IDC_PROFILE_REPLY), r.replyAs);
    // Taken from the dial block, which ALIAS_ReadProfile fills for a serial profile and ClearPage
    // resets from the settings.
    if (t == ALIAS_SERIAL) SetText(Ctl(dialog, IDC_PROFILE_DIAL), DialCopy().number);
    if (t != ALIAS_RLOGIN) {
        SetText(Ctl(dialog, IDC_PROFILE_USER), r.user);
        // The record carries the scrambled password, while the field holds the plain one. ReadPage
        // therefore returns plain text, which is what ALIAS_WriteEntry declares when it writes.
        const std::string plain = r.password[0] != '\0' ? tv_code(1, r.password) : "";
        SetText(Ctl(dialog, IDC_PROFILE_PASSWORD), plain.c_str());
        SetText(Ctl(dialog, IDC_PROFILE_LOGINPROMPT), r.loginPrompt);
        SetText(Ctl(dialog, IDC_PROFILE_PASSWORDPROMPT), r.passwordPrompt);
    } else {
        SetText(Ctl(dialog, IDC_PROFILE_LOCALUSER), r.rloginLocalUser);
        SetText(Ctl(dialog, IDC_PROFILE_REMOTEUSER), r.rloginRemoteUser);
    }
    SetText(Ctl(dialog, IDC_PROFILE_LOGINSCRIPT), r.loginScript);
    SetText(Ctl(dialog, IDC_PROFILE_LOGOUTSCRIPT), r.logoutScript);
    EnableLoginFields(dialog, t);
    gState.filling = false;
}

// Builds a record from the page of gState.type, with the fields of other types left zero. On a
// serial page it also has a side effect: the typed number goes into the shared dial block.
ALIAS_PROFILE ReadPage(HWND dialog) {
    ALIAS_PROFILE r{};
    const int t = gState.type;
    // Text too long for its field is cut to size - 1 characters and stays terminated; a control
    // that does not exist gives an empty string.
    auto take = [&](int id, char* out, int size) { lstrcpynA(out, TextOf(Ctl(dialog, id)).c_str(), size); };
    take(IDC_PROFILE_DESCRIPTION, r.name, sizeof r.name);
    take(IDC_PROFILE_TITLE, r.title, sizeof r.title);
    const LRESULT emulation = ::SendMessageA(Ctl(dialog, IDC_PROFILE_EMULATION), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL answers with a negative value when no row is selected, and that must not be
    // stored as an emulation number.
    r.emulation = emulation >= 0 ? static_cast<INT>(emulation) : PREFERIO_FindEmulation("VT320");
    if (t != ALIAS_SERIAL) {
        take(IDC_PROFILE_HOST, r.host, 32);
        // Empty or non-numeric text becomes port 0.
        r.port = std::atoi(TextOf(Ctl(dialog, IDC_PROFILE_PORT)).c_str());
    }
    if (t == ALIAS_TELNET) take(IDC_PROFILE_REPLY, r.replyAs, sizeof r.replyAs);
    // The record has no place for the number, so it goes straight into the block from which a
    // serial profile is written.
    if (t == ALIAS_SERIAL) take(IDC_PROFILE_DIAL, DialCopy().number, sizeof DialCopy().number);
    if (t != ALIAS_RLOGIN) {
        take(IDC_PROFILE_USER, r.user, sizeof r.user);
        take(IDC_PROFILE_PASSWORD, r.password, sizeof r.password);
        take(IDC_PROFILE_LOGINPROMPT, r.loginPrompt, sizeof r.loginPrompt);
        take(IDC_PROFILE_PASSWORDPROMPT, r.passwordPrompt, sizeof r.passwordPrompt);
    } else {
        take(IDC_PROFILE_LOCALUSER, r.rloginLocalUser, sizeof r.rloginLocalUser);
        take(IDC_PROFILE_REMOTEUSER, r.rloginRemoteUser, sizeof r.rloginRemoteUser);
    }
    take(IDC_PROFILE_LOGINSCRIPT, r.loginScript, sizeof r.loginScript);
    take(IDC_PROFILE_LOGOUTSCRIPT, r.logoutScript, sizeof r.logoutScript);
    return r;
}

// Puts the defaults for gState.type on the page and marks it as neither changed nor loaded. The
// list selection is not touched, so callers clear it themselves.
void ClearPage(HWND dialog) {
    ALIAS_PROFILE r{};
    r.emulation = PREFERIO_FindEmulation(gState.type == ALIAS_SERIAL ? "ANSI-BBS" : "VT320");
    // Rlogin starts at its standard port 513 and does not take the program's port setting, which
    // serves the other types. A setting of 0 or less falls back to 23, the Telnet port.
    r.port = gState.type == ALIAS_RLOGIN ? 513 : static_cast<INT>(PORTING_GetInt(TNSET_PORT));
    if (r.port <= 0) r.port = 23;
    if (gState.type == ALIAS_TELNET) {
        const char* host = PORTING_SettingText(TNSET_HOST);
        lstrcpynA(r.host, host != nullptr ? host : "", sizeof r.host);
        // The reply starts as the name of the chosen emulation, the same pairing that a later
        // change in the emulation box restores.
        PREFERIO_LoadEmulationName(nullptr, r.emulation, r.replyAs, sizeof r.replyAs);
    }
    // Must come before FillPage, which shows the number from the dial block; otherwise the
    // previous profile's number would remain on the cleared page.
    if (gState.type == ALIAS_SERIAL) CopyLineSettings();
    FillPage(dialog, r);
    gState.changed = false;
    gState.loaded = false;
}

// The first text is used as a format and must contain exactly one %s for the description; the
// second is used as it stands when the description is empty. Only Yes gives true.
bool AskDiscard(HWND dialog, const char* withName, const char* without) {
    const std::string name = TextOf(Ctl(dialog, IDC_PROFILE_DESCRIPTION));
    char text[400];
    if (name.empty()) {
        lstrcpynA(text, without, sizeof text);
    } else {
        std::snprintf(text, sizeof text, withName, name.c_str());
    }
    return TN_Frame().AskQuestion(dialog, text, "Telnet", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

void LoadSelected(HWND dialog) {
    char name[256] = "";
    int type = 0;
    // Name and type are fetched before the tab changes below, because a page that receives
    // TVTABN_KILLACTIVE clears the list selection.
    if (ALIAS_GetSelectedProfile(List(dialog), name, &type) < 0) return;
    if (gState.changed &&
        !AskDiscard(dialog, "Connection Profile \" %s \" was changed.\nDiscard changes?",
                    "Connection Profile was changed.\nDiscard changes?")) {
        return;
    }
    // A profile can be of a type that is disabled at present. It then has no page to switch to,
    // and the active tab stays.
    if (type != gState.type && gState.pageOf[type] > 0) {
        ::SendMessageA(dialog, WM_TVTABSELECT, static_cast<WPARAM>(gState.pageOf[type]), 0);
    }
    gState.type = type;
    ALIAS_PROFILE r{};
    // For a serial profile this read also fills the shared blocks, so it has to come before
    // FillPage shows the dial number.
    if (ALIAS_ReadProfile(name, &r, type)) FillPage(dialog, r);
    gState.changed = false;
    gState.loaded = true;
    UpdateButtons(dialog);
}

void OnFrameCommand(HWND dialog, int id, int code) {
    switch (id) {
    // OK and Cancel do the same: neither saves or undoes anything, and both ask only when edits
    // are pending.
    case IDOK:
    case IDCANCEL:
        if (gState.changed && !AskDiscard(dialog, "Connection Profile \" %s \" not saved.\nAre you sure you want to exit?",
                                          "Connection Profile not saved.\nAre you sure you want to exit?")) {
            return;
        }
        ::EndDialog(dialog, 0);
        return;
    case IDC_PROFILE_HELP:
        if (code == BN_CLICKED) TN_ShowHelp(dialog, HELP_CONTEXT, kProfileHelpContext);
        return;
    case IDC_PROFILE_NEW:
        if (gState.changed &&
            !AskDiscard(dialog, "Connection Profile \" %s \" was changed.\nDiscard changes?",
                        "Connection Profile was changed.\nDiscard changes?")) {
            return;
        }
        ClearPage(dialog);
        Select(dialog, -1);
        UpdateButtons(dialog);
        return;
    case IDC_PROFILE_ADD: {
        // A new serial profile starts from the program's own line settings.
        if (!gState.loaded) PORTING_GetSetting(TNSET_SERIALBLOCK, &SerialCopy());
        // Comes after the serial block has been refreshed, so the block and the page's dial number
        // are both in place when the profile is written.
        const ALIAS_PROFILE page = ReadPage(dialog);
        if (page.name[0] == '\0') return;
        // After any other result the page keeps its contents, so the user can correct the name and
        // try again.
        if (ALIAS_AddProfile(dialog, gState.type, &page) == ALIAS_WRITTEN) {
            RefillList(dialog);
            ClearPage(dialog);
            Select(dialog, -1);
        }
        UpdateButtons(dialog);
        return;
    }
    case IDC_PROFILE_MODIFY: {
        char old[256] = "";
        int type = 0;
        if (ALIAS_GetSelectedProfile(List(dialog), old, &type) < 0) return;
        const ALIAS_PROFILE page = ReadPage(dialog);
        if (ALIAS_ModifyProfile(dialog, gState.type, old, &page) == ALIAS_WRITTEN) {
            RefillList(dialog);
            // Refilling rebuilds the rows and the profile may now stand elsewhere, so it is found
            // again by name and type.
            Select(dialog, FindRow(dialog, page.name, gState.type));
            gState.changed = false;
        }
        UpdateButtons(dialog);
        return;
    }
    case IDC_PROFILE_DELETE: {
        char name[256] = "";
        int type = 0;
        const int row = ALIAS_GetSelectedProfile(List(dialog), name, &type);
        if (row < 0) return;
        if (ALIAS_RemoveProfile(dialog, type, name) == ALIAS_WRITTEN) {
            RefillList(dialog);
            const int rows = TN_Host().TVLBRowCount(List(dialog));
            if (rows > 0) {
                // The next profile moves up into the deleted row, so the same number selects it.
                // After deleting the last of three, row 2 is no longer below the count of 2 and
                // row 1 is taken.
                Select(dialog, row < rows ? row : rows - 1);
                // Setting the selection by message brings no LBN_SELCHANGE from a list box, so the
                // page has to be loaded by a direct call.
                LoadSelected(dialog);
            } else {
                // With the last profile gone there is nothing to load, and the page goes back to
                // the defaults.
                ClearPage(dialog);
            }
        }
        gState.changed = false;
        UpdateButtons(dialog);
        return;
    }
    case IDC_PROFILE_ICON: {
        // The page's description names the profile the item starts.
        const std::string name = TextOf(Ctl(dialog, IDC_PROFILE_DESCRIPTION));
        if (!name.empty()) ALIAS_MakeIcon(dialog, gState.type, name.c_str());
        return;
    }
    case IDC_PROFILE_LIST:
        if (code == LBN_SELCHANGE) LoadSelected(dialog);
        return;
    default: return;
    }
}

// Handles one page's notifications. The type is that of the page that sent the message and can
// differ from gState.type while pages are being set up. Cases that return are finished; those that
// break go on to the code below, which decides whether the user edited something.
void OnPageCommand(HWND dialog, int type, int id, int code) {
    switch (id) {
    case TVTABN_INIT:
        FillEmulations(dialog, type);
        // A serial profile is reached by a dial number, so only the network pages have a host box
        // to fill.
        if (type != ALIAS_SERIAL) {
            ::TV_FillHostList(dialog, TV_TabGetID(dialog, IDC_PROFILE_HOST, MAKEINTRESOURCE(TemplateOf(type))), FALSE);
        }
        return;
    case IDC_PROFILE_LOGINBROWSE:
    case IDC_PROFILE_LOGOUTBROWSE: {
        // The Telnet login script is of the run mode's kind; the rest are
        // script host files.
        const bool scr = id == IDC_PROFILE_LOGINBROWSE && type == ALIAS_TELNET && PORTING_GetInt(63) != 2;
        HWND field = Ctl(dialog, id == IDC_PROFILE_LOGINBROWSE ? IDC_PROFILE_LOGINSCRIPT : IDC_PROFILE_LOGOUTSCRIPT,
                         type);
        char file[260] = "";
        // The current path is passed in as the starting value; the field is rewritten only when
        // the file dialog succeeds.
        lstrcpynA(file, TextOf(field).c_str(), sizeof file);
        if (TN_Frame().TVGetOpenFileName(dialog, file, sizeof file, "Open Script File", scr ? ".SCR" : "VBA",
                                         scr ? "Script Files (*.scr)@*.scr@VBA Files (*.vba)@*.vba@Text Files "
                                               "(*.txt)@*.txt@All Files (*.*)@*.*@"
                                             : "VBA Files (*.vba)@*.vba@Text Files (*.txt)@*.txt@All Files (*.*)@*.*@")) {
            SetText(field, file);
            gState.changed = true;
            UpdateButtons(dialog);
        }
        return;
    }
    case TVTABN_SETACTIVE:
        // A line never set up takes the modem library's defaults, or the
        // user is asked to set one up.
        if (type == ALIAS_SERIAL && PORTING_GetInt(TNSET_SERIALSET) == 0 &&
            !TN_Host().PREFSRL_LoadDefaultSerialParams(dialog)) {
            TN_Host().PREFSRL_DetectSerialPort(dialog);
        }
        // From here on Ctl, ReadPage and the buttons refer to this page, so the type is set before
        // UpdateButtons looks for the description.
        gState.type = type;
        UpdateButtons(dialog);
        return;
    case IDC_PROFILE_MORE:
        if (code != BN_CLICKED) return;
        // A loaded profile's own line settings, otherwise the program's.
        if (TN_Host().PREFSRL_DoAsyncSettings(dialog, 1, gState.loaded ? &SerialCopy() : nullptr,
                                              gState.loaded ? &DialCopy() : nullptr) == IDOK) {
            gState.changed = true;
            // Records that a line has been set up, so activating the serial page no longer looks
            // for defaults or asks for a port.
            const DWORD one = 1;
            PORTING_SetSetting(TNSET_SERIALSET, &one);
            Select(dialog, -1);
            UpdateButtons(dialog);
        }
        return;
    case IDC_PROFILE_DIAL:
        if (code == CBN_DROPDOWN) {
            // Remembers what was typed before a choice from the list replaces it. Opening the list
            // is not an edit, hence the return.
            gState.dialNumber = TextOf(Ctl(dialog, IDC_PROFILE_DIAL, type));
            return;
        }
        // The number the user had typed joins the list, so it can be picked again after another
        // entry was chosen. The exact search from the start keeps it from being added twice.
        if (code == CBN_SELCHANGE && !gState.dialNumber.empty()) {
            HWND combo = Ctl(dialog, IDC_PROFILE_DIAL, type);
            if (::SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(gState.dialNumber.c_str())) == CB_ERR) {
                ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gState.dialNumber.c_str()));
            }
        }
        // Leaves the switch without returning, so a chosen or typed number still counts as an edit
        // below.
        break;
    case TVTABN_KILLACTIVE: Select(dialog, -1); return;
    default: break;
    }
    // Stands before the test for filling, so the login fields follow the prompts both when the
    // user types and when FillPage sets them.
    if (id == IDC_PROFILE_LOGINPROMPT || id == IDC_PROFILE_PASSWORDPROMPT) EnableLoginFields(dialog, type);
    if (gState.filling) return;
    // The numeric port box tells of each update with code 0.
    const bool edited = code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE ||
                        (id == IDC_PROFILE_PORT && code == 0);
    if (!edited) return;
    if (id == IDC_PROFILE_DESCRIPTION) {
        const std::string name = TextOf(Ctl(dialog, IDC_PROFILE_DESCRIPTION));
        // Typing the name of an existing profile of this type selects its row, in whatever case it
        // is typed; any other text removes the selection.
        const int row = FindRow(dialog, name.c_str(), gState.type);
        Select(dialog, row);
        // The typed name no longer stands for the loaded profile, so "M&ore..." and Add return to
        // the program's own line settings.
        gState.loaded = false;
    }
    // Picking an emulation also rewrites the reply sent to the host. A different reply therefore
    // has to be typed after the emulation is chosen.
    if (id == IDC_PROFILE_EMULATION && type == ALIAS_TELNET) {
        char name[80] = "";
        const LRESULT index = ::SendMessageA(Ctl(dialog, IDC_PROFILE_EMULATION), CB_GETCURSEL, 0, 0);
        PREFERIO_LoadEmulationName(nullptr, static_cast<int>(index), name, sizeof name);
        SetText(Ctl(dialog, IDC_PROFILE_REPLY), name);
    }
    gState.changed = true;
    UpdateButtons(dialog);
}

INT_PTR CALLBACK FrameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        // Fills the shared blocks first, because the pages set up below show and edit what is in
        // them.
        CopyLineSettings();
        FillDialList(dialog);
        TN_Host().TVLBSetProfileColumns(List(dialog));
        RefillList(dialog);
        Select(dialog, -1);
        // Every page starts with its type's defaults.
        const int shown = gState.type;
        // Ctl and ClearPage work on gState.type, so the loop borrows it for each page in turn; the
        // real value is kept in `shown` and restored afterwards.
        for (int type : {ALIAS_TELNET, ALIAS_RLOGIN, ALIAS_SERIAL}) {
            if (gState.pageOf[type] <= 0) continue;
            gState.type = type;
            // The names must be there before ClearPage selects one, so the box is filled here if
            // the page's own TVTABN_INIT has not done it yet.
            if (::SendMessageA(Ctl(dialog, IDC_PROFILE_EMULATION), CB_GETCOUNT, 0, 0) <= 0) FillEmulations(dialog, type);
            if (type != ALIAS_SERIAL) SetPortRange(dialog, type);
            ClearPage(dialog);
        }
        gState.type = shown;
        gState.changed = false;
        const char* current = PORTING_SettingText(TNSET_PROFILENAME);
        if (current != nullptr && current[0] != '\0') {
            // The configured profile is shown only if the list has it under the current type;
            // otherwise the page keeps its defaults.
            const int row = FindRow(dialog, current, gState.type);
            if (row >= 0) {
                Select(dialog, row);
                ALIAS_PROFILE r{};
                if (ALIAS_ReadProfile(current, &r, gState.type)) FillPage(dialog, r);
                gState.loaded = true;
            }
        }
        UpdateButtons(dialog);
        return TRUE;
    }
    case WM_COMMAND: OnFrameCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // Closing the window takes the path of the OK button, so it also asks about unsaved edits.
    case WM_CLOSE: OnFrameCommand(dialog, IDOK, 0); return TRUE;
    case WM_SIZE:
        // The list takes the room the dialog gains.
        if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
            TVResizeControl(dialog, IDC_PROFILE_LIST, LOWORD(lParam), HIWORD(lParam));
        return FALSE;
    default: return FALSE;
    }
}

// A dialog procedure receives no page number, so each type gets its own instance with the type
// compiled in. All of them pass on to OnPageCommand and handle nothing but WM_COMMAND.
template <int Type>
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return FALSE;
    OnPageCommand(dialog, Type, LOWORD(wParam), HIWORD(wParam));
    return TRUE;
}

}  // namespace

INT_PTR ALIAS_DoConnectionProfiles(HWND window) {
    const bool telnet = PORTING_GetInt(TNSET_TELNETENABLED) != 0;
    const bool rlogin = PORTING_GetInt(TNSET_RLOGINENABLED) != 0;
    const bool serial = PORTING_GetInt(TNSET_SERIALENABLED) != 0;
    if (!telnet && !rlogin && !serial) {
        TN_Frame().AskQuestion(window,
                               "All connection types are currently disabled.\nPlease set in your configuration file "
                               "the connection you need.",
                               "Telnet", MB_OK);
        return 0;
    }
    // The state outlives a dialog, so it is reset before the page numbers are entered; otherwise
    // flags and pages of the previous run would remain.
    gState = DialogState();
    TVTabPage pages[4] = {};
    int count = 0;
    // The frame has to be entry 0: pageOf relies on type pages starting at 1. With Telnet
    // disabled, for instance, Rlogin becomes page 1 and serial page 2.
    pages[count++] = {MAKEINTRESOURCE(IDD_PROFILE_FRAME), FrameProc, "Connection Profile", 0, 1};
    if (telnet) {
        gState.pageOf[ALIAS_TELNET] = count;
        pages[count++] = {MAKEINTRESOURCE(IDD_PROFILE_TELNET), PageProc<ALIAS_TELNET>, "Telnet", ALIAS_TELNET, 1};
    }
    if (rlogin) {
        gState.pageOf[ALIAS_RLOGIN] = count;
        pages[count++] = {MAKEINTRESOURCE(IDD_PROFILE_RLOGIN), PageProc<ALIAS_RLOGIN>, "Rlogin", ALIAS_RLOGIN, 1};
    }
    if (serial) {
        gState.pageOf[ALIAS_SERIAL] = count;
        pages[count++] = {MAKEINTRESOURCE(IDD_PROFILE_SERIAL), PageProc<ALIAS_SERIAL>, "Async", ALIAS_SERIAL, 1};
    }
    int type = static_cast<int>(PORTING_GetInt(TNSET_CONNECTIONTYPE));
    const bool enabled = (type == ALIAS_TELNET && telnet) || (type == ALIAS_RLOGIN && rlogin) ||
                         (type == ALIAS_SERIAL && serial);
    if (!enabled) {
        // When the configured type is disabled, the first enabled one in the order Telnet, Rlogin,
        // serial replaces it, in the settings too. The profile name is cleared with it, since it
        // was chosen for the other type.
        type = telnet ? ALIAS_TELNET : rlogin ? ALIAS_RLOGIN : ALIAS_SERIAL;
        const DWORD value = static_cast<DWORD>(type);
        PORTING_SetSetting(TNSET_CONNECTIONTYPE, &value);
        PORTING_SetSetting(TNSET_PROFILENAME, "");
    }
    gState.type = type;
    int current = gState.pageOf[type] > 0 && gState.pageOf[type] < count ? gState.pageOf[type] : 1;
    return TV_TabDialogBox(::GetModuleHandleA(nullptr), window, pages, count, 10, &current);
}
