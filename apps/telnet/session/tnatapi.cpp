// Requests of programs that drive this session through the terminal API
// library: the terminal's side of messages 1224 and 1324. Blocks are read
// by their fixed layouts; a block that came from another process is a
// private copy zero-filled past what was sent, so reading a field beyond a
// short block's size reads zeros.
#include "tnatapi.h"

#include "keyboard.h"
#include "porting.h"
#include "preferio.h"
#include "tnconn.h"
#include "tnmainwnd.h"
#include "tnserial.h"
#include "tnsession.h"
#include "tnsettings.h"

#include <tvasciiapi.h>
#include <tvtoolbox.h>

#include <platform/strings.h>
#include <platform/user.h>

#include <algorithm>
#include <cstring>

namespace {

bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) != 0; }

// A text field of a block, cut to `width - 1` characters.
void TakeText(char* out, std::size_t size, const char* field, std::size_t width) {
    // strnlen stops at the field's width, so a field without a terminator is not read past its
    // end. The output keeps one byte for its own terminator, so size must be at least 1; a
    // 12-character name taken into 8 bytes keeps 7.
    const std::size_t n = std::min(strnlen(field, width), size - 1);
    std::memcpy(out, field, n);
    out[n] = '\0';
}

// The held short name differs from the request's, case ignored.
bool OtherName(const char* requested) { return lstrcmpiA(TN_SessionShortName(), requested) != 0; }

void TakeName(HWND window, const char* name) {
    // Copies at most 79 characters and the terminator, so the session's name buffer must hold 80
    // bytes. The title is refreshed afterwards so that it is built with the new name in place.
    lstrcpynA(TN_SessionShortName(), name, 80);
    TN_SetWindowTitle(window, nullptr);
}

// Callers return any nonzero result at once, so this relies on ATAPI_OK being zero. The client
// check comes first: a session with neither client nor connection reports ATAPI_ERR_NO_CLIENT. A
// capture request may come before the connection is up.
int TerminalGuard(WPARAM code) {
    if (!TN_ClientDriven()) return ATAPI_ERR_NO_CLIENT;
    if (code != ATAPI_REQ_CAPTURE && !Test(TNS_CONNECTED)) return ATAPI_ERR_NOT_CONNECTED;
    return ATAPI_OK;
}

LRESULT Capture(HWND window, const ATAPI_TEXTBLOCK* block) {
    // A request without a block (an empty file name) asks to stop.
    const std::uint32_t value = block ? block->value : 0;
    char file[256] = "";
    if (block) TakeText(file, sizeof file, block->text, sizeof block->text);
    // A nonzero value asks to start and zero to stop. Starting while a capture runs is refused,
    // and stopping when none runs succeeds without doing anything.
    if (Test(TNS_CAPTURETEXT)) {
        if (value) return ATAPI_ERR_CAPTURE_RUNNING;
    } else if (!value) {
        return ATAPI_OK;
    }
    // Only a start needs a file name; a stop passes on with an empty one.
    if (!file[0] && value) return ATAPI_ERR_CAPTURE;
    return TN_CaptureControl(window, 0, 1, file, static_cast<int>(value)) ? ATAPI_OK : ATAPI_ERR_CAPTURE;
}

LRESULT Title(HWND window, const ATAPI_NAMEBLOCK* block) {
    // Without a block (an empty title) the title is cleared.
    char title[80] = "";
    if (block) TakeText(title, sizeof title, block->text, sizeof block->text);
    PORTING_SetSetting(TNSET_SESSIONTITLE, title);
    TN_SetWindowTitle(window, nullptr);
    // A connected session is registered anew after its title changes, under its present connection
    // type, or as telnet when it has no connection object.
    if (Test(TNS_CONNECTED)) {
        const TNSESSION* s = TN_GetSession();
        TN_UnregisterZephloSession(window);
        TN_RegisterZephloSession(window, s && s->connection ? static_cast<int>(s->connection->type) : TNCT_TELNET);
    }
    return ATAPI_OK;
}

