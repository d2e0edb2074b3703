// "Connect To": one page per connection type, the profile list, and the
// "Advanced Settings" dialog of each type behind "&More...". Changing the
// page changes the connection type at once and re-attaches the library.
#include "conndlg.h"

#include <tvctrls.h>
#include <tvcore32.h>
#include <tvtoolbox.h>

#include <cstdio>
#include <cstring>
#include <string>

// PRT_ConnectDialog holds this at 1 while its tab dialog runs. TicAdvProc tests it before it lets
// an open 802.2 link lock its fields.
int g_connectOpen = 0;
// While this is nonzero, DirectoryServices answers yes without asking the library.
int g_profileOpen = 0;

// Indexed by connection type, 0 to 4. The order must match the case labels of the page functions
// and the procedure and template arrays further down; a swapped entry would look up one type's
// controls on another type's page.
const char* const PRT_ConnPages[5] = {"TCP_CONN_DLG", "SAA_CONN_DLG", "DFT_CONN_DLG", "NTSNA_CONN_DLG",
                                      "TIC_CONN_DLG"};
const char* const PRT_AliasPages[5] = {"TCP_ALIAS_DLG", "SAA_ALIAS_DLG", "DFT_ALIAS_DLG", "NTSNA_ALIAS_DLG",
                                       "TIC_ALIAS_DLG"};

namespace {

constexpr int kProfileList = 116;
constexpr int kMore = 115;
constexpr int kTabControl = 100;
// Every port the 16-bit field holds: a host on a port above 32000 (the
// system's ephemeral range) must be reached on that port, not another.
constexpr unsigned kMaxPort = 65535;

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Reads at most `size` characters; the extra byte holds the terminator, and the result is then cut
// at the first NUL. A null control gives an empty string, which the field checks then treat like
// an empty field.
std::string Text(HWND control, int size = 256) {
    std::string buf(static_cast<size_t>(size) + 1, '\0');
    if (control) GetWindowTextA(control, buf.data(), size + 1);
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

// The focus moves after the message box has closed, and the whole text is selected so that typing
// replaces it. Callers pair this with a return of 0 in one comma expression.
void Refuse(HWND frame, HWND field, UINT message) {
    MessageBoxA(frame, PRT_String(message).c_str(), g_title, MB_OK | MB_ICONEXCLAMATION);
    if (field) {
        SetFocus(field);
        SendMessageA(field, EM_SETSEL, 0, -1);
    }
}

// Starting from -1 searches the whole list from its first row. The match is on the full string
// with case ignored, so "26" does not find "265".
int ComboFind(HWND combo, const char* text) {
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    return at == CB_ERR ? -1 : static_cast<int>(at);
}

void ComboAdd(HWND combo, const std::string& text) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int ComboIndex(HWND combo) {
    LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return at == CB_ERR ? -1 : static_cast<int>(at);
}

// The count is the first two bytes of the type 2 record. The buffer starts zeroed, so a query that
// writes nothing counts as no sessions.
int CoaxSessions() {
    uint8_t r[16] = {};
    PRT_QuerySpecial(2, r);
    uint16_t sessions = 0;
    std::memcpy(&sessions, r, 2);
    return sessions;
}

// The answer is the 32-bit word at offset 12 of the type 1 record; memcpy reads it without relying
// on the buffer's alignment.
int DirectoryServices() {
    if (g_profileOpen) return 1;
    uint8_t r[16] = {};
    PRT_QuerySpecial(1, r);
    uint32_t word = 0;
    std::memcpy(&word, r + 12, 4);
    return word != 0;
}

}  // namespace

// ---- The library's records -------------------------------------------

int PRT_QuerySpecial(int type, void* record) {
    // The type is changed on a copy, so asking about another type leaves the session's own
    // connection type alone.
    PRT_CONNSETTINGS probe = g_session->connSettings;
    probe.connType = static_cast<int16_t>(type);
    return DSConnSpecial(&probe, record);
}

// Unpacks the type 4 record by fixed offsets: open word at 0, address at 12, XID at 18, the three
// single bytes at 22 to 24 and the data size at 26. Byte 25 is skipped. Because the buffer starts
// zeroed, a record that was not filled reads as a closed link.
PRT_TICLINK PRT_QueryTicLink() {
    uint8_t r[28] = {};
    PRT_QuerySpecial(4, r);
    PRT_TICLINK t{};
    uint32_t open = 0;
    std::memcpy(&open, r, 4);
    t.open = open != 0;
    std::memcpy(t.hostAddr, r + 12, 6);
    std::memcpy(t.xid, r + 18, 4);
    t.localSap = r[22];
    t.remoteSap = r[23];
    t.adapter = r[24];
    std::memcpy(&t.maxData, r + 26, 2);
    return t;
}

// ---- Checks ----------------------------------------------------------

int PRT_ParsePort(const char* text, uint16_t* port) {
    // An empty or null text is refused, and *port is written only on success. Leading zeros are
    // accepted: "0080" gives 80, while "0" is refused after the loop.
    if (!text || !*text) return 0;
    unsigned long value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + static_cast<unsigned>(*p - '0');
        // Checked after each digit so that a long input cannot overflow: "99999999" already stops
        // at its fifth digit, with value 99999.
        if (value > kMaxPort) return 0;
    }
    if (value < 1) return 0;
    *port = static_cast<uint16_t>(value);
    return 1;
}

// The digits go to a local buffer first, so the caller's address keeps its old value when the text
// is refused.
int PRT_ParseHostAddress(const char* text, uint8_t out[6]) {
    uint8_t bytes[6];
    if (!PRT_HexToBytes(text, bytes, 12)) return 0;
    std::memcpy(out, bytes, 6);
    return 1;
}

