// Outbound actions: what the caller or the inbound side queues for a
// session in the status block is built into one unit per LT-event pump
// and sent; also the 802.2 NOTIFY, the coax LT start and end and the
// release of kept replies.
#include "snalink_internal.h"

#include <algorithm>

namespace sna {

namespace {

// A record starts with five bytes of its own: the address at 0, the full flag at 2 and a 16-bit
// length at 3. The six-byte TH follows at 5, the three-byte RH at 11 and the RU at 14.
constexpr std::size_t kHeader = 5;
constexpr BYTE PI = 0x01;

BYTE Address(Link& l, const Session* s, int i) {
    if (s->linkType == 1) return s->luAddress;
    BYTE* sb = l.sb[0];
    return sb && i >= 0 && i < 5 ? sb[SB_ADDRESS + i] : 0;
}

// Zero means that sends are not paced; Outbound tests for it before counting.
BYTE SendPacing(const Session* s) { return static_cast<BYTE>(s->bind[6] & ~0x10); }
bool ChainResponseBoth(const Session* s) { return (s->bind[3] & 0x30) == 0x30; }

// Drops the news of one index and hands SB_NEWS_LT to the lowest other index that still has some.
// With news at 1 and 3, clearing 1 leaves 3 as the next to serve. Status bit 0x08 goes down only
// when no news is left.
void ClearNews(Link& l, BYTE* sb, int i) {
    sb[SB_NEWS + i] = 0;
    for (int j = 0; j < kLtArray; ++j) {
        if (j != i && sb[SB_NEWS + j]) {
            sb[SB_NEWS_LT] = static_cast<BYTE>(j);
            return;
        }
    }
    sb[SB_NEWS_LT] = 0xFF;
    ClearStatus(sb, 0x08);
    (void)l;
}

// Each call uses up one sequence number, so call it once per unit. The number is stored high byte
// first: a counter of 0x0102 gives 01 02 and moves on to 0x0103. Expedited units count separately
// from normal ones.
void NormalTh(Link& l, Session* s, int i, BYTE* th, bool expedited = false) {
    th[0] = expedited ? 0x2D : 0x2C;
    th[1] = 0;
    th[2] = s->hostAddress;
    th[3] = Address(l, s, i);
    WORD& seq = expedited ? s->seqExpedited : s->seqNormal;
    th[4] = static_cast<BYTE>(seq >> 8);
    th[5] = static_cast<BYTE>(seq);
    ++seq;
}

// Overwrites the sequence number and RH that NormalTh and FmdRh may have written, so it has to run
// after them.
void SscpTh(BYTE* th, BYTE* rh) {
    th[2] = 0;
    th[4] = 0;
    th[5] = 1;
    rh[0] = 0x03;
    rh[1] = 0x80;
    rh[2] = 0x00;
}

void ApplyPi(Session* s, BYTE* rh) {
    rh[1] &= static_cast<BYTE>(~PI);
    if (!s->piDue) return;
    // A request asking for an exception response only carries no PI.
    if ((rh[1] & 0x90) == 0x90) return;
    rh[1] |= PI;
    // Cleared only once the bit is in an RH, so a request that cannot carry PI leaves it due for a
    // later unit.
    s->piDue = 0;
}

// The response type follows the bound protocols: bit 0x10 gives 0x90, else bit 0x20 gives 0x80,
// else no response is asked. The 0x90 of the default BIND thus yields 0x90. Bit 0x80 of the third
// byte, begin bracket, is set when the session does not hold the send permission.
void FmdRh(Session* s, BYTE* rh, bool keepPermission) {
    rh[0] = 0x03;
    const BYTE protocols = s->bind[3];
    rh[1] = (protocols & 0x10) ? 0x90 : (protocols & 0x20) ? 0x80 : 0x00;
    rh[2] = static_cast<BYTE>(0x20 | (s->sendPermission ? 0 : 0x80));
    if (!keepPermission) s->sendPermission = 0;
    ApplyPi(s, rh);
}

// The length covers TH, RH and RU but not the five bytes in front, so a unit with an empty RU has
// length 9.
void SetLength(BYTE* out, std::size_t n) { Put16(out + 3, static_cast<std::uint16_t>(n)); }

// TH and RH of an FMD piece at chain position `pos` (3 only, 2 first,
// 0 middle, 1 last), then the send.
void SendPiece(Link& l, int type, int session, Session* s, int i, BYTE* out, int pos) {
    BYTE* sb = l.sb[type];
    BYTE* th = out + kHeader;
    BYTE* rh = th + 6;
    const bool sscp = s->partner != 2;
    switch (pos) {
    case 3:
        sb[SB_CHAIN_POS] = 0xC0;
        NormalTh(l, s, i, th);
        FmdRh(s, rh, false);
        break;
    case 2:
        sb[SB_CHAIN_POS] = 0x80;
        NormalTh(l, s, i, th);
        FmdRh(s, rh, true);
        rh[0] = 0x02;
        // The later pieces of the chain take their addresses and response type from this copy. It
        // holds until the next chain starts.
        std::memcpy(s->chainTh, th, 6);
        std::memcpy(s->chainRh, rh, 3);
        break;
    default: {
        sb[SB_CHAIN_POS] = pos == 0 ? 0x00 : 0x40;
        std::memcpy(th, s->chainTh, 6);
        const WORD seq = s->seqNormal++;
        th[4] = static_cast<BYTE>(seq >> 8);
        th[5] = static_cast<BYTE>(seq);
        rh[0] = pos == 0 ? 0x00 : 0x01;
        rh[1] = s->chainRh[1];
        rh[2] = pos == 0 ? 0x00 : 0x20;
        // Also strips a PI copied from the first piece, so that one pacing request is not repeated
        // along the chain.
        ApplyPi(s, rh);
        break;
    }
    }
    if (sscp) SscpTh(th, rh);
    out[2] = 1;
    const bool ends = pos == 3 || pos == 1;
    // Only the end of a chain gives up the send permission and the news. Until then SB_NEWS_LT
    // still points here, and the post below brings the pump back for the next piece.
    if (ends) {
        s->sendPermission = 0;
        sb[SB_SEEN_F2 + i] = sb[SB_STATE10 + i] = sb[SB_SF_PENDING + i] = 0;
        if (!ChainResponseBoth(s)) s->direction = 3;
        ClearNews(l, sb, i);
        sb[SB_C0_LAST] = 1;
    }
    SendBuffer(l, type, session);
    if (!ends) Post4107(l, 0);
}

// Sends the next piece of at most 255 bytes. The first two data bytes hold the length, high byte
// first, and do not count themselves. A length of 600 goes out as 255 (first), 255 (middle) and 90
// (last), with sfPosition at 257, 512 and 602 after each copy.
void StructuredPiece(Link& l, int type, int session, Session* s, int i, BYTE* out) {
    if (!l.sfData) {
        l.sfPosition = 0;
        l.sb[type][SB_SF_PENDING + i] = 0;
        ClearNews(l, l.sb[type], i);
        return;
    }
    int pos;
    if (l.sfPosition == 0) {
        l.sfTotal = l.sfData[0] << 8 | l.sfData[1];
        l.sfPosition = 2;
        pos = l.sfTotal < 256 ? 3 : 2;
    } else {
        pos = l.sfTotal - l.sfPosition + 2 < 256 ? 1 : 0;
    }
    const int piece = std::clamp(l.sfTotal - l.sfPosition + 2, 0, 255);
    std::memcpy(out + 14, l.sfData + l.sfPosition, static_cast<std::size_t>(piece));
    l.sfPosition += piece;
    SetLength(out, static_cast<std::size_t>(piece) + 9);
    if (pos == 3 || pos == 1) {
        // Reset before the send, as the last bytes are already in the buffer. From here on the
        // caller's data is no longer read.
        l.sfPosition = 0;
        l.sfData = nullptr;
    }
    SendPiece(l, type, session, s, i, out, pos);
}

// Sends the kept reply at readIndex. QueueAction has already taken it off the kept count, so a
// count of 0 here means it is the last one.
void ReleaseOne(Link& l, int type, int session, Session* s, int i, BYTE* out) {
    BYTE* sb = l.sb[type];
    if (!s->slots) {
        ClearNews(l, sb, i);
        return;
    }
    const Slot& slot = s->slots[s->readIndex];
    const BYTE lt = out[0];
    std::memcpy(out, slot.reply, sizeof slot.reply);
    // The stored reply brings its own first byte, so the address the pump put there is restored.
    out[0] = lt;
    // The held-back pacing answer rides on the last definite reply once the deferred count has
    // reached the window. 0xFF means that nothing is being counted.
    if (slot.definite && s->kept == 0 && s->deferredPacing != 0xFF && s->deferredPacing >= s->pacingWindow)
        out[kHeader + 6 + 1] |= PI;
    if (s->kept == 0) s->deferredPacing = 0xFF;
    s->readIndex = static_cast<BYTE>((s->readIndex + 1) % kSlots);
    // Equal indexes mean an empty ring here.
    if (s->readIndex == s->writeIndex) s->kept = 0;
    // Sent as any unit: the coax link copies a buffer without its full
    // flag only on a send-done, which may never come.
    out[2] = 1;
    ClearNews(l, sb, i);
    SendBuffer(l, type, session);
}

// On coax the news index is an LT and has to be matched against each session's ltIndex; on the
// other link it is the session number itself. Returns -1 when no session in use fits.
int SessionOfNews(Link& l, int type, BYTE lt) {
    for (int n = 0; n < kSessions; ++n) {
        Session* s = l.sessions[n];
        if (!s || !s->inUse || s->linkType != type) continue;
        if (type == 0 ? s->ltIndex == lt : n == lt) return n;
    }
    return -1;
}

// The session a comm_SNA code names, when its status-array index is sound.
Session* Named(Link& l, int session, int* index) {
    Session* s = Get(l, session);
    *index = LtIndex(l, s, session);
    if (!s || *index < 0 || !l.sb[s->linkType]) return nullptr;
    return s;
}

bool ModeC0(Link& l, const Session* s) { return s->linkType == 0 && l.sb[0] && l.sb[0][SB_MODE] == 0xC0; }

// Tells the host about an LU: LlcSession passes status 0x03 on opening and 0x01 on closing. The 20
// bytes are TH, RH and an 11-byte RU. The unit is sent at once and does not pass through the news
// queue.
void SendNotify(Link& l, int session, BYTE address, BYTE status) {
    BYTE* out = OutBuffer(l, 1);
    if (!out) return;
    std::memset(out, 0, SB_OUT_SIZE);
    out[0] = address;
    static constexpr BYTE kUnit[20] = {0x2C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x80, 0x00, 0x81,
                                       0x06, 0x20, 0x0C, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(out + kHeader, kUnit, sizeof kUnit);
    out[kHeader + 3] = address;
    out[kHeader + 14] = status;
    SetLength(out, sizeof kUnit);
    out[2] = 1;
    SendBuffer(l, 1, session);
}

}  // namespace

// The coax link rotates through four buffers and the other link has one. Returns null while the
// link has no status block.
BYTE* OutBuffer(Link& l, int type) {
    BYTE* sb = l.sb[type];
    if (!sb) return nullptr;
    return sb + SB_OUT + (type == 0 ? l.current : 0) * SB_OUT_SIZE;
}

// Sends the current buffer, so the caller must have filled in address, full flag and length. On
// coax, status bit 0x02 announces the buffer and the current index moves on, so a later OutBuffer
// call returns a different one; the other link gets the buffer by command.
void SendBuffer(Link& l, int type, int session) {
    BYTE* out = OutBuffer(l, type);
    if (!out) return;
    TraceUnit(l, SNACORE_TRACE_OUT, session, out);
    if (Session* s = Get(l, session)) s->hadUnit = 1;
    if (type == 0) {
        l.current = (l.current + 1) % 4;
        SetStatus(l.sb[0], 0x02);
    } else {
        DL(l, 1, 26148, 0, out);
    }
}

// Records an action in the status block for Outbound to build later. One action fits per index, so
// a second call before the pump replaces the first.
void QueueAction(Link& l, int session, BYTE code, BYTE aid, WORD value1, WORD value2, int count) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s) return;
    BYTE* sb = l.sb[s->linkType];
    if (code == 16) {
        if (!s->slots || s->kept == 0) return;
        // A release takes one reply off, then passes over replies that are not definite, up to
        // `count` of them. With three kept, the third definite, and a count of 2, both others are
        // skipped, kept falls to 0 and the third is queued. Each reply passed also counts towards
        // the deferred pacing.
        --s->kept;
        if (s->deferredPacing != 0xFF) ++s->deferredPacing;
        int n = count;
        while (!s->slots[s->readIndex].definite) {
            if (n <= 0) {
                // A reply that is not definite is sent only if it is the last one kept and the
                // pacing window has been reached.
                const bool paced = s->kept == 0 && s->deferredPacing != 0xFF && s->deferredPacing >= s->pacingWindow;
                if (!paced) return;
                break;
            }
            --n;
            s->readIndex = static_cast<BYTE>((s->readIndex + 1) % kSlots);
            if (s->kept) --s->kept;
            if (s->deferredPacing != 0xFF && s->deferredPacing < 255) ++s->deferredPacing;
            if (s->readIndex == s->writeIndex) {
                s->kept = 0;
                return;
            }
        }
    }
    sb[SB_ACTION + i] = code;
    // An index already waiting keeps its turn; ClearNews gets to this one afterwards.
    if (sb[SB_NEWS_LT] == 0xFF) sb[SB_NEWS_LT] = static_cast<BYTE>(i);
    // Code 0 ignores the caller's AID and takes the preset one, or 0x60 (no AID) without a preset.
    if (code == 0) {
        sb[SB_SEEN_F2 + i] = 1;
        aid = sb[SB_AID_PRESET + i] ? sb[SB_AID_PRESET + i] : 0x60;
    }
    if (code < 10 && aid) {
        sb[SB_AID + i] = sb[SB_AID_PRESET + i] = aid;
    } else {
        // With an AID of 0, as in Release and Signal, this clears the preset.
        sb[SB_AID_PRESET + i] = aid;
    }
    s->value1 = value1;
    s->value2 = value2;
    sb[SB_NEWS + i] = 1;
    Post4107(l, 0);
}

