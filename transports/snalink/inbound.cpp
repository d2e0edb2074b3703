// Inbound processing: the next received unit is read from the data link,
// its session found, session-control and data-flow-control requests are
// answered as a secondary LU would, and function-management data goes to
// the SNA core.
#include "snalink_internal.h"

#include <algorithm>

namespace sna {

namespace {

// Byte 0 of the header is the address and bytes 3-4 the unit's length. In outbound buffers byte 2
// is 1 while a reply is ready to go.
constexpr std::size_t kHeader = 5;  // record header before the unit
constexpr std::size_t kTh = 6, kRh = 3;

// RH bits.
constexpr BYTE RRI = 0x80, FI = 0x08, SDI = 0x04, BCI = 0x02, ECI = 0x01;
constexpr BYTE DR1I = 0x80, DR2I = 0x20, ERI = 0x10, PI = 0x01;
constexpr BYTE BBI = 0x80, EBI = 0x40, CDI = 0x20;

// A view over a record, with nothing copied: rec must stay valid and unchanged while the unit is
// in use. The TH starts at byte 5, the RH at 11 and the RU at 14. rh() and ru() mean nothing for
// middle and last segments, which carry no RH.
struct Unit {
    BYTE* rec = nullptr;
    std::size_t length = 0;  // TH + RH + RU
    int segment = 3;         // 3 only, 2 first, 1 last, 0 middle
    bool hasRh = false;
    BYTE* th() const { return rec + kHeader; }
    BYTE* rh() const { return rec + kHeader + kTh; }
    BYTE* ru() const { return rec + kHeader + kTh + kRh; }
    // The test keeps the unsigned subtraction from wrapping: a length of 12 gives 3, while 9 or
    // less gives 0.
    std::size_t ruLength() const { return length > kTh + kRh ? length - kTh - kRh : 0; }
    BYTE ru0() const { return ruLength() ? ru()[0] : 0; }
    BYTE daf() const { return th()[2]; }
    BYTE oaf() const { return th()[3]; }
    // The two RU category bits of the RH: 0x60 is session control and 0 is function-management
    // data.
    BYTE category() const { return rh()[0] & 0x60; }
};

bool FirstOrOnly(int segment) { return segment == 3 || segment == 2; }
bool LastOrOnly(int segment) { return segment == 3 || segment == 1; }

// The reply's TH and address byte from the request; length and RH left.
BYTE* ReplyHeader(Link& l, int type, const Unit& u) {
    BYTE* out = OutBuffer(l, type);
    if (!out) return nullptr;
    // Clearing the buffer also zeroes byte 2, so a half-built reply is not taken for a ready one
    // until Finish runs.
    std::memset(out, 0, SB_OUT_SIZE);
    // Coax replies go back on the LT the request came on.
    out[0] = type == 0 ? u.rec[0] : u.daf();
    BYTE* th = out + kHeader;
    th[0] = u.th()[0];
    th[1] = 0;
    // Origin and destination change places, and the sequence number is copied so that the host can
    // match the response to its request.
    th[2] = u.oaf();
    th[3] = u.daf();
    th[4] = u.th()[4];
    th[5] = u.th()[5];
    return out;
}

// The length covers TH, RH and RU but not the 5 header bytes. Byte 2 is set last and is what
// SendReply tests.
void Finish(BYTE* out, std::size_t length) {
    Put16(out + 3, static_cast<std::uint16_t>(length));
    out[2] = 1;
}

// A nonzero rh0 replaces the computed first RH byte. Without a free buffer no reply is built.
void Positive(Link& l, int type, const Unit& u, const BYTE* ru, std::size_t ruLength, BYTE rh0 = 0) {
    BYTE* out = ReplyHeader(l, type, u);
    if (!out) return;
    BYTE* rh = out + kHeader + kTh;
    // The response bit and both chain bits are set and the category is kept: a session-control
    // request with 0x6B is answered with 0xEB, and plain data with 0x03 gets 0x83.
    rh[0] = rh0 ? rh0 : static_cast<BYTE>((u.rh()[0] & 0xEB) | (u.category() ? 0x8B : 0x83));
    rh[1] = static_cast<BYTE>(0x80 | (u.rh()[1] & PI));
    rh[2] = 0;
    std::memcpy(rh + kRh, ru, ruLength);
    Finish(out, kTh + kRh + ruLength);
}

// Answers with the request code alone as the RU, the usual form of a positive response.
void PositiveCode(Link& l, int type, const Unit& u, BYTE rh0 = 0) {
    const BYTE code = u.ru0();
    Positive(l, type, u, &code, 1, rh0);
}

// Works like Positive, but the RH says that sense data is included (0x04 within 0x8F) and that the
// response is negative (0x10 within 0x90). The caller's RU must therefore begin with the sense
// bytes.
void Negative(Link& l, int type, const Unit& u, const BYTE* ru, std::size_t ruLength) {
    BYTE* out = ReplyHeader(l, type, u);
    if (!out) return;
    BYTE* rh = out + kHeader + kTh;
    rh[0] = u.category() ? static_cast<BYTE>(u.rh()[0] | 0x8F) : 0x8F;
    rh[1] = static_cast<BYTE>(0x90 | (u.rh()[1] & PI));
    rh[2] = 0;
    std::memcpy(rh + kRh, ru, ruLength);
    Finish(out, kTh + kRh + ruLength);
}

// The sense goes out high byte first: 0x0813 becomes 08 13 00 00.
void NegativeSense(Link& l, int type, const Unit& u, WORD sense) {
    const BYTE ru[4] = {static_cast<BYTE>(sense >> 8), static_cast<BYTE>(sense), 0, 0};
    Negative(l, type, u, ru, sizeof ru);
}

// Resets each session that has a context, in use or not, because activating or deactivating the PU
// ends everything below it.
void ClearAllSessions(Link& l) {
    for (Session* s : l.sessions) {
        if (!s) continue;
        s->dataTraffic = 0;
        s->activation = 1;
        s->direction = s->bracket = 0;
        s->partner = 1;
    }
}

// The caller picks the activation left behind: 1 when the LU itself goes down, 2 when only its
// session ends and the LU stays active.
void ResetLu(Session* s, BYTE activation) {
    s->dataTraffic = 0;
    s->activation = activation;
    s->direction = s->bracket = 0;
    s->partner = 1;
}

// PU-level units (DAF 0): true when handled.
void PuLevel(Link& l, int type, const Unit& u) {
    if (!u.ruLength()) return;
    // ACTPU, answered with a fixed 20-byte RU. The next branch handles DACTPU.
    if (u.category() == 0x60 && u.ru0() == 0x11) {
        ClearAllSessions(l);
        static constexpr BYTE kRu[] = {0x11, 0x12, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00,
                                       0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
        Positive(l, type, u, kRu, sizeof kRu, 0xEB);
    } else if (u.category() == 0x60 && u.ru0() == 0x12) {
        PositiveCode(l, type, u);
        ClearAllSessions(l);
        if (BYTE* sb = l.sb[type]) std::memset(sb + 174, 0, 20);
    } else if (u.category() == 0 && (u.rh()[0] & FI)) {
        // Sense 0x1003, function not supported, followed by up to three bytes of the refused RU.
        // Shorter requests leave the rest zero.
        BYTE ru[7] = {0x10, 0x03, 0x00, 0x00, 0, 0, 0};
        std::memcpy(ru + 4, u.ru(), std::min<std::size_t>(3, u.ruLength()));
        Negative(l, type, u, ru, sizeof ru);
    }
}

// The session a unit belongs to: -1 when none. `inUseOnly` false looks
// among every session with a context.
int FindSession(Link& l, int type, BYTE daf, bool mark) {
    if (type == 1) {
        // Records that the host has addressed this LU, which SlowTimer later reports as active.
        // Addresses 0, 1 and 0xFF are left out.
        if (mark && daf > 1 && daf != 0xFF) l.activeLu[daf % 255] = 1;
        // Sessions in use are preferred; the second pass accepts any session with a context.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kSessions; ++i) {
                Session* s = l.sessions[i];
                if (!s || (pass == 0 && !s->inUse)) continue;
                if (s->luAddress == daf) return i;
            }
            // Before falling back to idle sessions, an in-use session with no address yet adopts
            // this one. Later units for the same address then find it in the first pass.
            if (pass == 0 && mark) {
                for (int i = 0; i < kSessions; ++i) {
                    Session* s = l.sessions[i];
                    if (s && s->inUse && s->luAddress == 0) {
                        s->luAddress = daf;
                        return i;
                    }
                }
            }
        }
        return -1;
    }
    // On coax the address is first turned into an LT index through the five addresses in the
    // shared block, then matched with a session on that LT.
    BYTE* sb = l.sb[0];
    int lt = -1;
    for (int i = 0; i < 5 && sb; ++i) {
        if (sb[SB_ADDRESS + i] == daf) {
            lt = i;
            break;
        }
    }
    if (lt < 0) return -1;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < kSessions; ++i) {
            Session* s = l.sessions[i];
            if (s && (pass == 1 || s->inUse) && s->linkType == 0 && s->ltIndex == lt) return i;
        }
    }
    return -1;
}