// Both texts must be non-null. Block id "17" with PU id "ABC" becomes "017" and "00ABC", that is
// the digits 01700ABC and the bytes 01 70 0A BC. Two empty texts give four zero bytes; lower-case
// digits are refused.
int PRT_ParseXid(const char* blockId, const char* puId, uint8_t out[4]) {
    const size_t b = std::strlen(blockId), u = std::strlen(puId);
    // Must come before the padding below: 3 - b and 5 - u are unsigned, and a longer text would
    // wrap them to a huge length.
    if (b > 3 || u > 5) return 0;
    for (const char* p : {blockId, puId})
        for (; *p; ++p)
            if (!IsUpperHex(*p)) return 0;
    std::string digits = std::string(3 - b, '0') + blockId + std::string(5 - u, '0') + puId;
    return PRT_HexToBytes(digits.c_str(), out, 8);
}

int PRT_CheckProfileName(std::string& name, UINT* message) {
    for (size_t i = 0; i < name.size(); ++i) {
        // Without the unsigned cast, accented characters could be negative where char is signed
        // and would then count as control characters.
        const unsigned char c = static_cast<unsigned char>(name[i]);
        UINT m = 0;
        if (c == '[' || c == ']') m = 30004;
        else if (c == '"' || c < 0x20 || c == 0x7F) m = 30005;
        if (m) {
            // Keeps what stands before the first bad character, so "Lab[2]" becomes "Lab" with
            // message 30004. A bad first character leaves the name empty.
            name.resize(i);
            if (message) *message = m;
            return 0;
        }
    }
    return 1;
}

// ---- Pages -----------------------------------------------------------

HWND PRT_PageItem(HWND frame, const char* page, int id) {
    // A template id is unique only within its page. TV_TabGetID turns it, together with the page
    // name, into the id the control has as a child of the frame, so a plain GetDlgItem with the
    // template id will not do for page fields.
    return GetDlgItem(frame, TV_TabGetID(frame, static_cast<WORD>(id), page));
}

// `page` must be the template that belongs to `type`, since the ids used in each case exist on
// that page. The block is the source of the fields, except that case 4 can first overwrite part of
// it from an open link.
int PRT_FillConnPage(HWND frame, const char* page, int type, PRT_CONNSETTINGS* b, int profileDialog) {
    auto item = [&](int id) { return PRT_PageItem(frame, page, id); };
    switch (type) {
    case 0: {
        SetWindowTextA(item(105), b->host);
        HWND port = item(108);
        SendMessageA(port, NBM_SETRANGE, 1, MAKELPARAM(1, kMaxPort));
        SetWindowTextA(port, std::to_string(b->port).c_str());
        break;
    }
    case 1:
        // These limits match the sizes PRT_ReadConnPage passes to Text for the same two fields;
        // change them together.
        SendMessageA(item(165), EM_LIMITTEXT, 80, 0);
        SendMessageA(item(167), EM_LIMITTEXT, 9, 0);
        SetWindowTextA(item(165), b->saaServer);
        SetWindowTextA(item(167), b->saaService);
        CheckRadioButton(frame, TV_TabGetID(frame, 501, page), TV_TabGetID(frame, 502, page),
                         TV_TabGetID(frame, b->saaTransport ? 502 : 501, page));
        break;
    case 2: {
        HWND lu = item(205);
        // The page can be filled more than once, for example after a profile is picked, so the
        // rows are added only while the list is empty. Row 0 is string 825 and rows 1 to 5 are the
        // numbers themselves, which makes the row index the value kept in coaxLogTerminal.
        if (SendMessageA(lu, CB_GETCOUNT, 0, 0) == 0) {
            ComboAdd(lu, PRT_String(825));
            for (int i = 1; i <= 5; ++i) ComboAdd(lu, std::to_string(i));
        }
        SendMessageA(lu, CB_SETCURSEL, b->coaxLogTerminal <= 5 ? b->coaxLogTerminal : 0, 0);
        CheckRadioButton(frame, TV_TabGetID(frame, 209, page), TV_TabGetID(frame, 210, page),
                         TV_TabGetID(frame, 209, page));
        // These controls are shown for information: they stay disabled and PRT_ReadConnPage does
        // not read them.
        for (int id : {208, 209, 210}) EnableWindow(item(id), FALSE);
        break;
    }
    case 3: {
        HWND lu = item(200);
        // The profile dialog has an edit field here, so the stored name is shown as it is and no
        // server is asked.
        if (profileDialog) {
            SendMessageA(lu, EM_LIMITTEXT, 9, 0);
            SetWindowTextA(lu, b->ntSnaLu);
            break;
        }
        DS_NTSNA_LIST list{};
        // Leaves before the old rows are cleared. ConnectPage answers the 0 by going back to the
        // page the user came from.
        if (!PRT_QuerySpecial(3, &list)) return 0;
        SendMessageA(lu, CB_RESETCONTENT, 0, 0);
        ComboAdd(lu, PRT_String(825));
        // Stops at the reported count or at DS_NTSNA_MAX_ENTRIES, whichever comes first, so a
        // larger count is not followed.
        for (int i = 0; i < list.count && i < DS_NTSNA_MAX_ENTRIES; ++i) {
            if (list.entries[i].kind != 4) continue;
            // One byte longer than the nine copied and zeroed, so a name that uses all nine is
            // still terminated.
            char name[10] = {};
            std::memcpy(name, list.entries[i].name, 9);
            ComboAdd(lu, name);
        }
        // Row 0 stands for any LU. It is also the fallback when the stored LU is not in the list
        // just received.
        int at = b->ntSnaAnyLu ? 0 : ComboFind(lu, b->ntSnaLu);
        SendMessageA(lu, CB_SETCURSEL, at < 0 ? 0 : at, 0);
        break;
    }
    case 4: {
        if (!profileDialog) {
            PRT_TICLINK t = PRT_QueryTicLink();
            // An open link dictates its own values. Address and XID go to both the working copy
            // and the block; SAPs, data size and adapter go to the working copy alone, where the
            // advanced dialog shows them.
            if (t.open) {
                std::memcpy(g_connWork.ticHostAddr, t.hostAddr, 6);
                std::memcpy(g_connWork.ticXid, t.xid, 4);
                g_connWork.ticLocalSap = t.localSap;
                g_connWork.ticRemoteSap = t.remoteSap;
                g_connWork.ticMaxData = t.maxData;
                g_connWork.ticLanAdapter = t.adapter;
                std::memcpy(b->ticHostAddr, t.hostAddr, 6);
                std::memcpy(b->ticXid, t.xid, 4);
            }
            // Runs in both directions: the fields are locked while a link is open and usable again
            // once it is closed.
            for (int id : {550, 552, 553}) EnableWindow(item(id), !t.open);
        }
        char hex[16] = {};
        // The last argument counts hex digits, not bytes: 12 for the six address bytes, 8 for the
        // four XID bytes.
        PRT_BytesToHex(hex, b->ticHostAddr, 12);
        SendMessageA(item(550), EM_LIMITTEXT, 12, 0);
        SetWindowTextA(item(550), hex);
        char xid[16] = {};
        PRT_BytesToHex(xid, b->ticXid, 8);
        SendMessageA(item(552), EM_LIMITTEXT, 3, 0);
        SendMessageA(item(553), EM_LIMITTEXT, 5, 0);
        // The first three digits are the block id and the other five the PU id, so 01700ABC is
        // shown as "017" and "00ABC". PRT_ParseXid joins them again.
        SetWindowTextA(item(552), std::string(xid, 3).c_str());
        SetWindowTextA(item(553), xid + 3);
        SetFocus(item(550));
        break;
    }
    default: break;
    }
    return 1;
}