// Builds at most one unit per call. The order of the checks sets the priority: a free buffer, the
// grant in mode 0xC0, structured data, the answer to a signal, then the queued action.
void Outbound(Link& l) {
    const int type = l.linkType;
    BYTE* sb = l.sb[type];
    if (!sb || sb[SB_NEWS_LT] == 0xFF) return;
    const int session = SessionOfNews(l, type, sb[SB_NEWS_LT]);
    Session* s = Get(l, session);
    const int i = LtIndex(l, s, session);
    if (!s || i < 0) return;
    // The previous coax buffer has not been taken yet, so the news stays and the pump is asked to
    // come back.
    if (type == 0 && (Status(sb) & 0x02)) {
        Post4107(l, 0);
        return;
    }
    BYTE* out = OutBuffer(l, type);
    if (out[2]) {
        BYTE v = l.repost4107.load();
        // The limit keeps the byte from wrapping to 0, which would lose all the re-posts it stands
        // for.
        if (v < 255) l.repost4107.compare_exchange_strong(v, static_cast<BYTE>(v + 1));
        return;
    }
    const BYTE address = Address(l, s, i);
    if (ModeC0(l, s)) {
        // In this mode a request goes out once and sending waits for SB_C0_GRANT. Until then each
        // pump posts itself again with the action still queued.
        if (sb[SB_C0_RTS] == 0) {
            DLRetry(l, 0, 26181, address, nullptr, static_cast<DWORD>(session));
            sb[SB_C0_RTS] = 1;
        }
        out[0] = address;
        if (!sb[SB_C0_GRANT]) {
            Post4107(l, 0);
            return;
        }
        if (sb[SB_ACTION + i] == 15) {
            static constexpr BYTE kRu[3] = {0xE8, 0x40, 0x40};
            std::memcpy(out + 14, kRu, sizeof kRu);
            SetLength(out, 12);
            sb[SB_C0_LAST] = 1;
            out[2] = 1;
            SendBuffer(l, type, session);
            ClearNews(l, sb, i);
            return;
        }
    }
    // Wipes the previous unit in this buffer. The SSCP branch below relies on it, as it does not
    // write the second TH byte.
    std::memset(out + 1, 0, SB_OUT_SIZE - 1);
    out[0] = address;
    if (sb[SB_SF_PENDING + i]) {
        StructuredPiece(l, type, session, s, i, out);
        sb[SB_AID + i] = 0;
        return;
    }
    const BYTE pacing = SendPacing(s);
    // PI falls due with the first unit of a window. With a window of 3 the count goes 0, 1, 2, 3,
    // PI is due at 0, and at 3 this step is skipped. Structured pieces have returned above and are
    // not counted.
    if (pacing && pacing != s->pacingCount) {
        if (s->pacingCount == 0) s->piDue = 1;
        ++s->pacingCount;
    }
    if (s->signalAnswerPending) {
        s->signalAnswerPending = 0;
        // The answer is a request without an RU, length 9, whose 0x20 hands over the direction. If
        // nothing was sent since hadUnit was last clear, the queued action goes ahead instead.
        if (s->hadUnit) {
            s->signalOutstanding = 0;
            sb[SB_ACTION + i] = 5;
            BYTE* th = out + kHeader;
            BYTE* rh = th + 6;
            NormalTh(l, s, i, th);
            rh[0] = 0x03;
            rh[1] = 0x80;
            rh[2] = 0x20;
            ApplyPi(s, rh);
            SetLength(out, 9);
            out[2] = 1;
            SendBuffer(l, type, session);
            ClearNews(l, sb, i);
            return;
        }
    }
    if (s->signal2) {
        ClearNews(l, sb, i);
        return;
    }
    const BYTE action = sb[SB_ACTION + i];
    if (action == 1) {
        // The core writes the RU length into the record's own length field. SetLength then turns
        // it into the full one: 20 bytes of data become 29.
        auto* length = reinterpret_cast<WORD*>(out + 3);
        *length = 0;
        int pos = Report(l, SNACORE_GET_DATA, static_cast<DWORD>(session), 0, 0, 0, reinterpret_cast<ULONG_PTR>(out + 14),
                         reinterpret_cast<ULONG_PTR>(length));
        // The core writes no more than the buffer holds.
        const std::size_t n = std::min<std::size_t>(Get16(out + 3), SB_OUT_SIZE - 14);
        SetLength(out, n + 9);
        sb[SB_AID + i] = 0;
        // A chain position out of range is sent as a complete chain.
        if (pos < 0 || pos > 3) pos = 3;
        SendPiece(l, type, session, s, i, out, pos);
        return;
    }
    if (action == 16) {
        ReleaseOne(l, type, session, s, i, out);
        return;
    }
    BYTE* th = out + kHeader;
    BYTE* rh = th + 6;
    BYTE* ru = rh + 3;
    ru[0] = sb[SB_AID + i];
    // Nine bytes of TH and RH plus the AID. Action 5 has no RU and action 6 has a five-byte one.
    std::size_t length = 10;
    if (action == 5 || action == 7) length = 9;
    if (action == 6) length = 14;
    s->direction = 1;
    if (action == 6) {
        NormalTh(l, s, i, th, true);
        rh[0] = 0x4B;
        rh[1] = 0x80;
        rh[2] = 0x00;
        static constexpr BYTE kSignal[5] = {0xC9, 0x00, 0x01, 0x00, 0x00};
        std::memcpy(ru, kSignal, sizeof kSignal);
        // Makes Signal refuse another one until Outbound handles the answer.
        s->signalOutstanding = 1;
    } else if (action == 7) {
        NormalTh(l, s, i, th, true);
        rh[0] = 0x4B;
        rh[1] = 0x80;
        rh[2] = 0x00;
        ru[0] = 0xC1;
        length = 10;
    } else if (s->partner == 2) {
        NormalTh(l, s, i, th);
        FmdRh(s, rh, false);
    } else {
        // SSCP units do not use up a number of the session's normal flow.
        th[0] = 0x2C;
        th[3] = Address(l, s, i);
        SscpTh(th, rh);
    }
    if (ModeC0(l, s) && (rh[0] & 0x01)) sb[SB_C0_LAST] = 1;
    sb[SB_AID + i] = 0;
    if (!ChainResponseBoth(s)) s->direction = 3;
    SetLength(out, length);
    out[2] = 1;
    SendBuffer(l, type, session);
    ClearNews(l, sb, i);
}

