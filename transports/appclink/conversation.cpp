// The conversation of a session: connect, poll, send, receive, turn around
// and end, over either provider. A session's busy lock is held around every
// step that talks to its provider, so the poll thread and the window's
// thread never work on one conversation at once; nothing is pumped while
// it is held.
#include "internal.h"
#include "trace.h"

#include "tvcore32.h"
#include "tvds5250.h"

#include <algorithm>
#include <cstring>

namespace appclink {

namespace {

constexpr BYTE kDisplayTp[4] = {0x30, 0xF0, 0xF0, 0xF5};
constexpr BYTE kPrinterTp[4] = {0x30, 0xF0, 0xF0, 0xF9};
constexpr BYTE kLocalTp[5] = {0xE4, 0xD7, 0xD5, 0xC2, 0xE7};                    // UPNBX
constexpr BYTE kMode[8] = {0xD8, 0xD7, 0xC3, 0xE2, 0xE4, 0xD7, 0xD7, 0x40};     // QPCSUPP
constexpr DWORD kBadSecurity = 0x51600F08;

// Indication (30) and data code (20) for ProcessLuLuData by what-received code.
constexpr BYTE kIndication[7] = {3, 3, 3, 4, 5, 6, 2};
constexpr BYTE kDataCode[7] = {2, 3, 4, 3, 3, 3, 3};

using Lock = std::unique_lock<std::recursive_mutex>;

WinAppc& W() { return L().winAppc; }
Router& R() { return L().router; }

void Status(Session& s, WORD code) {
    s.rec->code = code;
    ProcessStatus(s.rec);
}

void Show(Session& s, const std::string& text) { ProcessShowMess(s.rec, text.c_str(), 255, 0); }

std::string Cut(const char* field, std::size_t room) { return std::string(field, strnlen(field, room)); }

// Blank-padded (or zero) 8 bytes of an alias.
void Alias8(BYTE* out, const std::string& alias, BYTE pad) {
    std::memset(out, pad, 8);
    std::memcpy(out, alias.data(), std::min<std::size_t>(alias.size(), 8));
}

WORD WhatCode(WORD value) {
    switch (value) {
    case 0x0200: return 1;
    case 0x0400: return 2;
    case 0x0002: case 0x0102: case 0x0202: return 3;
    case 0x0003: case 0x0103: case 0x0203: return 4;
    case 0x0004: case 0x0104: case 0x0204: return 5;
    case 0x0001: case 0x0101: case 0x0201: return 6;
    default: return 0;
    }
}

bool Quiet(const Session& s, LONG rc) {
    if (IsRouter(s)) return rc == 7 || rc == 8;
    const WORD primary = static_cast<WORD>(rc);
    return primary == 0x02F0 || primary == 0x05F0 || primary == 0x06F0 || primary == 0x1400;
}

void Verb(void* block) { W().appc(block); }

// ---- trace entries: written after each verb while a trace is on ----

HWND Owner(const Session& s) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(s.rec->parent)); }

trace::ReturnCodes Codes(const Session& s, const WAPPC_HEADER& h) {
    trace::ReturnCodes codes;
    if (IsRouter(s)) return codes;
    codes.winAppc = true;
    std::memcpy(codes.primary, &h.primary_rc, sizeof codes.primary);
    std::memcpy(codes.secondary, &h.secondary_rc, sizeof codes.secondary);
    return codes;
}

void Trace(Session& s, trace::Verb verb, const trace::ReturnCodes& codes = {}) {
    if (!s.rec->traceDisk && !s.rec->traceWindowOn) return;
    s.rec->traceLength = 0;
    trace::TraceVerb(*s.rec, Owner(s), verb, codes);
}

// An entry with the data of the verb, sent (direction 1) or received.
void TraceData(Session& s, trace::Verb verb, const BYTE* data, WORD length, bool sent,
               const trace::ReturnCodes& codes = {}) {
    APPC_SESSION* r = s.rec;
    if (!r->traceDisk && !r->traceWindowOn) return;
    const WORD kept = std::min<WORD>(length, APPC_BUFFER_SIZE);
    if (kept && data) std::memcpy(r->traceCopy, data, kept);
    r->traceLength = data ? kept : 0;
    r->traceDirection = sent ? 1 : 0;
    trace::TraceVerb(*r, Owner(s), verb, codes);
    r->traceLength = 0;
}

