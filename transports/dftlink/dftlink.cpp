// The coax data link: drives a coax adapter in DFT mode through the
// hardware-access library, answers the SNA layer's numbered commands, and
// polls the adapter from a thread of its own (a pass every 20 ms), moving
// frames between the adapter's window and the receive ring and handing each
// received unit and LT status event to the SNA layer through its Do_Int.
#include "tvdftlink.h"

#include "tvhwaccess.h"
#include "tvstackcheck.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>

namespace {

using DoIntProc = int (*)(int);

constexpr std::size_t kRingBytes = 0x3000;
constexpr std::size_t kRingSpan = kRingBytes - 2;  // records are laid from byte 2
constexpr int kRingSlots = 128;
// A record's header holds the LT address, the frame flag, the full mark and a two-byte length, in
// that order; the data follows at byte 5.
constexpr std::size_t kRecordHeader = 5;
constexpr std::uint16_t kFrameStart = 0x50;
constexpr std::uint16_t kFrameEnd = 0x1FB0;
// The most one DL_READ hands over. A longer unit is delivered in several reads.
constexpr std::size_t kInMax = sizeof(DL_IN_BUFFER::data);
constexpr int kBusyReads = 65535;
constexpr int kServiceRounds = 256;  // an adapter that never lets go ends the loop here
constexpr BYTE kIdentify[24] = {0x18, 0x01, 0x00, 0x02, 0xF6, 0xF6, 0xF5, 0xF0, 0x11};

// Config 2 keeps an LT out of address lookup and out of the link-up masks. Config 1 also puts it
// in the second mask and lets its requests be accepted. Address 0xFF means no address has been
// assigned.
struct LtRecord {
    WORD config = 0;
    BYTE address = 0xFF;
    BYTE checkIndex = 0;
    WORD checkCode = 0;
    bool flagA = false, flagB = false;
};

// State shared by the poll thread and the callers of DLEntry and DFTTimeProc. The lock is
// recursive because Pass holds it across Do_Int, which can then issue commands on the same thread
// without blocking itself.
struct Link {
    std::recursive_mutex lock;
    DL_STATUS_BLOCK sb{};
    DL_TRACE_BLOCK trace{};

    DWORD base = TVHW_DEFAULT_PORT;
    WORD segment = 0xCE00;
    // Null while no adapter window is mapped. Pass, SendPump, Start and Close test it before they
    // touch the window.
    BYTE* w = nullptr;
    int linkState = 1;
    int startState = 0;
    bool open = false;
    BYTE lastMask = 0;
    int current = 0;
    BYTE linkData[10] = {};
    BYTE mode = 0;
    LtRecord lt[5];

    HGLOBAL ringMemory = nullptr;
    BYTE* ring = nullptr;
    BYTE* records[kRingSlots] = {};
    int readIndex = 0, writeIndex = 0;
    std::size_t writePos = 0;
    // Non-null between the first and last read of a unit. The record stays in its slot meanwhile,
    // so Reserve still counts it as taken.
    BYTE* unit = nullptr;  // the record being read in pieces
    std::size_t unitDone = 0, unitTotal = 0;

    HANDLE thread = nullptr, event = nullptr;
    std::atomic<bool> run{false};
    bool serviceBusy = false, retryBusy = false, attentionPending = false;
    // Hand-offs owed to the SNA layer. The event handlers count them up and Pass makes one Do_Int
    // call for each, so Do_Int is not entered while an event is half handled.
    int unitsToHand = 0, ltEventsToHand = 0;
    WORD savedLength = 0;
    bool rtsOutstanding = false;
    BYTE lastLtStatus = 0;
    std::size_t c0Placed = 0, c0Total = 0;
    bool sessionControl = false;
    bool retryPending = false, statusRequest = false;
    int retryCount = 0;