// Opening returns 2 when the host was notified, 1 when another session has the address, 0 when the
// LU is not active yet, and -1 on failure. Closing returns 2 when notified, 1 when activation was
// still 1, and 0 when there is no session or no active LU.
SHORT LlcSession(Link& l, int session, DWORD b, bool open, DWORD kind, DWORD trace, BYTE address) {
    if (session < 0 || session >= kLtArray || !l.sb[1]) return -1;
    BYTE* sb = l.sb[1];
    if (!open) {
        Session* s = Get(l, session);
        if (!s) return 0;
        s->kind = 2;
        s->inUse = 0;
        if (s->activation == 1) return 1;
        const BYTE lu = s->luAddress;
        s->luAddress = 0;
        if (!l.activeLu[lu % 255]) return 0;
        SendNotify(l, session, lu, 0x01);
        return 2;
    }
    auto usedByOther = [&](BYTE lu) {
        for (int n = 0; n < kSessions; ++n) {
            Session* o = l.sessions[n];
            if (o && o->inUse && n != session && o->linkType == 1 && o->luAddress == lu) return true;
        }
        return false;
    };
    BYTE chosen = 0;
    // Address 0 asks for any LU: the lowest active one from 2 to 254 that no other session uses.
    if (address == 0) {
        for (int lu = 2; lu <= 254 && !chosen; ++lu) {
            if (l.activeLu[lu] && !usedByOther(static_cast<BYTE>(lu))) chosen = static_cast<BYTE>(lu);
        }
    } else if (l.activeLu[address % 255]) {
        if (usedByOther(address)) return 1;
        chosen = address;
    }
    Session* s = SetUp(l, session);
    if (!s) return -1;
    s->inUse = 1;
    s->kind = static_cast<BYTE>(kind);
    GiveSlots(s, kind == 1);
    s->value = b;
    s->linkType = 1;
    s->piuTrace = trace != 0;
    // The session is kept with the wanted address although its LU is not active, and no NOTIFY is
    // sent.
    if (!chosen) {
        s->luAddress = address;
        sb[SB_ADDRESS + session] = address;
        s->sendPermission = 1;
        if (!l.timersRunning) StartSlowTimer(l, 10000);
        return 0;
    }
    s->luAddress = chosen;
    sb[SB_ADDRESS + session] = chosen;
    SendNotify(l, session, chosen, 0x03);
    return 2;
}

