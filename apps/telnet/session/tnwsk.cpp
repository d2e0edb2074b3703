// The Telnet connection: its descriptor and callbacks over the connection
// library, the terminal-type and window-size answers, the wait for a call
// and the Telnet commands of the session menu.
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
#include "tnserial.h"
#include "tnsession.h"
#include "tnsocketconn.h"
#include "tnstrings.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <tvtoolbox.h>

#include <cstring>

namespace {

// The module's own start of the connection library.
bool gStarted;
// Filled by Startup and handed to GetCaps and Shutdown. It is meaningful only while gStarted is
// true.
HANDLE gWinSock;

TNSESSION* Session() { return TN_GetSession(); }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

// The cast holds only for connections made by TNWSK_MakeConnection, which asks for a TNTELNETDATA
// block. Code that starts from the session's connection therefore checks for TNCT_TELNET first.
TNTELNETDATA* Data(TNCONNECTION* c) { return static_cast<TNTELNETDATA*>(c->typeData); }

// An absent or empty key gives `missing`, so each caller picks its own default. Otherwise "yes",
// "on" and "1" count as true in either case of letters and other words as false: "On" is true, "2"
// is false.
bool SectionYes(const char* section, UINT keyId, bool missing) {
    char word[16] = "";
    PREFERIO_GetProfileStringById(section, keyId, "", word, sizeof word);
    if (!word[0]) return missing;
    return lstrcmpiA(word, "yes") == 0 || lstrcmpiA(word, "on") == 0 || lstrcmpiA(word, "1") == 0;
}

const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

// Whether the connect (and the host look-up) may run asynchronously.
void AsyncChoice(bool* connect, bool* lookup) {
    DWORD caps = 0;
    // When the query fails, haveCaps is false and both choices come out false. The look-up builds
    // on the connect choice, so it is never asynchronous while the connect is not, whatever its
    // own key says.
    const bool haveCaps = tnconn::GetCaps(&gWinSock, 1, &caps) != 0;
    const char* section = Str(3256);
    *connect = haveCaps && !TN_ClientDriven() && !TN_ClientConnect() && SectionYes(section, 3328, true);
    *lookup = *connect && (caps & 0x10) && SectionYes(section, 3329, true);
}

void TraceConnecting(const char* host, unsigned port) {
    if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("Connecting to %s on port %u", host, port);
}

// Prepares the descriptor without connecting. The host record is filled first because the
// library's block takes its host name and port from there.
void FillConnectionData(HWND window, TNCONNECTION* c) {
    TNTELNETDATA* d = Data(c);
    TNWSK_FillHostInfo(c->host);
    c->host->loginState = TN_StartLoginState(c->host);
    const char* section = Str(3256);
    WORD flags = CONNS_TELNET | CONNS_BINARY;
    if (PREFERIO_GetProfileIntById(section, 3258, 0) == 1) flags |= CONNS_KEEPALIVE;
    if (PREFERIO_GetProfileIntById(section, 3259, 0) == 1) flags |= CONNS_RESERVED_PORT;
    bool async = false, lookup = false;
    AsyncChoice(&async, &lookup);
    if (async) flags |= CONNS_ASYNC_CONNECT | 0x40;
    if (lookup) flags |= CONNS_ASYNC_LOOKUP;
    if (SectionYes("Socks", 3312, false)) flags |= CONNS_SOCKS;
    // ConnectSocket reads this to decide between the answers 2 (under way) and 1 (connected), so
    // it has to agree with the asynchronous flags passed to the library.
    d->async = async ? 1 : 0;

    CONNConnectionData& b = d->connection;
    // The library sets up the block before our fields go in, so the values assigned below have the
    // last word.
    tnconn::InitConnectionData(1, &b);
    lstrcpynA(b.host, c->host->host, sizeof b.host);
    b.port = static_cast<WORD>(c->host->port);
    // Window handles have only 32 significant bits, also in a 64-bit process, so the narrowing
    // loses nothing.
    b.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(window));
    b.ownerMessage = WM_TN_CONNECTION;
    b.socketFlags = flags;
    b.winSizeProc = winsize;
    b.termTypeProc = termtype;
    b.userValue = reinterpret_cast<DWORD_PTR>(Session());
    // Only the low 16 bits of the setting count: 70000 would become 4464. The size must be set
    // before the buffer is allocated, since the allocator receives its address.
    b.receiveSize = PORTING_GetInt(TNSET_RXBUFFER) & 0xFFFF;
    b.sendSize = PORTING_GetInt(TNSET_TXBUFFER) & 0xFFFF;
    c->receive = TN_AllocReceiveBuffer(Session()->heap, &b.receiveSize, 4096);
    if (Test(TNS_TRACE)) {
        b.connectionFlags |= CONNF_LOG | CONNF_LOG_OWNER;
        lstrcpynA(b.logFile, Session()->logFile, sizeof b.logFile);
    } else {
        b.logFile[0] = '\0';
    }
    // Until a connect succeeds the id is the invalid one, which makes CheckSocketReady answer 0
    // and Write refuse.
    d->id = tnconn::InvalidID();
}

