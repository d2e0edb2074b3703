// Dialling a Hayes-style modem on the open line: the init string and its
// OK, the dial command, the wait for CONNECT or a failure answer, and the
// redials. The waits read the session's own received data through the
// terminal API's wait-for-text service, so the modem's answers also reach
// the screen as any host data does.
#include "tnserial.h"

#include "ptrsdefs.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnmainwnd.h"
#include "tnsession.h"
#include "tnstrings.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <tvasciiapi.h>
#include <tvtoolbox.h>

#include <string>
#include <vector>

namespace {

// Written by TN_OnDialResult when the modem gives a recognised answer; a timeout or an abort
// leaves the previous answer in place.
char gModemAnswer[80];

TNSESSION* Session() { return TN_GetSession(); }
// True only when every one of the given bits is set; without a session it is false for any
// non-zero bits.
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

// A missing string becomes an empty one, which TN_WaitForText skips, so the text arrays below
// never hold a null from here.
const char* Str(UINT id) {
    const char* text = TN_FindString(id);
    return text ? text : "";
}

// The type check guards the cast: typeData is read as TNSERIALDATA only for a serial connection,
// and callers take null as "not a serial line".
TNSERIALDATA* Data(TNCONNECTION* c) {
    return c && c->type == TNCT_SERIAL ? static_cast<TNSERIALDATA*>(c->typeData) : nullptr;
}
TNSERIALDATA* Current() { return Data(Session() ? Session()->connection : nullptr); }
const TNDIALBLOCK* Dial(TNCONNECTION* c) {
    return c && c->host ? static_cast<const TNDIALBLOCK*>(c->host->dialBlock) : nullptr;
}

void Show(HWND window) { TN_ShowConnectionStatus(window); }

// The hang-up string and the wait for its OK; a line without a carrier gets
// a line feed, which ends whatever the modem was still doing.
void HangUp(HWND window, TNSERIALDATA* d) {
    if (d->port && gXferProto.GetCd(d->port)) {
        char hangUp[16] = "";
        TN_GetModemParam(260, hangUp, sizeof hangUp);
        if (hangUp[0]) {
            TN_SendModemText(window, hangUp);
            TN_WaitForModemOK(window, 30);
        }
    } else {
        TN_SendModemText(window, "\n");
    }
}

}  // namespace

char* TN_ModemAnswer() { return gModemAnswer; }

// Unlike HangUp, this neither checks the carrier nor waits for the modem's OK.
void TN_SendModemString(HWND window) {
    if (!Current()) return;
    char hangUp[16] = "";
    TN_GetModemParam(260, hangUp, sizeof hangUp);
    TN_SendModemText(window, hangUp);
}

// Number and redial count are written into the host's own dial block, because TN_DialWithRetries
// reads them from there. Value 1 tells the dialling code that the line is already in use, so its
// signals, state flags and emulator are kept.
int TN_DialOnLine(HWND window, const char* number, int redials) {
    TNSESSION* s = Session();
    TNCONNECTION* c = s ? s->connection : nullptr;
    auto* dial = c && c->host ? static_cast<TNDIALBLOCK*>(c->host->dialBlock) : nullptr;
    if (!Test(TNS_CONNECTED) || !Data(c) || !dial || !TN_IsDirectLine(dial)) return 0;
    lstrcpynA(dial->number, number ? number : "", sizeof dial->number);
    dial->redials = redials;
    const int dialled = TN_DialWithRetries(window, c, 1);
    TN_SetConnectMenuItem(window, IDM_DISCONNECT, 100);
    if (window) DrawMenuBar(window);
    return dialled;
}