SHORT CoaxStart(Link& l, int session, DWORD b, DWORD lt, DWORD kind, DWORD trace) {
    if (session < 0 || session >= kSessions || lt > 4 || !l.sb[0]) return -1;
    // Refreshes the five LT addresses first, since 0xFF in the table marks an LT that cannot be
    // started.
    DL(l, 0, 26184, 0, l.ltAddresses);
    if (l.ltAddresses[lt] == 0xFF) return 0;
    Session* s = SetUp(l, session);
    if (!s) return -1;
    s->inUse = 1;
    s->ltIndex = static_cast<BYTE>(lt);
    s->kind = static_cast<BYTE>(kind);
    GiveSlots(s, kind == 1);
    s->value = b;
    s->piuTrace = trace != 0;
    s->linkType = 0;
    // Address reads coax addresses from the status block, so the whole table is copied there.
    std::memcpy(l.sb[0] + SB_ADDRESS, l.ltAddresses, 5);
    DL(l, 0, 26197, lt);
    return 1;
}

SHORT CoaxEnd(Link& l, int session, DWORD b) {
    Session* s = SetUp(l, session);
    if (!s || s->ltIndex > 4) return -1;
    s->inUse = 0;
    s->kind = 2;
    s->value = b;
    DL(l, 0, 26198, s->ltIndex);
    return 0;
}