    tvstack::StackWindowCheck stack;
    HMODULE snaLink = nullptr;
    bool snaLinkLoaded = false;
    DoIntProc doInt = nullptr;
};

// Lives as long as the library: a fresh load starts from a fresh link.
Link g_link;

Link& L() { return g_link; }

// Status byte 0 is also changed by Do_Int, outside the link lock.
void SetStatus(Link& l, BYTE bits) { __atomic_fetch_or(&l.sb.status, bits, __ATOMIC_SEQ_CST); }
void ClearStatus(Link& l, BYTE bits) { __atomic_fetch_and(&l.sb.status, static_cast<BYTE>(~bits), __ATOMIC_SEQ_CST); }
BYTE Status(Link& l) { return __atomic_load_n(&l.sb.status, __ATOMIC_SEQ_CST); }

// Window fields hold the high byte first, so the bytes 0x01 0x2C read as 300. The length inside a
// ring record is in the processor's own order instead and goes through RecordLength.
std::uint16_t Get16(const BYTE* w, std::size_t at) { return static_cast<std::uint16_t>(w[at] << 8 | w[at + 1]); }
void Put16(BYTE* w, std::size_t at, std::size_t v) {
    w[at] = static_cast<BYTE>(v >> 8);
    w[at + 1] = static_cast<BYTE>(v);
}

BYTE In(Link& l, DWORD off) { return VavaZizavInput(l.base + off); }
void Out(Link& l, DWORD off, BYTE v) { VavaZizavOutput(l.base + off, v); }

// Waits for bit 0x10 of port 4 to drop, but for at most 65535 reads, and then signals anyway, so a
// stuck bit cannot hang the caller. Command and acknowledgement bytes have to be in the window
// before this call.
void Attention(Link& l) {
    for (int i = 0; i < kBusyReads && (In(l, 4) & 0x10); ++i) {
    }
    Out(l, 4, 0x93);
}

void Trace(Link& l, const char* marker) {
    DL_TRACE_BLOCK& t = l.trace;
    if (!t.on) return;
    // The block's first 16 bytes are its own fields, so markers start at offset 16 at the
    // earliest. This function moves only the write offset; start is read and left alone.
    DWORD start = t.start;
    // A marker that would pass the buffer's end goes to its first byte.
    if (start < 16 || start + 4 > sizeof t) start = 16;
    std::memcpy(reinterpret_cast<BYTE*>(&t) + start, marker, 4);
    t.write = start + 4;
    PostMessageA(reinterpret_cast<HWND>(static_cast<ULONG_PTR>(t.window)), WM_DFT_TRACE, 0, 0);
}

void ClearRetry(Link& l) {
    l.retryPending = false;
    l.retryCount = 0;
}

// Code 2 sets byte 3 to 1 and code 4 sets it to 0. Code 6 leaves byte 3 to the caller and keeps
// the retry state. Byte 1 also acts as a gate: HostEvent takes no event while it is nonzero. The
// adapter is not signalled here; that is left to Attention.
void Ack(Link& l, BYTE code) {
    l.w[0x02] = code;
    if (code != 6) l.w[0x03] = code == 2 ? 1 : 0;
    l.w[0x01] = 1;
    if (code != 6) ClearRetry(l);
}

void ReportCheck(Link& l, int ltIndex, BYTE classIndex, WORD code) {
    l.lt[ltIndex].checkIndex = classIndex;
    l.lt[ltIndex].checkCode = code;
}

void ReportToBlock(Link& l, WORD code, BYTE cls) {
    // The first check stays in the block until checkPresent is cleared, so a later one cannot
    // replace it before it has been read. ReportCheck's per-LT copy, by contrast, is overwritten
    // each time.
    if (l.sb.checkPresent) return;
    l.sb.checkCode = code;
    l.sb.checkPresent = 1;
    l.sb.checkClass = cls;
}

// By the addresses captured at link up: the window's own copy lies in the
// frame area, which every inbound frame overwrites.
int LtByAddress(Link& l, BYTE address) {
    if (address == 0xFF) return -1;
    for (int i = 0; i < 5; ++i) {
        if (l.lt[i].config != 2 && l.lt[i].address == address) return i;
    }
    return -1;
}

// ---- receive ring -------------------------------------------------------

void ResetRing(Link& l) {
    std::fill(std::begin(l.records), std::end(l.records), nullptr);
    l.readIndex = l.writeIndex = 0;
    l.writePos = 0;
    l.unit = nullptr;
    l.unitDone = l.unitTotal = 0;
}

// Returns space for a header and n bytes, or null when it cannot be given. A record is not split:
// with the write position at 12000 and n at 1000, 12000 + 1005 passes the span of 12286, so the
// record goes to position 0 and the tail stays unused.
BYTE* Reserve(Link& l, std::size_t n) {
    // A taken slot at the write index means all 128 slots are in use, even if bytes remain.
    if (!l.ring || l.records[l.writeIndex]) return nullptr;
    const std::size_t need = n + kRecordHeader;
    std::size_t pos = l.writePos;
    if (pos + need > kRingSpan) pos = 0;
    if (pos + need > kRingSpan) return nullptr;
    if (BYTE* oldest = l.records[l.readIndex]) {
        const std::size_t o = static_cast<std::size_t>(oldest - (l.ring + 2));
        // The upper bound is included: a record that would end exactly where the oldest one begins
        // is refused too.
        if (o >= pos && o <= pos + need) return nullptr;
    }
    BYTE* rec = l.ring + 2 + pos;
    l.writePos = pos + need;
    l.records[l.writeIndex] = rec;
    l.writeIndex = (l.writeIndex + 1) % kRingSlots;
    return rec;
}

void FreeOldest(Link& l) {
    l.records[l.readIndex] = nullptr;
    l.readIndex = (l.readIndex + 1) % kRingSlots;
}

WORD RecordLength(const BYTE* rec) {
    WORD n;
    std::memcpy(&n, rec + 3, 2);
    return n;
}

// Returns 0 when nothing waits, 1 when more of the unit follows and 2 with its last piece. A unit
// of kInMax + 10 bytes gives kInMax bytes with 1, then 10 bytes with 2. A unit without data gives
// 2 at once with length 0.
int Read(Link& l) {
    DL_IN_BUFFER& in = l.sb.in;
    if (!l.unit) {
        for (;;) {
            BYTE* rec = l.records[l.readIndex];
            if (!rec) return 0;
            // Records no longer marked full are dropped on the way to the next unit.
            if (rec[2]) break;
            FreeOldest(l);
        }
        l.unit = l.records[l.readIndex];
        in.lt = l.unit[0];
        in.frameFlag = l.unit[1];
        in.full = l.unit[2];
        l.unitTotal = RecordLength(l.unit);
        l.unitDone = 0;
    }
    const std::size_t n = std::min(l.unitTotal - l.unitDone, kInMax);
    std::memcpy(in.data, l.unit + kRecordHeader + l.unitDone, n);
    in.length = static_cast<WORD>(n);
    l.unitDone += n;
    if (l.unitDone < l.unitTotal) return 1;
    // The last piece frees the record's ring space at once.
    l.unit[2] = 0;
    l.unit = nullptr;
    FreeOldest(l);
    return 2;
}

// Frames the adapter reports at P with length n are taken only inside the
// frame area and when the ring could ever hold them.
bool FrameSound(std::uint16_t p, std::size_t n) {
    // The length n counts the frame's own 4 header bytes, so anything below 4 is malformed. The
    // added 10 matches the extra room both callers ask of Reserve.
    return p >= kFrameStart && p + n <= kFrameEnd && n >= 4 && n + 10 + kRecordHeader <= kRingSpan;
}

bool SessionControlUnit(Link& l, const BYTE* data, std::size_t n) {
    // The length test comes first because byte 14 is read last; a shorter unit is treated as
    // ordinary data.
    return n > 14 && l.sb.attribute == 0 && (data[5] & 0x0C) == 0x0C && (data[11] & 0x60) == 0x60 &&
           (data[14] == 0x31 || data[14] == 0x32);
}

// Moves a frame into a reserved record, acknowledges it and queues one hand-off. The copy has to
// come before the acknowledgement, which lets go of the frame area.
void ReceiveCopy(Link& l, BYTE* rec, std::uint16_t p, std::size_t n) {
    const BYTE* frame = l.w + p + 4;
    const std::size_t units = n - 4;
    rec[0] = l.w[0x42];
    rec[1] = l.w[p + 2];
    rec[2] = 1;
    std::size_t len = units;
    BYTE* data = rec + kRecordHeader;
    // In this mode a flagged unit is led by the last LT status code, so its stored length grows by
    // one: a frame length of 100 gives 96 data bytes and a record length of 97. The 10 spare bytes
    // reserved cover the addition.
    if (l.mode == 0xC0 && (rec[1] & 0x80)) {
        *data++ = l.lastLtStatus;
        ++len;
    }
    std::memcpy(data, frame, units);
    const WORD stored = static_cast<WORD>(len);
    std::memcpy(rec + 3, &stored, 2);
    if (SessionControlUnit(l, frame, units)) {
        // While this is set, event 8 does not send a waiting buffer directly. SendPump clears it
        // once the SNA layer has a unit to send.
        l.sessionControl = true;
        Ack(l, 6);
        l.w[0x03] = 0;
    } else {
        Ack(l, 4);
    }
    SetStatus(l, 0x04);
    ++l.unitsToHand;
    l.attentionPending = true;
}

void Receive(Link& l) {
    const std::uint16_t p = Get16(l.w, 0x40);
    // The two length bytes are read only if they lie inside the frame area. Otherwise the length
    // becomes 0, which FrameSound rejects.
    const std::size_t n = p + 2 <= kFrameEnd ? Get16(l.w, p) : 0;
    if (!FrameSound(p, n)) {
        // A malformed frame is acknowledged without being stored, so the adapter can go on to the
        // next event.
        Ack(l, 4);
        l.attentionPending = true;
        return;
    }
    BYTE* rec = Reserve(l, n + 10);
    if (!rec) {
        // With the ring full the frame is not acknowledged and stays in the window. Status bit
        // 0x01 makes Pass try again with this saved length once reads have freed space.
        l.savedLength = static_cast<WORD>(n);
        l.retryPending = l.statusRequest = true;
        SetStatus(l, 0x01);
        return;
    }
    ReceiveCopy(l, rec, p, n);
}

// ---- sending -------------------------------------------------------------

void BuildFrame(Link& l, int index, bool clearP3) {
    const DL_LT_BUFFER& b = l.sb.out[index];
    const std::uint16_t p = Get16(l.w, 0x40);
    const std::size_t n = std::min<std::size_t>(b.length, sizeof b.data);
    if (p < kFrameStart || p + 4 + n > kFrameEnd) return;
    Put16(l.w, p, n + 4);
    l.w[p + 2] = 0xC0;
    if (clearP3) l.w[p + 3] = 0;
    std::memcpy(l.w + p + 4, b.data, n);
}

void Advance(Link& l) { l.current = (l.current + 1) % 4; }

void RequestToSend(Link& l, BYTE address) {
    // One request is outstanding at a time. Event 10 clears the flag, so repeated pumps before
    // then write nothing.
    if (l.rtsOutstanding) return;
    l.rtsOutstanding = true;
    BYTE* w = l.w;
    w[0x07] = 0x22;
    w[0x08] = w[0x09] = w[0x0A] = w[0x0B] = 0;
    w[0x00] = 1;
    w[0x06] = address;
    Trace(l, "5555");
    Attention(l);
}

// One piece of a mode-0xC0 frame: the unit after its 9 header bytes.
void Append(Link& l) {
    DL_LT_BUFFER& b = l.sb.out[l.current];
    const std::uint16_t p = Get16(l.w, 0x40);
    if (b.full && p >= kFrameStart && p + 4 <= kFrameEnd) {
        b.full = 0;
        const std::size_t len = std::min<std::size_t>(b.length, sizeof b.data);
        // The 9 header bytes are dropped from each piece. Lengths of 109 and then 59 place 100 and
        // 50 bytes one after the other, and the frame length field goes from 104 to 154.
        std::size_t piece = len > 9 ? len - 9 : 0;
        const std::size_t room = kFrameEnd - (p + 4);
        // The frame ends at the frame area's end, whatever else is appended.
        piece = l.c0Placed < room ? std::min(piece, room - l.c0Placed) : 0;
        std::memcpy(l.w + p + 4 + l.c0Placed, b.data + 9, piece);
        l.c0Placed += piece;
        l.c0Total += piece;
        Put16(l.w, p, l.c0Total + 4);
        l.w[p + 2] = 0xC0;
        l.w[p + 3] = 0;
    }
    Advance(l);
}

bool AnyOutFull(Link& l) {
    for (auto& b : l.sb.out) {
        if (b.full) return true;
    }
    return false;
}

// Outside mode 0xC0 this only asks to send; the frame itself is built when event 10 arrives. In
// mode 0xC0 it adds a piece for each call while the grant lasts.
void SendPump(Link& l) {
    if (!l.w) return;
    if (l.mode == 0xC0) {
        if (!l.sb.grant) return;
        if (l.sb.lastPiece) {
            // The last piece uses up the grant. The frame is completed before the acknowledgement
            // and the signal, and the placed count returns to 0 so the next frame starts at the
            // front.
            l.sb.grant = l.sb.lastPiece = l.sb.ltEvent = 0;
            ClearRetry(l);
            Append(l);
            l.c0Placed = l.c0Total = 0;
            Ack(l, 4);
            Trace(l, "4444");
            Attention(l);
        } else {
            Append(l);
        }
        if (!AnyOutFull(l)) ClearStatus(l, 0x02);
        return;
    }
    const DL_LT_BUFFER& b = l.sb.out[l.current];
    if (!b.full) {
        ClearStatus(l, 0x02);
        return;
    }
    // A unit answering the session-control request is the LT's next
    // outbound unit, sent the usual way.
    l.sessionControl = false;
    ClearRetry(l);
    ClearStatus(l, 0x02);
    RequestToSend(l, b.lt);
}

// ---- events ----------------------------------------------------------------

void CheckReport(Link& l, BYTE qualifier) {
    const BYTE index = qualifier == 1 ? 1 : qualifier == 3 ? 3 : qualifier == 49 ? 0 : 2;
    // The check code is three decimal digits, one per nibble: bytes 0x05 and 0x19 give 5 * 100 + 1
    // * 10 + 9 = 519. Qualifier 49 reports code 0 whatever the bytes hold.
    WORD code = static_cast<WORD>((l.w[0x47] & 0x0F) * 100 + (l.w[0x48] >> 4) * 10 + (l.w[0x48] & 0x0F));
    if (index == 0) code = 0;
    ReportCheck(l, 0, index, code);
    static constexpr BYTE kClass[] = {0x11, 0x11, 0x10, 0x12};
    ReportToBlock(l, code, kClass[index]);
    Ack(l, 4);
}

// Captures mode, attribute and addresses, then writes the activation command for the configured
// LTs. LinkEvent marks the attention as pending, so acknowledgement and command go out under one
// signal.
void LinkUp(Link& l) {
    BYTE* w = l.w;
    l.mode = l.sb.mode = w[0x51] & 0xC0;
    l.sb.attribute = w[0x7F];
    for (int i = 0; i < 5; ++i) l.lt[i].address = w[0x54 + i];
    Ack(l, 4);
    w[0x07] = 0x28;
    w[0x08] = 1;
    BYTE first = 0, second = 0;
    for (int i = 0; i < 5; ++i) {
        // LT 0 is bit 0x80 and LT 4 is bit 0x08. If only LTs 0 and 2 are configured and have
        // addresses, the first mask is 0xA0; if LT 2 has config 1, the second mask is 0x20.
        const BYTE bit = static_cast<BYTE>(0x80 >> i);
        if (l.lt[i].config == 2) continue;
        // A configured LT without an address is reported with code 0 and left out of both masks;
        // the others still come up.
        if (l.lt[i].address == 0xFF) {
            ReportCheck(l, i, 0, 0);
            ReportToBlock(l, 0, 0);
            continue;
        }
        first |= bit;
        if (l.lt[i].config == 1) second |= bit;
    }
    w[0x09] = l.lastMask = first;
    w[0x0A] = second;
    w[0x0B] = 0;
    w[0x06] = 0xFF;
    w[0x00] = 1;
    Trace(l, "1111");
}

void LinkEvent(Link& l) {
    const BYTE q = l.w[0x46];
    switch (q) {
    case 1: case 2: case 3: case 48: case 49: CheckReport(l, q); break;
    case 16: LinkUp(l); break;
    case 32:
        // The link data has to be saved first: the identification bytes written next cover 0x80 to
        // 0x97 and so overwrite its ten bytes at 0x82.
        std::memcpy(l.linkData, l.w + 0x82, sizeof l.linkData);
        std::memcpy(l.w + 0x80, kIdentify, sizeof kIdentify);
        Ack(l, 4);
        break;
    case 64: {
        const int i = LtByAddress(l, l.w[0x42]);
        if (i >= 0) l.lt[i].flagA = l.lt[i].flagB = true;
        Ack(l, 4);
        break;
    }
    default: Ack(l, 4); break;
    }
    l.attentionPending = true;
}

void LtStatus(Link& l) {
    const int i = LtByAddress(l, l.w[0x42]);
    const BYTE code = l.w[0x46];
    // Kept for every code, even one that is not recorded below, because ReceiveCopy puts it in
    // front of flagged units.
    l.lastLtStatus = code;
    l.attentionPending = true;
    // A status for an address no LT has is acknowledged and not recorded.
    if ((code != 0xF6 && code != 0xF2) || i < 0) {
        Ack(l, 4);
        return;
    }
    Ack(l, 6);
    l.w[0x03] = 0;
    DL_STATUS_BLOCK& sb = l.sb;
    // A preset aid is used as it stands. With none, 0x60 becomes both the aid and the preset, so
    // later events for this LT find it there.
    if (sb.aidPreset[i]) {
        sb.aid[i] = sb.aidPreset[i];
    } else {
        sb.aid[i] = sb.aidPreset[i] = 0x60;
    }
    sb.ltEvent = 1;
    SetStatus(l, 0x08);
    ++l.ltEventsToHand;
    if (code == 0xF2) {
        sb.action[i] = 0;
        sb.seenF2[i] = 1;
    } else if (l.lt[i].config == 1) {
        sb.action[i] = 15;
    } else {
        sb.action[i] = 10;
        sb.state10[i] = 1;
    }
    // newsLt names one LT, with 0xFF for none. The first LT to report takes it; another LT
    // reporting while it is taken is only marked pending, and a repeat from the named LT changes
    // nothing.
    if (sb.newsLt != i) {
        sb.newsPending[i] = 1;
        if (sb.newsLt == 0xFF) sb.newsLt = static_cast<BYTE>(i);
    }
}

void HostEvent(Link& l) {
    // The previous acknowledgement is still in the window; a new one would overwrite it.
    if (l.w[0x01] != 0) return;
    switch (l.w[0x44]) {
    case 1: case 11:
        Ack(l, 4);
        l.attentionPending = true;
        break;
    case 2: LinkEvent(l); break;
    case 3: Receive(l); break;
    case 6: LtStatus(l); break;
    case 7: {
        const int i = LtByAddress(l, l.w[0x42]);
        // An accepted request gets code 2 and raises ltRequest, which DL_LT_ANSWER later clears.
        // Requests from other LTs, or while they are not accepted, get the plain code 4.
        if (i >= 0 && l.lt[i].config == 1 && l.sb.acceptLtRequests) {
            Ack(l, 2);
            l.sb.ltRequest = 1;
        } else {
            Ack(l, 4);
        }
        l.attentionPending = true;
        break;
    }
    case 8:
        // In mode 0xC0 the acknowledgement is held back until SendPump has placed the last piece.
        // In the other modes a waiting buffer is sent right here, without a request to send.
        if (l.mode == 0xC0) {
            l.sb.grant = 1;
        } else if (!l.sessionControl && l.sb.out[l.current].full) {
            l.sb.out[l.current].full = 0;
            BuildFrame(l, l.current, false);
            Advance(l);
            Ack(l, 4);
            l.attentionPending = true;
        }
        l.retryPending = l.statusRequest = true;
        break;
    case 10:
        if (l.mode != 0xC0) {
            DL_LT_BUFFER& b = l.sb.out[l.current];
            // Only a buffer that holds a unit becomes a frame.
            if (b.full) {
                b.full = 0;
                BuildFrame(l, l.current, true);
                Advance(l);
            }
            // Advance has moved on, so this looks at the following buffer. If it is full, status
            // bit 0x02 makes Pass pump it, and the cleared rtsOutstanding lets that new request
            // through.
            if (l.sb.out[l.current].full) {
                SetStatus(l, 0x02);
            } else {
                ClearStatus(l, 0x02);
            }
        }
        Ack(l, 4);
        l.rtsOutstanding = false;
        l.attentionPending = true;
        break;
    default: break;  // 4, 5, 9: nothing, no acknowledgement
    }
}

void ServiceInterrupts(Link& l) {
    if (l.serviceBusy) return;
    l.serviceBusy = true;
    for (int round = 0; round < kServiceRounds; ++round) {
        const BYTE v = In(l, 0);
        Out(l, 0, v);
        if (v & 0x01) {
            // Bit 0x01 is served before the others. Bit 0x02 needs no action, but like 0x01 and
            // 0x08 it brings another round; the loop ends when none of the three is set.
            HostEvent(l);
        } else if (v & 0x02) {
        } else if ((v & 0x08) && l.w[0x26] == 0) {
            l.statusRequest = true;
        }
        if (l.attentionPending) {
            l.attentionPending = false;
            Attention(l);
        }
        if (!(v & 0x0B)) break;
    }
    l.serviceBusy = false;
}

void RetryStep(Link& l) {
    if (!l.retryPending) return;
    if (l.retryCount >= 5) {
        if (l.statusRequest) {
            BYTE* w = l.w;
            w[0x20] = 0xFF;
            w[0x21] = 2;
            w[0x22] = w[0x23] = w[0x24] = w[0x25] = 0;
            w[0x26] = 1;
            Attention(l);
            l.statusRequest = false;
            l.retryCount = 0;
        }
    } else if (l.retryCount > 0) {
        --l.retryCount;
    }
}

// One complete service pass: adapter events first, then waiting sends and a held-back frame, then
// the hand-offs. It runs under the lock throughout, so commands from other threads wait until it
// is done.
void Pass(Link& l) {
    std::lock_guard g(l.lock);
    if (!l.w) return;
    ServiceInterrupts(l);
    if (l.retryBusy) return;
    l.retryBusy = true;
    RetryStep(l);
    l.retryBusy = false;
    // Each pending bit gets one try per pass, so a full ring or an awaited
    // grant ends the pass instead of spinning under the lock.
    bool pumped = false, received = false;
    for (;;) {
        if ((Status(l) & 0x02) && !pumped) {
            pumped = true;
            SendPump(l);
        }
        if ((Status(l) & 0x01) && !received) {
            received = true;
            // The frame address is read afresh, so it is checked again together with the saved
            // length before anything is copied.
            const std::uint16_t p = Get16(l.w, 0x40);
            if (!FrameSound(p, l.savedLength)) {
                ClearStatus(l, 0x01);
                Ack(l, 4);
                Attention(l);
            } else if (BYTE* rec = Reserve(l, l.savedLength + 10)) {
                ClearStatus(l, 0x01);
                l.retryCount = 0;
                l.statusRequest = false;
                ReceiveCopy(l, rec, p, l.savedLength);
                // ReceiveCopy asked for an attention, but the service loop that would send it has
                // already run. It is sent here and the mark taken back so it is not sent twice.
                l.attentionPending = false;
                Attention(l);
            }
        }
        for (;;) {
            // Units go before LT events. Status bit 0x40 tells Do_Int which it is being called
            // for: clear for a unit, set for an LT event.
            if (l.unitsToHand) {
                ClearStatus(l, 0x40);
                l.doInt(0);
                --l.unitsToHand;
            } else if (l.ltEventsToHand) {
                SetStatus(l, 0x40);
                l.doInt(0);
                --l.ltEventsToHand;
            } else {
                break;
            }
        }
        // Do_Int may have set bit 0x02 after queuing a unit, so the status is read again. If the
        // pump has not yet run in this pass, the new work is done now instead of 20 ms later.
        const BYTE s = Status(l);
        if (!((s & 0x02) && !pumped) && !((s & 0x01) && !received)) break;
    }
}

// ---- poll thread -----------------------------------------------------------

DWORD WINAPI PollThread(LPVOID) {
    Link& l = L();
    while (l.run.load()) {
        // The event is set only to stop the thread, so in normal running the wait times out and
        // serves as the 20 ms period. The flag is tested again afterwards so that a stop does not
        // start one more pass.
        WaitForSingleObject(l.event, 20);
        if (!l.run.load()) break;
        Pass(l);
    }
    return 0;
}

void StartPollThread(Link& l) {
    if (l.thread) return;  // a start after a refused start keeps it
    l.event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    if (!l.event) return;
    // Set before the thread exists; a thread that started first would find it false and end at
    // once.
    l.run = true;
    l.thread = CreateThread(nullptr, 0, PollThread, nullptr, 0, nullptr);
    if (!l.thread) {
        l.run = false;
        CloseHandle(l.event);
        l.event = nullptr;
        return;
    }
    SetThreadPriority(l.thread, THREAD_PRIORITY_TIME_CRITICAL);
}

// Never from the poll thread, and never holding the link lock.
void StopPollThread(Link& l) {
    if (!l.thread) return;
    l.run = false;
    SetEvent(l.event);
    // Pass needs the link lock, so a caller holding it would wait here for a thread that is itself
    // waiting for the lock.
    WaitForSingleObject(l.thread, INFINITE);
    CloseHandle(l.thread);
    CloseHandle(l.event);
    l.thread = l.event = nullptr;
}

// ---- commands ----------------------------------------------------------------

WORD Open(Link& l, const DL_OPEN_PARMS* p) {
    if (l.linkState != 1 || !p) return 1;
    l.base = p->ioBase;
    l.segment = p->segment;
    Out(l, 7, static_cast<BYTE>(l.segment >> 8));
    In(l, 7);
    // The segment becomes a linear address: 0xCE00 * 16 = 0xCE000. The page register at port 7
    // takes its high byte, 0xCE.
    TVHW_MAPREQ request{l.base, static_cast<DWORD>(l.segment) * 16};
    void* window = nullptr;
    if (VavaZizavMapMemory(&request, &window) != 0 || !window) return 1;
    if (In(l, 7) == 0xFF) {
        VavaZizavUnMapMemory();
        return 1;
    }
    for (int i = 0; i < 5; ++i) l.lt[i].config = p->ltConfig[i];
    l.ringMemory = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, kRingBytes);
    l.ring = l.ringMemory ? static_cast<BYTE*>(GlobalLock(l.ringMemory)) : nullptr;
    if (!l.ring) {
        if (l.ringMemory) GlobalFree(l.ringMemory);
        l.ringMemory = nullptr;
        VavaZizavUnMapMemory();
        return 1;
    }
    l.w = static_cast<BYTE*>(window);
    ResetRing(l);
    l.linkState = 2;
    return 0;
}