// Returns the index of the matched text in the caller's array, or -1 on timeout, abort or failed
// setup. Skipped texts shift the wait's numbering: for "A", "", "B" indexOf holds 0 and 2, so
// match 1 is returned as 2. Messages are pumped meanwhile, so other window code runs during the
// call.
int TN_WaitForText(HWND window, const char* const* texts, int count, int timeoutTenths) {
    TNSESSION* s = Session();
    if (!s || !texts || count <= 0) return -1;
    const int wait = ATAPIWaitCreate(window);
    if (wait <= 0) return -1;
    ATAPITelnetDataRegister(window, window, 0, 0, 0, wait);
    // The wait numbers the texts it was given; empty ones are not given.
    std::vector<int> indexOf;
    for (int i = 0; i < count; ++i) {
        if (!texts[i] || !texts[i][0]) continue;
        if (ATAPIWaitAddLine(wait, texts[i], 0) >= 0) indexOf.push_back(i);
    }
    s->clientDataTap = 1;
    const DWORD start = GetTickCount();
    int result = -1;
    for (;;) {
        // Tested before abort and timeout, so a text that has already arrived wins over both.
        const int found = ATAPIWaitForText(wait);
        if (found >= 0) {
            result = found < static_cast<int>(indexOf.size()) ? indexOf[static_cast<size_t>(found)] : -1;
            break;
        }
        if (!TN_PumpWaitingMessages()) break;
        if (Test(TNS_ABORT)) break;
        const DWORD elapsed = GetTickCount() - start;
        // A timeout of -1 waits without limit. With 30 the wait ends once elapsed / 100 reaches
        // 31, about 3.1 seconds. The unsigned subtraction above stays right when the tick count
        // wraps.
        if (timeoutTenths != -1 && static_cast<DWORD>(timeoutTenths) < elapsed / 100) {
            if (TNSERIALDATA* d = Current())
                d->dialState |= (d->dialState & TNDS_SENDINIT) ? TNDS_NORESPONSE : TNDS_TIMEOUT;
            break;
        }
        WaitMessage();
    }
    // The session is fetched again because the messages pumped in the loop may have ended it.
    if (Session()) Session()->clientDataTap = 0;
    ATAPIWaitEnd(wait);
    ATAPITelnetDataUnregister(window, wait);
    return result;
}

// The second text is the numeric form of OK, for a modem set to answer in digits.
int TN_WaitForModemOK(HWND window, int timeoutTenths) {
    const char* texts[] = {Str(7847), "0"};
    return TN_WaitForText(window, texts, 2, timeoutTenths) >= 0 ? 1 : 0;
}

// The order of the texts is a contract with TN_OnDialResult: 0 and 1 mean connected, 2 to 5 are
// failures.
int TN_WaitForConnect(HWND window, int timeoutTenths) {
    const TNMODEMSTRINGS& m = TN_ModemStrings();
    const char* texts[] = {m.connect, Str(7848), m.busy, m.error, m.noDialTone, m.noCarrier};
    return TN_WaitForText(window, texts, 6, timeoutTenths);
}

// The flag goes up before the text is sent, so that a timeout in the following wait counts as
// TNDS_NORESPONSE and not TNDS_TIMEOUT.
void TN_SendModemInit(HWND window, TNSERIALDATA* d) {
    if (!d) return;
    d->dialState |= TNDS_SENDINIT;
    TN_SendModemText(window, TN_ModemStrings().init);
}

int TN_OnDialResult(TNCONNECTION* c, int index) {
    TNSERIALDATA* d = Data(c);
    if (!d) return 0;
    const TNMODEMSTRINGS& m = TN_ModemStrings();
    const char* matched[] = {m.connect, Str(7848), m.busy, m.error, m.noDialTone, m.noCarrier};
    // Parallel to the texts above. Index 2, for example, adds TNDS_ANSWERED and TNDS_BUSY, 0x42 in
    // all.
    constexpr WORD kFailure[] = {0, 0, TNDS_BUSY, TNDS_ERROR, TNDS_NODIALTONE, TNDS_NOCARRIER};
    // No answer: the flag set by the wait is left to explain the failure.
    if (index < 0 || index > 5) return 0;
    d->dialState &= static_cast<WORD>(~TNDS_WAITCONNECT);
    lstrcpynA(gModemAnswer, matched[index], sizeof gModemAnswer);
    if (index <= 1) {
        d->dialState |= TNDS_READY;
        return 1;
    }
    d->dialState |= TNDS_ANSWERED | kFailure[index];
    return 0;
}