SHORT Enter(Link& l, int session, DWORD b, DWORD c) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s) return -1;
    // A session with the LU needs activation 3; one with the SSCP does not. Either signal flag
    // blocks both.
    if ((s->partner == 2 && s->activation != 3) || s->signal1 || s->signal2) return -2;
    QueueAction(l, session, 1, 0x7D, static_cast<WORD>(b), static_cast<WORD>(c), 0);
    return 0;
}

// Switches between the SSCP (1) and the LU (2) and returns the partner that was left, not the new
// one.
SHORT TogglePartner(Link& l, int session) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s || ModeC0(l, s) || s->partner == 0) return -1;
    if (s->partner == 1) {
        s->partner = 2;
        return 1;
    }
    s->partner = 1;
    return 2;
}

SHORT Signal(Link& l, int session) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s || ModeC0(l, s)) return -1;
    if (s->signalOutstanding || s->signal1 || s->signal2) return -2;
    if (s->partner != 2 || s->activation != 3) return -3;
    QueueAction(l, session, 6, 0, 0, 0, 0);
    return 0;
}

SHORT ClearFlags(Link& l, int session) {
    Session* s = Get(l, session);
    if (!s) return 0;
    s->direction = s->bracket = 0;
    s->signal1 = s->signal2 = 0;
    s->dataTraffic = s->activation == 3 ? 2 : 0;
    (void)l;
    return 0;
}

