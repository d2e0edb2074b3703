// The rlogin connection: a plain TCP connection to port 513 from a
// reserved port, opened with the start string, answering the server's
// window-size requests.
#include "tnconn.h"

#include "keyboard.h"
#include "keymaps.h"
#include "porting.h"
#include "preferio.h"
#include "ptrsdefs.h"
#include "tnconnlib.h"
#include "tndebug.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnsession.h"
#include "tnsocketconn.h"
#include "tnstrings.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <cstring>
#include <string>

namespace {

// Makes an rlogin session out of the shared connection library. TNRLOGIN_MakeConnection starts the
// library and returns a connection whose function table points at the handlers here: Open copies
// the settings into the connection data, Connect and Check bring the socket up, Read and Write
// move bytes. The start string and the window-size messages go straight to the library by
// connection id. Free disconnects, releases the blocks and shuts the library down if gStarted says
// it runs.
constexpr WORD kRloginPort = 513;

// The rlogin module's own start of the connection library.
bool gStarted;
HANDLE gWinSock;
HINSTANCE gInstance;
// The server asked for the window size once: later sizes follow on their own.
bool gWindowAsked;

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

TNRLOGINDATA* Data(TNCONNECTION* c) { return static_cast<TNRLOGINDATA*>(c->typeData); }

TNRLOGINBLOCK Block() {
    TNRLOGINBLOCK b{};
    PORTING_GetSetting(TNSET_RLOGIN, &b);
    return b;
}

void FillConnectionData(HWND window, TNCONNECTION* c) {
    TNRLOGINDATA* d = Data(c);
    const TNRLOGINBLOCK rlogin = Block();
    CONNConnectionData& b = d->connection;
    tnconn::InitConnectionData(1, &b);
    lstrcpynA(b.host, rlogin.host, sizeof b.host);
    b.port = kRloginPort;
    b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(window));
    b.ownerMessage = WM_TN_CONNECTION;
    WORD flags = CONNS_RESERVED_PORT;
    DWORD caps = 0;
    const bool haveCaps = tnconn::GetCaps(&gWinSock, 1, &caps) != 0;
    char word[16] = "";
    PREFERIO_GetProfileStringById(TN_FindString(3256), 3328, "", word, sizeof word);
    // Asynchronous connecting needs known capabilities, no client in control and a profile entry
    // that is empty or "yes" in any case. The default passed is empty, so a missing entry leaves
    // it on and "no" turns it off.
    const bool async = haveCaps && !TN_ClientDriven() && !TN_ClientConnect() &&
                       (!word[0] || lstrcmpiA(word, "yes") == 0);
    word[0] = '\0';
    PREFERIO_GetProfileStringById(TN_FindString(3256), 3329, "", word, sizeof word);
    // Only an asynchronous connect can have an asynchronous lookup; its own entry follows the same
    // rule as the one above.
    const bool lookup = async && (caps & 0x10) && (!word[0] || lstrcmpiA(word, "yes") == 0);
    if (async) flags |= CONNS_ASYNC_CONNECT | 0x40;
    if (lookup) flags |= CONNS_ASYNC_LOOKUP;
    b.socketFlags = flags;
    d->async = async ? 1 : 0;
    b.userValue = reinterpret_cast<DWORD_PTR>(Session());
    b.receiveSize = PORTING_GetInt(TNSET_RXBUFFER) & 0xFFFF;
    b.sendSize = PORTING_GetInt(TNSET_TXBUFFER) & 0xFFFF;
    c->receive = TN_AllocReceiveBuffer(Session()->heap, &b.receiveSize, 4096);
    if (Test(TNS_TRACE)) {
        b.connectionFlags |= CONNF_LOG | CONNF_LOG_OWNER;
        lstrcpynA(b.logFile, Session()->logFile, sizeof b.logFile);
    }
    // With an invalid id, Close and Free can run before Connect has given a real one: both test it
    // before disconnecting.
    d->id = tnconn::InvalidID();
    // The new server has not asked yet, whatever the last one did.
    gWindowAsked = false;
}

