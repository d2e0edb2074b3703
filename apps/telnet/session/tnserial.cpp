// The serial connection: opens the port of the serial library at the
// configured line, reads it when the port says data came (or the poll
// timer finds bytes waiting), writes typed text to it, and closes it again.
// The line is registered with the connection library as a connection
// without a socket, so the session's checks and connection-manager notices
// work as for Telnet.
#include "tnserial.h"

#include "porting.h"
#include "ptrsdefs.h"
#include "tnconnlib.h"
#include "tndebug.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnxfer.h"
#include "tnstrings.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <tvtoolbox.h>

#include <cstring>

namespace {

// Runs a session over a serial port, directly, by dialling or by answering a call. Open reads the
// settings and opens the port, Connect registers the line and sets up the modem if there is one,
// and Check marks the session connected. Arriving data is announced by the port or the poll timer
// as WM_COMMNOTIFY, which is turned into the connection's data notice that leads to Read. The
// dialState bits record the stage; the status text and the carrier check both depend on them.
// Close hangs up and ends the registration, while the port itself stays open until Free.
TNMODEMSTRINGS gModemStrings;
// Tick count of the last carrier check; starting the timer sets it, so the first check comes 6
// seconds after that.
DWORD gLastCarrierCheck;
bool gCarrierAnswered;  // the auto-answer string went out after a carrier loss

constexpr DWORD kCarrierCheckMs = 6000;
constexpr DWORD kWriteTimeoutMs = 200;
constexpr int kStatusStringFirst = 4186;

TNSESSION* Session() { return TN_GetSession(); }
TNCONNECTION* Connection() { return Session() ? Session()->connection : nullptr; }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

// A missing string becomes an empty one, so the result can go to wsprintfA and lstrcmpA without a
// test.
const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

// Yields null for a connection of another type, so its type data is never read as serial data.
TNSERIALDATA* Data(TNCONNECTION* c) {
    return c && c->type == TNCT_SERIAL ? static_cast<TNSERIALDATA*>(c->typeData) : nullptr;
}
TNDIALBLOCK* Dial(TNCONNECTION* c) {
    return c && c->host ? static_cast<TNDIALBLOCK*>(c->host->dialBlock) : nullptr;
}

TNSERIALDATA* Current() { return Data(Connection()); }

void EnableExit(HWND window, bool enable) { TN_EnableSerialExit(window, enable); }

// Switches handshaking on or off as the flow control says.
int Handshake(TNSERIALDATA* d, int on) {
    XFER_PORT* p = d ? d->port : nullptr;
    if (!p) return 0;
    switch (d->line.flowControl) {
    // No flow control leaves nothing to switch, which still counts as success; only a value
    // outside 0 to 2, or a missing port, gives 0.
    case 0: return 1;
    case 1:
        // The port has one switch for both lines' handshaking.
        if (d->line.flags & (TNSERIAL_DTRHANDSHAKE | TNSERIAL_RTSHANDSHAKE)) p->ops->SetDtrRtsHandshake(p, on);
        return 1;
    case 2: p->ops->SetXonXoff(p, on); return 1;
    default: return 0;
    }
}

void SetModemLines(TNSERIALDATA* d, int raise) { TN_SetSerialLines(d, raise); }

int Open(HWND window, TNCONNECTION* c, LPARAM) {
    if (!PTRSDEFS_BindSerialLibrary(window) || !PTRSDEFS_BindModemLibrary(window)) return 0;
    TNSERIALDATA* d = Data(c);
    TN_InitSerialData(window, d, Dial(c), c->host);
    // The buffer sizes are defaults for ports opened later, so this must come before the open. The
    // receive size is set in K: 4 gives 4096 bytes.
    gXferProto.SetDefaultBufferSizeTVI(static_cast<int>(d->line.rxBufK) * 1024, static_cast<int>(d->sendSize));
    // The speed is the setting's, in bits per second, whatever it is: the
    // port refuses one the device cannot run.
    const DWORD speed = static_cast<DWORD>(d->line.speed) * 100;
    // The library counts ports from 0 and the setting from 1, so COM3 is passed as 2. A speed
    // setting of 96 has become 9600, and a stop-bit setting of 0 means one stop bit.
    const INT_PTR opened = gXferProto.PortOpenMSWin32(static_cast<int>(d->line.port) - 1, speed, d->line.parity,
                                                      static_cast<int>(d->line.dataBits),
                                                      d->line.stopBits == 0 ? 1 : 2);
    if (opened <= 0) {
        // A negative result is the library's status. Zero carries none, so it is reported as -1.
        const int status = opened < 0 ? static_cast<int>(opened) : -1;
        char text[160] = "";
        wsprintfA(text, Str(3509), TN_SerialErrorName(status));
        TN_Frame().TVSTATUS_SetMessageText(text);
        if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("%s", text);
        return 0;
    }
    d->port = reinterpret_cast<XFER_PORT*>(opened);
    // Received data is told to the window as WM_COMMNOTIFY.
    d->port->ops->Notify(d->port, window);
    // This fails for an unknown flow control although the port is open by now; d->port is already
    // set, so Free can close it.
    return TN_RaiseSerialLines(d);
}

// Answer mode: the modem is told to answer, then the call is waited for
// without a time limit (Abort ends the wait).
bool Answer(HWND window, TNCONNECTION* c) {
    TNSERIALDATA* d = Data(c);
    char caption[80] = "";
    char text[160] = "";
    // Every failed end leaves through here, so Exit works again, the abort mark is gone and the
    // poll timer is stopped. With `report` false the failure was already shown.
    auto fail = [&](bool report) {
        if (report) TN_ReportDialFailure(window, d, caption, text);
        EnableExit(window, true);
        ClearFlags(TNS_ABORT);
        EMINIT_DeleteEmulator();
        TN_StopSerialTimer(window, TN_SERIAL_TIMER);
        return false;
    };
    SetModemLines(d, 1);
    ClearFlags(TNS_HANGUP);
    TN_Hourglass(window, 1);
    TN_SendModemInit(window, d);
    TV_TimeOut(window, 500, nullptr);
    char answer[128] = "";
    TN_GetModemParam(259, answer, sizeof answer);
    TN_SendModemText(window, answer);
    const bool ok = TN_WaitForModemOK(window, 30) != 0;
    TN_Hourglass(window, 0);
    // The status text tests TNDS_SENDINIT before TNDS_WAITCONNECT, so a bit left set would go on
    // showing the init string while the call is waited for.
    d->dialState &= static_cast<WORD>(~TNDS_SENDINIT);
    if (!ok) return fail(true);
    TN_SetConnectMenuItem(window, IDM_ABORT, 100);
    TN_SetConnectMenuItem(window, IDM_ABORT, 0);
    d->dialState |= TNDS_WAITCONNECT;
    TN_ShowConnectionStatus(window);
    const bool connected = TN_OnDialResult(c, TN_WaitForConnect(window, -1)) != 0;
    if (!connected) TN_ReportDialFailure(window, d, caption, text);
    TN_ShowConnectionStatus(window);
    // The report was made above, before the status was redrawn, so it is not repeated.
    if (!connected) return fail(false);
    EnableExit(window, true);
    ClearFlags(TNS_ABORT);
    return true;
}

int Connect(HWND window, TNCONNECTION* c, int value) {
    TNSERIALDATA* d = Data(c);
    // TN_OnCommNotify drops the port's notices unless TNS_LINEOPEN and one of the connect flags
    // are set, so both come before any talk with the modem.
    SetFlags(TNS_LINEOPEN | TNS_CONNECTING);
    // The registration has no socket behind it. If it fails, the invalid id stays and Check
    // answers 0.
    d->id = tnconn::Connect(CONN_TYPE_NOSOCKET, &d->connection) ? d->connection.id : tnconn::InvalidID();
    // Must come before TN_IsDirectLine below, which looks at the loaded strings.
    TN_LoadModemStrings(d);
    // Exit and the window's close item stay off while the line is set up. A way out that leaves
    // them off would keep the user from closing the program.
    EnableExit(window, false);
    if (Test(TNS_TRACE)) TN_TraceSerialSettings(window, d, Dial(c));
    TNEMU_Recreate();
    TNEMU_ResetForLine();
    gCarrierAnswered = false;
    if (!TN_StartSerialTimer(window)) {
        EnableExit(window, true);
        return 0;
    }
    const TNDIALBLOCK* dial = Dial(c);
    if (TN_IsDirectLine(dial)) {
        SetModemLines(d, 1);
    } else if (!TN_IsAnswerMode(dial)) {
        // Dialling returns its own result and skips the end of this method, so TNDS_DIRECT is not
        // set here and the carrier check can apply to the call.
        return TN_DialWithRetries(window, c, value);
    } else if (!Answer(window, c)) {
        return 0;
    }
    EnableExit(window, true);
    // An assignment, not an added bit: it wipes the stages of answering. The bit also exempts the
    // line from the carrier check in the poll timer.
    d->dialState = TNDS_DIRECT;
    return 1;
}

int Check(HWND, TNCONNECTION* c, int) {
    TNSERIALDATA* d = Data(c);
    if (!d || !d->id || !tnconn::IsValidID(d->id)) return 0;
    DWORD state = 0;
    tnconn::Status(d->id, nullptr, 0, &state);
    // A state other than ready goes back to the caller as it is, with the flags unchanged; 0 means
    // that no valid registration exists.
    if (state != CONN_STATE_READY) return static_cast<int>(state);
    TN_ResetReceiveBuffer(c->receive);
    ClearFlags(TNS_CONNECTING);
    SetFlags(TNS_CONNECTED);
    return 1;
}

// Returns 1 even when nothing was read, with fill at 0 to say so. TN_ReadHost then leaves
// TNS_READING set until TN_EndRead; -2 is kept for a missing data block or buffer.
int Read(HWND window, TNCONNECTION* c) {
    TNSERIALDATA* d = Data(c);
    TNRECEIVEBUFFER* r = c->receive;
    if (!d || !r) return -2;
    r->readPos = 0;
    r->fill = 0;
    if (!d->port) return 1;
    const int n = d->port->ops->Read(d->port, r->data, static_cast<int>(r->capacity));
    if (n < 0) {
        // A port error: nothing was read, whatever the buffer still holds.
        d->lastError = n;
        return 1;
    }
    // Bytes that came in just after an empty read get a notice of their own, so they do not wait
    // for the next one from the port.
    if (n == 0 && d->port->ops->Waiting(d->port) > 0) PostMessageA(window, WM_COMMNOTIFY, 0, TN_COMM_RECEIVE);
    r->fill = static_cast<DWORD>(n);
    if (n > 0) TN_WatchLineForBPlus(window, d->port, r->data, n);
    if (n > 0 && Test(TNS_TRACE)) TNDEBUG_TraceData(1, r->data, n);
    return 1;
}

// Shared by plain and secret writes; `trace` is false for secrets, which keeps them out of the
// trace. On return the count holds what the port took, and a result of 0 means that the port takes
// nothing more.
int WritePort(HWND window, TNCONNECTION* c, const BYTE* data, int* count, bool trace) {
    TNSERIALDATA* d = Data(c);
    if (!d || !d->port) {
        *count = 0;
        return 0;
    }
    // The send queue's retry asks with nothing: the port keeps no ring of
    // its own to push.
    if (!data || *count <= 0) {
        *count = 0;
        return 1;
    }
    int sent = 0;
    // The wait is limited, because the window's thread stands still meanwhile. If 300 of 500 bytes
    // leave before status -10, the count is 300 and the result 1, so the send queue keeps the
    // other 200.
    const int status = gXferProto.WriteBufferTimed(d->port, data, *count, kWriteTimeoutMs, &sent);
    if (sent > 0 && trace && Test(TNS_TRACE)) TNDEBUG_TraceData(2, data, sent);
    *count = sent;
    if (status == 0) return 1;
    d->lastError = status;
    PostMessageA(window, WM_COMMNOTIFY, 0, TN_COMM_RECEIVE);
    // A line that is slow to take it: the send queue keeps the rest. Any
    // other status is a port that takes nothing more.
    constexpr int kTimeOut = -10;
    return status == kTimeOut ? 1 : 0;
}

int Write(HWND window, TNCONNECTION* c, const BYTE* data, int* count) {
    return WritePort(window, c, data, count, true);
}

int Close(HWND window, TNCONNECTION* c, int) {
    TNSERIALDATA* d = Data(c);
    ClearFlags(TNS_HANGUP);
    if (!d) {
        ClearFlags(TNS_LINEOPEN);
        return 1;
    }
    Handshake(d, 0);
    // Without a carrier there is no call to end, so the hang-up string and the wait for its answer
    // are skipped.
    if (d->port && gXferProto.GetCd(d->port)) {
        TNEMU_ClearScreen();
        char hangUp[16] = "";
        TN_GetModemParam(260, hangUp, sizeof hangUp);
        // The line stays open for the modem's OK to be read.
        if (hangUp[0]) {
            TN_SendModemText(window, hangUp);
            // The result is not looked at: a modem that stays silent does not stop the close.
            TN_WaitForModemOK(window, 30);
        }
    }
    ClearFlags(TNS_LINEOPEN);
    SetModemLines(d, 0);
    // The registration goes with the line, so ids are never used up.
    if (d->id && tnconn::IsValidID(d->id)) tnconn::Disconnect(&d->id);
    // Free tests the id again, and 0 keeps it from disconnecting a second time.
    d->id = 0;
    TN_StopSerialTimer(window, TN_SERIAL_TIMER);
    return 1;
}

int Free(HWND window, TNCONNECTION* c, int) {
    TNSERIALDATA* d = Data(c);
    const bool hadPort = d && d->port;
    if (hadPort) {
        Handshake(d, 0);
        // The window is taken off the port before the close, so the port has nobody left to
        // notify.
        d->port->ops->Notify(d->port, nullptr);
        d->port->ops->Close(d->port);
        d->port = nullptr;
    }
    if (d && d->id && tnconn::IsValidID(d->id)) tnconn::Disconnect(&d->id);
    // Stopping the timer also clears a bit in the current serial data, so it must come before that
    // data is freed below.
    TN_StopSerialTimer(window, TN_SERIAL_TIMER);
    ClearFlags(TNS_CONNECTING | TNS_CONNECTED | TNS_LINEOPEN);
    // A descriptor whose port never opened is freed too: its caller forgets
    // it either way.
    TN_FreeReceiveBuffer(c->receive);
    c->receive = nullptr;
    TN_FreeSerialConnection(c);
    return hadPort ? 1 : 0;
}

// Adds text within the buffer's size, terminator included: with 70 of 80 bytes used, at most 9
// more characters fit. Line breaks in the added part become spaces, so the status stays on one
// line.
void Append(char* text, int size, const char* more) {
    const int used = lstrlenA(text);
    if (used >= size - 1) return;
    lstrcpynA(text + used, more, size - used);
    for (char* p = text + used; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = ' ';
}

// The length goes in as the buffer's size and comes back as the text's length. Bad arguments give
// 0; an aborted or idle line gives 1 with an empty text.
int StatusText(HWND, TNCONNECTION* c, char* buffer, int* length) {
    if (!c || c->type != TNCT_SERIAL || !buffer || !length || *length <= 2) {
        if (length) *length = 0;
        return 0;
    }
    TNSERIALDATA* d = Data(c);
    const int size = *length;
    buffer[0] = '\0';
    if (!Test(TNS_ABORT) && d) {
        const WORD state = d->dialState;
        const TNDIALBLOCK* dial = Dial(c);
        // Several bits may be set at once, so the order of these tests decides which stage is
        // shown.
        if (state & TNDS_DIALING) {
            Append(buffer, size, Str(3510));
            if (dial) Append(buffer, size, dial->number);
        } else if (state & TNDS_SENDINIT) {
            Append(buffer, size, Str(3511));
            Append(buffer, size, gModemStrings.init);
        } else if (state & TNDS_WAITCONNECT) {
            Append(buffer, size, Str(3512));
        } else if (state & TNDS_ANSWERED) {
            Append(buffer, size, Str(3513));
            Append(buffer, size, TN_ModemAnswer());
        } else if (state & TNDS_READY) {
            Append(buffer, size, Str(7846));
        } else if (state & TNDS_DIRECT) {
            Append(buffer, size, Str(3514));
        }
    }
    *length = lstrlenA(buffer);
    return 1;
}

void OnCarrierLost(HWND window) {
    TN_Frame().TVSTATUS_SetMessageText(Str(3526));
    if (Test(TNS_TRACE)) TNDEBUG_TraceTagged("%s", Str(3526));
    // Posted, not sent: the poll timer still writes to the serial data after this returns, and a
    // disconnect run at once could have freed it.
    PostMessageA(window, WM_COMMAND, IDM_DISCONNECT, 1);
}

}  // namespace

// The reference is to the shared strings, whose contents change whenever TN_LoadModemStrings runs.
const TNMODEMSTRINGS& TN_ModemStrings() { return gModemStrings; }

int TN_IsSerialSession() { return Current() != nullptr ? 1 : 0; }

void TN_EnableSerialExit(HWND window, bool enable) {
    // The last argument runs the other way round from `enable`: 0 enables the item.
    TN_EnableMenuItem(window, IDM_EXIT, enable ? 0 : 1);
    if (HMENU system = window ? GetSystemMenu(window, FALSE) : nullptr)
        EnableMenuItem(system, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

// Moves only the lines the settings name. TN_InitSerialData makes the RTS flag follow the DTR
// flag, so after it both move or neither does.
void TN_SetSerialLines(TNSERIALDATA* d, int raise) {
    XFER_PORT* p = d ? d->port : nullptr;
    if (!p) return;
    if (d->line.flags & TNSERIAL_DTR) p->ops->SetDtr(p, raise);
    if (d->line.flags & TNSERIAL_RTS) p->ops->SetRts(p, raise);
}

TNCONNECTION* TN_MakeSerialConnection(HWND window) {
    if (!PTRSDEFS_BindConnectionLibrary(window)) return nullptr;
    TNCONNECTION* c = TN_NewConnection(TNCT_SERIAL, sizeof(TNSERIALDATA),
                                       {.Open = Open,
                                        .Connect = Connect,
                                        .Check = Check,
                                        .Read = Read,
                                        .Write = Write,
                                        .Close = Close,
                                        .Free = Free,
                                        .StatusText = StatusText});
    if (!c) return nullptr;
    auto* dial = static_cast<TNDIALBLOCK*>(TN_HeapAlloc(sizeof(TNDIALBLOCK)));
    DWORD receiveSize = 4096;
    TNRECEIVEBUFFER* receive = TN_AllocReceiveBuffer(Session() ? Session()->heap : 0, &receiveSize, 4096);
    // Neither block hangs on the connection yet, so both are freed here by hand before the
    // connection's own blocks.
    if (!dial || !receive) {
        TN_HeapFree(dial);
        TN_FreeReceiveBuffer(receive);
        TN_FreeConnectionBlocks(c);
        return nullptr;
    }
    c->receive = receive;
    c->host->dialBlock = dial;
    auto* d = static_cast<TNSERIALDATA*>(c->typeData);
    // The type data's size word counts the serial block alone.
    d->size = sizeof(TNSERIALBLOCK);
    // Lets Free run on a connection that was never registered without disconnecting anything.
    d->id = tnconn::InvalidID();
    return c;
}

void TN_FreeSerialConnection(TNCONNECTION* c) {
    // The dial block is reached only through the host block, so it has to go before the
    // connection's own blocks are released.
    if (c && c->host) TN_HeapFree(c->host->dialBlock);
    TN_FreeConnectionBlocks(c);
}

void TN_InitSerialData(HWND window, TNSERIALDATA* d, TNDIALBLOCK* dial, TNHOSTINFO* host) {
    if (!d) return;
    PORTING_GetSetting(TNSET_SERIALBLOCK, &d->line);
    tnconn::InitConnectionData(CONN_TYPE_NOSOCKET, &d->connection);
    d->connection.ownerWindow = static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(window));
    d->connection.ownerMessage = WM_TN_CONNECTION;
    if (dial) PORTING_GetSetting(TNSET_DIALBLOCK, dial);
    d->sendSize = 1024;
    if (host) {
        // Filling the host info may overwrite the pointer to the dial block; it is kept aside and
        // put back, or the block would be lost.
        void* keep = host->dialBlock;
        TNWSK_FillHostInfo(host);
        // A line has no host name or port.
        host->host[0] = '\0';
        host->port = 0;
        host->dialBlock = keep;
        host->loginState = TN_StartLoginState(host);
    }
    // The handshake bit is forced on, so flow control 1 reaches the port's switch in Handshake
    // whatever was stored. RTS then simply copies DTR.
    d->line.flags |= 0x80 | TNSERIAL_DTRHANDSHAKE;
    if (d->line.flags & TNSERIAL_DTR)
        d->line.flags |= TNSERIAL_RTS;
    else
        d->line.flags &= static_cast<WORD>(~TNSERIAL_RTS);
}

// Despite its name it only checks the flow control and switches handshaking on; DTR and RTS are
// raised later, once Connect knows the kind of line.
int TN_RaiseSerialLines(TNSERIALDATA* d) {
    if (!d) return 0;
    if (d->line.flowControl < 0 || d->line.flowControl > 2) return 0;
    Handshake(d, 1);
    return 1;
}

void TN_OnCommNotify(HWND window, WPARAM wParam, LPARAM lParam) {
    // Notices are posted, so one may arrive after the line was closed; it is dropped here.
    if (Test(TNS_LINEOPEN) && (Test(TNS_CONNECTED) || Test(TNS_CONNECTING)))
        TN_OnSerialNotify(window, wParam, lParam);
}

int TN_OnSerialNotify(HWND window, WPARAM, LPARAM lParam) {
    if (lParam & TN_COMM_RECEIVE) PostMessageA(window, WM_TN_CONNECTION, CONN_NOTIFY_DATA, 0);
    return 0;
}

int TN_StartSerialTimer(HWND window) {
    gLastCarrierCheck = GetTickCount();
    // The system raises an interval of 1 ms to its own minimum, so this means as often as a timer
    // can.
    return SetTimer(window, TN_SERIAL_TIMER, 1, nullptr) ? 1 : 0;
}

void TN_StopSerialTimer(HWND window, UINT_PTR timer) {
    if (window) KillTimer(window, timer);
    if (TNSERIALDATA* d = Current()) d->dialState &= static_cast<WORD>(~TNDS_POLLING);
}

void TN_OnSerialPollTimer(HWND window, UINT) {
    TNSERIALDATA* d = Current();
    if (!d || !d->port) return;
    // During a transfer the engine reads the port itself, and with data already marked as waiting
    // another notice would only pile up.
    if (!Test(TNS_TRANSFER) && !Test(TNS_DATAWAITING) && d->port->ops->Waiting(d->port) > 0)
        PostMessageA(window, WM_COMMNOTIFY, 0, TN_COMM_RECEIVE);
    const DWORD now = GetTickCount();
    // Unsigned subtraction survives the wrap of the tick count: from 0xFFFFF000 to 0x00001000
    // gives 0x2000 = 8192 ms, so the check is due.
    if (now - gLastCarrierCheck < kCarrierCheckMs) return;
    gLastCarrierCheck = now;
    // Only a dialled line is supervised: a direct line or an answered call
    // keeps going without a carrier.
    if (Test(TNS_HANGUP) || !Test(TNS_CONNECTED) || (d->dialState & TNDS_DIRECT)) return;
    if (gXferProto.GetCd(d->port)) return;
    d->dialState |= TNDS_NOCARRIER;
    // In this mode a lost carrier does not disconnect: the answer string goes out once per
    // connection and the line stays open for the next call.
    if (d->line.answerMode == 2) {
        if (!gCarrierAnswered) {
            char answer[128] = "";
            TN_GetModemParam(259, answer, sizeof answer);
            if (answer[0]) TN_SendModemText(window, answer);
            gCarrierAnswered = true;
        }
        return;
    }
    OnCarrierLost(window);
    d->dialState &= static_cast<WORD>(~TNDS_NOCARRIER);
}

void TN_TraceSerialSettings(HWND window, const TNSERIALDATA* d, const TNDIALBLOCK* dial) {
    if (!d) return;
    char emulation[80] = "";
    PREFERIO_GetEmulationName(window, emulation, sizeof emulation);
    // Keeps at most 15 characters of the name in the trace line.
    emulation[15] = '\0';
    const TNDIALBLOCK none{};
    if (!dial) dial = &none;
    char number[sizeof dial->number + 1] = "";
    lstrcpynA(number, dial->number, sizeof number);
    char text[400] = "";
    // Values are written in plain units: a speed of 96 as 9600, a timeout of 300 tenths as 30, and
    // a parity of 0 as the letter N.
    wsprintfA(text, ";%s,#%s,COM%d,%ld,%c,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", emulation, number,
                  static_cast<int>(d->line.port), static_cast<long>(d->line.speed) * 100,
                  d->line.parity ? d->line.parity : 'N', static_cast<int>(d->line.dataBits),
                  d->line.stopBits == 2 ? 2 : 1, d->line.flowControl, (d->line.flags & TNSERIAL_PARITYCHECK) ? 1 : 0,
                  (d->line.flags & TNSERIAL_DTR) ? 1 : 0, d->line.answerMode,
                  static_cast<int>(dial->timeoutTenths) / 10, dial->redials, (dial->flags & TNDIAL_PULSE) ? 1 : 0,
                  static_cast<int>(d->line.rxBufK));
    TNDEBUG_WriteRaw(text);
}

const char* TN_SerialErrorName(int status) {
    // Status -1 maps to string 4186, -10 to 4195 and -39 to 4224; anything else gets the general
    // text at 4225.
    if (status <= -1 && status >= -39) return Str(static_cast<UINT>(kStatusStringFirst - 1 - status));
    return Str(4225);
}

int TN_SerialWriteSecret(HWND window, TNCONNECTION* c, const BYTE* data, int* count) {
    return WritePort(window, c, data, count, false);
}

void TN_SerialBreak(TNCONNECTION* c, DWORD milliseconds) {
    if (TNSERIALDATA* d = Data(c); d && d->port) d->port->ops->Break(d->port, milliseconds);
}

void TN_SerialPause(TNCONNECTION* c, int pause) {
    if (TNSERIALDATA* d = Data(c); d && d->port) d->port->ops->Pause(d->port, pause);
}

// Works on the session's current connection, so that must already be the serial one. The buffer
// starts empty and is terminated at the end, so callers can ignore the result and test the first
// character.
int TN_GetModemParam(int parameter, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    TNSERIALDATA* d = Current();
    if (!d || !gModem.TVModemGetCurModemParam) return 0;
    const int r = gModem.TVModemGetCurModemParam(d->line.modem, parameter, buffer, size);
    buffer[size - 1] = '\0';
    return r;
}

void TN_LoadModemStrings(TNSERIALDATA* d) {
    // Emptied first, so a load that stops early leaves no strings of an earlier modem behind.
    gModemStrings = {};
    if (!d || !gModem.TVModemInitModemStruct || !gModem.TVModemGetCurModemParam) return;
    const int port = static_cast<int>(d->line.port);
    gModem.TVModemInitModemStruct(port, d->line.modem, port);
    auto get = [&](int parameter, char* buffer, int size) {
        buffer[0] = '\0';
        gModem.TVModemGetCurModemParam(d->line.modem, parameter, buffer, size);
        buffer[size - 1] = '\0';
    };
    get(258, gModemStrings.init, sizeof gModemStrings.init);
    get(265, gModemStrings.connect, sizeof gModemStrings.connect);
    get(269, gModemStrings.busy, sizeof gModemStrings.busy);
    get(271, gModemStrings.error, sizeof gModemStrings.error);
    get(273, gModemStrings.noDialTone, sizeof gModemStrings.noDialTone);
    get(268, gModemStrings.noCarrier, sizeof gModemStrings.noCarrier);
}

// A line counts as direct when it has no number, when the number is the text of string 3523, or
// when the modem has no init, connect or answer string. In the last case even a real number is not
// dialled.
int TN_IsDirectLine(const TNDIALBLOCK* dial) {
    if (!dial || !dial->number[0] || lstrcmpA(dial->number, Str(3523)) == 0) return 1;
    char answer[128] = "";
    TN_GetModemParam(259, answer, sizeof answer);
    return !gModemStrings.init[0] && !gModemStrings.connect[0] && !answer[0] ? 1 : 0;
}

// The number field doubles as a mode mark: the text of string 3524 in it means answering, not
// dialling.
int TN_IsAnswerMode(const TNDIALBLOCK* dial) { return dial && lstrcmpA(dial->number, Str(3524)) == 0 ? 1 : 0; }

void TN_SendModemText(HWND window, const char* text) {
    TNCONNECTION* c = Connection();
    if (!c || !text) return;
    // The text is shown first, pauses included. A carriage return gets a line feed after it on the
    // screen only, so the modem's reply does not overwrite the command.
    for (const char* p = text; *p; ++p) {
        TNEMU_ParseHostChar(static_cast<BYTE>(*p), 1);
        if (*p == '\r') TNEMU_ParseHostChar('\n', 1);
    }
    TNEMU_ParseHostChar(255, 0);
    for (const char* p = text; *p; ++p) {
        // A '~' is a pause of 1000 and is not sent: "+++~~~ATH0" sends three plus signs, waits
        // three times, then sends ATH0.
        if (*p == '~') {
            TV_TimeOut(window, 1000, nullptr);
            continue;
        }
        int one = 1;
        // Bytes go one at a time straight to the port, past the send queue, so each pause falls
        // between the right two characters.
        WritePort(window, c, reinterpret_cast<const BYTE*>(p), &one, true);
    }
}