// Attaches a client to this session, connecting first if necessary. On a live connection it just
// takes over the name and leaves the settings alone. Otherwise it may store the block's settings,
// then connects and reports failure through TN_ConnectFailure.
LRESULT Connect(HWND window, const ATAPI_CONNECTBLOCK* block) {
    if (!block) return ATAPI_ERR_ARGUMENT;
    char name[8];
    // The comparison and the stored name both use this cut text, at most 7 characters.
    TakeText(name, sizeof name, block->name, sizeof block->name);
    // Cleared before the attempt, so a failure left over from an earlier one is not reported for
    // this request.
    TN_ConnectFailure() = 0;
    if (Test(TNS_CONNECTED)) {
        if (TN_SessionShortName()[0] && OtherName(name)) return ATAPI_ERR_OTHER_CLIENT;
        TN_ClientDriven() = 1;
        TakeName(window, name);
        return ATAPI_OK;
    }
    TN_ClientDriven() = 1;
    // Any held name that differs refuses, whatever its length.
    if (TN_SessionShortName()[0] && OtherName(name)) return ATAPI_ERR_OTHER_CLIENT;
    TakeName(window, name);
    // With keepSettings set, the session's own host or line is used. A kind that is neither telnet
    // nor serial also changes nothing and connects with the settings as they are.
    if (!block->keepSettings) {
        if (block->kind == ATAPI_KIND_TELNET) {
            const DWORD type = TNCT_TELNET, port = block->telnetPort;
            char host[80];
            TakeText(host, sizeof host, block->host, sizeof block->host);
            PORTING_SetSetting(TNSET_CONNECTIONTYPE, &type);
            PORTING_SetSetting(TNSET_HOST, host);
            PORTING_SetSetting(TNSET_PORT, &port);
        } else if (block->kind == ATAPI_KIND_SERIAL) {
            const DWORD type = TNCT_SERIAL;
            PORTING_SetSetting(TNSET_CONNECTIONTYPE, &type);
            TNSERIALBLOCK serial{};
            TNDIALBLOCK dial{};
            // Both blocks are read before they are changed, so fields that the request does not
            // carry keep their values when the blocks are stored again.
            PORTING_GetSettingBlock(TNSET_SERIALBLOCK, &serial);
            PORTING_GetSettingBlock(TNSET_DIALBLOCK, &dial);
            serial.port = static_cast<WORD>(block->serial.port);
            serial.speed = static_cast<WORD>(block->serial.baud);
            serial.dataBits = static_cast<WORD>(block->serial.dataBits);
            serial.parity = block->serial.parity;
            dial.timeoutTenths = static_cast<WORD>(block->serial.dialTimeOut);
            TakeText(dial.number, sizeof dial.number, block->serial.phone, sizeof block->serial.phone);
            PORTING_SetSettingBlock(TNSET_SERIALBLOCK, &serial);
            PORTING_SetSettingBlock(TNSET_DIALBLOCK, &dial);
        }
    }
    // Raised just around TN_Connect, so code running inside that call can tell a client's attempt
    // from others.
    TN_ClientConnect() = 1;
    // An attempt already under way is not started twice. ATAPI_OK therefore means that no failure
    // was recorded, not that the connection is up.
    if (!Test(TNS_CONNECTED | TNS_CONNECTING)) TN_Connect(window, -1);
    TN_ClientConnect() = 0;
    const bool failed = TN_ConnectFailure() != 0;
    TN_ConnectFailure() = 0;
    return failed ? ATAPI_ERR_CONNECT : ATAPI_OK;
}