// Within a page all checks come before the first write to the block, so a refusal leaves the block
// as it was. Types 0 and 4 can refuse; the others take what the controls hold.
int PRT_ReadConnPage(HWND frame, const char* page, int type, PRT_CONNSETTINGS* b, int profileDialog) {
    auto item = [&](int id) { return PRT_PageItem(frame, page, id); };
    switch (type) {
    case 0: {
        std::string host = Text(item(105), 79);
        // A profile may be stored without a host, but a connection may not be made without one.
        if (!profileDialog && host.empty()) return Refuse(frame, item(105), 40), 0;
        uint16_t port = 0;
        if (!PRT_ParsePort(Text(item(108), 16).c_str(), &port)) return Refuse(frame, item(108), 41), 0;
        PRT_SetField(b->host, host.c_str());
        b->port = port;
        break;
    }
    case 1:
        PRT_SetField(b->saaServer, Text(item(165), 80).c_str());
        PRT_SetField(b->saaService, Text(item(167), 9).c_str());
        // Stores 1 whenever 501 is not checked, so a page with neither button set also reads as 1.
        b->saaTransport = IsDlgButtonChecked(frame, TV_TabGetID(frame, 501, page)) == BST_CHECKED ? 0 : 1;
        break;
    case 2: {
        int at = ComboIndex(item(205));
        b->coaxLogTerminal = static_cast<uint8_t>(at < 0 ? 0 : at);
        break;
    }
    case 3: {
        std::string lu = Text(item(200), 19);
        // The any-LU choice is recognised by its text, which must therefore be the same string 825
        // that PRT_FillConnPage put in row 0. In the profile dialog the flag keeps its earlier
        // value.
        if (!profileDialog) b->ntSnaAnyLu = lu == PRT_String(825);
        if (lu.size() > 11) lu.resize(11);
        PRT_SetField(b->ntSnaLu, lu.c_str());
        break;
    }
    case 4: {
        // Both values are parsed into locals, so a good address is not stored when the XID after
        // it is refused.
        uint8_t addr[6], xid[4];
        if (!PRT_ParseHostAddress(Text(item(550), 12).c_str(), addr)) return Refuse(frame, item(550), 27), 0;
        if (!PRT_ParseXid(Text(item(552), 3).c_str(), Text(item(553), 5).c_str(), xid))
            return Refuse(frame, item(552), 28), 0;
        std::memcpy(b->ticHostAddr, addr, 6);
        std::memcpy(b->ticXid, xid, 4);
        break;
    }
    default: break;
    }
    return 1;
}

DWORD PRT_ConnHelpContext(int type, int) {
    // Contexts run in steps of ten, 300 for type 0 up to 340 for type 4. A type out of range gets
    // 300.
    return static_cast<DWORD>(300 + 10 * (type >= 0 && type <= 4 ? type : 0));
}

// ---- Advanced Settings -------------------------------------------------

