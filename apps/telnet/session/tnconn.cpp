// The connection descriptor and the connection state machine: opening a
// connection by its type, the connected steps, and the connection library's
// events turned into session state, menus, status texts and notices to an
// attached connection-manager client.
#include "tnconn.h"

#include "keyboard.h"
#include "keymaps.h"
#include "porting.h"
#include "ptrsdefs.h"
#include "tnconnlib.h"
#include "tndebug.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnserial.h"
#include "tnsessnames.h"
#include "tnstrings.h"
#include "tnxfer.h"

#include <platform/memory.h>
#include <platform/strings.h>
#include <platform/user.h>

#include <tvtoolbox.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// Set to -1 on the failing paths of the connect; no path here sets it back to 0. Callers read and
// write it through the reference from TN_ConnectFailure.
int gConnectFailure;
int gClientConnect;
int gClientDriven;
// The command that the connect item carries now: Connect, Abort or Disconnect.
// TN_SetConnectMenuItem searches the menus and the toolbar for this value, so it must match what
// they hold.
UINT gConnectItem = IDM_CONNECT;
// Handed out by address through TN_NegotiationCounter, counted down by CONN_NOTIFY_HELD_ANSWER and
// set to 0 at the end of each connection check.
DWORD gNegotiations;
DWORD gConnectTime;
HMENU gMenus[3];  // Telnet, serial, rlogin

// A missing string becomes empty text, so the menu and trace calls never get a null pointer.
const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

// The types are not consecutive: serial (2) gives 1, rlogin (4) gives 2, and Telnet or any other
// value gives 0.
int MenuIndex(int type) { return type == TNCT_SERIAL ? 1 : type == TNCT_RLOGIN ? 2 : 0; }

int SessionMenuPosition() { return PREFERIO_TestOption(TNOPT_SCRIPTMENU) ? 4 : 3; }

TNSESSION* Session() { return TN_GetSession(); }

TNCONNECTION* Connection() { return Session() ? Session()->connection : nullptr; }

void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }

// Every item of `command` in the window menu and its popups becomes
// `newCommand` with the text of `stringId`.
void ReplaceWindowMenuItem(HMENU menu, UINT command, UINT newCommand, const char* text) {
    // Popups are searched recursively and matches are changed by position, so a command that
    // occurs several times is replaced everywhere.
    if (!menu) return;
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            ReplaceWindowMenuItem(sub, command, newCommand, text);
        } else if (GetMenuItemID(menu, i) == command) {
            // The flags hold neither MF_GRAYED nor MF_CHECKED, so a replaced item comes back
            // enabled and unchecked. Callers that want it grey must grey it afterwards.
            ModifyMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, newCommand, text);
        }
    }
}

}  // namespace

void TN_SetMenuItem(HWND window, UINT command, UINT newCommand, UINT stringId) {
    TN_Frame().MAINFRM_SetMenuItem(command, newCommand, stringId);
    ReplaceWindowMenuItem(window ? GetMenu(window) : nullptr, command, newCommand, Str(stringId));
    // The Telnet popup is not in the window menu while disconnected.
    ReplaceWindowMenuItem(gMenus[0], command, newCommand, Str(stringId));
}