// Handles ACTLU (0x0D) and otherwise DACTLU; ProcessRecord lets no other code through. The host is
// answered even when no session is found.
void LuActivation(Link& l, int type, const Unit& u) {
    int session = FindSession(l, type, u.daf(), true);
    // Coax units for an unknown address fall to session 4, the same number ProcessRecord passes to
    // SendReply.
    if (session < 0 && type == 0) session = 4;
    Session* s = Get(l, session);
    if (u.ru0() == 0x0D) {
        // A send permission still waiting for the slow timer is reported at once, since activation
        // resets the session state. Clearing it keeps SlowTimer from reporting it twice.
        if (s && s->inUse && s->sendPermission) {
            s->sendPermission = 0;
            Report(l, SNACORE_SLOW_TIMER, static_cast<DWORD>(session), 1, s->lastB);
            StartSlowTimer(l, 30000);
        }
        if (s) s->category = u.category();
        BYTE ru[16] = {0x0D, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x06, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00};
        // Two bytes of the reply differ when a session stands behind the LU: byte 4 becomes 0x85
        // and byte 10 becomes 0x03.
        if (s) {
            s->activation = 2;
            s->direction = s->bracket = 0;
            ru[4] = 0x85;
            ru[10] = 0x03;
        }
        Positive(l, type, u, ru, sizeof ru, 0xEB);
    } else {
        if (s) ResetLu(s, 1);
        PositiveCode(l, type, u, 0xEB);
    }
}

