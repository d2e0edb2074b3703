// The connection block: defaults, the choice and switching of the
// connection type, the coax adapter's parameters and the command line's
// connection.
#include "hostprint.h"

#include <tvcore32.h>
#include <tvhwaccess.h>
#include <tvtoolbox.h>

#include <cstring>

namespace {

// Calls one of the hardware-access library's parameter entries, bound with
// the entries' own types; -1 when the library or the entry cannot be had.
int CallHwAccess(const char* name, TVHW_PARAMS* params) {
    DWORD lastError = 0;
    HINSTANCE lib = TVLoadLibraryById(210, 1, TRUE, &lastError);
    if (!lib) return -1;
    // The install pair is bound with the others but not called here.
    auto set = reinterpret_cast<decltype(&VavaZizavSetParams)>(GetProcAddress(lib, "VavaZizavSetParams"));
    auto get = reinterpret_cast<decltype(&VavaZizavGetParams)>(GetProcAddress(lib, "VavaZizavGetParams"));
    (void)GetProcAddress(lib, "VavaZizavInstall");
    (void)GetProcAddress(lib, "VavaZizavUnInstall");
    int result = -1;
    // Any name other than VavaZizavSetParams is served by the get entry. If the chosen entry was
    // not found, the preset -1 stands, so callers see the same failure as for a library that did
    // not load.
    if (std::strcmp(name, "VavaZizavSetParams") == 0) {
        if (set) result = set(params);
    } else if (get) {
        result = get(params);
    }
    // The entry pointers are valid only until here, so the call has to be finished and its result
    // saved first.
    FreeLibrary(lib);
    return result;
}

INT_PTR CALLBACK ConnTypeProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        HWND list = GetDlgItem(dlg, IDD_CONN_TYPE_LIST);
        for (int i = 0; i < 5; ++i) {
            LRESULT at = SendMessageA(list, CB_ADDSTRING, 0,
                                      reinterpret_cast<LPARAM>(PRT_String(820 + static_cast<UINT>(i)).c_str()));
            // The connection type travels as item data, so OK reads the type itself rather than
            // the row it was shown in.
            SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
        }
        int current = g_session ? g_session->connSettings.connType : 0;
        SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(current >= 0 && current <= 4 ? current : 0), 0);
        // A nonzero dialog parameter only relabels the Cancel button; pressing it still ends the
        // dialog with -1.
        if (lParam) SetDlgItemTextA(dlg, IDCANCEL, PRT_String(IDS_EXIT).c_str());
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            HWND list = GetDlgItem(dlg, IDD_CONN_TYPE_LIST);
            LRESULT sel = SendMessageA(list, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives a negative value when nothing is selected, and that ends the
            // dialog with -1, exactly as Cancel does.
            LRESULT data = sel >= 0 ? SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0) : -1;
            EndDialog(dlg, data < 0 ? -1 : (data & 0xFF));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dlg, -1);
            return TRUE;
        }
        break;
    case WM_CLOSE: EndDialog(dlg, -1); return TRUE;
    default: break;
    }
    return FALSE;
}

}  // namespace

