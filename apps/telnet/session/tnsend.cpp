// Received data and sending: the read that message 1092 runs, the bytes
// fed to the capture, the terminal API's taps and the emulator, and the one
// path by which text leaves for the host.
//
// The connection takes what its send ring can hold. What it does not take
// waits here, in order, and goes out first when the idle step retries; new
// text queues behind it, so nothing typed is lost or overtaken. The queue is
// bounded: text beyond it is refused (the caller learns the count taken and
// the user hears a beep), never dropped silently.
#include "tnconn.h"

#include "porting.h"
#include "ptrsdefs.h"
#include "tncapture.h"
#include "tnconnlib.h"
#include "tnemulator.h"
#include "tnframe.h"
#include "tnhost.h"
#include "tnserial.h"
#include "tnsession.h"
#include "tnsessnames.h"
#include "tnxfer.h"

#include <platform/strings.h>
#include <platform/user.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>

namespace {

// Room for a large paste behind a stalled host.
constexpr size_t kSendQueueLimit = 8u << 20;

// Queued text in the order it was sent; a secret part keeps going out by
// the write that keeps it out of the log.
struct Segment {
    std::string bytes;
    size_t sent = 0;
    bool secret = false;
};
std::deque<Segment> gQueue;
size_t gQueued;

TNSESSION* Session() { return TN_GetSession(); }
TNCONNECTION* Connection() { return Session() ? Session()->connection : nullptr; }
bool Test(DWORD bits) { return TN_SessionFlags(nullptr, TNSF_TEST, bits) == 1; }
void SetFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_SET, bits); }
void ClearFlags(DWORD bits) { TN_SessionFlags(nullptr, TNSF_CLEAR, bits); }

// One write to the connection: 0 when it is gone, else 1 with the count
// taken (maybe none, maybe a part).
int WriteOnce(HWND window, TNCONNECTION* c, const BYTE* data, int* count, bool secret) {
    if (secret && (c->type == TNCT_TELNET || c->type == TNCT_RLOGIN)) {
        const WORD id = TN_ConnectionId();
        if (!id || !tnconn::IsValidID(id)) {
            *count = 0;
            return 0;
        }
        if (!tnconn::WriteSecret(id, data, count) && *count < 0) *count = 0;
        return 1;
    }
    if (secret && c->type == TNCT_SERIAL) return TN_SerialWriteSecret(window, c, data, count);
    return c->Write(window, c, data, count);
}

// Hands the queue's front to the connection until it takes no more.
void FlushQueue(HWND window, TNCONNECTION* c) {
    int stalls = 0;
    while (!gQueue.empty()) {
        Segment& front = gQueue.front();
        const int n = static_cast<int>(std::min<size_t>(front.bytes.size() - front.sent, 4096));
        int taken = n;
        if (!WriteOnce(window, c, reinterpret_cast<const BYTE*>(front.bytes.data() + front.sent), &taken,
                       front.secret))
            taken = 0;
        taken = std::clamp(taken, 0, n);
        front.sent += static_cast<size_t>(taken);
        gQueued -= static_cast<size_t>(taken);
        if (front.sent == front.bytes.size()) {
            std::fill(front.bytes.begin(), front.bytes.end(), '\0');
            gQueue.pop_front();
        }
        if (taken < n) {
            // The ring is full: let the connection send from it, and go on
            // while that made room.
            int none = 0;
            c->Write(window, c, nullptr, &none);
            if (taken == 0 && ++stalls > 1) break;
        } else {
            stalls = 0;
        }
    }
    if (gQueue.empty()) {
        ClearFlags(TNS_SENDBLOCKED);
    } else {
        SetFlags(TNS_SENDBLOCKED);
    }
}