// The response processing of a response from the host.
void Response(Link& l, int type, Session* s, const Unit& u) {
    if (u.ru0() == 0xC9) s->signalOutstanding = 0;
    if (u.rh()[1] & ERI) {
        // A negative response: the reply being built is discarded.
        if (BYTE* out = OutBuffer(l, type)) out[2] = 0;
        return;
    }
    s->direction = 3;
    if (u.rh()[2] & EBI) s->bracket = 0;
    // A response carrying the pacing bit opens the window again, so the count of requests sent
    // restarts from zero.
    if ((s->bind[6] & ~0x10) && (u.rh()[1] & PI)) s->pacingCount = 0;
}

void QueueShutc(Link& l, int session) { QueueAction(l, session, 7, 0, 0, 0, 0); }

// Answers one control request; s must not be null. Each case leaves its reply in the outbound
// buffer, and ProcessRecord sends it after this returns.
void Request(Link& l, int type, int session, Session* s, const Unit& u) {
    const BYTE code = u.ru0();
    switch (code) {
    case 0x05:
        s->direction = s->bracket = 0;
        PositiveCode(l, type, u);
        break;
    case 0x0E:
        ResetLu(s, 1);
        PositiveCode(l, type, u, 0xEB);
        break;
    case 0x31: {
        const std::size_t n = u.ruLength();
        // Byte 14, the LU type, is read below, so a BIND needs at least 15 bytes. Sense 0x0835
        // carries the offset of the bad parameter: a 10-byte BIND is refused with 08 35 00 0A.
        if (n < 15) {
            const BYTE ru[5] = {0x08, 0x35, 0x00, static_cast<BYTE>(n), 0x31};
            Negative(l, type, u, ru, sizeof ru);
            break;
        }
        if (s->kind == 1) l.kind1LuType = u.ru()[14] & 0x7F;
        const int r = Report(l, SNACORE_BIND_CHECK, static_cast<DWORD>(session), 0, 0, static_cast<DWORD>(n),
                             reinterpret_cast<ULONG_PTR>(u.ru()));
        // The core returns 0 to accept the BIND; any other value goes back to the host as the
        // offset of the parameter it refused.
        if (r != 0) {
            const BYTE ru[5] = {0x08, 0x35, 0x00, static_cast<BYTE>(r), 0x31};
            Negative(l, type, u, ru, sizeof ru);
            break;
        }
        // Bound, but data may not flow yet: dataTraffic becomes 2 with SDT (0xA0) and returns to 1
        // with CLEAR (0xA1).
        s->dataTraffic = 1;
        s->direction = s->bracket = 0;
        s->activation = 3;
        s->hostAddress = u.oaf();
        s->seqNormal = s->seqExpedited = 1;
        std::memcpy(s->bind, u.ru() + 2, sizeof s->bind);
        s->pacingWindow = u.ru()[9] & 0x3F;
        s->luType = u.ru()[14];
        s->readIndex = s->writeIndex = s->kept = 0;
        s->deferredPacing = 0xFF;
        s->pacingCount = 0;
        s->partner = 2;
        // Kind 1 sessions take any LU type but 2, the others only type 2.
        const bool fits = s->kind == 1 ? s->luType != 2 : s->luType == 2;
        const BYTE ru = 0x31;
        Positive(l, type, u, &ru, 1);
        // Positive has already marked the reply ready, but nothing is sent before Request returns,
        // so its RH can still be changed: 0x80 for a matching LU type, 0x90 for a mismatch.
        if (BYTE* out = OutBuffer(l, type)) out[kHeader + kTh + 1] = static_cast<BYTE>((fits ? 0x80 : 0x90) | (u.rh()[1] & PI));
        break;
    }
    case 0x32:
        ResetLu(s, 2);
        Report(l, SNACORE_UNBIND, static_cast<DWORD>(session));
        if (s->kind == 1) {
            QueueShutc(l, session);
            l.kind1Chain = false;
        }
        s->eciSeen = s->ebiSeen = s->bcebSeen = 0;
        PositiveCode(l, type, u);
        break;
    case 0x83:
    case 0x84: PositiveCode(l, type, u); break;
    case 0xA0:
        s->dataTraffic = 2;
        s->direction = s->bracket = 0;
        PositiveCode(l, type, u);
        break;
    case 0xA1:
        s->dataTraffic = 1;
        s->seqNormal = 1;
        PositiveCode(l, type, u);
        break;
    case 0xC0:
        // While a kind 1 chain is in progress the shutdown-complete is only noted as due;
        // otherwise it is queued right away.
        if (l.kind1Chain) {
            l.shutcDeferred = true;
        } else {
            QueueShutc(l, session);
        }
        PositiveCode(l, type, u);
        break;
    case 0xC8:
        // A BID needs started data traffic and no open bracket. Traffic 2 with bracket 1 is
        // refused with 0x0813, traffic 0 or 1 with 0x2005, and otherwise bracket moves to 2.
        if (s->dataTraffic == 2 && s->bracket == 1) {
            s->pendingSense = 0x0813;
        } else if (s->dataTraffic != 2) {
            s->pendingSense = 0x2005;
        } else {
            s->direction = 3;
            s->bracket = 2;
            PositiveCode(l, type, u);
            break;
        }
        // A refused BID is answered, or the host waits for ever.
        NegativeSense(l, type, u, s->pendingSense);
        break;
    case 0xC9:
        s->bracket = 1;
        if (s->sendPermMark) {
            s->signalAnswerPending = 1;
            QueueAction(l, session, 11, 0, 0, 0, 0);
        }
        s->signal1 = s->signal2 = 1;
        PositiveCode(l, type, u);
        break;
    default:
        // Besides going to the host, the sense stays in the session until the next unit with an RH
        // clears it.
        s->pendingSense = 0x084C;
        NegativeSense(l, type, u, 0x084C);
        break;
    }
}