namespace {

void Help(HWND dlg, DWORD context) {
    g_main.helpUsed = 1;
    WinHelpA(dlg, PRT_String(IDS_HELPFILE).c_str(), HELP_CONTEXT, context);
}

// Works on g_connWork, not on the active settings; ApplyOk carries the values over later. Field
// 110 serves two settings: it holds the associate name when box 114 applies, otherwise the device
// name.
INT_PTR CALLBACK TcpAdvProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    PRT_CONNSETTINGS& w = g_connWork;
    if (msg == WM_INITDIALOG) {
        CheckDlgButton(dlg, 113, w.useTn3270e ? BST_CHECKED : BST_UNCHECKED);
        // A device name wins: with both names stored, the box stays clear and the device name is
        // shown.
        bool associate = w.useTn3270e && w.associateName[0] && !w.deviceName[0];
        CheckDlgButton(dlg, 114, associate ? BST_CHECKED : BST_UNCHECKED);
        EnableWindow(GetDlgItem(dlg, 114), w.useTn3270e != 0);
        SendDlgItemMessageA(dlg, 110, EM_LIMITTEXT, 255, 0);
        SetDlgItemTextA(dlg, 110, associate ? w.associateName : w.deviceName);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case 113: EnableWindow(GetDlgItem(dlg, 114), IsDlgButtonChecked(dlg, 113) == BST_CHECKED); break;
    case 117: Help(dlg, 110); break;
    case IDCANCEL: EndDialog(dlg, 0); break;
    case IDOK: {
        const PRT_CONNSETTINGS before = w;
        w.useTn3270e = IsDlgButtonChecked(dlg, 113) == BST_CHECKED;
        char text[256] = "";
        GetDlgItemTextA(dlg, 110, text, sizeof text);
        // Both boxes are tested because clearing 113 only disables 114 and leaves its check mark.
        // The name not chosen is emptied, so at most one of the two is set after OK.
        if (w.useTn3270e && IsDlgButtonChecked(dlg, 114) == BST_CHECKED) {
            PRT_SetField(w.associateName, text);
            w.deviceName[0] = '\0';
        } else {
            PRT_SetField(w.deviceName, text);
            w.associateName[0] = '\0';
        }
        // The dialog result is 1 when the bytes differ from the copy taken before the fields were
        // read, which PRT_AdvancedDialog reports as a change.
        EndDialog(dlg, std::memcmp(&before, &w, sizeof w) != 0);
        break;
    }
    default: break;
    }
    return TRUE;
}

INT_PTR CALLBACK NdsProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    PRT_CONNSETTINGS& w = g_connWork;
    if (msg == WM_INITDIALOG) {
        SendDlgItemMessageA(dlg, 102, EM_LIMITTEXT, 127, 0);
        SendDlgItemMessageA(dlg, 201, EM_LIMITTEXT, 127, 0);
        SetDlgItemTextA(dlg, 102, w.ndsTree);
        SetDlgItemTextA(dlg, 201, w.ndsContext);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == 117) Help(dlg, 30160);
    if (LOWORD(wParam) == IDCANCEL) EndDialog(dlg, 0);
    if (LOWORD(wParam) == IDOK) {
        char tree[128] = "", context[128] = "";
        GetDlgItemTextA(dlg, 102, tree, sizeof tree);
        GetDlgItemTextA(dlg, 201, context, sizeof context);
        // Compared before the two fields are stored; afterwards they would be equal. SaaAdvProc
        // needs the answer, because its own comparison cannot see this dialog's edits.
        bool changed = std::strcmp(tree, w.ndsTree) != 0 || std::strcmp(context, w.ndsContext) != 0;
        PRT_SetField(w.ndsTree, tree);
        PRT_SetField(w.ndsContext, context);
        EndDialog(dlg, changed);
    }
    return TRUE;
}

// Field 174 and its label 175 are shown for buttons 171 and 173 only. The same label serves both,
// so its text is set again on each change of button.
void ShowLuName(HWND dlg) {
    const bool pooled = IsDlgButtonChecked(dlg, 171) == BST_CHECKED;
    const bool dedicated = IsDlgButtonChecked(dlg, 173) == BST_CHECKED;
    for (int id : {174, 175}) ShowWindow(GetDlgItem(dlg, id), pooled || dedicated ? SW_SHOW : SW_HIDE);
    if (pooled || dedicated) SetDlgItemTextA(dlg, 175, PRT_String(pooled ? 3926 : 3927).c_str());
}

// Remembers that NdsProc has changed g_connWork. Those edits are already in place when OK takes
// its `before` copy, so the byte comparison there would miss them.
int gNdsChanged = 0;

INT_PTR CALLBACK SaaAdvProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    PRT_CONNSETTINGS& w = g_connWork;
    if (msg == WM_INITDIALOG) {
        gNdsChanged = 0;
        // LU types 0, 1 and 3 map to buttons 173, 171 and 172, and any other value to 170. OK maps
        // them back, starting from 2 for button 170.
        int button = w.saaLuType == 0 ? 173 : w.saaLuType == 1 ? 171 : w.saaLuType == 3 ? 172 : 170;
        CheckRadioButton(dlg, 170, 173, button);
        SendDlgItemMessageA(dlg, 174, EM_LIMITTEXT, 9, 0);
        SetDlgItemTextA(dlg, 174, w.saaLuName);
        ShowLuName(dlg);
        SetDlgItemTextA(dlg, 203, w.saaUser);
        SetDlgItemTextA(dlg, 204, w.saaPassword);
        const bool available = DirectoryServices();
        // The directory option needs both the service and transport 0. Otherwise the box is
        // cleared and the flag in the working copy is dropped at once, before OK.
        if (available && w.saaTransport == 0) {
            EnableWindow(GetDlgItem(dlg, 188), TRUE);
            CheckDlgButton(dlg, 188, w.ndsEnable ? BST_CHECKED : BST_UNCHECKED);
        } else {
            EnableWindow(GetDlgItem(dlg, 188), FALSE);
            CheckDlgButton(dlg, 188, BST_UNCHECKED);
            w.ndsEnable = 0;
        }
        EnableWindow(GetDlgItem(dlg, 202), IsDlgButtonChecked(dlg, 188) == BST_CHECKED);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id >= 170 && id <= 173) {
        ShowLuName(dlg);
    } else if (id == 188) {
        EnableWindow(GetDlgItem(dlg, 202), IsDlgButtonChecked(dlg, 188) == BST_CHECKED);
    } else if (id == 202) {
        if (DialogBoxParamA(g_instance, "DLG_NDS", dlg, NdsProc, 0) == 1) gNdsChanged = 1;
    } else if (id == 117) {
        Help(dlg, 119);
    } else if (id == IDCANCEL) {
        // NDS values confirmed in the inner dialog are already in the working copy, so cancelling
        // here still has to report them as a change.
        EndDialog(dlg, gNdsChanged);
    } else if (id == IDOK) {
        const PRT_CONNSETTINGS before = w;
        char text[256] = "";
        // The 80 includes the terminator, so at most 79 characters are read.
        GetDlgItemTextA(dlg, 203, text, 80);
        PRT_SetField(w.saaUser, text);
        GetDlgItemTextA(dlg, 204, text, 80);
        PRT_SetField(w.saaPassword, text);
        int type = 2;
        if (IsDlgButtonChecked(dlg, 171) == BST_CHECKED) type = 1;
        if (IsDlgButtonChecked(dlg, 172) == BST_CHECKED) type = 3;
        if (IsDlgButtonChecked(dlg, 173) == BST_CHECKED) type = 0;
        w.saaLuType = static_cast<uint8_t>(type);
        // The name is read only for the types that show its field; with the other two the earlier
        // name stays in the working copy.
        if (type == 0 || type == 1) {
            GetDlgItemTextA(dlg, 174, text, sizeof text);
            PRT_SetField(w.saaLuName, text);
        }
        w.ndsEnable = IsDlgButtonChecked(dlg, 188) == BST_CHECKED;
        EndDialog(dlg, gNdsChanged || std::memcmp(&before, &w, sizeof w) != 0);
    }
    return TRUE;
}