// A text of its own (the disconnect reason) with its time, begun on a
// fresh line as the verb entries are.
void TraceText(Session& s, const std::string& text) {
    if (!s.rec->traceDisk && !s.rec->traceWindowOn) return;
    trace::Write(*s.rec, Owner(s), trace::CommentRecords(trace::TimedText("\r\n; " + text, trace::TimeNow())));
}

void ReportDisconnected(Session& s) {
    APPC_SESSION* r = s.rec;
    Status(s, APPC_ST_DISCONNECTED);
    r->lastRequest = r->request;
    r->deallocPending = 0;
    r->convState = APPC_STATE_RESET;
    r->connectedReported = 0;
    ReleaseClaimed(s);
}

// 1 success; 0 nothing to receive (quiet) or a broken conversation,
// which is reported.
bool CheckReturnCode(Session& s, LONG rc) {
    if (rc == 0) return true;
    if (Quiet(s, rc)) return false;
    const long shown = IsRouter(s) ? static_cast<long>(rc) : static_cast<long>(static_cast<WORD>(rc));
    const std::string text = Text(207) + std::to_string(shown);
    TraceText(s, text);
    ReportDisconnected(s);
    Show(s, text);
    return false;
}

LONG PrepareToReceive(Session& s, DWORD* secondary = nullptr) {
    if (IsRouter(s)) {
        const LONG rc = R().prepareToReceive(s.window, s.rec->conversation);
        Trace(s, trace::Verb::PrepareToReceive);
        return rc;
    }
    s.prepare.h.opcode = AP_MC_PREPARE_TO_RECEIVE;
    Verb(&s.prepare);
    Trace(s, trace::Verb::PrepareToReceive, Codes(s, s.prepare.h));
    if (secondary) *secondary = s.prepare.h.secondary_rc;
    return s.prepare.h.primary_rc;
}

void TurnToReceive(Session& s) {
    PrepareToReceive(s);
    Status(s, APPC_ST_TURNED);
    s.rec->convState = APPC_STATE_RECEIVE;
    s.rec->rtsToServe = 0;
}

LONG RequestToSend(Session& s) {
    LONG rc;
    if (IsRouter(s)) {
        rc = R().rqsToSend(s.window, s.rec->conversation);
    } else {
        s.requestToSend.h.opcode = AP_MC_REQUEST_TO_SEND;
        Verb(&s.requestToSend);
        rc = s.requestToSend.h.primary_rc;
    }
    Trace(s, trace::Verb::RqsToSend);
    return rc;
}

void SendBytes(Session& s, WORD length) {
    APPC_SESSION* r = s.rec;
    BYTE rts = 0;
    trace::ReturnCodes codes;
    if (IsRouter(s)) {
        R().sendData(s.window, r->conversation, length, r->sendAddress, &rts);
    } else {
        s.send.h.opcode = AP_MC_SEND_DATA;
        s.send.dlen = length;
        s.send.dptr = r->sendAddress;
        s.send.type = 1;
        Verb(&s.send);
        rts = s.send.rts_rcvd;
        codes = Codes(s, s.send.h);
    }
    r->rtsReceived = rts;
    if (length) {
        r->zeroSendTraced = 0;
        TraceData(s, trace::Verb::SendData, r->sendAddress, length, true, codes);
    } else if (!r->zeroSendTraced) {
        // The polls in send state send nothing again and again: one entry
        // stands for a run of them.
        r->zeroSendTraced = 1;
        Trace(s, trace::Verb::SendNoData);
    }
}

void ProviderDeallocate(Session& s) {
    if (IsRouter(s)) {
        R().deallocate(s.window, s.rec->conversation, 1);
        Trace(s, trace::Verb::Deallocate);
        return;
    }
    s.deallocate.h.opcode = AP_MC_DEALLOCATE;
    s.deallocate.dealloc_type = 1;
    Verb(&s.deallocate);
    Trace(s, trace::Verb::Deallocate);
    s.tpEnded.h.opcode = AP_TP_ENDED;
    s.tpEnded.type = 0;
    Verb(&s.tpEnded);
    Trace(s, trace::Verb::TpEnded);
}

void ChangeRecv2SendState(Session& s) {
    // Outstanding only when the request failed: the rule the data-stream
    // side was built against.
    s.rec->rtsOutstanding = RequestToSend(s) != 0 ? 1 : 0;
}