int Open(HWND window, TNCONNECTION* c, LPARAM) {
    FillConnectionData(window, c);
    // Without a receive buffer the open fails before TNS_CONNECTING is set, so no session flag has
    // to be taken back.
    if (!c->receive) return 0;
    TraceConnecting(c->host->host, c->host->port);
    SetFlags(TNS_CONNECTING);
    return 1;
}

int Connect(HWND window, TNCONNECTION* c, int) { return tnconn::ConnectSocket(window, Data(c)); }

int Check(HWND, TNCONNECTION* c, int) { return tnconn::CheckSocketReady(c, Data(c)); }

// Fills the receive buffer from its start, so the bytes of the previous read must be used up
// before the next call. Returns the number of bytes, 0 when nothing arrived and -2 when there is
// no buffer or the library's read fails.
int Read(HWND, TNCONNECTION* c) {
    TNRECEIVEBUFFER* r = c->receive;
    if (!r) return -2;
    r->readPos = 0;
    // The count goes in as the room in the buffer and comes back as the number of bytes read.
    int n = static_cast<int>(r->capacity);
    if (!tnconn::Read(Data(c)->id, r->data, &n)) {
        r->fill = 0;
        return -2;
    }
    if (n <= 0) {
        r->fill = 0;
        return 0;
    }
    r->fill = static_cast<DWORD>(n);
    return n;
}

// A full send ring takes nothing (the library answers 0 then too); only a
// connection that is gone refuses.
int Write(HWND, TNCONNECTION* c, const BYTE* data, int* count) {
    const WORD id = Data(c)->id;
    if (!id || !tnconn::IsValidID(id)) {
        *count = 0;
        return 0;
    }
    // A return of 1 says that the connection still exists, not that the data went out. The caller
    // has to look at the count, which may be 0, and offer the rest again.
    if (!tnconn::Write(id, data, count) && *count < 0) *count = 0;
    return 1;
}

int Close(HWND, TNCONNECTION* c, int) {
    TNTELNETDATA* d = Data(c);
    if (d->id) tnconn::Disconnect(&d->id);
    // The listener is closed here only once the connection's own id is zero or no longer valid.
    // Otherwise it stays open until Free or TN_StopListening closes it.
    if (!d->id || !tnconn::IsValidID(d->id)) {
        if (d->listeningId && tnconn::IsValidID(d->listeningId)) tnconn::Disconnect(&d->listeningId);
    }
    return 1;
}

// Ends the library use that TNWSK_MakeConnection started. gStarted makes a second call do nothing;
// an id of 0 skips the status query, as after a failed allocation.
void EndLibraryUse(WORD id) {
    if (!gStarted) return;
    DWORD state = 0;
    if (id) tnconn::Status(id, nullptr, 0, &state);
    if (Test(TNS_ABORT) && state == CONN_STATE_CLOSING) {
        // The library still closes the connection; only our handle goes.
        gWinSock = nullptr;
    } else {
        tnconn::Shutdown(&gWinSock);
    }
    gStarted = false;
}