void FreeRing(Link& l) {
    if (!l.ringMemory) return;
    GlobalUnlock(l.ringMemory);
    GlobalFree(l.ringMemory);
    l.ringMemory = nullptr;
    l.ring = nullptr;
    // Clears the slot pointers and any half-read unit, which would otherwise point into the freed
    // memory.
    ResetRing(l);
}

// Resets the adapter, clears the window and starts polling. The caller holds the lock throughout,
// so no pass touches the window before the link is set up.
void Start(Link& l) {
    if (l.open || l.startState == 10 || !l.w) return;
    l.unitsToHand = 0;
    l.startState = 10;
    BYTE* w = l.w;
    const BYTE page = static_cast<BYTE>(l.segment >> 8);
    Out(l, 4, 0x82);
    Out(l, 0, In(l, 0));
    Out(l, 6, 0xFE);
    Out(l, 7, page);
    const bool differs = In(l, 7) != page;
    std::memset(w, 0, 0xA4);
    // Tells the adapter whether the page register read back the value written to it.
    w[0x10] = differs ? 0x10 : 0x20;
    w[0x0C] = 2;
    w[0x20] = 0xFF;
    static constexpr BYTE kTerminal[] = {0xF6, 0xF6, 0xF5, 0xF0, 0x11};
    std::memcpy(w + 0x80, kTerminal, sizeof kTerminal);
    w[0x45] = 0;
    Out(l, 4, In(l, 4) & 0xFE);
    std::memset(w + kFrameStart, 0, kFrameEnd - kFrameStart + 1);
    Out(l, 6, 0xFE);
    In(l, 0);
    Out(l, 0, 0xFF);
    In(l, 0);
    // Whole seconds are compared, so the wait lasts between about one and two seconds: begun at
    // 100.9 it counts from 100 and ends at 102.
    const std::time_t before = std::time(nullptr);
    while (std::time(nullptr) < before + 2) Sleep(50);
    Out(l, 4, 0x83);
    StartPollThread(l);
    l.serviceBusy = false;
    l.open = true;
    const WORD code = Get16(w, 0x52);
    // These two codes refuse the start and put startState back, so DL_START can be given again.
    // Any other nonzero code is reported but leaves the link open.
    if (code == 0x0207 || code == 0x0211) {
        l.open = false;
        l.startState = 0;
    }
    if (code) {
        ReportCheck(l, 0, 1, code);
        ReportToBlock(l, code, 0x11);
    }
}