void Send2Host(Session& s) {
    APPC_SESSION* r = s.rec;
    SendBytes(s, std::min<WORD>(r->sendLen, APPC_BUFFER_SIZE));
    if (r->rtsReceived || r->rtsToServe || r->turnAround) TurnToReceive(s);
    r->turnAround = 0;
    r->sndLength = 0;
    r->sendLen = 0;
}

void SendState(Session& s) {
    APPC_SESSION* r = s.rec;
    if (r->sendLen) {
        Send2Host(s);
        return;
    }
    SendBytes(s, 0);
    if (r->rtsReceived || r->rtsToServe) TurnToReceive(s);
}

bool ReceiveState(Session& s) {
    APPC_SESSION* r = s.rec;
    LONG rc;
    WORD what = 0, length = 0;
    BYTE rts = 0;
    if (IsRouter(s)) {
        BYTE code = 0;
        rc = R().receiveImmediate(s.window, r->conversation, 1, APPC_BUFFER_SIZE, r->receiveAddress, &code, &rts,
                                  &length);
        what = code <= 6 ? code : 0;
    } else {
        s.receive.h.opcode = AP_MC_RECEIVE_IMMEDIATE;
        s.receive.fill = 1;
        s.receive.max_len = APPC_BUFFER_SIZE;
        s.receive.dptr = r->receiveAddress;
        Verb(&s.receive);
        rc = s.receive.h.primary_rc;
        what = WhatCode(s.receive.what_rcvd);
        rts = s.receive.rts_rcvd;
        length = s.receive.dlen;
    }
    // What a failed receive leaves in its block is not taken for news.
    if (rc != 0) {
        what = 0;
        rts = 0;
        length = 0;
    }
    r->what = static_cast<BYTE>(what);
    r->rtsReceived = rts;
    r->receiveLength = length;
    if (!CheckReturnCode(s, rc)) return false;
    if (length > APPC_BUFFER_SIZE) {
        // The provider claims more than the buffer holds: the conversation
        // cannot be trusted any more.
        ProviderDeallocate(s);
        ReportDisconnected(s);
        return false;
    }
    if ((r->lastRequest == APPC_REQ_CONNECT || r->lastRequest == APPC_REQ_TRACE_START) && !r->connectedReported) {
        r->indication = 10;
        r->reason = 0;
        Status(s, APPC_ST_CONNECTED);
        r->connectedReported = 1;
    }
    if (rts) r->rtsToServe = 1;
    if (r->traceDisk || r->traceWindowOn) {
        // The trace names what came by its own codes; the data-stream side
        // gets the data code right after.
        constexpr BYTE kTraceWhat[7] = {2, 3, 4, 1, 8, 6, 7};
        r->code = kTraceWhat[what];
        TraceData(s, trace::Verb::ReceiveImmediate, r->receiveAddress, length, false);
    }
    r->luluLength = length;
    r->code = kDataCode[what];
    r->indication = kIndication[what];
    ProcessLuLuData(r);
    switch (what) {
    case EHNAPPC_RECEIVEDCONFIRMSEND: r->convState = APPC_STATE_SEND; [[fallthrough]];
    case EHNAPPC_RECEIVEDCONFIRM:
    case EHNAPPC_RECEIVEDCONFIRMDEALLOC:
        if (IsRouter(s)) {
            R().confirmed(s.window, r->conversation);
        } else {
            s.confirmed.h.opcode = AP_MC_CONFIRMED;
            Verb(&s.confirmed);
        }
        Trace(s, trace::Verb::Confirmed);
        break;
    case EHNAPPC_RECEIVEDSEND:
        r->convState = APPC_STATE_SEND;
        r->rtsOutstanding = 0;
        break;
    default: break;
    }
    r->what = 0;
    return true;
}

// 1 when the conversation ended now (or, for a deactivation, never began).
bool Deallocate(Session& s) {
    APPC_SESSION* r = s.rec;
    const int code = r->request;
    if (code != APPC_REQ_DEACTIVATE && code != APPC_REQ_DISCONNECT) {
        r->reason = 36;
        return false;
    }
    if (r->lastRequest == 0 || r->lastRequest == 1) {
        r->reason = code == APPC_REQ_DEACTIVATE ? 0 : 35;
        return code == APPC_REQ_DEACTIVATE;
    }
    if (r->convState != APPC_STATE_SEND) {
        if (!r->rtsOutstanding) {
            RequestToSend(s);
            r->rtsOutstanding = 1;
        }
        r->deallocPending = 1;
        return false;
    }
    r->convState = APPC_STATE_RESET;
    r->deallocPending = 0;
    ProviderDeallocate(s);
    return true;
}

