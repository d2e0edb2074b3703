// The SNA layer's own state: the link-wide record, the session contexts and
// the helpers the command, event, inbound and outbound files share.
#pragma once

#include "tvdftlink.h"
#include "tvsnalink.h"
#include "tvstackcheck.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace sna {

using DLEntryProc = WORD (*)(DWORD, DWORD, void*, DWORD);

constexpr int kSessions = 256;
constexpr int kLtArray = 20;  // per-LT arrays of the status block
constexpr int kSlots = 20;    // deferred-response slots of a kind-1 session
constexpr std::size_t kReassembly = 4101;
constexpr std::size_t kMaxUnit = 4096;
constexpr int kTries = 100;
constexpr UINT kTickMs = 55;
constexpr std::size_t kStatusBytes = 2368;

// Status block offsets used by name.
enum : int {
    SB_STATUS = 0,
    SB_MODE = 2,
    SB_CHAIN_POS = 4,
    SB_C0_RTS = 5,
    SB_C0_LAST = 6,
    SB_C0_GRANT = 7,
    SB_TIMER9 = 9,
    SB_TIMER10 = 10,
    SB_TIMER11 = 11,
    SB_AID = 13,
    SB_NEWS_LT = 33,
    SB_ACTION = 34,
    SB_SEEN_F2 = 54,
    SB_STATE10 = 74,
    SB_SF_PENDING = 94,
    SB_AID_PRESET = 114,
    SB_NEWS = 134,
    SB_ADDRESS = 154,
    SB_OUT = 237,
    SB_OUT_SIZE = 272,
    SB_IN = 1325,
    SB_CHECK_CODE = 2364,
    SB_CHECK_PRESENT = 2366,
    SB_CHECK_CLASS = 2367,
};

struct Slot {
    BYTE reply[14];
    BYTE definite;
};

// A session context, kept in moveable, zero-filled global memory. Plain
// bytes and numbers only: it is zeroed and copied as a block.
struct Session {
    DWORD sendPermission;  // first word: consumed by the slow timer
    BYTE inUse;
    BYTE ltIndex;  // coax
    BYTE luAddress;  // 802.2
    BYTE linkType;
    BYTE kind;  // 0, 1, 2 (ended)
    BYTE piuTrace;
    DWORD value;
    // BIND parameters (BIND RU bytes 2-14) and what is read from them.
    BYTE bind[13];
    BYTE pacingWindow;
    BYTE luType;
    BYTE dataTraffic;  // 0 reset, 1 bound or cleared, 2 active
    BYTE activation;   // 1 ACTLU awaited, 2 not bound, 3 bound
    BYTE direction;    // 0 free, 1 change direction with data, 3 busy
    BYTE bracket;      // 0 between, 1 in a bracket, 2 BID accepted
    BYTE maySend;
    BYTE sendPermMark;
    BYTE partner;  // 1 SSCP, 2 primary LU
    BYTE hostAddress;
    WORD seqNormal, seqExpedited;
    BYTE lastRh[3];
    BYTE category, pi, responseAsked, segment;
    BYTE eciSeen, ebiSeen, bcebSeen;
    WORD pendingSense;
    BYTE up;
    BYTE signal1, signal2;
    BYTE signalOutstanding, signalAnswerPending;
    BYTE pacingCount, piDue;
    WORD value1, value2;
    BYTE hadUnit;  // a unit or action went out on this session
    BYTE lastB;    // b of the last slow-timer report
    // Chain of outbound pieces: the TH and RH kept from the first piece.
    BYTE chainTh[6], chainRh[3];
    HGLOBAL slotMemory;
    Slot* slots;
    BYTE readIndex, writeIndex, kept;
    BYTE deferredPacing;  // 0xFF: not pacing
};
static_assert(std::is_trivially_copyable_v<Session>);

struct Link {
    // Per link type: library, entry, status block.
    HMODULE library[2] = {};
    DLEntryProc entry[2] = {};
    BYTE* sb[2] = {};
    HGLOBAL openBlock[2] = {};
    DL_TRACE_BLOCK* trace = nullptr;

    HMODULE core = nullptr;
    SNACORE_REPORT report = nullptr;
    SNACORE_TRACE traceEntry = nullptr;

