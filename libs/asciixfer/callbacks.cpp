// The routines the engines call while they run a transfer.
#include "aftinternal.h"

#include <connapi/connapi.h>
#include <tvtoolbox.h>

#include <algorithm>

namespace {

// The port carries its transfer handle in Owner. A null port or an unset owner gives null, and
// each caller here tests for that before it touches the handle.
AFT_INSTANCE* Owner(XFER_PORT* port) { return port ? static_cast<AFT_INSTANCE*>(port->Owner) : nullptr; }

constexpr int kStatusItem = 112;

}  // namespace

void AFT_message_routine(XFER_MESSAGE* m) {
    if (!m || !m->Text) return;
    AFT_INSTANCE* h = Owner(m->Port);
    if (!h) return;
    CONNLogMsgWithTime(h->ConnectionId, m->Text);
}

int AFT_port_idle_function(XFER_PORT* port) {
    AFT_INSTANCE* h = Owner(port);
    if (!h) return 0;
    TV_TimeOut(h->ProgressWindow, 10, h->ProgressWindow);
    return h->AbortFlag > 0 ? AFT_STATUS_ABORTED : 0;
}

// An abort is reported through the status record, and the return value is 0 on every path.
// AFT_port_idle_function differs: it returns the abort code itself.
int AFT_xfer_idle_function(XFER_STATUS* s) {
    if (!s) return 0;
    AFT_INSTANCE* h = Owner(s->Port);
    if (!h) return 0;
    if (h->TransferRing) {
        int none = 0;
        CONNWriteXFER(h->ConnectionId, nullptr, &none, h->TransferRing);
    }
    if (h->Direction == 1 && h->RProtocol == AFT_PROTO_ZMODEM && CONNConnectionType(h->ConnectionId) != CONN_TYPE_SOCKET)
        TV_TimeOut(h->ProgressWindow, 10, h->ProgressWindow);
    if (h->AbortFlag > 0 || !CONNIsValidID(h->ConnectionId)) {
        s->Status = AFT_STATUS_ABORTED;
        return 0;
    }
    HWND w = h->ProgressWindow;
    FTW_PROGRESS* r = h->Progress;
    // A new file number resets the per-file figures. ErrorCount must go back to 0 here, or the
    // next file's first errors would not exceed the old count and would go unshown.
    if (s->FileNumber > 0 && s->FileNumber != h->FileNumber) {
        h->FileNumber = s->FileNumber;
        FTW_SetText(w, s->FileName ? s->FileName : "", 110);
        h->FileSize = s->Size;
        h->ErrorCount = 0;
        FTW_SetNumber(w, 0, 111);
        FTW_SetNumber(w, h->FileSize, 113);
    }
    if (s->ErrorCount > h->ErrorCount) {
        FTW_SetText(w, "Error Recovery", kStatusItem);
        h->ErrorCount = s->ErrorCount;
        FTW_SetNumber(w, h->ErrorCount, 111);
    }
    // This compares with the previous call's count, so it must run before BytesDone is updated on
    // the next line.
    if (r->BytesDone < s->Bytes) FTW_SetText(w, s->Sending ? "Sending" : "Receiving", kStatusItem);
    r->BytesDone = s->Bytes > 0 ? s->Bytes : 0;
    // In 64 bits and held to 0..100: a file past 21 MB overflowed a 32-bit
    // product, and a sender may pass the size it announced.
    if (h->FileSize > 0)
        r->Percent = static_cast<int32_t>(std::clamp<int64_t>(r->BytesDone * 100 / h->FileSize, 0, 100));
    else if (s->Sending || s->ShowZero)
        r->Percent = 0;
    FTW_UpdateProgress(w, r);
    FTW_UpdateTime(w, r);
    return 0;
}

// Only raises the flag and shows the text. The transfer ends later, once an idle routine sees its
// handle's AbortFlag above 0.
void AFT_xfer_stop_routine(FTW_PROGRESS* r) {
    if (!r) return;
    FTW_SetText(r->Window, "Aborting", kStatusItem);
    if (r->AbortFlagPtr) *r->AbortFlagPtr = 1;
}