// The first half of a close, under the lock; the caller then stops the
// poll thread without it and unmaps.
void CloseCommand(Link& l) {
    BYTE* w = l.w;
    w[0x07] = 0x28;
    w[0x08] = 2;
    // The mask last written by LinkUp or LtCommand.
    w[0x09] = l.lastMask;
    w[0x0A] = w[0x0B] = 0;
    w[0x00] = 0xFF;
    Attention(l);
    Out(l, 4, 0x82);
    l.open = false;
}

void Close(Link& l, std::unique_lock<std::recursive_mutex>& held) {
    if (!l.w) return;
    CloseCommand(l);
    held.unlock();
    StopPollThread(l);
    held.lock();
    // The lock was free while the thread was ending, so another caller may have completed a close
    // in the meantime; the window is unmapped only if it is still there.
    if (l.w) {
        VavaZizavUnMapMemory();
        l.w = nullptr;
    }
    FreeRing(l);
}

// Activates or deactivates a single LT: index 2 gives bit 0x20. The second mask is filled only
// when an LT of config 1 is activated.
void LtCommand(Link& l, DWORD index, bool activate) {
    BYTE* w = l.w;
    const BYTE bit = static_cast<BYTE>(0x80 >> index);
    w[0x07] = 0x28;
    w[0x08] = activate ? 1 : 2;
    w[0x09] = bit;
    w[0x0A] = activate && l.lt[index].config == 1 ? bit : 0;
    w[0x0B] = 0;
    w[0x06] = 0xFF;
    w[0x00] = 1;
    l.lastMask = bit;
    Attention(l);
    Trace(l, activate ? "2222" : "3333");
}

}  // namespace