void ShowConnectMessage(Session& s, UINT id) {
    APPC_SESSION* r = s.rec;
    std::string text = Text(id);
    const std::string name = IsRouter(s) ? Cut(r->routerSystem, sizeof r->routerSystem) : Cut(r->partner, 8);
    text += name;
    if (name.empty()) {
        std::string fallback;
        if (IsRouter(s)) {
            char buffer[64] = {};
            if (R().getDefaultSystem(s.window, buffer) == 0) fallback = Cut(buffer, sizeof buffer - 1);
        } else {
            std::vector<std::string> names;
            QueryConfig(s, Cut(r->localLu, 8).c_str(), names);
            if (!names.empty()) fallback = names[0];
        }
        text += Text(1010) + fallback + ")";
    }
    Show(s, text);
}

// Up to 10 characters of a field, in EBCDIC over 10 EBCDIC blanks.
void Ebcdic10(Session& s, BYTE* out, const char* field) {
    char text[11] = {};
    std::memcpy(text, field, strnlen(field, 10));
    BYTE converted[16] = {};
    ProcessASCIIToEBCDIC(s.rec, text, converted);
    std::memset(out, 0x40, 10);
    std::memcpy(out, converted, strnlen(text, 10));
    Wipe(text, sizeof text);
    Wipe(converted, sizeof converted);
}

bool Allocate(Session& s) {
    APPC_SESSION* r = s.rec;
    ShowConnectMessage(s, 1000);
    r->deallocPending = 0;
    r->rtsOutstanding = 0;
    std::vector<BYTE> record;
    if (!BuildStartupRecord(s, record)) return false;
    r->allocValue = 271;
    const BYTE* tp = r->kind == 2 ? kDisplayTp : kPrinterTp;
    r->sndLength = 0;
    r->sendLen = 0;
    LONG rc;
    trace::ReturnCodes allocateCodes;
    if (IsRouter(s)) {
        DWORD conversation = 0;
        // The router reads the name as a string: an unterminated field
        // would run into the device name.
        const std::string system = Cut(r->routerSystem, sizeof r->routerSystem);
        rc = R().allocate(s.window, 271, 0, 1, system.c_str(), tp, static_cast<WORD>(record.size()), record.data(),
                          &conversation);
        r->conversation = conversation;
    } else {
        s.tpStarted = TP_STARTED_VCB{};
        s.tpStarted.h.opcode = AP_TP_STARTED;
        const std::string local = Cut(r->localLu, 8);
        if (local.empty()) std::memset(s.tpStarted.lu_alias, 0, 8);
        else Alias8(s.tpStarted.lu_alias, local, ' ');
        std::memset(s.tpStarted.tp_name, 0x40, sizeof s.tpStarted.tp_name);
        std::memcpy(s.tpStarted.tp_name, kLocalTp, sizeof kLocalTp);
        Verb(&s.tpStarted);
        Trace(s, trace::Verb::TpStarted, Codes(s, s.tpStarted.h));
        if (s.tpStarted.h.primary_rc != 0) {
            ShowConnectMessage(s, 1001);
            return false;
        }
        std::memcpy(r->tpId, s.tpStarted.tp_id, 8);
        for (BYTE* id : {s.tpEnded.tp_id, s.allocate.tp_id, s.confirmed.tp_id, s.deallocate.tp_id, s.prepare.tp_id,
                         s.receive.tp_id, s.requestToSend.tp_id, s.send.tp_id})
            std::memcpy(id, r->tpId, 8);
        MC_ALLOCATE_VCB& a = s.allocate;
        BYTE keep[8];
        std::memcpy(keep, a.tp_id, 8);
        a = MC_ALLOCATE_VCB{};
        std::memcpy(a.tp_id, keep, 8);
        a.h.opcode = AP_MC_ALLOCATE;
        a.sync_level = 1;
        Alias8(a.plu_alias, Cut(r->partner, 8), ' ');
        std::memcpy(a.mode_name, kMode, 8);
        std::memset(a.tp_name, 0x40, sizeof a.tp_name);
        std::memcpy(a.tp_name, tp, 4);
        a.security = 2;
        Ebcdic10(s, a.pwd, r->password);
        Ebcdic10(s, a.user_id, r->userId);
        a.pip_dlen = static_cast<WORD>(record.size());
        a.pip_dptr = record.data();
        Verb(&a);
        // The password goes to the provider in this block and stays nowhere.
        Wipe(a.pwd, sizeof a.pwd);
        a.pip_dptr = nullptr;
        rc = a.h.primary_rc;
        allocateCodes = Codes(s, a.h);
        r->conversation = a.conv_id;
        for (DWORD* id : {&s.confirmed.conv_id, &s.deallocate.conv_id, &s.prepare.conv_id, &s.receive.conv_id,
                          &s.requestToSend.conv_id, &s.send.conv_id})
            *id = a.conv_id;
    }
    // The entry names the verb and its codes: neither the start-up record
    // nor the password it carried is written.
    Trace(s, trace::Verb::Allocate, allocateCodes);
    if (rc != 0) {
        ShowConnectMessage(s, 1001);
        return false;
    }
    DWORD secondary = 0;
    rc = PrepareToReceive(s, &secondary);
    if (!IsRouter(s) && rc != 0 && secondary == kBadSecurity) Show(s, Text(153));
    r->convState = APPC_STATE_RECEIVE;
    if (rc != 0) return false;
    r->allocated = 1;
    return true;
}