int Send(HWND window, const BYTE* text, int length, bool secret) {
    if (!text || length <= 0) return 0;
    if (Test(TNS_LOCAL)) {
        for (int i = 0; i < length; ++i) TNEMU_ParseHostChar(text[i], 1);
        TNEMU_ParseHostChar(255, 0);
        return length;
    }
    TNCONNECTION* c = Connection();
    if (!c || !c->Write) return 0;
    if (!gQueue.empty()) FlushQueue(window, c);
    int taken = 0;
    if (gQueue.empty()) {
        taken = length;
        if (!WriteOnce(window, c, text, &taken, secret)) {
            // The connection refused the write (it is gone): nothing is queued.
            return 0;
        }
        taken = std::clamp(taken, 0, length);
        if (taken == length) {
            ClearFlags(TNS_SENDBLOCKED);
            return length;
        }
    }
    const size_t room = gQueued < kSendQueueLimit ? kSendQueueLimit - gQueued : 0;
    const size_t rest = static_cast<size_t>(length - taken);
    const size_t queued = std::min(rest, room);
    if (queued) {
        const char* from = reinterpret_cast<const char*>(text) + taken;
        if (!gQueue.empty() && gQueue.back().secret == secret && gQueue.back().bytes.size() < (64u << 10))
            gQueue.back().bytes.append(from, queued);
        else
            gQueue.push_back({std::string(from, queued), 0, secret});
        gQueued += queued;
    }
    SetFlags(TNS_SENDBLOCKED);
    if (queued < rest) MessageBeep(MB_OK);
    return taken + static_cast<int>(queued);
}

}  // namespace

DWORD TN_SendQueueSize() { return static_cast<DWORD>(gQueued); }

void TN_ClearSendQueue() {
    for (Segment& segment : gQueue) std::fill(segment.bytes.begin(), segment.bytes.end(), '\0');
    gQueue.clear();
    gQueued = 0;
    ClearFlags(TNS_SENDBLOCKED);
}

int TN_SendToHost(HWND window, const BYTE* text, int length) { return Send(window, text, length, false); }

DWORD TNLINK_OptionWord(const void* snapshot);
int TNLINK_RecorderActive(DWORD* handle);
void TNLINK_RecorderAdd(DWORD handle, const BYTE* bytes, int count);

int TN_SendSecret(HWND window, const char* text, int length) {
    return Send(window, reinterpret_cast<const BYTE*>(text), length, true);
}

void TN_SendText(const char* text, int length) {
    if (!text || !Test(TNS_CONNECTED) || Test(TNS_REPLAY)) return;
    if (length == 0) length = lstrlenA(text);
    TN_SendToHost(Session() ? Session()->mainWindow : nullptr, reinterpret_cast<const BYTE*>(text), length);
}

// The answerback is the host's or the user's text as it stands: a host that
// programmed it must not make the terminal run key macros.
void TN_SendAnswerback() {
    char answerback[256] = "";
    PORTING_GetSetting(TNSET_ANSWERBACK, answerback);
    char copy[132];
    lstrcpynA(copy, answerback, sizeof copy);
    TN_SendText(copy, 0);
}

void TN_PollConnection(HWND window) {
    TNCONNECTION* c = Connection();
    if (!c || !c->Write || !Test(TNS_CONNECTED)) return;
    // Let the connection push what its own ring still holds, then hand it
    // the queue's front.
    int none = 0;
    c->Write(window, c, nullptr, &none);
    FlushQueue(window, c);
}

int TN_ReadHost(HWND window) {
    TNCONNECTION* c = Connection();
    if (!c || !c->Read) return 0;
    if (!Test(TNS_CONNECTED) && !Test(TNS_CONNECTING)) return 0;
    if (Test(TNS_READING) || Test(TNS_PAUSED)) return 0;
    // The transfer's engine reads the line itself meanwhile.
    if (Test(TNS_TRANSFER)) return 0;
    SetFlags(TNS_READING);
    const int result = c->Read(window, c);
    if (result != 0 && result != -2) return 1;
    ClearFlags(TNS_READING);
    // The connection had nothing left: no data waits. A host that closed
    // sends no further data event that would clear the mark later.
    ClearFlags(TNS_DATAWAITING);
    return 0;
}