int TN_DialModem(HWND window, TNCONNECTION* c, int value) {
    TNSERIALDATA* d = Data(c);
    const TNDIALBLOCK* dial = Dial(c);
    if (!d || !dial) return 0;
    if (value != 1) d->dialState = 0;
    TN_Hourglass(window, 1);
    TN_SendModemInit(window, d);
    Show(window);
    if (!TN_WaitForModemOK(window, 30)) {
        TN_Hourglass(window, 0);
        return 0;
    }
    TV_TimeOut(window, 500, nullptr);
    d->dialState &= static_cast<WORD>(~TNDS_SENDINIT);
    TN_Hourglass(window, 0);
    TN_SetConnectMenuItem(window, IDM_ABORT, 100);
    TN_SetConnectMenuItem(window, IDM_ABORT, 0);

    d->dialState |= TNDS_DIALING;
    Show(window);
    // Pulse dialling of 5551234 gives "ATDP5551234" and a carriage return, which makes the modem
    // run the command. strnlen keeps the read within the number field.
    const std::string command =
        std::string("ATD") + ((dial->flags & TNDIAL_PULSE) ? "P" : "T") + std::string(dial->number, strnlen(dial->number, sizeof dial->number)) + "\r";
    TN_SendModemText(window, command.c_str());
    d->dialState = static_cast<WORD>((d->dialState & ~TNDS_DIALING) | TNDS_WAITCONNECT);
    Show(window);
    const int index = TN_WaitForConnect(window, static_cast<int>(dial->timeoutTenths));
    const int result = TN_OnDialResult(c, index);
    Show(window);
    // Only the progress flags go; the failure flags stay for the redial decision and
    // TN_ReportDialFailure.
    d->dialState &= static_cast<WORD>(~(TNDS_READY | TNDS_ANSWERED | TNDS_DIALING | TNDS_WAITCONNECT));
    return result;
}

// The redial count is the total of attempts: 3 dials at most three times, 0 once.
int TN_DialWithRetries(HWND window, TNCONNECTION* c, int value) {
    TNSERIALDATA* d = Data(c);
    const TNDIALBLOCK* dial = Dial(c);
    if (!d || !dial) return 0;
    // A count of none is one attempt: it must never dial for ever.
    int attempts = dial->redials > 0 ? dial->redials : 1;
    for (;;) {
        if (value != 1) TN_SetSerialLines(d, 1);
        if (TN_DialModem(window, c, value)) {
            d->dialState |= TNDS_READY;
            TN_EnableSerialExit(window, true);
            TNEMU_ClearScreen();
            return 1;
        }
        // A modem that did not answer the init string is not sent a hang-up either.
        if (!(d->dialState & TNDS_NORESPONSE)) {
            TN_Hourglass(window, 1);
            HangUp(window, d);
            TN_Hourglass(window, 0);
        }
        if (value != 1) TN_SetSerialLines(d, 0);
        TN_EnableSerialExit(window, true);
        // A silent modem or a missing dial tone ends the attempts early, whereas busy, error, no
        // carrier and timeout are tried again.
        if (--attempts <= 0 || Test(TNS_ABORT) || (d->dialState & (TNDS_NORESPONSE | TNDS_NODIALTONE))) break;
    }
    char caption[80] = "";
    char text[160] = "";
    TN_ReportDialFailure(window, d, caption, text);
    if (value != 1) EMINIT_DeleteEmulator();
    TN_StopSerialTimer(window, TN_SERIAL_TIMER);
    return 0;
}

// Caption and text come without sizes: text must have room for string 3502 plus one reason.
void TN_ReportDialFailure(HWND, TNSERIALDATA* d, char* caption, char* text) {
    if (!d || !caption || !text) return;
    lstrcpyA(caption, Str(3501));
    lstrcpyA(text, Str(3502));
    UINT reason = 0;
    const WORD state = d->dialState;
    // The first match wins. Abort comes before any modem answer, and the answers before the
    // timeout, since a hang-up left without its OK also sets TNDS_TIMEOUT.
    if (Test(TNS_ABORT)) {
        reason = 3503;
        d->dialState &= static_cast<WORD>(~(TNDS_DIALING | TNDS_WAITCONNECT));
    } else if (state & TNDS_BUSY) {
        reason = 3504;
    } else if (state & TNDS_ERROR) {
        reason = 3505;
    } else if (state & TNDS_NODIALTONE) {
        reason = 3506;
    } else if (state & TNDS_NOCARRIER) {
        reason = 3507;
    } else if (state & TNDS_TIMEOUT) {
        reason = 3521;
    } else if (state & TNDS_NORESPONSE) {
        reason = 3522;
    }
    if (reason) lstrcatA(text, Str(reason));
    TN_Frame().TVSTATUS_SetMessageText(text);
    // Cleared only after the reason is chosen, so the next dial does not start out aborted or with
    // old failures.
    ClearFlags(TNS_ABORT);
    d->dialState &= static_cast<WORD>(~(TNDS_BUSY | TNDS_ERROR | TNDS_NODIALTONE | TNDS_NOCARRIER | TNDS_TIMEOUT |
                                        TNDS_NORESPONSE));
}