void PRT_ResetConnSettings(PRT_CONNSETTINGS* b) {
    // Kept before the block is overwritten, because the end of the function needs it to decide on
    // a reattach and to roll back.
    int oldType = b->connType;
    b->connType = 0;
    b->dbcsEnabled = 0;
    std::memset(b->host, 0, sizeof b->host);
    std::memset(b->deviceName, 0, sizeof b->deviceName);
    std::memset(b->associateName, 0, sizeof b->associateName);
    b->port = 23;
    b->useTn3270e = 1;
    std::memset(b->tcpReserved, 0, sizeof b->tcpReserved);
    b->tcpOption = 0;
    b->exitOnDisconnect = 0;
    std::memset(b->saaConfigFile, 0, sizeof b->saaConfigFile);
    std::memset(b->saaDescription, 0, sizeof b->saaDescription);
    b->saaFileInUse = 0;
    std::memset(b->saaUser, 0, sizeof b->saaUser);
    std::memset(b->saaPassword, 0, sizeof b->saaPassword);
    std::memset(b->saaServer, 0, sizeof b->saaServer);
    std::memset(b->saaService, 0, sizeof b->saaService);
    std::memset(b->saaLuName, 0, sizeof b->saaLuName);
    b->saaLuType = 2;
    b->saaSessions = 1;
    b->saaTransport = 0;
    b->saaAltServersEnable = 0;
    std::memset(b->altServer, 0, sizeof b->altServer);
    b->ndsEnable = 1;
    std::memset(b->ndsTree, 0, sizeof b->ndsTree);
    std::memset(b->ndsContext, 0, sizeof b->ndsContext);
    static const uint8_t hostAddr[6] = {0x42, 0, 0, 0, 0, 0};
    static const uint8_t xid[4] = {0x01, 0x70, 0, 0};
    std::memcpy(b->ticHostAddr, hostAddr, 6);
    std::memcpy(b->ticXid, xid, 4);
    b->ticLocalSap = b->ticRemoteSap = 0x04;
    b->ticLu = 0;
    b->ticLanAdapter = 0;
    b->ticMaxData = 265;
    b->coaxIoPort = 0x02D0;
    // A count of 16-byte units, not an address: 0xCE00 becomes 0xCE000 when PRT_SetCoaxParams
    // multiplies it by 16.
    b->coaxMemFrame = 0xCE00;
    b->coaxLogTerminal = 0;
    b->coaxProtocol = 0;
    std::memset(b->ntSnaLu, 0, sizeof b->ntSnaLu);
    b->connProfileUse = 0;
    std::memset(b->connProfile, 0, sizeof b->connProfile);
    // Only the session's own block can affect a live connection; resetting any other copy stops at
    // the defaults. An old type of 0 or 255 also needs no reattach. If attaching as type 0 fails,
    // just the type is put back before the second try, and the other fields keep their defaults.
    if (g_session && b == &g_session->connSettings && oldType != 0 && oldType != 255 && g_session->attached) {
        if (!PRT_Reattach()) {
            b->connType = static_cast<int16_t>(oldType);
            PRT_Reattach();
        }
    }
}

// Detaches first, then attaches with whatever type the connection block holds now, so callers set
// connType beforehand. On 0 the old attachment has already been given up, which is why callers
// restore the former type and call again.
int PRT_Reattach() {
    DSDetach(g_session);
    if (!DSAttach(g_session)) return 0;
    if (g_mainDlg) DSSetTermHandle(g_session, g_mainDlg);
    PRT_SetupCodePage();
    return 1;
}

// Returns the chosen type, 0 to 4, or -1. Cancelling, closing and a dialog that could not be
// created all give -1, so a caller cannot tell them apart.
int PRT_AskConnType(HWND owner, int exitFlag) {
    INT_PTR r = DialogBoxParamA(g_instance, "DLG_CONN_TYPE", owner, ConnTypeProc, exitFlag);
    return r < 0 ? -1 : static_cast<int>(r);
}

// Stores the choice without attaching; a negative answer leaves the block's type unchanged. The
// session must exist already.
int PRT_ChooseConnType(HWND owner) {
    int r = PRT_AskConnType(owner, 1);
    if (r >= 0) g_session->connSettings.connType = static_cast<int16_t>(r);
    return r;
}

namespace {
// Separates the two reasons PRT_SwitchConnType returns 0: it is 1 for the refusal that has already
// shown its message, and 0 when attaching failed. Each new switch clears it, so it describes the
// latest attempt only.
int gRefusedForCut = 0;
}  // namespace

int PRT_SwitchRefusedForCut() { return gRefusedForCut; }