// Releases the session from its client and then drops the connection. Without a block the name is
// empty, which differs from any name held, so a client-driven session that has a name refuses. A
// session that no client drives skips the name check.
LRESULT Disconnect(HWND window, const ATAPI_TEXTBLOCK* block) {
    char name[80] = "";
    if (block) TakeText(name, sizeof name, block->text, sizeof block->text);
    // Any held name that differs refuses, whatever its length.
    if (TN_ClientDriven() && OtherName(name)) return ATAPI_ERR_OTHER_CLIENT;
    TN_ClientDriven() = 0;
    TN_SessionShortName()[0] = '\0';
    // The name has just been cleared, so a session still connected at this point shows its host in
    // the title.
    TN_SetWindowTitle(window, Test(TNS_CONNECTED) ? PORTING_SettingText(TNSET_HOST) : nullptr);
    if (Test(TNS_CONNECTED)) TN_Disconnect(window, 0, 0);
    return ATAPI_OK;
}

}  // namespace

// For most codes lParam is a pointer to a block, but for WAITEND and WAITFORTEXT it is the wait
// handle itself. Key, screen, cursor and capture requests pass TerminalGuard first, so its error
// wins over a missing block. Codes not listed are answered with ATAPI_OK.
LRESULT TN_OnClientRequest(HWND window, WPARAM code, LPARAM lParam) {
    void* block = reinterpret_cast<void*>(lParam);
    switch (code) {
    case ATAPI_REQ_SENDKEY: {
        if (const int g = TerminalGuard(code)) return g;
        const auto* b = static_cast<const ATAPI_TEXTBLOCK*>(block);
        if (!b) return ATAPI_OK;
        // Limited while still unsigned: a count of 0xFFFFFFFF becomes ATAPI_TEXT_MAX, whereas
        // casting it first would give -1.
        const int length = static_cast<int>(std::min<std::uint32_t>(b->value, ATAPI_TEXT_MAX));
        if (length > 0) KEYBOARD_SendToEmulator(window, b->text, length);
        return ATAPI_OK;
    }
    case ATAPI_REQ_READSCREEN: {
        if (const int g = TerminalGuard(code)) return g;
        auto* b = static_cast<ATAPI_SCREENBLOCK*>(block);
        if (!b) return ATAPI_OK;
        const int count = static_cast<int>(std::min<std::uint32_t>(b->count, ATAPI_TEXT_MAX));
        return TNATAPI_ReadScreen(b->column, b->row, b->text, count);
    }
    case ATAPI_REQ_SCREENSIZE: {
        if (const int g = TerminalGuard(code)) return g;
        auto* b = static_cast<ATAPI_PAIRBLOCK*>(block);
        if (!b) return ATAPI_OK;
        int size[2] = {0, 0};
        winsize(reinterpret_cast<DWORD_PTR>(TN_GetSession()), size);
        b->first = size[0];
        b->second = size[1];
        return ATAPI_OK;
    }
    case ATAPI_REQ_READCURSOR: {
        if (const int g = TerminalGuard(code)) return g;
        auto* b = static_cast<ATAPI_PAIRBLOCK*>(block);
        if (!b) return ATAPI_OK;
        // TNATAPI_Cursor leaves both untouched when there is no emulator, so the client then reads
        // 0, 0.
        int column = 0, row = 0;
        TNATAPI_Cursor(&column, &row);
        b->first = column;
        b->second = row;
        return ATAPI_OK;
    }
    case ATAPI_REQ_CAPTURE:
        if (const int g = TerminalGuard(code)) return g;
        return Capture(window, static_cast<const ATAPI_TEXTBLOCK*>(block));
    case ATAPI_REQ_DATAGET: {
        auto* b = static_cast<ATAPI_DATABLOCK*>(block);
        if (!b) return ATAPI_ERR_ARGUMENT;
        // One byte stays for the terminator of a partial read.
        const int wanted = std::clamp<int>(b->id, 0, ATAPI_TEXT_MAX - 1);
        // Here the block's id carries the number of bytes wanted rather than a handle. The number
        // delivered goes back in length, whatever the result code is.
        int given = 0;
        const int r = ATAPITelnetDataGetInternal(window, b->data, wanted, &given, 1);
        b->length = given;
        return r;
    }
    case ATAPI_REQ_WAITCREATE:
        // Going through unsigned avoids sign extension: an int of -1 would arrive as 4294967295 in
        // a 64-bit result.
        return static_cast<LRESULT>(static_cast<unsigned>(TVWaitDataCreate()));
    case ATAPI_REQ_WAITEND:
        return TVWaitDataDestroy(static_cast<WORD>(lParam));
    case ATAPI_REQ_WAITADDLINE:
    case ATAPI_REQ_WAITSENDDATA: {
        const auto* b = static_cast<const ATAPI_DATABLOCK*>(block);
        if (!b) return ATAPI_WAIT_BAD_TEXT;
        // A positive length is taken as given, up to the block's capacity, so the text may contain
        // zero bytes. With zero or less the text is measured up to its terminator.
        const int length = b->length > 0 ? std::min<int>(b->length, ATAPI_TEXT_MAX)
                                         : static_cast<int>(strnlen(b->data, ATAPI_TEXT_MAX));
        const WORD handle = static_cast<WORD>(b->id);
        if (code == ATAPI_REQ_WAITADDLINE) {
            // The engine takes a text up to its terminator: give it one.
            char text[ATAPI_TEXT_MAX + 1];
            std::memcpy(text, b->data, static_cast<std::size_t>(length));
            text[length] = '\0';
            return TVWaitDataAddLine(handle, text, length);
        }
        return TVWaitDataSend(handle, b->data, length);
    }
    case ATAPI_REQ_WAITFORTEXT:
        return TVWaitDataCheckText(static_cast<WORD>(lParam));
    case ATAPI_REQ_SESSIONNAME:
        return Title(window, static_cast<const ATAPI_NAMEBLOCK*>(block));
    case ATAPI_REQ_TAPON:
    case ATAPI_REQ_TAPOFF:
        // Without a session there is nothing to switch, and the request still succeeds.
        if (TNSESSION* s = TN_GetSession()) s->clientDataTap = code == ATAPI_REQ_TAPON;
        return ATAPI_OK;
    default:
        return ATAPI_OK;
    }
}