// Only the low 16 bits of the code count, taken as signed. The first group of commands can be
// given with no window mapped, as each either does not need it or tests for it. Unknown codes
// return 0.
WORD DLEntry(DWORD code, DWORD value, void* pointer, DWORD) {
    Link& l = L();
    std::unique_lock held(l.lock);
    switch (static_cast<std::int16_t>(code)) {
    case DL_GET_STATUS_BLOCK:
        // The caller gets the address of the live block, not a copy, and it stays valid while the
        // library is loaded. Asking for it also turns tracing off.
        if (pointer) *static_cast<void**>(pointer) = &l.sb;
        l.trace.on = 0;
        return 0;
    case DL_GET_TRACE_BLOCK:
        if (pointer) *static_cast<void**>(pointer) = &l.trace;
        return 0;
    case DL_OPEN: return Open(l, static_cast<const DL_OPEN_PARMS*>(pointer));
    case DL_CLOSE: Close(l, held); return 0;
    case DL_RESET_RING: ResetRing(l); return 0;
    case DL_START: Start(l); return 0;
    case DL_READ: return static_cast<WORD>(Read(l));
    case DL_SEND: SendPump(l); return 0;
    case DL_CLEAR_OPEN: l.open = false; return 0;
    case DL_CLOSE_IF_OPEN:
        if (l.open) Close(l, held);
        l.open = false;
        return 0;
    case DL_GET_LINK_DATA:
        if (pointer) std::memcpy(pointer, l.linkData, sizeof l.linkData);
        return 0;
    case DL_GET_LT_ADDRESSES:
        if (pointer) {
            for (int i = 0; i < 5; ++i) static_cast<BYTE*>(pointer)[i] = l.lt[i].address;
        }
        return 0;
    default: break;
    }
    // The commands below write to the window without testing it themselves.
    if (!l.w) return 0;
    switch (static_cast<std::int16_t>(code)) {
    case DL_LT_ANSWER: {
        BYTE* w = l.w;
        w[0x07] = 0x26;
        w[0x08] = 2;
        w[0x09] = static_cast<BYTE>(value);
        w[0x0A] = w[0x0B] = 0;
        w[0x00] = 1;
        w[0x06] = 0xFF;
        l.sb.ltRequest = 0;
        Trace(l, "6666");
        Attention(l);
        return 0;
    }
    case DL_REQUEST_TO_SEND: RequestToSend(l, static_cast<BYTE>(value)); return 0;
    case DL_ACTIVATE_LT:
    case DL_DEACTIVATE_LT:
        // Only the five LT records exist.
        if (value <= 4) LtCommand(l, value, static_cast<std::int16_t>(code) == DL_ACTIVATE_LT);
        return 0;
    default: return 0;
    }
}