int PRT_SwitchConnType(HWND dialog, int newType, int oldType) {
    PRT_CONNSETTINGS* b = &g_session->connSettings;
    gRefusedForCut = 0;
    // This check comes before the comparison of old and new type, so choosing type 2 can be
    // refused even when it is already the current one.
    if (newType == 2) {
        uint8_t record[16] = {};
        int16_t saved = b->connType;
        // DSConnSpecial is handed the whole block, so the type is set to 2 just for the call and
        // put back at once, before any return.
        b->connType = 2;
        DSConnSpecial(b, record);
        b->connType = saved;
        uint32_t cutOpen = 0;
        // The record starts zeroed, so a query that fills in nothing reads as not open. The copy
        // avoids reading a 32-bit value through a byte array's address.
        std::memcpy(&cutOpen, record + 8, 4);
        if (cutOpen) {
            MessageBoxA(dialog, PRT_String(IDS_COAX_CUT_OPEN).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
            gRefusedForCut = 1;
            return 0;
        }
    }
    if (newType == oldType) return 1;
    b->connType = static_cast<int16_t>(newType);
    if (PRT_Reattach()) return 1;
    // The rollback uses the caller's oldType, not a value read from the block, so the caller must
    // pass the type to return to. The result is 0 even if this second attach succeeds.
    b->connType = static_cast<int16_t>(oldType);
    PRT_Reattach();
    return 0;
}

int PRT_GetCoaxParams(PRT_CONNSETTINGS* b) {
    TVHW_PARAMS p{};
    int r = CallHwAccess("VavaZizavGetParams", &p);
    // Any nonzero result counts as failure, including the -1 for a missing library. The port and
    // frame already in the block are then left as they were.
    if (r != 0) {
        b->coaxAdapterReady = 0;
        return 0;
    }
    b->coaxAdapterReady = 1;
    b->coaxIoPort = static_cast<uint16_t>(p.ioPort);
    // The library works with a full address and the block with 16-byte units: 0xCE000 / 16 =
    // 0xCE00, which fits the 16-bit field.
    b->coaxMemFrame = static_cast<uint16_t>(p.memAddress / 16);
    return 1;
}

int PRT_SetCoaxParams(PRT_CONNSETTINGS* b) {
    // The initializers are positional and must follow the member order of TVHW_PARAMS. The frame
    // is widened before multiplying because the address, such as 0xCE000, needs more than 16 bits.
    TVHW_PARAMS p{b->coaxIoPort, static_cast<DWORD>(b->coaxMemFrame) * 16u, b->coaxParam3};
    int r = CallHwAccess("VavaZizavSetParams", &p);
    if (r != 0) {
        b->coaxAdapterReady = 0;
        return 0;
    }
    b->coaxAdapterReady = 1;
    return 1;
}

// Lays the command line over a block already filled from the configuration; values not given leave
// the block's own in place. The profile is applied first, so that an explicit host, terminal or LU
// further down can switch its use off again while its name stays stored.
void PRT_ApplyCommandLine() {
    PRT_CONNSETTINGS* b = &g_session->connSettings;
    const PRT_CMDCONN& c = g_cmdConn;
    if (!c.profile.empty()) {
        PRT_SetField(b->connProfile, c.profile.c_str());
        b->connProfileUse = 1;
    }
    // The configuration's defaults cleared it: a double-byte host asked for
    // on the command line stays one.
    if (c.dbcs) b->dbcsEnabled = 1;
    // 255 means that no type was asked for, so the configured type and its details stay.
    if (c.type == 255) return;
    b->connType = static_cast<int16_t>(c.type);
    switch (c.type) {
    case 0:
        if (!c.host.empty()) {
            PRT_SetField(b->host, c.host.c_str());
            b->connProfileUse = 0;
        }
        if (c.port) b->port = static_cast<uint16_t>(c.port);
        if (!c.device.empty()) {
            PRT_SetField(b->associateName, c.device.c_str());
            // A device from the command line goes into the associate name, so a configured device
            // name is emptied rather than kept beside it.
            b->deviceName[0] = '\0';
            b->useTn3270e = 1;
        }
        break;
    case 2:
        // A number outside 0 to 5 is ignored: the configured terminal stays, and so does the use
        // of a profile.
        if (c.lu >= 0 && c.lu <= 5) {
            b->coaxLogTerminal = static_cast<uint8_t>(c.lu);
            b->connProfileUse = 0;
        }
        break;
    case 3:
        if (!c.ntLu.empty()) {
            PRT_SetField(b->ntSnaLu, c.ntLu.c_str());
            b->connProfileUse = 0;
        }
        break;
    default: break;
    }
}

int PRT_AboutNames(char names[16][32]) {
    static const int ids[] = {10, 51, 110, 102, 101, 104, 103, 108, -1, 200, 205, 210, 22, 42, 27, -2};
    for (int i = 0; i < 16; ++i) {
        // Each slot starts as an empty string, so a lookup that writes nothing still leaves text
        // that can be passed on.
        names[i][0] = '\0';
        if (ids[i] == -1)
            std::strcpy(names[i], "DFTNODE.EXE");
        else if (ids[i] == -2)
            std::strcpy(names[i], "WINSOCK.DLL");
        else
            TVGetLibraryNameById(static_cast<TVLIBID>(ids[i]), 1, names[i], 32);
    }
    return 16;
}

int PRT_AboutBox(HWND owner) {
    char names[16][32];
    PRT_AboutNames(names);
    HICON icon = LoadIconA(g_instance, MAKEINTRESOURCE(g_session && g_session->bound ? 2 : 1));
    // The names form a variable argument list ended by a null pointer. The cast matters, since a
    // plain 0 could be passed as an int narrower than a pointer. The sixteen arguments must stay
    // in step with the array PRT_AboutNames fills.
    return TVAboutDlg(owner, icon, names[0], names[1], names[2], names[3], names[4], names[5], names[6], names[7],
                      names[8], names[9], names[10], names[11], names[12], names[13], names[14], names[15],
                      static_cast<char*>(nullptr));
}