int Open(HWND window, TNCONNECTION* c, LPARAM) {
    // Clearing first drops the script and login state of an earlier open; without a script the
    // state then stays 0.
    std::memset(c->host, 0, sizeof *c->host);
    lstrcpynA(c->host->loginScript, PORTING_ProfileTexts().loginScript, sizeof c->host->loginScript);
    if (c->host->loginScript[0]) c->host->loginState = TNLOGIN_SCRIPT;
    FillConnectionData(window, c);
    if (!c->receive) return 0;
    if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("Connecting to %s on port %u", Data(c)->connection.host, kRloginPort);
    SetFlags(TNS_CONNECTING);
    return 1;
}

int Connect(HWND window, TNCONNECTION* c, int) { return tnconn::ConnectSocket(window, Data(c)); }

int Check(HWND, TNCONNECTION* c, int) { return tnconn::CheckSocketReady(c, Data(c)); }

// Every received byte is data: the server asks for the window size with
// urgent data, which the connection library reports apart (event 0x20).
int Read(HWND, TNCONNECTION* c) {
    TNRECEIVEBUFFER* r = c->receive;
    if (!r) return -2;
    // Each read starts the buffer over, so the last chunk must have been fed by then. TN_ReadHost
    // sees to it by not reading while TNS_READING is set.
    r->readPos = 0;
    int n = static_cast<int>(r->capacity);
    // The count goes in as the room and comes back as the bytes read. TN_ReadHost treats 0 and -2
    // alike: nothing to feed.
    if (!tnconn::Read(Data(c)->id, r->data, &n)) {
        r->fill = 0;
        return -2;
    }
    r->fill = n > 0 ? static_cast<DWORD>(n) : 0;
    return n > 0 ? n : 0;
}

// A full send ring takes nothing (the library answers 0 then too); only a
// connection that is gone refuses.
int Write(HWND, TNCONNECTION* c, const BYTE* data, int* count) {
    const WORD id = Data(c)->id;
    if (!id || !tnconn::IsValidID(id)) {
        *count = 0;
        return 0;
    }
    // A failed write is still no refusal. If the library reports 60 of 100 bytes taken, the count
    // stays 60 and the send queue keeps the other 40; a negative count becomes 0, so the whole
    // text waits.
    if (!tnconn::Write(id, data, count) && *count < 0) *count = 0;
    return 1;
}

int Close(HWND, TNCONNECTION* c, int) {
    TNRLOGINDATA* d = Data(c);
    if (d->id && tnconn::IsValidID(d->id)) tnconn::Disconnect(&d->id);
    return 1;
}

// The id lives in the type data and the receive buffer hangs on the connection, so both are dealt
// with before the blocks go. The caller must not use the connection afterwards.
int Free(HWND window, TNCONNECTION* c, int) {
    TNRLOGINDATA* d = Data(c);
    if (d->id && tnconn::IsValidID(d->id)) tnconn::Disconnect(&d->id);
    TN_FreeReceiveBuffer(c->receive);
    c->receive = nullptr;
    if (gStarted) {
        tnconn::Shutdown(&gWinSock);
        gStarted = false;
    }
    ClearFlags(TNS_CONNECTED | TNS_CONNECTING | TNS_CONNECTPENDING);
    TNRLOGIN_FreeConnection(c);
    KEYBOARD_LeaveNvtMode(window);
    return 1;
}

// Stores a value high byte first, as the network wants it: 300 becomes 0x01 0x2C.
void PutWord(BYTE* at, int value) {
    at[0] = static_cast<BYTE>((value >> 8) & 0xFF);
    at[1] = static_cast<BYTE>(value & 0xFF);
}

}  // namespace

int TNRLOGIN_SetInstance(HINSTANCE instance) {
    gInstance = instance;
    return 1;
}