SHORT Attention(Link& l, int session) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s) return -1;
    if (s->partner == 1 && !ModeC0(l, s)) return -1;
    // 0x6D is the AID of the 3270 Clear key. As in Enter, code 1 makes Outbound fetch the data
    // from the core.
    QueueAction(l, session, 1, 0x6D, 0, 0, 0);
    return 0;
}

SHORT Structured(Link& l, int session, const BYTE* data) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s || !data) return -1;
    BYTE* sb = l.sb[s->linkType];
    // The data is not copied: it must stay valid until the last piece is built. The link has one
    // such pointer, so a second call replaces the first, even for another session.
    l.sfData = data;
    l.sfPosition = 0;
    sb[SB_ACTION + i] = 12;
    if (sb[SB_NEWS_LT] == 0xFF) sb[SB_NEWS_LT] = static_cast<BYTE>(i);
    // Makes a link in mode 0xC0 ask for the grant again.
    sb[SB_C0_RTS] = 0;
    sb[SB_SF_PENDING + i] = 1;
    sb[SB_AID_PRESET + i] = 0x88;
    s->value1 = s->value2 = 0;
    sb[SB_NEWS + i] = 1;
    SetStatus(sb, 0x08);
    Post4107(l, 0);
    return 0;
}

SHORT Release(Link& l, int session, int count) {
    QueueAction(l, session, 16, 0, 0, 0, count);
    return 0;
}

// Sends UNBIND (0x32) at once as an expedited unit with sequence number 0, leaving the session's
// own counters alone. Coax sessions are ignored.
SHORT UnbindRequest(Link& l, int session) {
    int i = 0;
    Session* s = Named(l, session, &i);
    if (!s || s->linkType != 1) return 0;
    BYTE* out = OutBuffer(l, 1);
    std::memset(out, 0, SB_OUT_SIZE);
    out[0] = s->luAddress;
    const BYTE unit[11] = {0x2D, 0x00, s->hostAddress, s->luAddress, 0x00, 0x00, 0x6B, 0x80, 0x00, 0x32, 0x0F};
    std::memcpy(out + kHeader, unit, sizeof unit);
    SetLength(out, sizeof unit);
    out[2] = 1;
    SendBuffer(l, 1, session);
    return 0;
}

}  // namespace sna