INT_PTR CALLBACK DftAdvProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    PRT_CONNSETTINGS& w = g_connWork;
    HWND port = GetDlgItem(dlg, 206), frame = GetDlgItem(dlg, 207);
    if (msg == WM_INITDIALOG) {
        for (const char* p : {"02D0", "06D0", "0AD0", "0ED0"}) ComboAdd(port, p);
        // Sixteen rows, C000 to DE00 in steps of 200 hex. Row m stands for C000 + m * 200, and OK
        // computes the address from the row, so the rows must keep this order.
        for (int f = 0xC000; f <= 0xDE00; f += 0x200) {
            char text[8];
            std::snprintf(text, sizeof text, "%04X", f);
            ComboAdd(frame, text);
        }
        // Turns the stored address back into a row: 0AD0 less 02D0 is 800 hex, divided by 400
        // gives row 2. An address below the base or off the step gives -1 and falls back to row 0.
        int p = (w.coaxIoPort - 0x02D0) % 0x400 == 0 && w.coaxIoPort >= 0x02D0 ? (w.coaxIoPort - 0x02D0) / 0x400 : -1;
        int m = w.coaxMemFrame >= 0xC000 && w.coaxMemFrame <= 0xDE00 && w.coaxMemFrame % 0x200 == 0
                    ? (w.coaxMemFrame - 0xC000) / 0x200
                    : -1;
        SendMessageA(port, CB_SETCURSEL, p >= 0 && p < 4 ? p : 0, 0);
        // Row 7 is CE00, the same default OK uses when nothing is selected.
        SendMessageA(frame, CB_SETCURSEL, m >= 0 ? m : 7, 0);
        // With more than one coax session the adapter settings are shown but cannot be changed. A
        // disabled list keeps its selection, so OK still reads valid rows.
        if (CoaxSessions() > 1) {
            EnableWindow(port, FALSE);
            EnableWindow(frame, FALSE);
        }
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case 117: Help(dlg, 239); break;
    case IDCANCEL: EndDialog(dlg, 0); break;
    case IDOK: {
        int p = ComboIndex(port), m = ComboIndex(frame);
        uint16_t newPort = static_cast<uint16_t>(p < 0 ? 0x02D0 : p * 0x400 + 0x02D0);
        uint16_t newFrame = static_cast<uint16_t>(m < 0 ? 0xCE00 : m * 0x200 + 0xC000);
        bool changed = newPort != w.coaxIoPort || newFrame != w.coaxMemFrame;
        w.coaxIoPort = newPort;
        w.coaxMemFrame = newFrame;
        // Called after both fields are stored, since it is handed the whole block, and only when
        // one of them really differs.
        if (changed) PRT_SetCoaxParams(&w);
        EndDialog(dlg, changed);
        break;
    }
    default: break;
    }
    return TRUE;
}