int Free(HWND window, TNCONNECTION* c, int) {
    TNTELNETDATA* d = Data(c);
    // A connection still open is closed first, so the library's task
    // window never reports into a descriptor that is gone.
    if (d->id && tnconn::IsValidID(d->id)) tnconn::Disconnect(&d->id);
    // Both ids are disconnected before the receive buffer is freed, so the library is done with
    // the connection when its memory goes.
    if (d->listeningId && tnconn::IsValidID(d->listeningId)) tnconn::Disconnect(&d->listeningId);
    TN_FreeReceiveBuffer(c->receive);
    c->receive = nullptr;
    // The id is read out of the descriptor here, so this has to come before TNWSK_FreeConnection
    // releases the blocks.
    EndLibraryUse(d->id);
    ClearFlags(TNS_CONNECTED | TNS_CONNECTING | TNS_CONNECTPENDING);
    if (Session()) Session()->listening = 0;
    TNWSK_FreeConnection(c);
    (void)window;
    return 1;
}

}  // namespace

// Takes a copy of the settings, so later changes to them do not reach a connection already being
// made. The login state starts as TNLOGIN_NONE; FillConnectionData then replaces it with the
// result of TN_StartLoginState.
void TNWSK_FillHostInfo(TNHOSTINFO* host) {
    if (!host) return;
    std::memset(host, 0, sizeof *host);
    lstrcpynA(host->host, PORTING_SettingText(TNSET_HOST), sizeof host->host);
    lstrcpynA(host->user, PORTING_SettingText(TNSET_USER), sizeof host->user);
    host->port = PORTING_GetInt(TNSET_PORT) & 0xFFFF;
    host->emulation = static_cast<int>(PORTING_GetInt(TNSET_EMULATION));
    const TNPROFILETEXTS& texts = PORTING_ProfileTexts();
    lstrcpynA(host->userPrompt, texts.loginPrompt, sizeof host->userPrompt);
    lstrcpynA(host->passwordPrompt, texts.passwordPrompt, sizeof host->passwordPrompt);
    lstrcpynA(host->loginScript, texts.loginScript, sizeof host->loginScript);
    lstrcpynA(host->disconnectScript, texts.logoutScript, sizeof host->disconnectScript);
    host->loginState = TNLOGIN_NONE;
}

TNCONNECTION* TNWSK_MakeConnection(HWND window) {
    if (!PTRSDEFS_BindConnectionLibrary(window)) return nullptr;
    // The library is started once and stays started until Free or a failed allocation ends its
    // use, so a repeated call goes straight to making the descriptor.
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
        TNCT_TELNET, sizeof(TNTELNETDATA),
        {.Open = Open, .Connect = Connect, .Check = Check, .Read = Read, .Write = Write, .Close = Close, .Free = Free});
    if (!c) EndLibraryUse(0);
    return c;
}

void TNWSK_FreeConnection(TNCONNECTION* c) { TN_FreeConnectionBlocks(c); }

// Called by the library through termTypeProc when it needs the terminal type. Besides answering,
// it uses the moment to leave NVT mode or, with TNOPT_LINEMODE set, to send the line mode
// requests.
void WINAPI termtype(DWORD_PTR, char* buffer, DWORD) {
    if (!buffer) return;
    char reply[64] = "";
    PORTING_GetSetting(TNSET_TERMINALREPLY, reply);
    // No reply configured (the built-in default): an empty name would leave
    // the host without a terminal type, so the emulation's own name answers,
    // in lower case as hosts' terminal databases spell it.
    if (!reply[0]) {
        PREFERIO_GetEmulationName(nullptr, reply, sizeof reply);
        CharLowerBuffA(reply, static_cast<DWORD>(std::strlen(reply)));
    }
    std::strcpy(buffer, reply);
    HWND window = Session() ? Session()->mainWindow : nullptr;
    if (Test(TNS_NVTMODE) && !PREFERIO_TestOption(TNOPT_LINEMODE)) KEYBOARD_LeaveNvtMode(window);
    if (PREFERIO_TestOption(TNOPT_LINEMODE)) {
        const WORD id = TN_ConnectionId();
        // The library counts each request it puts on the wire through the
        // pointer; counting here too would keep the hold for ever.
        tnconn::SetFlag(id, CONNF_HOLD_ANSWERS);
        tnconn::TelnetCmdCmd(id, 254, 3, TN_NegotiationCounter());
        tnconn::TelnetCmdCmd(id, 254, 1, TN_NegotiationCounter());
    }
    if (PREFERIO_TestOption(TNOPT_SUPNVT)) TN_SetMenuItem(window, 298, 401, 3528);
}