void ArmReconnectDelay(Session& s, bool onWindowThread) {
    if (!onWindowThread) {
        s.rec->connectAllowed = 0;
        PostMessageA(s.window, kArmReconnect, 0, 0);
        return;
    }
    if (TVSetTimer(s.window, kReconnectTimer, 5000, nullptr)) s.rec->connectAllowed = 0;
}

// Pumps the calling thread's messages until `done` holds; false when the
// loop is to end (WM_QUIT, which is left for the caller's loop).
template <typename F>
bool PumpUntil(F done) {
    while (!done()) {
        MSG m;
        const BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
            return false;
        }
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    return true;
}

void Run(Session& s, int code, bool pollThread);

// The data-stream side's request, read while the section is held: the
// other thread may ask for the next one right after.
int AskRequest(Session& s) {
    EnterCriticalSection(&L().section);
    ProcessGetStatus(s.rec);
    const int code = s.rec->request;
    LeaveCriticalSection(&L().section);
    return code;
}

void PollLocked(Session& s, bool pollThread, bool byTimer) {
    APPC_SESSION* r = s.rec;
    switch (r->convState) {
    case APPC_STATE_RESET: r->deallocPending = 0; break;
    case APPC_STATE_SEND:
        if (r->deallocPending) {
            if (Deallocate(s)) ReportDisconnected(s);
        } else {
            SendState(s);
        }
        break;
    case APPC_STATE_RECEIVE:
        ReceiveState(s);
        if (r->deallocPending && Deallocate(s)) ReportDisconnected(s);
        break;
    default: break;
    }
    if (s.deferred && r->connectAllowed) {
        const int code = s.deferred;
        s.deferred = 0;
        Run(s, code, pollThread);
    }
    if (!r->requestPending || byTimer) return;
    if (r->convState == APPC_STATE_SEND) {
        r->requestPending = 0;
        Run(s, AskRequest(s), pollThread);
        return;
    }
    // Outside send state only what needs no turn is done; the rest stays
    // pending until the host gives it.
    switch (AskRequest(s)) {
    case APPC_REQ_DISCONNECT:
        r->requestPending = 0;
        if (r->playback)
            PostMessageA(reinterpret_cast<HWND>(static_cast<UINT_PTR>(r->traceWindow)), WM_COMMAND, kPlayBackEndCommand, 0);
        else
            PostMessageA(s.window, WM_APPC_DISCONNECT, 0, 0);
        r->lastRequest = APPC_REQ_DISCONNECT;
        break;
    case APPC_REQ_TRACE_START:
        r->requestPending = 0;
        PostMessageA(s.window, WM_APPC_LOGSTART, 0, 0);
        break;
    case APPC_REQ_TRACE_OFF:
    case APPC_REQ_TRACE_OFF2: r->traceDisk = 0; break;
    case APPC_REQ_TRACE_ON: r->traceDisk = 1; break;
    default: break;
    }
}