INT_PTR CALLBACK TicAdvProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    PRT_CONNSETTINGS& w = g_connWork;
    HWND lu = GetDlgItem(dlg, 555), local = GetDlgItem(dlg, 557), remote = GetDlgItem(dlg, 559),
         maxData = GetDlgItem(dlg, 561);
    if (msg == WM_INITDIALOG) {
        ComboAdd(lu, PRT_String(825));
        // LU 1 is not offered, so row n stands for LU n + 1: LU 5 is row 4. Stored values 0 and 1
        // both show row 0, which OK stores as 0.
        for (int i = 2; i <= 254; ++i) ComboAdd(lu, std::to_string(i));
        // SAPs run from 04 to 9C in steps of four, so the row is sap / 4 - 1: 08 is row 1 and 9C
        // row 38. OK reverses this with 4 * row + 4.
        for (int sap = 4; sap <= 0x9C; sap += 4) {
            char text[4];
            std::snprintf(text, sizeof text, "%02X", sap);
            ComboAdd(local, text);
            ComboAdd(remote, text);
        }
        for (const char* m : {"265", "521", "1033", "2042"}) ComboAdd(maxData, m);
        SendMessageA(lu, CB_SETCURSEL, w.ticLu <= 1 ? 0 : w.ticLu - 1, 0);
        SendMessageA(local, CB_SETCURSEL, w.ticLocalSap >= 4 ? w.ticLocalSap / 4 - 1 : 0, 0);
        SendMessageA(remote, CB_SETCURSEL, w.ticRemoteSap >= 4 ? w.ticRemoteSap / 4 - 1 : 0, 0);
        // Looked up by its text because the sizes follow no even step; a size that is not listed
        // shows the first row.
        int m = ComboFind(maxData, std::to_string(w.ticMaxData).c_str());
        SendMessageA(maxData, CB_SETCURSEL, m < 0 ? 0 : m, 0);
        CheckRadioButton(dlg, 563, 564, w.ticLanAdapter ? 564 : 563);
        // These settings belong to the link that is already open. The LU list, 555, stays usable.
        if (g_connectOpen && PRT_QueryTicLink().open)
            for (int id : {557, 559, 561, 563, 564}) EnableWindow(GetDlgItem(dlg, id), FALSE);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
    case 117: Help(dlg, 240); break;
    case IDCANCEL: EndDialog(dlg, 0); break;
    case IDOK: {
        const PRT_CONNSETTINGS before = w;
        int l = ComboIndex(lu);
        w.ticLu = static_cast<uint8_t>(l <= 0 ? 0 : l + 1);
        int a = ComboIndex(local), b = ComboIndex(remote);
        // With no row selected the earlier SAP is kept.
        if (a >= 0) w.ticLocalSap = static_cast<uint8_t>(4 * a + 4);
        if (b >= 0) w.ticRemoteSap = static_cast<uint8_t>(4 * b + 4);
        char text[8] = "";
        int m = ComboIndex(maxData);
        // CB_GETLBTEXT takes no buffer size, so `text` must be able to hold the longest row added
        // above, four digits and the terminator.
        if (m >= 0) SendMessageA(maxData, CB_GETLBTEXT, static_cast<WPARAM>(m), reinterpret_cast<LPARAM>(text));
        if (text[0]) w.ticMaxData = static_cast<uint16_t>(std::atoi(text));
        w.ticLanAdapter = IsDlgButtonChecked(dlg, 563) == BST_CHECKED ? 0 : 1;
        EndDialog(dlg, std::memcmp(&before, &w, sizeof w) != 0);
        break;
    }
    default: break;
    }
    return TRUE;
}

}  // namespace

int PRT_AdvancedDialog(HWND owner, int type) {
    static const char* const templates[5] = {"TCP_ADV_DLG", "SAA_ADV_DLG", "DFT_ADV_DLG", nullptr, "TIC_ADV_DLG"};
    static const DLGPROC procs[5] = {TcpAdvProc, SaaAdvProc, DftAdvProc, nullptr, TicAdvProc};
    // Type 3 has no template, so it leaves here with "nothing changed", as does a type out of
    // range.
    if (type < 0 || type > 4 || !templates[type]) return 0;
    // The comparison with 1 also turns a dialog that could not be created (-1) into "nothing
    // changed".
    return DialogBoxParamA(g_instance, templates[type], owner, procs[type], 0) == 1;
}

// ---- Connect To ----------------------------------------------------------