namespace {
// The size the host was told last: by the connection library's answer
// (which asks winsize) or by a change sent below.
struct {
    // No real screen has -1 columns or rows, so the first comparison in TN_SendWindowSize always
    // finds a difference.
    int columns = -1;
    int rows = -1;
} gToldSize;
}  // namespace

// The library's window-size callback: columns go in the first element, rows in the second. The
// answer is also recorded as the size last told.
void WINAPI winsize(DWORD_PTR, int* columnsRows) {
    if (!columnsRows) return;
    columnsRows[0] = EMINIT_GetColumns();
    columnsRows[1] = EMINIT_GetRows();
    gToldSize = {columnsRows[0], columnsRows[1]};
}

void TN_SendWindowSize(HWND) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    if (!c || !Test(TNS_CONNECTED)) return;
    const int columns = EMINIT_GetColumns(), rows = EMINIT_GetRows();
    // Drops repeats: after 80 by 24 was told, a change to 132 by 24 goes out once, and further
    // calls with that size send nothing.
    if (columns == gToldSize.columns && rows == gToldSize.rows) return;
    // The Telnet branch does not record the size itself, because the library fetches it through
    // winsize, which does. The rlogin branch has to record its own.
    if (c->type == TNCT_TELNET) tnconn::TelnetCmdWindowSize(TN_ConnectionId());
    if (c->type == TNCT_RLOGIN) {
        TNRLOGIN_WindowSizeChanged(Session()->mainWindow);
        gToldSize = {columns, rows};
    }
}

void TN_ListenForConnection(HWND window) {
    TNSESSION* s = Session();
    if (!s || !PTRSDEFS_BindConnectionLibrary(window)) return;
    TNCONNECTION* c = TNWSK_MakeConnection(window);
    // Stored before the null test, so a failed attempt leaves the session with no connection
    // rather than an old pointer.
    s->connection = c;
    if (!c) return;
    TNTELNETDATA* d = Data(c);
    const char* section = Str(3256);
    WORD flags = CONNS_TELNET | CONNS_BINARY;
    if (SectionYes(section, 3258, false)) flags |= CONNS_KEEPALIVE;
    if (PREFERIO_GetProfileIntById(section, 3259, 0) == 1) flags |= CONNS_RESERVED_PORT;
    tnconn::InitConnectionData(1, &d->connection);
    CONNConnectionData& l = d->listening;
    l.type = 1;
    l.transport = CONN_TRANSPORT_TCP;
    l.host[0] = '\0';
    l.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(window));
    l.port = static_cast<WORD>(PORTING_GetInt(TNSET_PORT));
    l.ownerMessage = WM_TN_CONNECTION;
    l.socketFlags = flags;
    l.winSizeProc = winsize;
    l.termTypeProc = termtype;
    l.userValue = reinterpret_cast<DWORD_PTR>(s);
    l.receiveSize = static_cast<DWORD>(PREFERIO_GetProfileIntById(section, 3254, 512));
    l.sendSize = static_cast<DWORD>(PREFERIO_GetProfileIntById(section, 3255, 512));
    c->receive = TN_AllocReceiveBuffer(s->heap, &d->connection.receiveSize, 4096);
    if (Test(TNS_TRACE)) {
        l.connectionFlags = CONNF_LOG | CONNF_LOG_FILE;
        lstrcpynA(l.logFile, s->logFile, sizeof l.logFile);
    }
    TN_SetConnectMenuItem(window, 0, 1);
    if (window) DrawMenuBar(window);
    TraceConnecting("", l.port);
    tnconn::TCPListen(&l);
    // The listen counts as failed only when a step other than CONN_STEP_DONE is reported and no id
    // was given.
    if (l.stepCode && l.stepCode != CONN_STEP_DONE && !l.id) {
        tnconn::Error(window, l.stepCode);
        TN_ConnectFailure() = -1;
    }
    // The listener's id is kept apart because accepting a call puts the caller's id into the
    // listening block. Both are needed, one to talk to the caller and one to stop listening.
    d->listeningId = l.id;
    s->listening = 1;
}