TNCONNECTION* TNRLOGIN_MakeConnection(HWND window) {
    if (!PTRSDEFS_BindConnectionLibrary(window)) return nullptr;
    if (!gStarted) {
        if (!tnconn::Startup(&gWinSock)) {
            char caption[80];
            PREFERIO_LoadAppString(TNSTR_PROGRAM, caption, sizeof caption);
            TN_Host().MessageBox(window, "Can't open tcp/ip connection", caption, MB_OK | MB_ICONSTOP);
            return nullptr;
        }
        gStarted = true;
    }
    TNCONNECTION* c = TN_NewConnection(
        TNCT_RLOGIN, sizeof(TNRLOGINDATA),
        {.Open = Open, .Connect = Connect, .Check = Check, .Read = Read, .Write = Write, .Close = Close, .Free = Free});
    if (!c) {
        // Without a connection no Free will come to shut the library down, so it is done here.
        tnconn::Shutdown(&gWinSock);
        gStarted = false;
    }
    return c;
}

void TNRLOGIN_FreeConnection(TNCONNECTION* c) { TN_FreeConnectionBlocks(c); }

// Returns 1 only when the library took the whole string; a part of it counts as failure, because
// the rest is not queued.
int TNRLOGIN_SendStartString(HWND, TNRLOGINDATA* data) {
    if (!data) return 0;
    const TNRLOGINBLOCK b = Block();
    // The length is bounded by the field, so a name that fills it without a terminator is not read
    // past its end.
    std::string local(b.localUser, strnlen(b.localUser, sizeof b.localUser));
    // An empty local user is the user running the program.
    if (local.empty()) {
        char name[64] = "";
        DWORD size = sizeof name;
        if (GetUserNameA(name, &size)) local = name;
    }
    std::string remote(b.remoteUser, strnlen(b.remoteUser, sizeof b.remoteUser));
    if (remote.empty()) remote = local;
    const char* emulation = TN_FindString(TNSTR_EMULATION_FIRST + b.emulation);
    std::string terminal = emulation ? emulation : "";
    CharLowerBuffA(terminal.data(), static_cast<DWORD>(terminal.size()));
    // The zero bytes are added one by one, since a literal holding them would end at the first.
    // Local "ab", remote "cd" and terminal "vt220" give 0, ab, 0, cd, 0, vt220/9600, 0: 1 + 2 + 1
    // + 2 + 1 + 10 + 1 = 18 bytes.
    std::string message;
    message += '\0';
    message += local;
    message += '\0';
    message += remote;
    message += '\0';
    message += terminal + "/9600";
    message += '\0';
    int n = static_cast<int>(message.size());
    return tnconn::Write(data->id, message.data(), &n) && n == static_cast<int>(message.size()) ? 1 : 0;
}

int TNRLOGIN_SendWindowSize(HWND, WORD id) {
    // Four marker bytes, then rows, columns, pixel width and pixel height as words: 24 by 80
    // starts the sizes with 00 18 00 50.
    BYTE message[12] = {0xFF, 0xFF, 's', 's'};
    PutWord(message + 4, EMINIT_GetRows());
    PutWord(message + 6, EMINIT_GetColumns());
    PutWord(message + 8, TN_Frame().PSMGR_GetViewPixelWidth());
    PutWord(message + 10, TN_Frame().PSMGR_GetViewPixelHeight());
    int n = sizeof message;
    return tnconn::Write(id, message, &n) && n == static_cast<int>(sizeof message) ? 1 : 0;
}

void TNRLOGIN_OnUrgentByte(HWND window, BYTE urgent) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    if (!c || c->type != TNCT_RLOGIN) return;
    // 0x80 asks for the window size; the other control bytes (flush,
    // flow control) need nothing from a terminal that does not buffer.
    if (urgent & 0x80) {
        gWindowAsked = true;
        TNRLOGIN_SendWindowSize(window, Data(c)->id);
    }
}

void TNRLOGIN_WindowSizeChanged(HWND window) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    // A server that never asked would take these twelve bytes for typed input, so a resize before
    // the first request sends nothing.
    if (c && c->type == TNCT_RLOGIN && gWindowAsked) TNRLOGIN_SendWindowSize(window, Data(c)->id);
}
