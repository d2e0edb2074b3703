// The Connect dialog: a tabbed dialog with one page per enabled connection
// type and the list of stored profiles below the pages.
#include "hostdlg.h"

#include "alias.h"
#include "dlgres.h"
#include "dlgutil.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "serialdlg.h"
#include "tnconn.h"
#include "tnhost.h"
#include "tnsettings.h"

#include <platform/win32.h>
#include <tvctrls.h>
#include <tvtoolbox.h>

#include <cstring>
#include <string>

namespace {

// These values also index HostState::pageOf, so each must stay within its five entries.
constexpr int kTelnet = ALIAS_TELNET, kAsync = ALIAS_SERIAL, kRlogin = ALIAS_RLOGIN;

// The working values live for the program's run.
struct HostState {
    // The type of the page in front. TVTABN_KILLACTIVE sets it to 0 and TVTABN_SETACTIVE sets it
    // again.
    int type = 0;
    // -1 marks a type that is not enabled and has no page, so its controls must not be addressed.
    // Real pages count from 1, because entry 0 of the tab dialog is the frame.
    int pageOf[5] = {-1, -1, -1, -1, -1};  // page index by type
    ALIAS_PROFILE profile{};
    TNSERIALBLOCK serial{};
    TNDIALBLOCK dial{};
    // Tells whether g.serial and g.dial hold a profile's values. The serial settings button then
    // edits these copies instead of the program's settings.
    bool fromProfile = false;
    bool rloginProfile = false;
    // While this is false, Store blanks the name, user, password, prompts and scripts in g.profile
    // before writing them to the settings.
    bool profileSelected = false;
    // The emulation last stored for each page, offered again on a page that is not of the current
    // connection type.
    std::string telnetEmulation = "VT320";
    std::string asyncEmulation = "ANSI-BBS";
    std::string rloginEmulation;
    // The dial field's text from before its list was opened or the serial settings were shown, so
    // that a typed number can be offered again.
    std::string lastDial;
    HWND dialog = nullptr;
    // While the dialog fills its fields itself, their change notifications
    // are not the user's.
    int filling = 0;
} g;

// A count and not a flag, because fillings nest: InitFrame holds one while ShowProfileValues takes
// another, and the inner end must not let notifications through. The destructor covers early
// returns too.
struct Filling {
    Filling() { ++g.filling; }
    ~Filling() { --g.filling; }
};

LPCSTR PageTemplate(int type) {
    return MAKEINTRESOURCE(type == kTelnet ? IDD_CONNECT_TELNET : type == kRlogin ? IDD_CONNECT_RLOGIN : IDD_CONNECT_ASYNC);
}
// Telnet and Rlogin pages both use IDC_CON_HOST, so a control is found by its page's template
// together with its number. g.dialog must be set before this is called.
int Id(int type, int control) {
    return TV_TabGetID(g.dialog, static_cast<WORD>(control), PageTemplate(type));
}
HWND Item(int type, int control) { return ::GetDlgItem(g.dialog, Id(type, control)); }
HWND ProfileList() { return ::GetDlgItem(g.dialog, IDC_CON_PROFILES); }

// Drops the list's mark and the link to the profile together. The values in g.profile and
// g.fromProfile stay; callers that need the latter cleared do it themselves.
void ClearSelection() {
    ::SendMessageA(ProfileList(), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    g.profileSelected = false;
}

// The names lie at consecutive string numbers in the order of the emulation indexes, so index 2 is
// IDS_EMULATION_FIRST + 2.
std::string EmulationName(int index) { return DLG_String(IDS_EMULATION_FIRST + static_cast<UINT>(index)); }
int EmulationIndex(const std::string& name) {
    for (int i = 0; i < EMU_COUNT; ++i)
        if (EmulationName(i) == name) return i;
    return -1;
}

void FillEmulations(int type) {
    HWND combo = Item(type, IDC_CON_EMULATE);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < EMU_COUNT; ++i) {
        const std::string name = EmulationName(i);
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void SelectEmulation(int type, const std::string& name) {
    if (g.pageOf[type] < 0) return;
    DLG_ComboSelectText(g.dialog, Id(type, IDC_CON_EMULATE), name.c_str());
}

// The text of the chosen item is returned, not its position, so EmulationIndex finds the emulation
// by name whatever the order in the list.
std::string PageEmulation(int type) {
    if (g.pageOf[type] < 0) return {};
    const int id = Id(type, IDC_CON_EMULATE);
    return DLG_ComboItemText(g.dialog, id, DLG_ComboSelection(g.dialog, id));
}

// The terminal-type reply for an emulation: the two ANSI variants answer
// as plain ANSI.
std::string ReplyFor(const std::string& emulation) {
    if (emulation == "ANSI-BBS" || emulation == "ANSI-SCO") return "ANSI";
    return emulation;
}

// When the modem library or one of the two calls is not available, the answer is true, so that
// dialing is not barred for want of knowledge. Otherwise one non-empty text among the three
// parameters is enough.
bool ModemConfigured() {
    if (!PTRSDEFS_BindModemLibrary(g.dialog) || !gModem.TVModemInitModemStruct || !gModem.TVModemGetCurModemParam)
        return true;
    const int port = g.serial.port;
    gModem.TVModemInitModemStruct(port, g.serial.modem, port);
    char text[101];
    // Pairs of parameter number and text limit. The largest limit, 100, fits `text` with its
    // closing zero, so a longer one needs a larger buffer.
    const int params[][2] = {{258, 100}, {265, 20}, {259, 15}};
    for (const auto& p : params) {
        // Emptied before each question, so that a call which writes nothing is not taken for an
        // answer.
        text[0] = '\0';
        gModem.TVModemGetCurModemParam(g.serial.modem, p[0], text, p[1]);
        if (text[0]) return true;
    }
    return false;
}

// With a modem the field shows the number in g.dial, or the last one typed if that is empty.
// Without one it is locked on the direct connection text, the one text Store accepts in that case.
void ShowDialField() {
    if (g.pageOf[kAsync] < 0) return;
    HWND dial = Item(kAsync, IDC_CON_DIAL);
    if (ModemConfigured()) {
        ::EnableWindow(dial, TRUE);
        ::SetWindowTextA(dial, g.dial.number[0] ? g.dial.number : g.lastDial.c_str());
    } else {
        ::SetWindowTextA(dial, DLG_String(IDS_DIAL_DIRECT).c_str());
        ::EnableWindow(dial, FALSE);
    }
}

void ShowProfileValues(int type) {
    // Setting the fields sends change notifications, and without this guard OnPageCommand would
    // take them for typing and drop the profile being shown.
    Filling f;
    if (type == kTelnet && g.pageOf[kTelnet] >= 0) {
        ::SetWindowTextA(Item(kTelnet, IDC_CON_HOST), g.profile.host);
        DLG_SetNumber(g.dialog, Id(kTelnet, IDC_CON_PORT), g.profile.port);
        SelectEmulation(kTelnet, EmulationName(g.profile.emulation));
    } else if (type == kRlogin && g.pageOf[kRlogin] >= 0) {
        ::SetWindowTextA(Item(kRlogin, IDC_CON_HOST), g.profile.host);
        SelectEmulation(kRlogin, EmulationName(g.profile.emulation));
    } else if (type == kAsync && g.pageOf[kAsync] >= 0) {
        SelectEmulation(kAsync, EmulationName(g.profile.emulation));
        ShowDialField();
    }
}

void ReadSelectedProfile() {
    char name[256] = "";
    int type = 0;
    // A negative row means nothing is selected and is tested first, before `type` is used as an
    // index. Profiles of a type without a page are passed over.
    if (ALIAS_GetSelectedProfile(ProfileList(), name, &type) < 0 || g.pageOf[type] < 0) return;
    ::SendMessageA(g.dialog, WM_TVTABSELECT, static_cast<WPARAM>(g.pageOf[type]), 0);
    // Set again after the page change, since the page left behind may have reset it through
    // TVTABN_KILLACTIVE.
    g.type = type;
    ALIAS_PROFILE p{};
    // Read into a local copy, so a profile that cannot be read leaves g.profile as it was.
    if (!ALIAS_ReadProfile(name, &p, type)) return;
    g.profile = p;
    lstrcpynA(g.profile.name, name, sizeof g.profile.name);
    g.rloginProfile = type == kRlogin;
    if (type == kAsync) {
        // The serial values of a profile are stored under its name with a prefix: for "Office" the
        // key is "#SERIAL#Office".
        PREFERIO_ReadSerialSettings((std::string("#SERIAL#") + name).c_str(), &g.serial, &g.dial);
    }
    ShowProfileValues(type);
    // Both flags are set last, because the page change above can run ClearSelection, which would
    // undo them.
    g.fromProfile = true;
    g.profileSelected = true;
}

void InitFrame(HWND dialog) {
    Filling f;
    g.dialog = dialog;
    g.profile = ALIAS_PROFILE{};
    g.fromProfile = g.rloginProfile = g.profileSelected = false;
    g.type = static_cast<int>(PORTING_GetInt(TNSET_CONNECTIONTYPE));
    for (int type : {kTelnet, kRlogin, kAsync})
        if (g.pageOf[type] >= 0) FillEmulations(type);
    DLG_SetProfileColumns(ProfileList());
    ALIAS_FillProfileList(ProfileList());
    ClearSelection();

    char name[64] = "";
    PORTING_GetSetting(TNSET_PROFILENAME, name);
    // The current settings go into g.profile first, so that a connection without a profile still
    // has a port, reply text and Rlogin users. A profile found below replaces them.
    TNRLOGINBLOCK rlogin{};
    PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
    PORTING_GetSetting(TNSET_SERIALBLOCK, &g.serial);
    PORTING_GetSetting(TNSET_DIALBLOCK, &g.dial);
    g.profile.port = static_cast<INT>(PORTING_GetInt(TNSET_PORT));
    PORTING_GetSetting(TNSET_TERMINALREPLY, g.profile.replyAs);
    lstrcpynA(g.profile.rloginLocalUser, rlogin.localUser, sizeof g.profile.rloginLocalUser);
    lstrcpynA(g.profile.rloginRemoteUser, rlogin.remoteUser, sizeof g.profile.rloginRemoteUser);
    const int emulation = static_cast<int>(PORTING_GetInt(TNSET_EMULATION));

    // The profile named in the settings, when it fits the current type.
    HWND list = ProfileList();
    const int rows = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
    int tried = 0;
    // Names may repeat across types, so the type is compared too. With "Office" stored for Telnet
    // and then for Rlogin and Rlogin current, the first row is passed over and the second taken.
    // The search ends after two rows of that name, and an empty name skips it.
    for (int row = 0; name[0] && row < rows && tried < 2; ++row) {
        char cell[256] = "", typeText[256] = "";
        ::TVLBGetCellData(list, row, 1, cell);
        if (std::strcmp(cell, name) != 0) continue;
        ++tried;
        ::TVLBGetCellData(list, row, 0, typeText);
        // The list gives the type as its shown text, which is compared with the tab labels; text
        // that is neither Telnet nor Rlogin counts as serial.
        const int type = DLG_String(IDS_TAB_TELNET) == typeText ? kTelnet
                         : DLG_String(IDS_TAB_RLOGIN) == typeText ? kRlogin : kAsync;
        if (type != g.type) continue;
        ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        ReadSelectedProfile();
        break;
    }
    // Without a profile the fields come from the settings. The page of the current type shows the
    // current emulation, while the Telnet and serial pages otherwise show the one remembered for
    // them.
    if (!g.profileSelected) {
        char host[256] = "";
        PORTING_GetSetting(TNSET_HOST, host);
        lstrcpynA(g.profile.host, host, sizeof g.profile.host);
        g.profile.emulation = emulation;
        if (g.pageOf[kTelnet] >= 0) {
            ::SetWindowTextA(Item(kTelnet, IDC_CON_HOST), host);
            SelectEmulation(kTelnet, g.type == kTelnet ? EmulationName(emulation) : g.telnetEmulation);
        }
        if (g.pageOf[kRlogin] >= 0) {
            ::SetWindowTextA(Item(kRlogin, IDC_CON_HOST), rlogin.host);
            // A stored index of EMU_COUNT or above names no emulation, so the current one is shown
            // in its place.
            SelectEmulation(kRlogin, EmulationName(rlogin.emulation < EMU_COUNT ? rlogin.emulation : emulation));
        }
        if (g.pageOf[kAsync] >= 0) {
            SelectEmulation(kAsync, g.type == kAsync ? EmulationName(emulation) : g.asyncEmulation);
        }
    }
    for (int type : {kTelnet, kRlogin}) {
        if (g.pageOf[type] < 0) continue;
        // The text is saved before the host list is filled and put back after it, so the field
        // shows the same host whatever the filling does to it.
        const std::string text = DLG_GetText(dialog, Id(type, IDC_CON_HOST), 255);
        TV_FillHostList(dialog, Id(type, IDC_CON_HOST), FALSE);
        ::SetWindowTextA(Item(type, IDC_CON_HOST), text.c_str());
    }
    if (g.pageOf[kTelnet] >= 0) {
        DLG_SetNumberRange(dialog, Id(kTelnet, IDC_CON_PORT), 0, 65535);
        DLG_SetNumber(dialog, Id(kTelnet, IDC_CON_PORT), g.profile.port);
    }
    if (g.pageOf[kAsync] >= 0) {
        HWND dial = Item(kAsync, IDC_CON_DIAL);
        ::SendMessageA(dial, CB_LIMITTEXT, 50, 0);
        for (UINT s : {IDS_DIAL_DIRECT, IDS_DIAL_ANSWER}) {
            const std::string text = DLG_String(s);
            ::SendMessageA(dial, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        ShowDialField();
    }
    // The cursor goes to the field the user is most likely to change, with all its text marked so
    // that typing replaces it.
    const int focus = g.type == kAsync ? IDC_CON_DIAL : IDC_CON_HOST;
    if (g.pageOf[g.type] >= 0) {
        HWND field = Item(g.type, focus);
        ::SetFocus(field);
        ::SendMessageA(field, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
}

// OK: false keeps the dialog open.
bool Store(HWND dialog) {
    // All checks come before the first write, so a refusal leaves the stored settings as they
    // were. The type is copied once and used throughout.
    const int type = g.type;
    if (type == kAsync) {
        const std::string number = DLG_GetText(dialog, Id(kAsync, IDC_CON_DIAL), 51);
        if (!ModemConfigured() && number != DLG_String(IDS_DIAL_DIRECT)) {
            ::MessageBoxA(dialog, DLG_String(IDS_NO_MODEM).c_str(), DLG_String(IDS_ASYNC_CAPTION).c_str(), MB_OK);
            return false;
        }
    }
    std::string host;
    if (type == kTelnet || type == kRlogin) {
        host = DLG_GetText(dialog, Id(type, IDC_CON_HOST), 255);
        // A host of nothing but blanks and tabs is refused. The test does not trim: blanks around
        // a real name stay in the text.
        const size_t first = host.find_first_not_of(" \t");
        if (first == std::string::npos) {
            const std::string caption = DLG_String(type == kTelnet ? IDS_TAB_TELNET : IDS_TAB_RLOGIN);
            ::MessageBoxA(dialog, DLG_String(IDS_INVALID_HOST).c_str(), caption.c_str(), MB_OK | MB_ICONEXCLAMATION);
            ::SetFocus(Item(type, IDC_CON_HOST));
            return false;
        }
    }
    // Just the Telnet page has a port field; for the other types the port in g.profile is carried
    // through unchanged.
    long port = g.profile.port;
    if (type == kTelnet) {
        bool ok = false;
        port = DLG_GetNumber(dialog, Id(kTelnet, IDC_CON_PORT), &ok);
        // 1 to 65535 pass. 0 fits the field's own range but is turned down here, and the text is
        // marked for typing over.
        if (!ok || port <= 0 || port > 65535) {
            HWND field = Item(kTelnet, IDC_CON_PORT);
            ::SetFocus(field);
            ::SendMessageA(field, EM_SETSEL, 0, -1);
            return false;
        }
    }
    const DWORD typeValue = static_cast<DWORD>(type);
    PORTING_SetSetting(TNSET_CONNECTIONTYPE, &typeValue);
    // A port typed over the profile's own cuts the link to the profile: with 23 in the profile and
    // 2323 in the field, the login values are blanked below.
    if (type != kRlogin && port != g.profile.port) {
        g.profileSelected = false;
        if (type == kAsync) g.fromProfile = false;
    }
    const DWORD portValue = static_cast<DWORD>(port);
    PORTING_SetSetting(TNSET_PORT, &portValue);
    // The Telnet host is kept whenever its page exists, even if the connection made is of another
    // type.
    if (g.pageOf[kTelnet] >= 0) {
        const std::string telnetHost = DLG_GetText(dialog, Id(kTelnet, IDC_CON_HOST), 255);
        PORTING_SetSetting(TNSET_HOST, telnetHost.c_str());
    }
    const std::string emulation = PageEmulation(type);
    const int index = EmulationIndex(emulation);
    if (index >= 0) {
        // Read before the new emulation is written; afterwards the two would be equal and the row
        // count would never follow.
        const int before = static_cast<int>(PORTING_GetInt(TNSET_EMULATION));
        const BYTE e = static_cast<BYTE>(index);
        PORTING_SetSetting(TNSET_EMULATION, &e);
        if (index != before) {
            // The screen height follows a change of emulation between the two usual sizes: 24 rows
            // become 25 for these three emulations, and 25 become 24 for the others. Any other
            // height, such as 43, stays.
            const bool ansiScreen = index == EMU_ANSIBBS || index == EMU_ANSISCO || index == EMU_AT386;
            const int rows = static_cast<int>(PORTING_GetInt(TNSET_SCREENROWS));
            DWORD newRows = static_cast<DWORD>(rows);
            if (ansiScreen && rows == 24) newRows = 25;
            if (!ansiScreen && rows == 25) newRows = 24;
            PORTING_SetSetting(TNSET_SCREENROWS, &newRows);
        }
    }
    if (!g.profileSelected) {
        g.profile.name[0] = '\0';
        g.profile.user[0] = g.profile.password[0] = '\0';
        g.profile.loginPrompt[0] = g.profile.passwordPrompt[0] = '\0';
        g.profile.loginScript[0] = g.profile.logoutScript[0] = '\0';
        g.profile.title[0] = '\0';
        lstrcpynA(g.profile.replyAs, ReplyFor(emulation).c_str(), sizeof g.profile.replyAs);
    }
    // Written with or without a profile. The blanked values matter too: they overwrite the name,
    // user and password that an earlier profile left in the settings.
    PORTING_SetSetting(TNSET_PROFILENAME, g.profile.name);
    PORTING_SetSetting(TNSET_USER, g.profile.user);
    PORTING_SetSetting(TNSET_PASSWORD, g.profile.password);
    PORTING_SetSetting(TNSET_TERMINALREPLY, g.profile.replyAs);
    PORTING_SetSetting(TNSET_SESSIONTITLE, g.profile.title);
    // These texts are changed in place through the reference. Each copy is cut to its target's
    // size and closed with a zero.
    TNPROFILETEXTS& texts = PORTING_ProfileTexts();
    lstrcpynA(texts.loginPrompt, g.profile.loginPrompt, sizeof texts.loginPrompt);
    lstrcpynA(texts.passwordPrompt, g.profile.passwordPrompt, sizeof texts.passwordPrompt);
    lstrcpynA(texts.loginScript, g.profile.loginScript, sizeof texts.loginScript);
    lstrcpynA(texts.logoutScript, g.profile.logoutScript, sizeof texts.logoutScript);
    if (g.pageOf[kTelnet] >= 0) g.telnetEmulation = PageEmulation(kTelnet);
    if (g.pageOf[kAsync] >= 0) g.asyncEmulation = PageEmulation(kAsync);
    if (g.pageOf[kRlogin] >= 0) {
        TNRLOGINBLOCK rlogin{};
        // The stored block is read first and then changed, so fields that are not set here keep
        // their values. An emulation without a match also leaves the stored one.
        PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
        const std::string rhost = DLG_GetText(dialog, Id(kRlogin, IDC_CON_HOST), 63);
        lstrcpynA(rlogin.host, rhost.c_str(), sizeof rlogin.host);
        const int r = EmulationIndex(PageEmulation(kRlogin));
        if (r >= 0) rlogin.emulation = static_cast<BYTE>(r);
        lstrcpynA(rlogin.localUser, g.profile.rloginLocalUser, sizeof rlogin.localUser);
        lstrcpynA(rlogin.remoteUser, g.profile.rloginRemoteUser, sizeof rlogin.remoteUser);
        PORTING_SetSetting(TNSET_RLOGIN, &rlogin);
    }
    if (g.pageOf[kAsync] >= 0) {
        const std::string number = DLG_GetText(dialog, Id(kAsync, IDC_CON_DIAL), 51);
        // The whole number field is cleared, so no digits of a longer earlier number stay behind
        // the new one when the block is stored.
        std::memset(g.dial.number, 0, sizeof g.dial.number);
        lstrcpynA(g.dial.number, number.c_str(), sizeof g.dial.number);
    }
    PORTING_SetSetting(TNSET_DIALBLOCK, &g.dial);
    PORTING_SetSetting(TNSET_SERIALBLOCK, &g.serial);
    // A running recording notes the profile the connection comes from (no
    // name: from none).
    const std::string where = type == kAsync ? std::string(g.dial.number)
                                             : DLG_GetText(dialog, Id(type, IDC_CON_HOST), 255);
    TN_SetDialogProfile(g.profile.name, where.c_str(), g.profile.user, emulation.c_str());
    return true;
}

// Ends with IDOK just when a name was changed. OK without a change gives 0, like Cancel, and the
// caller then keeps the selected profile.
INT_PTR CALLBACK UserNameDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        ::SendDlgItemMessageA(dialog, IDC_USR_LOCAL, EM_LIMITTEXT, 31, 0);
        ::SendDlgItemMessageA(dialog, IDC_USR_REMOTE, EM_LIMITTEXT, 31, 0);
        ::SetDlgItemTextA(dialog, IDC_USR_REMOTE, g.profile.rloginRemoteUser);
        // The local user is filled in when the values were read from an Rlogin profile; otherwise
        // the field starts empty.
        if (g.fromProfile && g.rloginProfile) ::SetDlgItemTextA(dialog, IDC_USR_LOCAL, g.profile.rloginLocalUser);
        return TRUE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK: {
        const std::string local = DLG_GetText(dialog, IDC_USR_LOCAL, 31);
        const std::string remote = DLG_GetText(dialog, IDC_USR_REMOTE, 31);
        // Compared before the copies below, which would make both sides equal.
        const bool changed = local != g.profile.rloginLocalUser || remote != g.profile.rloginRemoteUser;
        lstrcpynA(g.profile.rloginLocalUser, local.c_str(), sizeof g.profile.rloginLocalUser);
        lstrcpynA(g.profile.rloginRemoteUser, remote.c_str(), sizeof g.profile.rloginRemoteUser);
        ::EndDialog(dialog, changed ? IDOK : 0);
        return TRUE;
    }
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDC_USR_HELP: DLG_Help(dialog, 491); return TRUE;
    default: return FALSE;
    }
}

void OnPageCommand(int type, HWND dialog, WORD id, WORD code) {
    // The pages hear of their first showing before the frame's own start.
    g.dialog = dialog;
    // Tab notifications pass even during filling, because g.type must follow a page change that
    // ReadSelectedProfile makes while InitFrame holds its guard.
    if (g.filling && id != TVTABN_SETACTIVE && id != TVTABN_KILLACTIVE && id != TVTABN_INIT) return;
    switch (id) {
    case TVTABN_SETACTIVE:
        g.type = type;
        if (type == kAsync) {
            // Until serial settings have been stored, the defaults are loaded, or the port is
            // detected if that fails. Both blocks are then read again before ShowDialField, which
            // uses the port in g.serial.
            if (!PORTING_GetInt(TNSET_SERIALSET)) {
                if (!PREFSRL_LoadDefaultSerialParams(dialog)) PREFSRL_DetectSerialPort(dialog);
                PORTING_GetSetting(TNSET_SERIALBLOCK, &g.serial);
                PORTING_GetSetting(TNSET_DIALBLOCK, &g.dial);
            }
            ShowDialField();
        }
        return;
    case TVTABN_KILLACTIVE:
        g.type = 0;
        ClearSelection();
        return;
    case TVTABN_INIT: return;
    case IDC_CON_EMULATE:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            // The terminal reply follows the chosen emulation, so ANSI-BBS gives ANSI. The Rlogin
            // page leaves the reply alone.
            if (type != kRlogin) lstrcpynA(g.profile.replyAs, ReplyFor(PageEmulation(type)).c_str(), sizeof g.profile.replyAs);
            ClearSelection();
            if (type != kTelnet) g.fromProfile = false;
        }
        return;
    case IDC_CON_HOST:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) ClearSelection();
        return;
    case IDC_CON_PORT:
        // The modify flag of the edit window inside the port control shows that the user typed
        // there; a change without it keeps the profile.
        if (code != 15 && ::SendMessageA(::GetWindow(Item(kTelnet, IDC_CON_PORT), GW_CHILD), EM_GETMODIFY, 0, 0))
            ClearSelection();
        return;
    case IDC_CON_DIAL:
        if (code == CBN_DROPDOWN) {
            g.lastDial = DLG_GetText(dialog, Id(kAsync, IDC_CON_DIAL), 51);
        } else if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            HWND dial = Item(kAsync, IDC_CON_DIAL);
            // Choosing from the list replaces a typed number, so the number is first added to the
            // list, unless it is there already, and can be chosen again.
            if (code == CBN_SELCHANGE && !g.lastDial.empty() &&
                ::SendMessageA(dial, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(g.lastDial.c_str())) == CB_ERR) {
                ::SendMessageA(dial, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g.lastDial.c_str()));
            }
            ClearSelection();
            g.fromProfile = false;
        }
        return;
    case IDC_CON_MORE: {
        g.lastDial = DLG_GetText(dialog, Id(kAsync, IDC_CON_DIAL), 51);
        // Values from a profile are edited in g.serial and g.dial. Otherwise null blocks are
        // passed, and the serial block is read back from the settings afterwards, which for a
        // profile would overwrite the edited copy.
        const int r = g.fromProfile ? PREFSRL_DoAsyncSettings(dialog, 1, &g.serial, &g.dial)
                                    : PREFSRL_DoAsyncSettings(dialog, 0, nullptr, nullptr);
        if (r == IDOK) {
            ClearSelection();
            const DWORD one = 1;
            PORTING_SetSetting(TNSET_SERIALSET, &one);
        }
        if (!g.fromProfile) PORTING_GetSetting(TNSET_SERIALBLOCK, &g.serial);
        // Runs even after Cancel, since it also restores the dial text saved in g.lastDial when
        // g.dial has no number.
        ShowDialField();
        return;
    }
    case IDC_CON_USERS:
        if (::DialogBoxParamA(DLG_Module(dialog), MAKEINTRESOURCE(IDD_RLOGIN_USERS), dialog, UserNameDlgProc, 0) == IDOK)
            ClearSelection();
        return;
    default: return;
    }
}

// A dialog procedure is not told its connection type, so each page gets its own instance with the
// type built in.
template <int Type>
INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) OnPageCommand(Type, dialog, LOWORD(wParam), HIWORD(wParam));
    return 0;
}

}  // namespace