// A request with the busy lock held. On the poll thread nothing is pumped:
// a connect before its delay ended waits for a later poll, and an ending
// that needs the send turn is finished by the polls.
void Run(Session& s, int code, bool pollThread) {
    APPC_SESSION* r = s.rec;
    switch (code) {
    case APPC_REQ_CONNECT:
        if (!r->connectAllowed) {
            s.deferred = code;
            return;
        }
        if (!Allocate(s)) {
            r->reason = 31;
            ReportDisconnected(s);
        }
        r->lastRequest = APPC_REQ_CONNECT;
        break;
    case APPC_REQ_CONN_ACTIVE:
        // Nothing to send, more than the send buffer holds, or no
        // conversation to send it on: the request is dropped.
        if (r->sndLength == 0 || r->sndLength > APPC_BUFFER_SIZE || r->convState == APPC_STATE_RESET) {
            if (r->sndLength > APPC_BUFFER_SIZE) r->sndLength = 0;
            return;
        }
        if (r->convState != APPC_STATE_SEND) ChangeRecv2SendState(s);
        r->sendLen = r->sndLength;
        PollLocked(s, pollThread, false);
        r->lastRequest = APPC_REQ_CONN_ACTIVE;
        break;
    case APPC_REQ_DISCONNECT:
        if (Deallocate(s)) ReportDisconnected(s);
        if (!r->deallocPending) ReleaseClaimed(s);
        r->lastRequest = APPC_REQ_DISCONNECT;
        ArmReconnectDelay(s, !pollThread);
        break;
    case APPC_REQ_TRACE_START: PostMessageA(s.window, WM_APPC_LOGSTART, 0, 0); break;
    case APPC_REQ_TRACE_OFF:
    case APPC_REQ_TRACE_OFF2: r->traceDisk = 0; break;
    case APPC_REQ_TRACE_ON: r->traceDisk = 1; break;
    default: break;
    }
}

}  // namespace

void DoRequest(Session& s) {
    InUse use(s);
    APPC_SESSION* r = s.rec;
    const int code = AskRequest(s);
    if (code == APPC_REQ_CONNECT) {
        // The delay ends with timer 1000 of the window; without the window
        // nothing is left to wait for.
        if (!PumpUntil([&] { return r->connectAllowed != 0 || !IsWindow(s.window) || s.ending; })) return;
        if (s.ending) return;
        r->connectAllowed = 1;
    }
    if (code == APPC_REQ_DISCONNECT && r->playback) {
        // A play back has no conversation: it ends, as its command 113 does.
        EndPlayBack(s, kPlayBackEndedByRequest);
        r->lastRequest = APPC_REQ_DISCONNECT;
        ArmReconnectDelay(s, true);
        return;
    }
    if (code == APPC_REQ_DISCONNECT) {
        WaitDeallocate(s);
        if (s.gone) return;
        {
            Lock held(s.busy);
            ReleaseClaimed(s);
        }
        r->lastRequest = APPC_REQ_DISCONNECT;
        ArmReconnectDelay(s, true);
        return;
    }
    Lock held(s.busy);
    Run(s, code, false);
}

void DisconnectForPlayBack(Session& s) {
    Lock held(s.busy);
    APPC_SESSION* r = s.rec;
    r->request = APPC_REQ_DISCONNECT;
    if (Deallocate(s)) ReportDisconnected(s);
    else Status(s, 16);
    r->playCleared = 0;
}

void Poll(Session& s, bool pollThread) {
    Lock held(s.busy, std::try_to_lock);
    if (!held.owns_lock() || !s.rec) return;
    s.rec->pollBusy = 1;
    PollLocked(s, pollThread, false);
    s.rec->pollBusy = 0;
}

void PollByTimer(HWND window, UINT id) {
    Session* s = Find(static_cast<int>(id) - 10);
    if (!s || s->window != window || !s->rec->allocated) return;
    if (!IsRouter(*s) && W().isBlocking()) return;
    Lock held(s->busy, std::try_to_lock);
    if (!held.owns_lock()) return;
    s->rec->pollBusy = 1;
    PollLocked(*s, false, true);
    s->rec->pollBusy = 0;
}

void EndNow(Session& s) {
    Lock held(s.busy);
    APPC_SESSION* r = s.rec;
    r->deallocPending = 0;
    if (r->convState != APPC_STATE_RESET) ProviderDeallocate(s);
    r->convState = APPC_STATE_RESET;
    ReportDisconnected(s);
}