LRESULT TN_OnAtapiRequest(HWND window, WPARAM code, LPARAM lParam) {
    switch (code) {
    case ATAPI_CONN_CONNECT:
        return Connect(window, reinterpret_cast<const ATAPI_CONNECTBLOCK*>(lParam));
    case ATAPI_CONN_DISCONNECT:
        return Disconnect(window, reinterpret_cast<const ATAPI_TEXTBLOCK*>(lParam));
    case ATAPI_CONN_DIAL: {
        // Only a serial line has a dialling block to dial with.
        const auto* b = reinterpret_cast<const ATAPI_CONNECTBLOCK*>(lParam);
        if (!b || !Test(TNS_CONNECTED) || !TN_IsSerialSession()) return ATAPI_ERR_CONNECT;
        // One byte larger than the field, so a phone number that fills it without a terminator is
        // copied whole and lstrcpynA stops before reading past it.
        char number[sizeof b->serial.phone + 1] = "";
        lstrcpynA(number, b->serial.phone, sizeof number);
        return TN_DialOnLine(window, number, b->serial.redials) ? ATAPI_OK : ATAPI_ERR_CONNECT;
    }
    case ATAPI_CONN_HANGUP:
        if (!Test(TNS_CONNECTED)) return ATAPI_ERR_CONNECT;
        TN_SendModemString(window);
        return ATAPI_OK;
    case ATAPI_CONN_CLOSE:
        // The option and quietClose are set before the close is queued, so they are in place when
        // the window handles it. Posting instead of sending lets this request return its answer
        // first.
        PREFERIO_SetOption(TNOPT_EXITONDISCONNECT);
        if (TNSESSION* s = TN_GetSession()) s->quietClose = 1;
        PostMessageA(window, WM_CLOSE, 0, 0);
        return ATAPI_OK;
    default:
        return ATAPI_ERR_CAPTURE;
    }
}