// Picks the code that tells the core what this piece of data ends. 256 means more is to come, 264
// sense data, 262 or 263 a change of direction, and 258 to 261 the end of a chain. An only segment
// with ECI and EBI, no CDI and no earlier mark gives 261 when a response was asked for and 260
// when not.
int DeliveryCode(Session* s, const Unit& u) {
    // Middle and last segments have no RH, so the one saved from the first segment is used.
    const BYTE* rh = s->lastRh;
    const bool response = s->responseAsked != 0;
    if (u.hasRh) {
        if (rh[0] & SDI) return 264;
        if (s->eciSeen && u.segment == 3) {
            if (rh[2] & CDI) return response ? 263 : 262;
            if (!response) return (rh[2] & EBI) ? 260 : 258;
            if (s->bcebSeen) {
                s->bcebSeen = 0;
                return (rh[2] & EBI) ? 260 : 261;
            }
            return (rh[2] & EBI) ? 261 : 259;
        }
        if ((rh[0] & BCI) && s->ebiSeen && FirstOrOnly(u.segment)) s->bcebSeen = 1;
        return 256;
    }
    if (u.segment == 1 && s->eciSeen) {
        if (rh[2] & CDI) return response ? 263 : 262;
        if (rh[2] & EBI) return response ? 261 : 260;
        if (s->bcebSeen) {
            s->bcebSeen = 0;
            return 260;
        }
        return response ? 259 : 258;
    }
    return 256;
}