// Runs the poll thread's pass on the caller's own thread; the link lock keeps the two from
// overlapping.
void DFTTimeProc(void) { Pass(L()); }

namespace {

// Fails the load unless Do_Int can be found, so Pass can call doInt without testing it. A failure
// releases what was taken up to that point.
BOOL AttachLink(HINSTANCE instance) {
    Link& l = L();
    if (!l.stack.Attach(instance)) return FALSE;
    // Do_Int comes from the SNA layer that loads this link.
    HMODULE sna = GetModuleHandleA("TVSNALINK.DLL");
    bool loaded = false;
    if (!sna) {
        UINT mode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
        sna = LoadLibraryA("TVSNALINK.DLL");
        SetErrorMode(mode);
        loaded = sna != nullptr;
    }
    // Do_Int is looked up by ordinal 4, not by name.
    auto proc = sna ? reinterpret_cast<DoIntProc>(GetProcAddress(sna, MAKEINTRESOURCE(4))) : nullptr;
    if (!proc) {
        if (loaded) FreeLibrary(sna);
        l.stack.Detach();
        return FALSE;
    }
    // Kept only if this call loaded the module, so DetachLink frees just the reference taken here.
    l.snaLink = loaded ? sna : nullptr;
    l.doInt = proc;
    l.linkState = 1;
    l.base = TVHW_DEFAULT_PORT;
    l.segment = 0xCE00;
    return TRUE;
}

void DetachLink() {
    Link& l = L();
    // Polling has to end before the window is unmapped and the ring freed, since a pass uses both.
    // The SNA layer's module goes after that, as a pass also calls into it.
    StopPollThread(l);
    if (l.w) VavaZizavUnMapMemory();
    l.w = nullptr;
    FreeRing(l);
    if (l.snaLink) FreeLibrary(l.snaLink);
    l.snaLink = nullptr;
    l.stack.Detach();
}

BOOL WINAPI DftLinkMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return AttachLink(instance);
    if (reason == DLL_PROCESS_DETACH) DetachLink();
    return TRUE;
}

}  // namespace

TV_MODULE_ENTRY(DftLinkMain);