namespace {

// Shared by the frame and the five page procedures for one run of "Connect To"; PRT_ConnectDialog
// clears it before the dialog opens.
struct ConnectState {
    int attachedType;   // the type the library is attached with now
    int frameStartType; // connType at the frame's start
    // While this is 0, change notifications come from the program filling fields and do not count
    // as edits by the user.
    int started;
    // ApplyOk turns this into the session's modified flag.
    int changed;
    // Without this, ApplyOk leaves the advanced values of the working copy unused, apart from the
    // SAA password.
    int advChanged;
    int switching;      // the dialog itself moves to another page
    // Null until the frame handles WM_INITDIALOG; ClearListSelection finds the control by id until
    // then.
    HWND list;
};
ConnectState gConnect;

// Returns a reference to the session's own settings, so what is written through it takes effect
// before OK is pressed.
PRT_CONNSETTINGS& Active() { return g_session->connSettings; }

void ClearListSelection(HWND frame) {
    HWND list = gConnect.list ? gConnect.list : GetDlgItem(frame, kProfileList);
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// Pages are numbered from 1 because page 0 is the frame. The message is sent, not posted, so
// `switching` covers the whole page change; otherwise leaving the old page would clear the
// selected profile.
void ShowTypePage(HWND frame, int type) {
    gConnect.switching = 1;
    SendMessageA(frame, WM_TVTABSELECT, static_cast<WPARAM>(type + 1), 0);
    gConnect.switching = 0;
}

// A page of "Connect To": entering it attaches its type.
INT_PTR ConnectPage(int type, HWND frame, UINT msg, WPARAM wParam) {
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    const char* page = PRT_ConnPages[type];
    if (id == TVTABN_SETACTIVE) {
        const int previous = gConnect.attachedType;
        // The library is switched first; attachedType and the page's fields follow only when it
        // has taken the new type.
        if (!PRT_SwitchConnType(frame, type, previous)) {
            Active().connType = static_cast<int16_t>(previous);
            int back = previous;
            if (PRT_SwitchRefusedForCut()) {
                // Coax is out while CUT holds the adapter: the user is taken
                // to the term3270 page, with no profile picked, at the tabs.
                back = 0;
                ClearListSelection(frame);
                SetFocus(GetDlgItem(frame, kTabControl));
            }
            if (back == type) {
                // The starting type cannot be had (Coax while CUT is open):
                // the first page stands in.
                back = 0;
                if (PRT_SwitchConnType(frame, 0, previous)) gConnect.attachedType = 0;
            }
            // Posted so that the move back starts after this activation has returned, not inside
            // it.
            PostMessageA(frame, WM_TVTABSELECT, static_cast<WPARAM>(back + 1), 0);
            return TRUE;
        }
        gConnect.attachedType = type;
        if (!PRT_FillConnPage(frame, page, type, &Active(), 0)) {
            // attachedType already holds the new type here, so the posted page change switches the
            // library back from it in the ordinary way.
            PostMessageA(frame, WM_TVTABSELECT, static_cast<WPARAM>(previous + 1), 0);
            return TRUE;
        }
        EnableWindow(GetDlgItem(frame, kMore), type != 3);
        return TRUE;
    }
    if (id == TVTABN_KILLACTIVE) {
        // A user who changes the tab no longer has the chosen profile's connection; moves made by
        // ShowTypePage keep the selection.
        if (!gConnect.switching) ClearListSelection(frame);
        return TRUE;
    }
    if (id == TVTABN_INIT) return TRUE;
    const bool edit = code == EN_CHANGE || code == CBN_EDITCHANGE || code == CBN_SELCHANGE ||
                      (code == BN_CLICKED && (id == 501 || id == 502));
    // Setting a field's text from code also raises EN_CHANGE, hence the test of `started`. A real
    // edit means the settings no longer match the profile, so its selection and use flag are
    // dropped.
    if (edit && gConnect.started) {
        ClearListSelection(frame);
        Active().connProfileUse = 0;
    }
    return FALSE;
}

// The callback's signature has no room for the page's type, so each type gets an instance of its
// own with the type built in.
template <int T> INT_PTR CALLBACK ConnectPageProc(HWND frame, UINT msg, WPARAM wParam, LPARAM) {
    return ConnectPage(T, frame, msg, wParam);
}

void PickProfile(HWND frame, bool finish) {
    HWND list = gConnect.list;
    LRESULT row = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (row == LB_ERR) return;
    std::string name = PRT_ProfileRowName(list, static_cast<int>(row));
    PRT_CONNSETTINGS& a = Active();
    // Compared before the profile is applied, while the block still holds the earlier name and
    // flag.
    if (name != a.connProfile || !a.connProfileUse) gConnect.changed = 1;
    const int previous = gConnect.attachedType;
    gConnect.started = 0;  // the page fields filled now are no edits
    PRT_ApplyProfile(frame, name.c_str());
    // The advanced dialogs edit this copy, so it must start from the values of the profile just
    // applied.
    g_connWork = a;
    const int wanted = a.connType;
    if (wanted != previous) {
        if (PRT_SwitchConnType(frame, wanted, previous)) {
            gConnect.attachedType = wanted;
        } else {
            // The library stays with its earlier type, and the block's type is set to agree with
            // it.
            a.connType = static_cast<int16_t>(previous);
        }
    }
    ShowTypePage(frame, gConnect.attachedType);
    // Filled explicitly so that the profile's values appear even when its page was already the one
    // in front.
    PRT_FillConnPage(frame, PRT_ConnPages[gConnect.attachedType], gConnect.attachedType, &a, 0);
    gConnect.started = 1;
    // A double click also confirms the dialog. OK is posted so that it runs after the list's
    // notification has been dealt with.
    if (finish) PostMessageA(frame, WM_COMMAND, IDOK, 0);
}

// Returns -1 when the page refuses a field, which keeps the dialog open, and otherwise 1. The page
// is read first, so nothing from the working copy is taken over after a refusal.
int ApplyOk(HWND frame) {
    PRT_CONNSETTINGS& a = Active();
    if (a.connType != gConnect.frameStartType) gConnect.changed = 1;
    const int type = gConnect.attachedType;
    if (!PRT_ReadConnPage(frame, PRT_ConnPages[type], type, &a, 0)) return -1;
    const PRT_CONNSETTINGS& w = g_connWork;
    // Only the attached type's advanced fields are copied; edits made for a type the user has
    // since left stay behind in the working copy.
    if (gConnect.advChanged) {
        switch (type) {
        case 0:
            a.useTn3270e = w.useTn3270e;
            PRT_SetField(a.deviceName, w.deviceName);
            PRT_SetField(a.associateName, w.associateName);
            a.tcpOption = w.tcpOption;
            a.exitOnDisconnect = w.exitOnDisconnect;
            break;
        case 1:
            PRT_SetField(a.saaUser, w.saaUser);
            PRT_SetField(a.saaLuName, w.saaLuName);
            a.saaAltServersEnable = w.saaAltServersEnable;
            a.saaLuType = w.saaLuType;
            a.saaModel = w.saaModel;
            a.ndsEnable = w.ndsEnable;
            PRT_SetField(a.ndsTree, w.ndsTree);
            PRT_SetField(a.ndsContext, w.ndsContext);
            break;
        case 2:
            a.coaxIoPort = w.coaxIoPort;
            a.coaxMemFrame = w.coaxMemFrame;
            a.coaxReserved = w.coaxReserved;
            a.coaxProtocol = w.coaxProtocol;
            std::memcpy(a.snaReserved, w.snaReserved, sizeof a.snaReserved);
            break;
        case 3: std::memcpy(a.snaReserved, w.snaReserved, sizeof a.snaReserved); break;
        case 4:
            a.ticLocalSap = w.ticLocalSap;
            a.ticRemoteSap = w.ticRemoteSap;
            a.ticLu = w.ticLu;
            a.ticMaxData = w.ticMaxData;
            a.ticLanAdapter = w.ticLanAdapter;
            std::memcpy(a.snaReserved, w.snaReserved, sizeof a.snaReserved);
            break;
        default: break;
        }
    }
    if (type == 1) PRT_SetField(a.saaPassword, w.saaPassword);
    if (a.connType != type) {
        a.connType = static_cast<int16_t>(type);
        gConnect.changed = 1;
    }
    // Saved before the list decides the flag anew, so that the comparison below can see a
    // difference.
    const uint16_t use = a.connProfileUse;
    LRESULT row = SendMessageA(gConnect.list, LB_GETCURSEL, 0, 0);
    // Edits and tab changes clear the selection, so no row means the settings stand on their own
    // and the profile's name is removed too.
    if (row == LB_ERR) {
        a.connProfileUse = 0;
        a.connProfile[0] = '\0';
    } else {
        std::string name = PRT_ProfileRowName(gConnect.list, static_cast<int>(row));
        PRT_SetField(a.connProfile, name.c_str());
        PRT_ApplyProfile(nullptr, name.c_str());
    }
    if (use != a.connProfileUse) gConnect.changed = 1;
    if (gConnect.changed) g_session->modified = 1;
    return 1;
}

INT_PTR CALLBACK ConnectFrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        // Done before the list is filled, because making it anew replaces the control, and the
        // handle kept must be that of the new one.
        gConnect.list = PRT_WindowsVersion() >= 0x400 ? PRT_RecreateProfileList(frame, kProfileList)
                                                      : GetDlgItem(frame, kProfileList);
        PRT_FillProfileList(frame, kProfileList);
        PRT_CONNSETTINGS& a = Active();
        gConnect.advChanged = 0;
        if (a.connProfile[0] && a.connProfileUse) {
            // Copied because a.connProfile lies inside the active settings that applying a profile
            // writes to.
            std::string name = a.connProfile;
            PRT_ApplyProfile(frame, name.c_str());
            int row = PRT_FindProfileRow(gConnect.list, name.c_str());
            if (a.connType == 2 && gConnect.attachedType != 2) {
                // The coax profile could not be taken (CUT is open).
                a.connType = static_cast<int16_t>(gConnect.attachedType);
                row = -1;
            }
            SendMessageA(gConnect.list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        }
        // Taken after the stored profile is applied, so the type it brings does not count as a
        // change. `started` is set last for the same reason: filling the dialog is no edit.
        gConnect.frameStartType = a.connType;
        gConnect.started = 1;
        return TRUE;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
        // Windows sends owner-draw messages to the parent of the control; here they are handed on
        // to the list itself.
        if (wParam == kProfileList && gConnect.list) {
            SetWindowLongPtrA(frame, DWLP_MSGRESULT, SendMessageA(gConnect.list, msg, wParam, lParam));
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        // Closing the window takes the Cancel path, so the connection type is put back there too.
        SendMessageA(frame, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    case WM_COMMAND: break;
    default: return FALSE;
    }
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    switch (id) {
    case kProfileList:
        if (code == LBN_SELCHANGE || (code == 3 && PRT_WindowsVersion() >= 0x400)) PickProfile(frame, false);
        if (code == LBN_DBLCLK) PickProfile(frame, true);
        return TRUE;
    case kMore:
        // A changed advanced setting parts the connection from its profile just as a page edit
        // does.
        if (PRT_AdvancedDialog(frame, gConnect.attachedType)) {
            gConnect.advChanged = 1;
            ClearListSelection(frame);
            Active().connProfileUse = 0;
        }
        return TRUE;
    case 117: Help(frame, PRT_ConnHelpContext(gConnect.attachedType, 0)); return TRUE;
    case IDOK: {
        int r = ApplyOk(frame);
        if (r >= 0) EndDialog(frame, r);
        return TRUE;
    }
    case IDCANCEL:
        // Changing tabs has already switched the library, so Cancel must attach the type held in
        // the working copy again if either the block or the library has moved away from it.
        if (Active().connType != g_connWork.connType || gConnect.attachedType != g_connWork.connType) {
            if (PRT_SwitchConnType(frame, g_connWork.connType, gConnect.attachedType))
                gConnect.attachedType = g_connWork.connType;
        }
        EndDialog(frame, 0);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

int PRT_ConnectDialog(HWND owner) {
    gConnect = {};
    PRT_CONNSETTINGS& a = Active();
    // A stored type out of range falls back to 0, so it can be used as an index below.
    gConnect.attachedType = a.connType >= 0 && a.connType <= 4 ? a.connType : 0;
    // Serves two purposes: the advanced dialogs edit it, and Cancel takes from it the type to go
    // back to.
    g_connWork = a;
    g_connectOpen = 1;
    static const TVTABPROC procs[5] = {ConnectPageProc<0>, ConnectPageProc<1>, ConnectPageProc<2>,
                                       ConnectPageProc<3>, ConnectPageProc<4>};
    std::string titles[5];
    TVTabPage pages[6] = {};
    // The frame takes index 0, so connection type t is page t + 1; ShowTypePage and the posted tab
    // messages count on this.
    pages[0] = {"CONNECT_DLG", ConnectFrameProc, nullptr, 0, 1};
    for (int t = 0; t < 5; ++t) {
        // pages[] keeps pointers into these strings, so they must stay alive and unchanged until
        // TV_TabDialogBox returns.
        titles[t] = PRT_String(820 + static_cast<UINT>(t)).substr(0, 30);
        pages[t + 1] = {PRT_ConnPages[t], procs[t], titles[t].c_str(), t, 1};
    }
    int current = gConnect.attachedType + 1;
    INT_PTR r = TV_TabDialogBox(g_instance, owner, pages, 6, 10, &current);
    g_connectOpen = 0;
    gConnect.list = nullptr;
    // Cancel and a dialog that could not be opened both come back as 0.
    return r == 1 ? 1 : 0;
}