    HWND window = nullptr;
    bool stopped = true;
    bool inboundBusy = false, outboundBusy = false;
    std::atomic<BYTE> repost4106{0}, repost4107{0};
    UINT_PTR tick = 0, slow = 0;
    bool timersRunning = false, tickBusy = false;
    int tickCount = 0;
    DWORD lastCommand = 0;
    HGLOBAL reassemblyMemory = nullptr;
    BYTE* reassembly = nullptr;
    bool held = false;  // a unit waits in the reassembly buffer for a free outbound buffer
    BYTE activeLu[255] = {};
    BYTE ltAddresses[5] = {};
    const BYTE* sfData = nullptr;
    int sfTotal = 0, sfPosition = 0;

    // Configuration.
    int linkType = 0;
    bool refreshLt = false;
    bool llTrace = false;
    WORD port = 0x2D0, segment = 0xCE00;
    BYTE llcParms[13] = {};
    BYTE llcValue = 0;
    WORD frameSize = 521;
    BYTE frameCode = 8;

    bool kind1Chain = false, shutcDeferred = false;
    BYTE kind1LuType = 3;
    int current = 0;  // current outbound buffer (coax 0-3)

    HGLOBAL sessionMemory[kSessions] = {};
    Session* sessions[kSessions] = {};

    tvstack::StackWindowCheck stack{};
};

Link& L();

// ---- helpers shared by the files -------------------------------------------

inline std::uint16_t Get16(const BYTE* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Put16(BYTE* p, std::uint16_t v) { std::memcpy(p, &v, 2); }

// Status byte 0 is shared with the data link's poll thread.
inline BYTE Status(BYTE* sb) { return __atomic_load_n(sb, __ATOMIC_SEQ_CST); }
inline void SetStatus(BYTE* sb, BYTE bits) { __atomic_fetch_or(sb, bits, __ATOMIC_SEQ_CST); }
inline void ClearStatus(BYTE* sb, BYTE bits) { __atomic_fetch_and(sb, static_cast<BYTE>(~bits), __ATOMIC_SEQ_CST); }

// One data-link command; the code is kept as the last one issued.
WORD DL(Link& l, int type, DWORD code, DWORD value = 0, void* pointer = nullptr);
// Repeated while it answers -1, at most 100 times, then reported (23108).
WORD DLRetry(Link& l, int type, DWORD code, DWORD value = 0, void* pointer = nullptr, DWORD session = 0);

Session* Get(Link& l, int session);
Session* SetUp(Link& l, int session);  // a fresh context when it had none
void GiveSlots(Session* s, bool kind1);
void ResetSession(Session* s);  // the session state of a fresh context
int LtIndex(const Link& l, const Session* s, int session);  // the status arrays' index, -1 when out of range

int Report(Link& l, DWORD code, DWORD session, DWORD a = 0, DWORD b = 0, DWORD c = 0, ULONG_PTR d = 0,
           ULONG_PTR data = 0);
void TraceUnit(Link& l, DWORD code, int session, const BYTE* record);

// Notifications; a failed post is counted for a later try.
void Post4106(Link& l, WPARAM wParam);
void Post4107(Link& l, WPARAM wParam);
bool PostCounted(Link& l, UINT message, WPARAM wParam);

void StartSlowTimer(Link& l, UINT ms);
void StartTick(Link& l);
void KillTimers(Link& l);
void Stop(Link& l);

// Inbound processing of one unit (14.124); outbound processing (14.125).
void Inbound(Link& l, int type);
void Outbound(Link& l);
// Processing of one received record; public to the fuzz target through the
// test hook.
void ProcessRecord(Link& l, int type, BYTE* record);

// Outbound helpers used by the inbound side.
BYTE* OutBuffer(Link& l, int type);
void SendBuffer(Link& l, int type, int session);
void QueueAction(Link& l, int session, BYTE code, BYTE aid, WORD value1, WORD value2, int count);

// comm_SNA codes of the outbound side.
SHORT LlcSession(Link& l, int session, DWORD b, bool open, DWORD kind, DWORD trace, BYTE address);
SHORT CoaxStart(Link& l, int session, DWORD b, DWORD lt, DWORD kind, DWORD trace);
SHORT CoaxEnd(Link& l, int session, DWORD b);
SHORT Enter(Link& l, int session, DWORD b, DWORD c);
SHORT TogglePartner(Link& l, int session);
SHORT Signal(Link& l, int session);
SHORT ClearFlags(Link& l, int session);
SHORT Attention(Link& l, int session);
SHORT Structured(Link& l, int session, const BYTE* data);
SHORT Release(Link& l, int session, int count);
SHORT UnbindRequest(Link& l, int session);

}  // namespace sna