int TN_FeedOneByte(HWND) {
    TNCONNECTION* c = Connection();
    if (!c || !c->receive) return 0;
    TNRECEIVEBUFFER* r = c->receive;
    if (r->fill == 0 || r->readPos >= r->fill) return 0;
    const BYTE b = r->data[r->readPos++];
    const int result = r->readPos >= r->fill ? -1 : 1;
    TNEMU_ParseHostChar(b, 1);
    if (result == -1) TNEMU_ParseHostChar(255, 0);
    return result;
}

int TN_FeedEmulator(HWND) {
    TNSESSION* s = Session();
    if (s && s->recording && gRecorder.REC_SetSelFlag) gRecorder.REC_SetSelFlag(s->recorder, 0);
    TNCONNECTION* c = Connection();
    TNRECEIVEBUFFER* r = c ? c->receive : nullptr;
    if (r && r->readPos < r->fill) {
        const DWORD from = r->readPos;
        r->readPos = r->fill;
        TNEMU_FeedChunk(r->data + from, static_cast<int>(r->fill - from));
    }
    return 1;
}

void TN_EndRead(HWND) { ClearFlags(TNS_READING); }

int TN_OnIdleWork(HWND window) {
    TNSESSION* s = Session();
    if (!s) return 0;
    if (Test(TNS_PRINTREDIRECT) && TNEMU_PrinterBusy()) return 0;
    if (!TN_ReadHost(window)) return 0;
    ClearFlags(TNS_DATAWAITING);
    TNCONNECTION* c = Connection();
    TNRECEIVEBUFFER* r = c ? c->receive : nullptr;
    if (r && r->fill) {
        if (Test(TNS_CAPTUREALL))
            TNOTHERS_SessionLog(window, 2, 0, reinterpret_cast<const char*>(r->data), static_cast<int>(r->fill));
        if (s->clientDataTap || s->transferWatch)
            ATAPIIncomingData(window, reinterpret_cast<const char*>(r->data), static_cast<int>(r->fill));
        if (s->transferWatch) TN_CheckTransferWatch(window);
    }
    TN_FeedEmulator(window);
    TN_EndRead(window);
    // The read may have ended the connection (a reset of the emulator, a
    // client's request); the login step then has nothing to answer.
    if (!TN_ClientDriven() && Connection()) TN_AutoLogin(window);
    // More may have arrived than one read takes.
    if (Connection() && Test(TNS_CONNECTED)) {
        TNCONNECTION* now = Connection();
        if (now->receive && now->receive->fill == now->receive->capacity) {
            SetFlags(TNS_DATAWAITING);
            PostMessageA(window, WM_TN_IDLEWORK, 0, 0);
        }
    }
    return 1;
}

void TN_PauseIO(HWND, int pause) {
    TNCONNECTION* c = Connection();
    if (c && c->type == TNCT_SERIAL) TN_SerialPause(c, pause);
    if (pause) TNEMU_PostDisplayOp(29);
}

// The emulations' view of the option word and the recorder (tnemulink.cpp).
DWORD TNLINK_OptionWord(const void* snapshot) {
    if (snapshot) return static_cast<const TNSETTINGS*>(snapshot)->options;
    return PORTING_GetInt(TNSET_OPTIONS);
}

int TNLINK_RecorderActive(DWORD* handle) {
    TNSESSION* s = Session();
    if (!s || !s->recording || !gRecorder.REC_Add2Buffer) return 0;
    if (handle) *handle = s->recorder;
    return 1;
}

void TNLINK_RecorderAdd(DWORD handle, const BYTE* bytes, int count) {
    if (gRecorder.REC_Add2Buffer && bytes && count > 0)
        gRecorder.REC_Add2Buffer(handle, reinterpret_cast<const char*>(bytes), count);
}