INT_PTR CALLBACK host_DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        InitFrame(dialog);
        // FALSE tells Windows that InitFrame has already set the focus; TRUE would move it to the
        // first control.
        return FALSE;
    }
    if (message == WM_DESTROY) {
        // Just the window handle is dropped; the remembered emulations and last number serve the
        // next showing.
        g.dialog = nullptr;
        return FALSE;
    }
    if (message != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case IDOK:
        if (Store(dialog)) ::EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL: ::EndDialog(dialog, 0); return TRUE;
    case IDC_CON_HELP: DLG_Help(dialog, g.type == kAsync ? 7 : g.type == kRlogin ? 34 : 6); return TRUE;
    case IDC_CON_PROFILES: {
        const WORD code = HIWORD(wParam);
        if (code == LBN_SELCHANGE || code == LBN_DBLCLK) {
            ReadSelectedProfile();
            // A double click reads the profile and connects at once, but not if the reading
            // failed, and the dialog stays open if Store refuses.
            if (code == LBN_DBLCLK && g.profileSelected && Store(dialog)) ::EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

int HOST_DoConnectDialog(HWND owner) {
    const bool rlogin = PORTING_GetInt(TNSET_RLOGINENABLED) != 0;
    const bool telnet = PORTING_GetInt(TNSET_TELNETENABLED) != 0;
    const bool async = PORTING_GetInt(TNSET_SERIALENABLED) != 0;
    if (!rlogin && !telnet && !async) {
        ::MessageBoxA(owner, DLG_String(IDS_NO_CONNECTION_TYPE).c_str(), DLG_String(IDS_TAB_TELNET).c_str(), MB_OK);
        return 0;
    }
    // The pages hold pointers into these strings, so they sit in a fixed array and are not moved
    // while the dialog runs. Three labels and four pages suffice for the frame and three types; a
    // further type needs both enlarged, and pageOf checked.
    static std::string labels[3];
    TVTabPage pages[4] = {};
    pages[0] = {MAKEINTRESOURCE(IDD_CONNECT), host_DlgProc, nullptr, 0, 1};
    int count = 1;
    // Cleared at each call, because the types enabled may differ from the last time.
    for (int& p : g.pageOf) p = -1;
    struct Kind {
        bool on;
        int type;
        UINT label;
        TVTABPROC proc;
    };
    const Kind kinds[] = {{telnet, kTelnet, IDS_TAB_TELNET, PageProc<kTelnet>},
                          {rlogin, kRlogin, IDS_TAB_RLOGIN, PageProc<kRlogin>},
                          {async, kAsync, IDS_TAB_ASYNC, PageProc<kAsync>}};
    // Enabled types take consecutive pages: with Telnet off, Rlogin gets page 1 and label 0,
    // serial page 2 and label 1, and count ends at 3.
    for (const Kind& k : kinds) {
        if (!k.on) continue;
        labels[count - 1] = DLG_String(k.label);
        pages[count] = {PageTemplate(k.type), k.proc, labels[count - 1].c_str(), count, 1};
        g.pageOf[k.type] = count;
        ++count;
    }
    int type = static_cast<int>(PORTING_GetInt(TNSET_CONNECTIONTYPE));
    // The range is tested before pageOf is indexed. A type without a page gives way to the first
    // enabled of Telnet, Rlogin and serial. That choice is stored, because InitFrame reads the
    // setting again, and the profile name is emptied since it belonged to the former type.
    if (type < 0 || type > 4 || g.pageOf[type] < 0) {
        type = telnet ? kTelnet : rlogin ? kRlogin : kAsync;
        const DWORD value = static_cast<DWORD>(type);
        PORTING_SetSetting(TNSET_CONNECTIONTYPE, &value);
        PORTING_SetSetting(TNSET_PROFILENAME, "");
    }
    int current = g.pageOf[type];
    // The profile list is a "TVListBox": the program's services (the
    // frame's) answer the session layer's list calls, so they stay in place.
    const INT_PTR r = TV_TabDialogBox(DLG_Module(owner), owner, pages, count, 10, &current);
    // Any result other than IDOK, a dialog that could not be opened included, is reported as 0.
    return r == IDOK ? IDOK : 0;
}