void WaitDeallocate(Session& s) {
    InUse use(s);
    APPC_SESSION* r = s.rec;
    {
        Lock held(s.busy);
        if (Deallocate(s)) {
            ReportDisconnected(s);
            return;
        }
    }
    if (!r->deallocPending) return;
    // The host may keep the turn for ever: after the limit the conversation
    // is ended without it.
    // A timer of the thread, not of the window, so that the loop wakes
    // even when the window is already gone.
    const DWORD start = GetTickCount();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, nullptr);
    const bool pumped =
        PumpUntil([&] { return !r->deallocPending || s.gone || GetTickCount() - start >= kEndLimitMs; });
    if (timer) KillTimer(nullptr, timer);
    // Deactivated meanwhile: that deactivation ended the conversation.
    if (s.gone) return;
    if (r->deallocPending || !pumped) EndNow(s);
}

void QueryConfig(Session& s, const char* localLu, std::vector<std::string>& names) {
    names.clear();
    BYTE alias[9] = {};
    if (localLu && *localLu) Alias8(alias, Cut(localLu, 8), ' ');
    else std::memset(alias, ' ', 8);
    s.configCount = 0;
    std::memset(s.configEntries, 0, sizeof s.configEntries);
    __atomic_store_n(&s.configStatus, static_cast<WORD>(0), __ATOMIC_SEQ_CST);
    W().getConfig(nullptr, reinterpret_cast<const char*>(alias), "QPCSUPP", &s.configCount, APPC_MAX_NAMES,
                  s.configEntries, &s.configStatus);
    // A provider whose answer never comes gets no names after the limit.
    for (int i = 0; __atomic_load_n(&s.configStatus, __ATOMIC_SEQ_CST) == WINAPPC_CONFIG_PENDING; ++i) {
        if (i == kConfigPolls) return;
        Sleep(250);
    }
    if (__atomic_load_n(&s.configStatus, __ATOMIC_SEQ_CST) != 0) return;
    const DWORD n = std::min<DWORD>(__atomic_load_n(&s.configCount, __ATOMIC_SEQ_CST), APPC_MAX_NAMES);
    for (DWORD i = 0; i < n; ++i) names.push_back(Cut(reinterpret_cast<const char*>(s.configEntries + i * 9), 8));
}

// ---- poll thread --------------------------------------------------------

namespace {

DWORD WINAPI PollThread(LPVOID) {
    Library& l = L();
    while (l.pollRun.load()) {
        WaitForSingleObject(l.pollEvent, 50);
        if (!l.pollRun.load()) break;
        for (int i = 0; i < APPC_MAX_SESSIONS; ++i) {
            Session* s;
            Lock held;
            {
                std::lock_guard t(l.table);
                s = l.sessions[i];
                if (!s) continue;
                held = Lock(s->busy, std::try_to_lock);
                if (!held.owns_lock()) continue;
            }
            s->rec->pollBusy = 1;
            PollLocked(*s, true, false);
            s->rec->pollBusy = 0;
        }
        ResetEvent(l.pollEvent);
    }
    return 0;
}

}  // namespace

bool StartPollThread(HWND window) {
    Library& l = L();
    if (l.pollThread) return true;
    char name[64];
    wsprintfA(name, "APPC_EventTimer%ld", static_cast<long>(reinterpret_cast<UINT_PTR>(window)));
    l.pollEvent = CreateEvent(nullptr, TRUE, FALSE, name);
    if (!l.pollEvent) return false;
    ResetEvent(l.pollEvent);
    if (!l.pollEvent) return false;
    l.pollRun = true;
    l.pollThread = CreateThread(nullptr, 0, PollThread, nullptr, 0, nullptr);
    if (!l.pollThread) {
        l.pollRun = false;
        CloseHandle(l.pollEvent);
        l.pollEvent = nullptr;
        return false;
    }
    return true;
}

void StopPollThread() {
    Library& l = L();
    if (!l.pollThread) return;
    l.pollRun = false;
    SetEvent(l.pollEvent);
    WaitForSingleObject(l.pollThread, INFINITE);
    CloseHandle(l.pollThread);
    CloseHandle(l.pollEvent);
    l.pollThread = l.pollEvent = nullptr;
}

}  // namespace appclink