namespace {

void EmulationNameToStatus(HWND window) {
    char name[80] = "";
    PREFERIO_GetEmulationName(window, name, sizeof name);
    TN_Frame().TVSTATUS_SetTerminalType(name);
}

// The connection library's text of the connection's last error.
void ShowConnectionError(TNCONNECTION* c) {
    // Only the two network types keep a library connection block in their type data. The cast must
    // follow the type, because the block lies at a different offset in each structure.
    if (!c || (c->type != TNCT_TELNET && c->type != TNCT_RLOGIN) || !c->typeData) return;
    const DWORD code = c->type == TNCT_TELNET ? static_cast<TNTELNETDATA*>(c->typeData)->connection.stepCode
                                              : static_cast<TNRLOGINDATA*>(c->typeData)->connection.stepCode;
    char text[80] = "";
    tnconn::GetErrorStr(code, text, sizeof text);
    TN_Frame().TVSTATUS_SetMessageText(text);
}

// Runs the type's own Free while the session still points to the descriptor, then clears that
// pointer and drops the unsent text. Afterwards any copy of the old descriptor pointer is stale,
// and a new TN_Connect is possible again.
void FreeDescriptor(HWND window) {
    TNCONNECTION* c = Connection();
    if (c && c->Free) c->Free(window, c, 0);
    if (Session()) Session()->connection = nullptr;
    TN_ClearSendQueue();
}

void SetBigIcon(HWND window, bool connected) {
    if (!Session() || !window || !IsWindow(window)) return;
    HICON icon = connected ? Session()->connectedIcon : Session()->idleIcon;
    if (icon) SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

// The NVT or line-mode item of the Telnet popup, before "Binary Connection".
void InsertNvtItem() {
    HMENU menu = gMenus[0];
    if (!menu) return;
    // Both variants are removed before one is inserted, so repeated connects leave a single item
    // and a changed option takes effect. Deleting an item that is not there does nothing.
    DeleteMenu(menu, 298, MF_BYCOMMAND);
    DeleteMenu(menu, 401, MF_BYCOMMAND);
    if (PREFERIO_TestOption(TNOPT_SUPNVT))
        InsertMenuA(menu, 400, MF_BYCOMMAND | MF_STRING, 298, Str(3525));
    else
        InsertMenuA(menu, 400, MF_BYCOMMAND | MF_STRING, 401, Str(3528));
}

void InsertSessionPopup(HWND window, int type) {
    HMENU popup = gMenus[MenuIndex(type)];
    if (!popup) return;
    const int position = SessionMenuPosition();
    if (TnCustomMenu* custom = TN_Frame().CustomMenu()) custom->AddPopupMenu(popup, Str(35), nullptr, 0, position, 0);
    // RemoveMenu only detaches the popup and does not destroy it, so the same handle can be
    // inserted again below. The loop counts down because each removal shifts the later positions.
    if (HMENU bar = window ? GetMenu(window) : nullptr) {
        // A popup already in the bar (a connect after a lost disconnect) is
        // not put in twice.
        for (int i = GetMenuItemCount(bar) - 1; i >= 0; --i)
            if (GetSubMenu(bar, i) == popup) RemoveMenu(bar, static_cast<UINT>(i), MF_BYPOSITION);
        InsertMenuA(bar, static_cast<UINT>(position), MF_BYPOSITION | MF_POPUP | MF_STRING,
                    reinterpret_cast<UINT_PTR>(popup), Str(35));
    }
}

}  // namespace

int& TN_ConnectFailure() { return gConnectFailure; }
int& TN_ClientConnect() { return gClientConnect; }
int& TN_ClientDriven() { return gClientDriven; }
int& TN_TransferWaitId() {
    static int id;
    return id;
}

int& TN_TransferDataReady() {
    static int ready;
    return ready;
}
DWORD* TN_NegotiationCounter() { return &gNegotiations; }
DWORD TN_ConnectTime() { return gConnectTime; }

// Sizes go to the sub-allocator as a WORD, so anything above 0xFFFF is refused; 0x10000 would
// otherwise be cut to 0. The block stays locked for its whole life, which is why callers can keep
// a plain pointer.
void* TN_HeapAlloc(DWORD size) {
    TNSESSION* s = Session();
    if (!s || size == 0 || size > 0xFFFF) return nullptr;
    HGLOBAL block = TVH_SubAlloc(s->heap, GHND, static_cast<WORD>(size));
    if (!block) return nullptr;
    void* p = TVH_SubLock(block);
    // Without a lock there is no pointer through which the block could be released later, so it is
    // freed here.
    if (!p) TVH_SubFree(block);
    return p;
}

void TN_HeapFree(void* p) {
    if (!p) return;
    // The handle is recovered from the pointer, so this must be the very pointer that TN_HeapAlloc
    // returned, not one into the middle of the block.
    HGLOBAL block = GlobalHandle(p);
    TVH_SubUnlock(block);
    TVH_SubFree(block);
}

TNCONNECTION* TN_NewConnection(DWORD type, DWORD dataSize, const TNCONNROUTINES& routines) {
    auto* c = static_cast<TNCONNECTION*>(TN_HeapAlloc(sizeof(TNCONNECTION)));
    void* data = TN_HeapAlloc(dataSize);
    auto* host = static_cast<TNHOSTINFO*>(TN_HeapAlloc(sizeof(TNHOSTINFO)));
    // The three blocks are tested together. TN_HeapFree accepts null, so whichever of them were
    // obtained go back without separate cases.
    if (!c || !data || !host) {
        TN_HeapFree(c);
        TN_HeapFree(data);
        TN_HeapFree(host);
        return nullptr;
    }
    // The receive pointer is not assigned here and stays null from the zero-filled block. The data
    // size must be at least one DWORD, since the first word of the type data is written below.
    c->size = sizeof *c;
    c->type = type;
    c->typeData = data;
    c->host = host;
    c->Open = routines.Open;
    c->Connect = routines.Connect;
    c->Check = routines.Check;
    c->Read = routines.Read;
    c->Write = routines.Write;
    c->Close = routines.Close;
    c->Free = routines.Free;
    c->StatusText = routines.StatusText;
    *static_cast<DWORD*>(data) = dataSize;
    return c;
}

// The descriptor goes last because the other two pointers are read from it. A receive buffer is
// not released here; that is the work of TN_FreeReceiveBuffer.
void TN_FreeConnectionBlocks(TNCONNECTION* c) {
    if (!c) return;
    TN_HeapFree(c->host);
    TN_HeapFree(c->typeData);
    TN_HeapFree(c);
}

// The size is both input and output: the caller gets back the capacity really used. The first
// parameter is ignored, as the block comes from the session heap.
TNRECEIVEBUFFER* TN_AllocReceiveBuffer(DWORD, DWORD* size, DWORD limit) {
    if (!size) return nullptr;
    // Only the low 16 bits count, and 0 means 512 bytes. With a limit of 1024, a request for 2048
    // gives 1024, and a request for 0x10000 gives 512.
    DWORD wanted = *size & 0xFFFF;
    if (wanted == 0) wanted = 512;
    if (wanted > limit) wanted = limit;
    *size = wanted;
    // Header and data share one block, so a capacity near 0xFFFF plus the header exceeds what
    // TN_HeapAlloc accepts and gives null.
    auto* buffer = static_cast<TNRECEIVEBUFFER*>(TN_HeapAlloc(sizeof(TNRECEIVEBUFFER) + wanted));
    if (!buffer) return nullptr;
    // The data area starts right behind the header and must not be freed on its own.
    buffer->data = reinterpret_cast<BYTE*>(buffer + 1);
    buffer->capacity = wanted;
    TN_ResetReceiveBuffer(buffer);
    return buffer;
}

void TN_ResetReceiveBuffer(TNRECEIVEBUFFER* buffer) {
    if (!buffer) return;
    std::memset(buffer->data, 0, buffer->capacity);
    buffer->readPos = 0;
    buffer->fill = 0;
}

void TN_FreeReceiveBuffer(TNRECEIVEBUFFER* buffer) { TN_HeapFree(buffer); }

void TN_CreateSessionMenus() {
    // Popups from an earlier call are destroyed first, so calling this again does not leak them.
    TN_DestroySessionMenus();
    gMenus[0] = CreatePopupMenu();
    AppendMenuA(gMenus[0], MF_STRING, 290, Str(3517));
    AppendMenuA(gMenus[0], MF_STRING, 291, Str(3518));
    AppendMenuA(gMenus[0], MF_STRING, 292, Str(3519));
    // Item 400 is the anchor before which InsertNvtItem puts the NVT or line-mode item; without it
    // that insert has no place to go.
    AppendMenuA(gMenus[0], MF_STRING, 400, Str(3527));
    AppendMenuA(gMenus[0], MF_STRING, 402, Str(3529));
    gMenus[1] = CreatePopupMenu();
    AppendMenuA(gMenus[1], MF_STRING, 295, Str(3520));
    AppendMenuA(gMenus[1], MF_STRING, 296, Str(3518));
    AppendMenuA(gMenus[1], MF_STRING, 297, Str(3519));
    AppendMenuA(gMenus[1], MF_STRING, 402, Str(3529));
    gMenus[2] = CreatePopupMenu();
    AppendMenuA(gMenus[2], MF_STRING, 292, Str(3519));
    AppendMenuA(gMenus[2], MF_STRING, 402, Str(3529));
}

void TN_DestroySessionMenus() {
    for (HMENU& menu : gMenus) {
        // A popup that still hangs in a menu bar is destroyed together with that bar's window, so
        // the handle is tested before it is used.
        if (menu && IsMenu(menu)) DestroyMenu(menu);
        menu = nullptr;
    }
}

HMENU TN_SessionMenu(int type) { return gMenus[MenuIndex(type)]; }

WORD TN_ConnectionId() {
    TNCONNECTION* c = Connection();
    if (!c || !c->typeData) return 0;
    if (c->type == TNCT_TELNET) return static_cast<TNTELNETDATA*>(c->typeData)->id;
    if (c->type == TNCT_RLOGIN) return static_cast<TNRLOGINDATA*>(c->typeData)->id;
    return 0;
}

// The client id fills the high word and the extra value the low word: id 3 with atom 0xC001 gives
// 0x0003C001. An extra value must therefore fit in 16 bits, or it would disturb the id.
void TN_PostClientState(int state, LPARAM extra) {
    TNSESSION* s = Session();
    if (!s || !s->clientWindow) return;
    PostMessageA(s->clientWindow, WM_CMGR_STATE, static_cast<WPARAM>(state),
                 static_cast<LPARAM>(static_cast<DWORD>(s->clientId) << 16) | extra);
}

// Mode 0 enables the connect item, 1 greys it and 100 turns it into another command; other modes
// do nothing. Modes 0 and 1 do not rewrite the item, so a change of command needs a call with 100
// first and then one with 0.
void TN_SetConnectMenuItem(HWND window, UINT command, int mode) {
    if (mode < 0) return;
    HMENU bar = window ? GetMenu(window) : nullptr;
    if (mode == 0 || mode == 1) {
        // Command 0 means whatever the item is at the moment.
        if (command) gConnectItem = command;
        if (bar) EnableMenuItem(bar, gConnectItem, MF_BYCOMMAND | (mode ? MF_GRAYED : MF_ENABLED));
        TN_EnableMenuItem(window, gConnectItem, mode);
        return;
    }
    if (mode != 100) return;
    UINT text = 0, tip = 0, bitmap = 21;
    switch (command) {
    case IDM_CONNECT: text = 24, tip = 8019, bitmap = 20; break;
    case IDM_DISCONNECT: text = 25, tip = 8020; break;
    case IDM_ABORT: text = 34, tip = 8051; break;
    default: return;
    }
    TN_Frame().MAINFRM_SetMenuItem(gConnectItem, command, text);
    ReplaceWindowMenuItem(bar, gConnectItem, command, Str(text));
    TN_Frame().TOOLBAR_ReplaceButton(gConnectItem, command, bitmap, tip);
    if (window) DrawMenuBar(window);
    // Updated last, because the three replacements above look for the old command. Going from
    // Connect to Disconnect, they search for 250 and put 251 in its place, and from then on 251 is
    // the one to find.
    gConnectItem = command;
}

void TN_ShowConnectionStatus(HWND window) {
    TNCONNECTION* c = Connection();
    if (!c) return;
    char text[160] = "";
    if (c->type == TNCT_SERIAL) {
        if (c->StatusText) {
            int length = 80;
            c->StatusText(window, c, text, &length);
        }
    } else {
        const WORD id = TN_ConnectionId();
        // Without a live library id the status line keeps its previous text.
        if (!id || !tnconn::IsValidID(id)) return;
        char format[80] = "";
        DWORD state = 0;
        tnconn::Status(id, format, sizeof format, &state);
        char host[64] = "";
        if (c->type == TNCT_TELNET) {
            PORTING_GetSetting(TNSET_HOST, host);
        } else {
            TNRLOGINBLOCK rlogin{};
            PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
            lstrcpynA(host, rlogin.host, sizeof host);
        }
        // The library's text names the host with %s at most once.
        const char* mark = std::strstr(format, "%s");
        if (mark && !std::strstr(mark + 2, "%")) {
            wsprintfA(text, format, host);
        } else {
            lstrcpynA(text, format, sizeof text);
        }
    }
    TN_Frame().TVSTATUS_SetMessageText(text);
    // The text goes in as an argument, so a percent sign in it is not read as a format.
    if (Test(TNS_TRACE) && text[0]) TNDEBUG_TraceTagged("%s", text);
}

// Makes the descriptor for the configured type, opens it and starts the connect. The result is 1
// once Connect reports done or pending, even if the check in TN_OnConnected then drops the
// connection; that path sets the connect-failure flag to -1.
int TN_Connect(HWND window, LPARAM value) {
    TNSESSION* s = Session();
    if (!s) return 0;
    // One connection at a time: a second connect would lose the first.
    if (s->connection) return 0;
    // State left by the previous connection must not reach the new one: old unsent text would go
    // to the wrong host.
    ClearFlags(TNS_DATAWAITING | TNS_SENDBLOCKED);
    TN_ClearSendQueue();
    if (!gClientConnect && !PREFERIO_TestOption(TNOPT_CONNECTNOW)) {
        // Cancelling the dialog is not a failure: nothing has been greyed yet, and the failure
        // flag stays as it was.
        if (!TN_Frame().HOST_DoConnectDialog(window)) return 0;
    }
    // Grey while the connect runs. Each failing path below must enable the item again, or the user
    // could not retry.
    TN_SetConnectMenuItem(window, IDM_CONNECT, 1);
    // The option is good for one connect only; the next one shows the dialog again unless a client
    // started it.
    PREFERIO_ClearOption(TNOPT_CONNECTNOW);

    auto noHost = [&]() {
        gConnectFailure = -1;
        TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
        TN_SessionShortName()[0] = '\0';
        TN_SetWindowTitle(window, nullptr);
        return 0;
    };
    TNCONNECTION* c = nullptr;
    switch (static_cast<int>(PORTING_GetInt(TNSET_CONNECTIONTYPE))) {
    case TNCT_TELNET:
        if (!PORTING_SettingText(TNSET_HOST)[0]) return noHost();
        c = TNWSK_MakeConnection(window);
        break;
    case TNCT_RLOGIN: {
        // Rlogin keeps its host in its own settings block, so TNSET_HOST says nothing about it.
        TNRLOGINBLOCK rlogin{};
        PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
        if (!rlogin.host[0]) return noHost();
        c = TNRLOGIN_MakeConnection(window);
        break;
    }
    case TNCT_SERIAL:
        c = TN_MakeSerialConnection(window);
        break;
    default:
        gConnectFailure = -1;
        TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
        return 0;
    }
    // Stored before Open, because FreeDescriptor and the connection events find the descriptor
    // through the session.
    s->connection = c;
    if (!c) {
        gConnectFailure = -1;
        TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
        return 0;
    }

    // An abort mark left by an earlier TN_Hangup would make TN_OnConnectionMessage ignore this
    // connection's completion and data.
    ClearFlags(TNS_ABORT);
    SetFlags(TNS_CONNECTING);
    if (!c->Open(window, c, value)) {
        FreeDescriptor(window);
        ClearFlags(TNS_CONNECTING);
        TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
        gConnectFailure = -1;
        return 0;
    }
    if (window) DrawMenuBar(window);
    if (s->clientWindow) {
        const ATOM atom = TN_CMGR_MakeSessionAtom(window);
        TN_PostClientState(1, atom);
    }
    // 1 means connected already and 2 means pending, in which case CONN_NOTIFY_CONNECTED finishes
    // the work later. Anything else is a failure.
    switch (c->Connect(window, c, 0)) {
    case 1:
        TN_OnConnected(window);
        break;
    case 2:
        // Pending takes the place of connecting; the completion event swaps them back before it
        // calls TN_OnConnected.
        SetFlags(TNS_CONNECTPENDING);
        ClearFlags(TNS_CONNECTING);
        TN_SetConnectMenuItem(window, IDM_ABORT, 100);
        TN_SetConnectMenuItem(window, IDM_ABORT, 0);
        break;
    default:
        TN_ConnectFailed(window);
        return 0;
    }
    return 1;
}

namespace {
// The profile the Connect dialog connected with, until the connect it was for.
struct DialogProfile {
    // Tells a noted profile from none, since host, user and emulation may be empty even for a real
    // profile.
    bool pending = false;
    std::string profile, host, user, emulation;
} gDialogProfile;
}  // namespace

void TN_SetDialogProfile(const char* profile, const char* host, const char* user, const char* emulation) {
    // Cleared first, so a call without a profile also cancels one noted earlier.
    gDialogProfile = DialogProfile();
    if (profile == nullptr || profile[0] == '\0') return;
    gDialogProfile = {true, profile, host != nullptr ? host : "", user != nullptr ? user : "",
                      emulation != nullptr ? emulation : ""};
}

// Reached from TN_Connect when the connect finishes at once, and from CONN_NOTIFY_CONNECTED when
// it was pending.
void TN_OnConnected(HWND window) {
    gConnectTime = static_cast<DWORD>(std::time(nullptr));
    TNSESSION* s = Session();
    TNCONNECTION* c = Connection();
    const DialogProfile fromDialog = gDialogProfile;
    // Cleared even when no recording is running, so the profile cannot be attached to some later
    // connection.
    gDialogProfile = DialogProfile();
    if (s && c && s->recording && gRecorder.REC_WriteCONNTelnet &&
        (c->type == TNCT_TELNET || c->type == TNCT_RLOGIN)) {
        gRecorder.REC_WriteCONNTelnet(s->recorder, PORTING_SettingText(TNSET_HOST),
                                      static_cast<int>(PORTING_GetInt(TNSET_PORT)));
        if (fromDialog.pending && gRecorder.REC_WriteAlias) {
            gRecorder.REC_WriteAlias(s->recorder, fromDialog.profile.c_str(), fromDialog.host.c_str(),
                                     fromDialog.user.c_str(), fromDialog.emulation.c_str());
        }
    }
    TN_CheckConnection(window);
}

// Asks the type whether the connection really stands. On success it sets up icon, emulator, title
// and menus; otherwise it frees the descriptor and goes back to the Connect state. Only a result
// of 1 from Check counts as success.
int TN_CheckConnection(HWND window) {
    TNSESSION* s = Session();
    TNCONNECTION* c = Connection();
    if (!s || !c) return 0;
    const int checked = c->Check(window, c, 0);
    if (checked == 1) {
        SetBigIcon(window, true);
        char text[64] = "";
        if (c->type == TNCT_TELNET || c->type == TNCT_RLOGIN) {
            if (c->type == TNCT_RLOGIN) {
                TNRLOGIN_SendStartString(window, static_cast<TNRLOGINDATA*>(c->typeData));
                TNRLOGINBLOCK rlogin{};
                PORTING_GetSetting(TNSET_RLOGIN, &rlogin);
                lstrcpynA(text, rlogin.host, sizeof text);
            } else {
                if (PREFERIO_TestOption(TNOPT_BINARY)) {
                    tnconn::TelnetCmdTransmitBinary(TN_ConnectionId(), 1, 1);
                    tnconn::TelnetCmdTransmitBinary(TN_ConnectionId(), 0, 1);
                }
                lstrcpynA(text, PORTING_SettingText(TNSET_HOST), sizeof text);
            }
            TNEMU_Recreate();
        }
        if (const char* name = ATAPISNAMEGetName(window); name && name[0])
            lstrcpynA(TN_SessionShortName(), name, 80);
        TN_SetWindowTitle(window, nullptr);
        TN_SetWindowTitle(window, text);
        TN_RegisterZephloSession(window, static_cast<int>(c->type));
        if (Test(TNS_NVTMODE) && PREFERIO_TestOption(TNOPT_SUPNVT))
            TN_Frame().TVSTATUS_SetTerminalType(Str(3525) + 1);
        else
            EmulationNameToStatus(window);
        // Done before the popup is put into the bar, so the menu appears with the item that fits
        // the current option.
        if (c->type == TNCT_TELNET) InsertNvtItem();
        InsertSessionPopup(window, static_cast<int>(c->type));
        // The first call turns the item into Disconnect, the second enables it.
        TN_SetConnectMenuItem(window, IDM_DISCONNECT, 100);
        TN_SetConnectMenuItem(window, IDM_DISCONNECT, 0);
        TN_ArmTransferWatch(window);
        // Data that arrived while the connect was still pending waits in the
        // connection: read it now.
        if (Test(TNS_DATAWAITING)) PostMessageA(window, WM_TN_IDLEWORK, 0, 0);
        if (s->clientWindow) {
            TN_PostClientState(2);
            PostMessageA(s->clientWindow, WM_CMGR_INFO, s->clientId, static_cast<LPARAM>(gConnectTime));
        }
    } else {
        ClearFlags(TNS_CONNECTED | TNS_CONNECTING);
        // The error code lies in the type data, so it has to be shown before the descriptor is
        // freed.
        ShowConnectionError(c);
        FreeDescriptor(window);
        EmulationNameToStatus(window);
        TN_SetConnectMenuItem(window, IDM_CONNECT, 100);
        if (window) DrawMenuBar(window);
        gConnectFailure = -1;
        TN_PostClientState(0);
    }
    gNegotiations = 0;
    // Command 0 enables whichever item the branch above left: Disconnect after success, Connect
    // after failure.
    TN_SetConnectMenuItem(window, 0, 0);
    TN_Hourglass(window, 0);
    return checked == 1 ? 1 : 0;
}

void TN_ConnectFailed(HWND window) {
    TNCONNECTION* c = Connection();
    EMINIT_DeleteEmulator();
    // While a connect is pending the hourglass is left alone. This relies on TN_Hangup clearing
    // the pending flag only after this call.
    if (!Test(TNS_CONNECTPENDING)) TN_Hourglass(window, 0);
    TN_SetConnectMenuItem(window, IDM_CONNECT, 100);
    TN_SetConnectMenuItem(window, IDM_CONNECT, 0);
    // Noted now, because the descriptor may not be read any more after FreeDescriptor.
    const bool serial = c && c->type == TNCT_SERIAL;
    ShowConnectionError(c);
    FreeDescriptor(window);
    EmulationNameToStatus(window);
    gConnectFailure = -1;
    if (serial) TN_PostClientState(0);
    ClearFlags(TNS_CONNECTING);
}

// A pending connect is closed and then treated as failed; an established one is only marked. The
// abort mark makes late completions and data events be ignored until the next TN_Connect clears
// it.
void TN_Hangup(HWND window) {
    if (Test(TNS_CONNECTPENDING)) {
        if (TNCONNECTION* c = Connection()) c->Close(window, c, 0);
        TN_ConnectFailed(window);
        // Must follow TN_ConnectFailed, which still tests this flag.
        ClearFlags(TNS_CONNECTPENDING);
    }
    SetFlags(TNS_ABORT);
}

// Turns one library event into session changes. The value parameter depends on the event: a
// connection id, a caller value or a pointer to log text. The result is 0 for every event.
LRESULT TN_OnConnectionMessage(HWND window, WPARAM event, LPARAM value) {
    TNSESSION* s = Session();
    if (!s) return 0;
    TNCONNECTION* c = Connection();
    switch (event) {
    case CONN_NOTIFY_STARTED:
        if (c && c->typeData) {
            const WORD id = static_cast<WORD>(value);
            if (c->type == TNCT_TELNET) {
                static_cast<TNTELNETDATA*>(c->typeData)->id = id;
                if (PREFERIO_TestOption(TNOPT_SUPNVT) || PREFERIO_TestOption(TNOPT_LINEMODE))
                    KEYBOARD_EnterNvtMode(window);
            } else if (c->type == TNCT_RLOGIN) {
                static_cast<TNRLOGINDATA*>(c->typeData)->id = id;
            }
        }
        break;
    case CONN_NOTIFY_CONNECTED:
        if (Test(TNS_ABORT)) break;
        // A late completion for a descriptor already gone changes nothing.
        if (!c || !Test(TNS_CONNECTPENDING)) break;
        // A zero or unknown id means the pending connect failed. The abort command is then posted
        // instead of run here, so the cleanup happens after this event has returned.
        if (value && tnconn::IsValidID(static_cast<DWORD>(value))) {
            if (c->type == TNCT_TELNET) static_cast<TNTELNETDATA*>(c->typeData)->id = static_cast<WORD>(value);
            if (c->type == TNCT_RLOGIN) static_cast<TNRLOGINDATA*>(c->typeData)->id = static_cast<WORD>(value);
            ClearFlags(TNS_CONNECTPENDING);
            SetFlags(TNS_CONNECTING);
            TN_OnConnected(window);
        } else {
            PostMessageA(window, WM_COMMAND, IDM_ABORT, 0);
        }
        break;
    case CONN_NOTIFY_HOST_CLOSED:
        if (!c) break;
        if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("%s", Str(7826));
        // A running transfer is allowed to finish before the connection is taken down. WaitMessage
        // sleeps until the next message instead of spinning, and a zero from the pump ends the
        // wait early.
        while (Test(TNS_TRANSFER)) {
            if (!TN_PumpWaitingMessages()) break;
            WaitMessage();
        }
        if (PREFERIO_TestOption(TNOPT_EXITONDISCONNECT)) {
            // Set before the exit command is posted, so that it is in place when the command is
            // handled.
            s->quietClose = 1;
            PostMessageA(window, WM_COMMAND, IDM_EXIT, 0);
        } else {
            TN_Disconnect(window, 0, 0);
        }
        break;
    case CONN_NOTIFY_DATA:
        // During a transfer the data belongs to the transfer, which gets only a flag. Otherwise
        // the waiting flag is set and the reading is left to a posted message; after an abort the
        // event is dropped.
        if (Test(TNS_TRANSFER)) {
            TN_TransferDataReady() = 1;
        } else if (!Test(TNS_ABORT)) {
            SetFlags(TNS_DATAWAITING);
            PostMessageA(window, WM_TN_IDLEWORK, 0, 0);
        }
        break;
    case CONN_NOTIFY_URGENT: {
        if (!c || c->type != TNCT_RLOGIN) break;
        // One notice can stand for several urgent bytes, so they are read until none is left.
        BYTE urgent = 0;
        while (tnconn::ReadUrgent(TN_ConnectionId(), &urgent)) TNRLOGIN_OnUrgentByte(window, urgent);
        break;
    }
    case CONN_NOTIFY_NEGOTIATION: {
        if (!c || c->type != TNCT_TELNET) break;
        const DWORD state = tnconn::TelnetState(TN_ConnectionId());
        // Either bit is enough: a state of 0x9 counts because 0x8 is set. With one set, NVT mode
        // is left unless line mode is chosen; with both clear, it is entered if the NVT option is
        // on.
        const bool remoteEdits = (state & 0x2) || (state & 0x8);
        if (Test(TNS_NVTMODE) && remoteEdits) {
            if (!PREFERIO_TestOption(TNOPT_LINEMODE)) KEYBOARD_LeaveNvtMode(window);
            if (PREFERIO_TestOption(TNOPT_SUPNVT)) TN_SetMenuItem(window, 298, 401, 3528);
        } else if (!Test(TNS_NVTMODE) && !remoteEdits && PREFERIO_TestOption(TNOPT_SUPNVT)) {
            KEYBOARD_EnterNvtMode(window);
        }
        break;
    }
    case CONN_NOTIFY_STATE:
        TN_ShowConnectionStatus(window);
        break;
    case CONN_NOTIFY_CALLER:
        // The stop command is only queued while the accept below is called directly, so the accept
        // starts first.
        PostMessageA(window, WM_COMMAND, IDM_STOP_LISTENING, 0);
        TN_AcceptConnection(window, value);
        break;
    case CONN_NOTIFY_XFER_BEGIN:
    case CONN_NOTIFY_XFER_END: {
        // The first six positions of the menu bar and the Close command are greyed for the length
        // of the transfer and enabled again by the matching end event. Positions the bar does not
        // have are ignored.
        const bool grey = event == CONN_NOTIFY_XFER_BEGIN;
        if (HMENU bar = window ? GetMenu(window) : nullptr) {
            for (int i = 0; i < 6; ++i)
                EnableMenuItem(bar, static_cast<UINT>(i), MF_BYPOSITION | (grey ? MF_GRAYED : MF_ENABLED));
        }
        if (HMENU system = window ? GetSystemMenu(window, FALSE) : nullptr)
            EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | (grey ? MF_GRAYED : MF_ENABLED));
        if (window) DrawMenuBar(window);
        break;
    }
    case CONN_NOTIFY_LOG:
        if (s->traceWindow && value) TNDEBUG_WriteLogLine(reinterpret_cast<const char*>(value));
        break;
    case CONN_NOTIFY_HELD_ANSWER:
        // The test for more than 0 keeps the unsigned counter from wrapping. Counting from 2, the
        // first event leaves 1 and changes nothing; the second reaches 0 and lifts the hold on the
        // answers.
        if (gNegotiations > 0 && --gNegotiations == 0 && c && c->type == TNCT_TELNET)
            tnconn::ClearFlag(TN_ConnectionId(), CONNF_HOLD_ANSWERS);
        break;
    default:
        break;
    }
    return 0;
}