// Stores a reply in the session's ring of kSlots entries. The write index wraps and the count
// stops at kSlots.
void KeepReply(Session* s, const BYTE* reply, bool definite, bool paced) {
    if (!s->slots) return;
    Slot& slot = s->slots[s->writeIndex];
    std::memcpy(slot.reply, reply, sizeof slot.reply);
    slot.definite = definite ? 1 : 0;
    s->writeIndex = static_cast<BYTE>((s->writeIndex + 1) % kSlots);
    if (s->kept < kSlots) ++s->kept;
    if (paced) s->deferredPacing = 0;
}

void Deliver(Link& l, int type, int session, Session* s, const Unit& u) {
    // Later segments lack the RH, so their data starts at byte 11 instead of 14. A first segment
    // of 20 bytes makes a record of 25 and delivers 11 bytes of data.
    const std::size_t header = FirstOrOnly(u.segment) ? kHeader + kTh + kRh : kHeader + kTh;
    if (FirstOrOnly(u.segment)) s->partner = (u.oaf() != 0 || (u.rh()[0] & FI)) ? 2 : 1;
    const int code = DeliveryCode(s, u);
    const std::size_t total = kHeader + u.length;
    Report(l, SNACORE_FMD, static_cast<DWORD>(session), static_cast<DWORD>(code), LastOrOnly(u.segment) ? 1 : 0,
           static_cast<DWORD>(total - header), reinterpret_cast<ULONG_PTR>(u.rec + header));
    if (s->kind == 1) l.kind1Chain = true;
    // Only the end of a unit is answered, and not while a refusal is pending.
    if (!LastOrOnly(u.segment) || s->pendingSense) return;
    const bool definite = s->responseAsked == 1;
    // Sessions other than kind 1 answer only a definite-response request or a pacing request. Kind
    // 1 goes on in each case, because its reply is stored for later.
    if (!definite && !s->pi && s->kind != 1) return;
    BYTE* out = ReplyHeader(l, type, u);
    if (!out) return;
    BYTE* th = out + kHeader;
    // ReplyHeader copied the TH of the last segment, for example 0x24. The response is a whole
    // unit, so it must be marked as an only segment.
    th[0] = 0x2C;
    BYTE* rh = th + kTh;
    rh[0] = 0x83;
    // Without a definite response to give, the RH carries the pacing bit alone.
    rh[1] = definite ? static_cast<BYTE>(0x80 | s->pi) : 0x01;
    rh[2] = 0;
    Put16(out + 3, kTh + kRh);
    if (s->kind != 1) {
        out[2] = 1;
        return;
    }
    // For LU type 3 a reply in the middle of a chain goes out at once instead of being stored.
    if (s->luType == 3 && code == 256 && (definite || s->pi)) {
        out[2] = 1;
        return;
    }
    // 14 bytes are the record header (5), TH (6) and RH (3); these replies have no RU.
    BYTE reply[14];
    std::memcpy(reply, out, sizeof reply);
    KeepReply(s, reply, definite, s->pi && s->partner == 2);
    // The reply now lives in the ring, so the buffer is left free and SendReply sends nothing.
    out[2] = 0;
}