void TN_AcceptConnection(HWND window, LPARAM) {
    TNSESSION* s = Session();
    TNCONNECTION* c = s ? s->connection : nullptr;
    if (!c || c->type != TNCT_TELNET) return;
    TNTELNETDATA* d = Data(c);
    // An id equal to the listener's own means that no caller was taken. With a listener of 5 and a
    // block holding 6 after the accept, 6 becomes the session's connection.
    if (tnconn::TCPAccept(&d->listening) && d->listening.id && d->listening.id != d->listeningId) {
        d->id = d->listening.id;
        d->connection.id = d->id;
        // The flag goes up before TN_CheckConnection, so the check already sees a connected
        // session.
        SetFlags(TNS_CONNECTED);
        TN_CheckConnection(window);
    } else {
        tnconn::Error(window, d->listening.stepCode);
        TN_ConnectFailure() = -1;
    }
}

void TN_StopListening(HWND window) {
    TNSESSION* s = Session();
    if (!s || !s->listening) return;
    TNCONNECTION* c = s->connection;
    if (c && c->type == TNCT_TELNET) {
        TNTELNETDATA* d = Data(c);
        if (d->listeningId && tnconn::IsValidID(d->listeningId)) tnconn::Disconnect(&d->listeningId);
    }
    TN_SetConnectMenuItem(window, 0, 0);
    // Cleared before the descriptor is freed, so a second call returns at the top and does not
    // free again.
    s->listening = 0;
    // A wait that no caller ended leaves no descriptor behind.
    if (c && !Test(TNS_CONNECTED)) {
        // With a caller connected the descriptor is in use and stays. Otherwise it is freed, and
        // the session's pointer is cleared so that later commands find no connection.
        c->Free(window, c, 0);
        s->connection = nullptr;
    }
    if (window) DrawMenuBar(window);
}

void TN_SendAYT(HWND) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    if (c && (c->type == TNCT_TELNET || c->type == TNCT_RLOGIN)) tnconn::TelnetCmdAYT(TN_ConnectionId());
}

// The connection type picks the way: a Telnet command for a network session, a break on the line
// for a serial one. Other types send nothing.
void TN_SendBreak(HWND) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    if (c && c->type == TNCT_TELNET) tnconn::TelnetCmdBreak(TN_ConnectionId());
    if (c && c->type == TNCT_SERIAL) TN_SerialBreak(c, 1000);
}

void TN_ApplyLogFlags(HWND) {
    TNCONNECTION* c = Session() ? Session()->connection : nullptr;
    if (!c || !Test(TNS_CONNECTED) || (c->type != TNCT_TELNET && c->type != TNCT_RLOGIN)) return;
    const WORD id = TN_ConnectionId();
    if (Test(TNS_TRACE)) tnconn::SetFlag(id, CONNF_LOG | CONNF_LOG_OWNER);
    // The quiet flag follows TNS_REPLAY both ways, so calling this again after the session flag
    // changes brings a live connection into line.
    if (Test(TNS_REPLAY))
        tnconn::SetFlag(id, CONNF_TELNET_QUIET);
    else
        tnconn::ClearFlag(id, CONNF_TELNET_QUIET);
}