void Fmd(Link& l, int type, int session, Session* s, const Unit& u) {
    s->direction = 3;
    if (FirstOrOnly(u.segment)) {
        // Kept in the session because the end of the chain or bracket takes effect at the last
        // segment, which has no RH of its own.
        s->eciSeen = (u.rh()[0] & ECI) ? 1 : 0;
        s->ebiSeen = (u.rh()[2] & EBI) ? 1 : 0;
    }
    Deliver(l, type, session, s, u);
    const BYTE* rh = s->lastRh;
    if (LastOrOnly(u.segment)) {
        // This must follow Deliver, since DeliveryCode still reads these flags.
        if (s->eciSeen && s->ebiSeen) {
            if (s->kind == 1 && (l.kind1LuType == 3 || l.kind1LuType == 1)) {
                l.kind1Chain = false;
                QueueShutc(l, session);
            }
            s->eciSeen = s->ebiSeen = s->bcebSeen = 0;
        }
        if (rh[2] & CDI) s->maySend = 1;
        // Direction stays 3 only after a unit that begins a chain without ending it.
        s->direction = ((rh[0] & BCI) && !(rh[0] & ECI)) ? 3 : 0;
    }
    if (FirstOrOnly(u.segment) && (rh[0] & BCI)) {
        if ((rh[2] & BBI) && (rh[2] & EBI)) s->bracket = s->direction = 0;
        // A chain that neither ends the bracket nor changes direction leaves the host in control,
        // so sending is not allowed.
        if (!(rh[2] & (CDI | EBI))) {
            s->maySend = 0;
            s->bracket = 1;
            s->direction = 3;
        }
        if ((rh[2] & CDI) && LastOrOnly(u.segment)) {
            s->maySend = 1;
            s->bracket = s->direction = 0;
        } else {
            s->maySend = 0;
        }
        // Above 0xDF means that BBI, EBI and CDI are all set.
        if (rh[2] > 0xDF) s->maySend = 0;
        if (rh[0] & ECI) s->direction = 0;
    }
    // With partner 1 none of the chain and bracket rules above apply: sending is allowed whatever
    // the RH said.
    if (s->partner == 1) {
        s->maySend = 1;
        s->bracket = s->direction = 0;
    }
}

// Sends only what Finish or Deliver marked ready; a unit without a reply passes through here with
// no effect.
void SendReply(Link& l, int type, int session) {
    BYTE* out = OutBuffer(l, type);
    if (out && out[2] == 1) SendBuffer(l, type, session);
}

// In this mode a record holds plain data after its 5-byte header, with no TH or RH, so the session
// is found by LT address alone and no reply is built.
void ModeC0(Link& l, BYTE* rec) {
    int session = -1;
    BYTE* sb = l.sb[0];
    for (int lt = 0; lt < 5 && session < 0; ++lt) {
        if (sb[SB_ADDRESS + lt] != rec[0]) continue;
        for (int i = 0; i < kSessions; ++i) {
            Session* s = l.sessions[i];
            if (s && s->linkType == 0 && s->ltIndex == lt) {
                session = i;
                break;
            }
        }
    }
    Session* s = Get(l, session);
    if (!s) {
        Report(l, SNACORE_LINK_FAILED, 0, 225);
        return;
    }
    TraceUnit(l, SNACORE_TRACE_IN, session, rec);
    s->partner = 2;
    if (s->kind == 1) l.kind1Chain = true;
    // The first record on a session also announces it to the core, once, before its data.
    if (!s->up) {
        s->up = 1;
        Report(l, SNACORE_SESSION_UP, static_cast<DWORD>(session));
    }
    const std::size_t n = std::min<std::size_t>(Get16(rec + 3), kMaxUnit);
    // Bit 0x40 of byte 1 selects 258, the code DeliveryCode gives for a chain end without a
    // response; otherwise more data is to follow.
    Report(l, SNACORE_FMD, static_cast<DWORD>(session), (rec[1] & 0x40) ? 258 : 256, 0, static_cast<DWORD>(n),
           reinterpret_cast<ULONG_PTR>(rec + kHeader));
    s->direction = s->bracket = 0;
}

// Whether the outbound buffer the next reply would take is free.
bool OutFree(Link& l, int type) {
    BYTE* out = OutBuffer(l, type);
    return out && out[2] == 0;
}

}  // namespace

// Routes one complete record. The checks run from general to specific: length, then PU, LU
// activation, session lookup, responses, and last requests or data. Each request that gets an
// answer ends in SendReply.
void ProcessRecord(Link& l, int type, BYTE* rec) {
    if (!l.sb[type]) return;
    if (type == 0 && l.sb[0][SB_MODE] == 0xC0) {
        ModeC0(l, rec);
        return;
    }
    Unit u;
    u.rec = rec;
    u.length = std::min<std::size_t>(Get16(rec + 3), kMaxUnit);
    // A unit shorter than its headers is dropped.
    if (u.length < kTh) return;
    u.segment = (u.th()[0] & 0x0C) >> 2;
    u.hasRh = FirstOrOnly(u.segment);
    if (u.hasRh && u.length < kTh + kRh) return;
    if (u.hasRh && u.daf() == 0) {
        PuLevel(l, type, u);
        SendReply(l, type, 0);
        return;
    }
    // 0x2D is an unsegmented, expedited FID2 unit. Activation is handled before the session checks
    // below, as it must be answered even when no session exists.
    if (u.hasRh && u.th()[0] == 0x2D && u.category() == 0x60 && (u.ru0() == 0x0D || u.ru0() == 0x0E) &&
        !(u.rh()[0] & RRI)) {
        // Looked up before the activation so that the reply can name the session. LuActivation
        // repeats the lookup with the same result.
        const int found = FindSession(l, type, u.daf(), true);
        LuActivation(l, type, u);
        SendReply(l, type, found < 0 ? (type == 0 ? 4 : 0) : found);
        return;
    }
    const int session = FindSession(l, type, u.daf(), true);
    Session* s = Get(l, session);
    if (!s) {
        TraceUnit(l, SNACORE_TRACE_IN, 0, rec);
        return;
    }
    // Idle sessions get nothing on coax. On the other link a response to NOTIFY (81 06 20) is
    // reported to the core and goes no further.
    if (!s->inUse) {
        if (type == 0) return;
        if ((u.rh()[0] & RRI) && u.hasRh && u.ruLength() >= 3 && u.ru()[0] == 0x81 && u.ru()[1] == 0x06 &&
            u.ru()[2] == 0x20) {
            Report(l, SNACORE_NOTIFY_RESPONSE, static_cast<DWORD>(session));
            return;
        }
    }
    TraceUnit(l, SNACORE_TRACE_IN, session, rec);
    s->segment = static_cast<BYTE>(u.segment);
    // A response is not answered, so this returns without reaching SendReply.
    if (u.hasRh && (u.rh()[0] & RRI)) {
        Response(l, type, s, u);
        return;
    }
    if (u.hasRh) {
        // The sense belongs to the refused request: the next chain starts clean.
        s->pendingSense = 0;
        // Segments that follow rely on this copy, on the category and on the response flags, so
        // all are replaced only when a new RH arrives.
        std::memcpy(s->lastRh, u.rh(), 3);
        s->category = u.category();
        const BYTE r1 = u.rh()[1];
        const bool asked = (r1 & (DR1I | DR2I)) != 0;
        // 0 means no response asked, 1 definite, 2 only on an exception: 0x80 gives 1 and 0x90
        // gives 2.
        s->responseAsked = asked ? ((r1 & ERI) ? 2 : 1) : 0;
        s->pi = r1 & PI;
        // Change of direction or end of bracket hands the turn to this side; SlowTimer reports the
        // permission if it is still set when the timer fires.
        if (u.rh()[2] & (CDI | EBI)) {
            s->sendPermission = 1;
            s->sendPermMark = 1;
            s->bracket = 0;
        } else if (u.segment == 3) {
            s->sendPermission = 0;
        }
        if (s->responseAsked == 1) s->partner = (u.oaf() != 0 || (u.rh()[0] & FI)) ? 2 : 1;
    }
    // The category comes from the session, not the unit, so later segments follow their first one.
    if (s->category != 0) {
        if (!u.hasRh) return;  // a later segment of a control request: nothing to answer
        s->signal1 = s->signal2 = 0;
        Request(l, type, session, s, u);
    } else {
        Fmd(l, type, session, s, u);
    }
    SendReply(l, type, session);
}

// Handles at most one unit per pump. A unit is processed only when its reply has a free buffer,
// otherwise it is held and another pump is posted.
void Inbound(Link& l, int type) {
    BYTE* sb = l.sb[type];
    if (!sb) return;
    // The held unit goes first, which keeps the host's order and protects the reassembly buffer
    // from being overwritten by a new read.
    if (l.held) {
        if (!OutFree(l, type)) {
            Post4106(l, 0);
            return;
        }
        l.held = false;
        ProcessRecord(l, type, l.reassembly);
        return;
    }
    if (l.refreshLt) {
        l.refreshLt = false;
        if (type == 0) DL(l, 0, 26184, 0, sb + SB_ADDRESS);
    }
    // The read returns 1 for a piece with more to follow and 2 for a final or complete one.
    // Anything else means there is no unit.
    const WORD first = DL(l, type, 26145);
    if (first != 1 && first != 2) {
        ClearStatus(sb, 0x04);
        return;
    }
    BYTE* in = sb + SB_IN;
    BYTE* rec = in;
    if (first == 1) {
        // Pieces: the first with its header, each later one's data appended.
        BYTE* r = l.reassembly;
        // Each piece is limited to 1033 bytes, whatever length it claims, so the copy stays
        // bounded.
        std::size_t have = std::min<std::size_t>(Get16(in + 3), 1033);
        std::memcpy(r, in, kHeader + have);
        bool tooLong = false;
        WORD more = 1;
        std::size_t total = have;
        // Reading goes on after the total passes kMaxUnit, so that the leftover pieces are not
        // taken for a new unit on the next pump. total keeps counting, but copying stops.
        while (more == 1) {
            more = DL(l, type, 26145);
            if (more != 1 && more != 2) break;
            const std::size_t n = std::min<std::size_t>(Get16(in + 3), 1033);
            if (total + n > kMaxUnit) tooLong = true;
            if (!tooLong) std::memcpy(r + kHeader + total, in + kHeader, n);
            total += n;
        }
        // The read ended before the final piece, so the partial unit is dropped.
        if (more != 2) return;
        if (tooLong) {
            // Read to its end, traced as far as it was kept, and dropped.
            Put16(r + 3, static_cast<std::uint16_t>(std::min(total, kMaxUnit)));
            // Passing false for mark keeps a dropped unit from activating an LU or claiming a
            // session's address.
            const int session = FindSession(l, type, r[kHeader + 2], false);
            TraceUnit(l, SNACORE_TRACE_IN, session < 0 ? 0 : session, r);
            return;
        }
        Put16(r + 3, static_cast<std::uint16_t>(total));
        rec = r;
    }
    // Mode 0xC0 builds no reply, so it need not wait for a free outbound buffer.
    if (!(type == 0 && sb[SB_MODE] == 0xC0) && !OutFree(l, type)) {
        // Kept for the next pump once the data link has taken the reply.
        if (rec != l.reassembly) std::memcpy(l.reassembly, rec, kHeader + std::min<std::size_t>(Get16(rec + 3), 1033));
        l.held = true;
        Post4106(l, 0);
        return;
    }
    ProcessRecord(l, type, rec);
}

}  // namespace sna
