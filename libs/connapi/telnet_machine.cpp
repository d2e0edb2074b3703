// Telnet receive machine and option policy.
//
// Only changes of an option's state are answered (a request to enter a mode
// already in force, or to leave one already left, gets no reply), so two
// peers can never answer each other forever. Refusals of a request to turn an
// option on are always answered: the peer waits for them.
#include "telnet_machine.h"

#include "texts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace connapi {

namespace {

constexpr DWORD kStateData = 0;
constexpr DWORD kStateIac = 255;
constexpr DWORD kStateSbOption = 250;
// Inside a subnegotiation that is not (or no longer) of interest.
constexpr DWORD kStateSbSkip = 256;

constexpr UINT kIdsUnknownOption = 1600;
constexpr UINT kIdsNegotiationRecv = 1601;
constexpr UINT kIdsNegotiationSend = 1602;
constexpr UINT kIdsTelnetCommand = 1603;
constexpr UINT kIdsAbortOutput = 1606;
constexpr UINT kIdsUnknownVerb = 3005;
constexpr UINT kIdsOptionBase = 4000;

struct VerbText {
    BYTE verb;
    UINT id;
};
constexpr VerbText kVerbTexts[] = {{kDO, 3000}, {kDONT, 3001}, {kWILL, 3002}, {kWONT, 3003}, {kSubSend, 3004}};

constexpr std::size_t kMaxTerminalName = 126;

// Appends `b`, doubled when it is IAC (inside a subnegotiation).
void PutEscaped(std::vector<BYTE>& out, BYTE b) {
    out.push_back(b);
    if (b == kIAC) out.push_back(kIAC);
}

// At a 0xFF in a data run: a doubled one is one data byte and the run goes
// on behind it (true); otherwise it starts a command, or is the read's last
// byte, and stays for the byte path (false).
inline bool PastDoubledIac(const BYTE*& at, const BYTE* end, BYTE*& put) {
    if (end - at < 2 || at[1] != kIAC) return false;
    *put++ = kIAC;
    at += 2;
    return true;
}

#if defined(__SSE2__)
// Moves the data run at `at` to `put`, a block at a time, a doubled 0xFF
// kept inside it as one, until a command's 0xFF or fewer than a block are
// left. A block without 0xFF is stored whole (never ahead of the input still
// to read, as the output does not outrun it), a block with one up to it. The
// output written in place trails the input by the bytes taken out so far:
// once that lag and the bytes before the 0xFF make a whole block, the whole
// block is stored too, its bytes past the 0xFF landing on input already read
// and output still to come; before, byte by byte forwards, which is right
// for an output a little behind its input. Output apart from its input
// never meets it.
void DataRun16(const BYTE*& atRef, const BYTE* end, BYTE*& putRef, bool inPlace) {
    const BYTE* at = atRef;
    BYTE* put = putRef;
    const __m128i iacs = _mm_set1_epi8(static_cast<char>(kIAC));
    while (end - at >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, iacs));
        if (mask == 0) {
            if (put != at) _mm_storeu_si128(reinterpret_cast<__m128i*>(put), v);
            put += 16;
            at += 16;
            continue;
        }
        const int k = __builtin_ctz(static_cast<unsigned>(mask));
        if (!inPlace || (at - put) + k >= 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(put), v);
        else if (put != at)
            for (int i = 0; i < k; ++i) put[i] = at[i];
        put += k;
        at += k;
        if (!PastDoubledIac(at, end, put)) break;
    }
    atRef = at;
    putRef = put;
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline void Store32(BYTE* to, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}
__attribute__((target("avx2"))) inline void Store16(BYTE* to, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm256_castsi256_si128(v));
}

// The same, sixty-four bytes at a time (the rest sixteen at a time), on
// processors that have AVX2; of the blocks that hold the bytes before the
// 0xFF, each is stored whole (or its first half) where that may be, the rest
// byte by byte.
__attribute__((target("avx2"))) void DataRun64(const BYTE*& atRef, const BYTE* end, BYTE*& putRef, bool inPlace) {
    const BYTE* at = atRef;
    BYTE* put = putRef;
    const __m256i iacs = _mm256_set1_epi8(static_cast<char>(kIAC));
    bool command = false;
    while (end - at >= 64) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        const std::uint64_t mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, iacs))) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v1, iacs))))
                << 32;
        if (mask == 0) {
            if (put != at) {
                Store32(put, v0);
                Store32(put + 32, v1);
            }
            put += 64;
            at += 64;
            continue;
        }
        const int k = __builtin_ctzll(mask);
        // What may be written at `put`: the output must not reach the input
        // at the 0xFF, which is read next.
        const std::ptrdiff_t room = inPlace ? (at - put) + k : 64;
        if (put != at) {
            int i = 0;
            if (k > 32) {
                Store32(put, v0);  // room > 32
                i = 32;
                if (room >= 64) {
                    Store32(put + 32, v1);
                    i = k;
                } else if (room >= 48) {
                    Store16(put + 32, v1);
                    i = 48;
                }
            } else if (room >= 32) {
                Store32(put, v0);
                i = k;
            } else if (room >= 16) {
                Store16(put, v0);
                i = 16;
            }
            for (; i < k; ++i) put[i] = at[i];
        }
        put += k;
        at += k;
        if (!PastDoubledIac(at, end, put)) {
            command = true;
            break;
        }
    }
    if (!command) DataRun16(at, end, put, inPlace);
    atRef = at;
    putRef = put;
}

const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
bool g_wideRuns = kHasAvx2;
#endif

void DataRun(const BYTE*& at, const BYTE* end, BYTE*& put, bool inPlace) {
#if defined(__x86_64__)
    if (g_wideRuns) {
        DataRun64(at, end, put, inPlace);
        return;
    }
#endif
#if defined(__SSE2__)
    DataRun16(at, end, put, inPlace);
#else
    (void)at, (void)end, (void)put, (void)inPlace;
#endif
}

}  // namespace

bool UseWideDataRuns(bool on) {
#if defined(__x86_64__)
    g_wideRuns = on && kHasAvx2;
    return g_wideRuns;
#else
    (void)on;
    return false;
#endif
}

std::string TelnetVerbName(BYTE verb) {
    for (const auto& v : kVerbTexts)
        if (v.verb == verb) return ConnText(v.id, 30);
    return ConnFormat(ConnText(kIdsUnknownVerb, 30).c_str(), verb);
}

std::string TelnetOptionName(BYTE option) {
    std::string name = ConnText(kIdsOptionBase + option, 64);
    if (!name.empty()) return name;
    return ConnFormat(ConnText(kIdsUnknownOption, 64).c_str(), option);
}

void TelnetMachine::Receive(std::span<const BYTE> in, std::vector<BYTE>& out) {
    const std::size_t before = out.size();
    out.resize(before + in.size());
    out.resize(before + Receive(in, out.data() + before));
}

std::size_t TelnetMachine::Receive(std::span<const BYTE> in, BYTE* out) {
    const BYTE* at = in.data();
    const BYTE* const end = at + in.size();
    BYTE* put = out;
    // memmove: the output may be the input itself, a little behind it.
    auto copy = [&put](const BYTE* from, std::size_t n) {
        if (put != from && n) std::memmove(put, from, n);
        put += n;
    };
    if (!(link_.SocketFlags() & CONNS_TELNET)) {
        copy(at, in.size());
        return in.size();
    }
    const bool inPlace = out == in.data();
    while (at < end) {
        if (!o_.inSubnegotiation && o_.receiveState == kStateData) {
            DataRun(at, end, put, inPlace);
            // Plain data up to the next IAC goes out in one piece.
            const auto* iac = static_cast<const BYTE*>(std::memchr(at, kIAC, static_cast<std::size_t>(end - at)));
            if (!iac) {
                copy(at, static_cast<std::size_t>(end - at));
                break;
            }
            copy(at, static_cast<std::size_t>(iac - at));
            at = iac;
            if (end - at >= 2 && at[1] == kIAC) {
                // A doubled 0xFF is data: the run goes on behind it.
                *put++ = kIAC;
                at += 2;
                continue;
            }
        }
        const BYTE b = *at++;
        if (o_.inSubnegotiation) {
            OnSubnegotiationByte(b);
            continue;
        }
        switch (o_.receiveState) {
        case kStateData:
            if (b == kIAC)
                o_.receiveState = kStateIac;
            else
                *put++ = b;
            break;
        case kStateIac:
            if (b == kIAC) {
                *put++ = kIAC;
                o_.receiveState = kStateData;
            } else {
                OnCommand(b);
            }
            break;
        default:  // a verb waiting for its option
            OnVerb(static_cast<BYTE>(o_.receiveState), b);
            o_.receiveState = kStateData;
            break;
        }
    }
    return static_cast<std::size_t>(put - out);
}

void TelnetMachine::OnCommand(BYTE b) {
    o_.receiveState = kStateData;
    if (b == kAO) {
        LogCommand(kIdsAbortOutput);
        BYTE dm[] = {kIAC, kDM};
        if (!Quiet()) link_.Send(dm);
    } else if (b == kSB) {
        o_.inSubnegotiation = true;
        o_.subnegotiationIac = false;
        o_.receiveState = kStateSbOption;
    } else if (b >= kWILL && b <= kDONT) {
        o_.receiveState = b;
    }
}

void TelnetMachine::OnSubnegotiationByte(BYTE b) {
    if (o_.subnegotiationIac) {
        o_.subnegotiationIac = false;
        if (b != kIAC) {
            // IAC SE ends it; any other command ends it too and is taken as such.
            o_.inSubnegotiation = false;
            o_.receiveState = kStateData;
            if (b != kSE) OnCommand(b);
            return;
        }
    } else if (b == kIAC) {
        o_.subnegotiationIac = true;
        return;
    }
    switch (o_.receiveState) {
    case kStateSbOption:
        o_.receiveState = (b == kOptTerminalType || b == kOptWindowSize) ? b : kStateSbSkip;
        break;
    case kOptTerminalType:
    case kOptWindowSize:
        if (b == kSubSend) {
            BYTE option = static_cast<BYTE>(o_.receiveState);
            o_.receiveState = kStateSbSkip;
            if (Logging()) LogNegotiation(true, kSubSend, option);
            if (option == kOptTerminalType)
                SendTermType();
            else
                SendWindowSize();
        }
        break;
    default:
        break;
    }
}

void TelnetMachine::OnVerb(BYTE verb, BYTE option) {
    if (Logging()) LogNegotiation(true, verb, option);
    switch (verb) {
    case kWILL: OnWill(option); break;
    case kWONT: OnWont(option); break;
    case kDO: OnDo(option); break;
    default: OnDont(option); break;
    }
}

void TelnetMachine::OnWill(BYTE option) {
    DWORD* bits = nullptr;
    switch (option) {
    case kOptBinary:
        if (!BinaryAllowed()) return SendNegotiation(kDONT, option);
        bits = &o_.binary;
        break;
    case kOptEcho: bits = &o_.echo; break;
    case kOptSuppressGoAhead: bits = &o_.suppressGoAhead; break;
    case kOptEndOfRecord:
        if (!EndOfRecordMode()) return SendNegotiation(kDONT, option);
        bits = &o_.endOfRecord;
        break;
    default: return SendNegotiation(kDONT, option);
    }
    if (*bits & kHosts) return;
    *bits |= kHosts;
    SendNegotiation(kDO, option);
}

void TelnetMachine::OnWont(BYTE option) {
    DWORD* bits = nullptr;
    switch (option) {
    case kOptBinary: bits = &o_.binary; break;
    case kOptEcho: bits = &o_.echo; break;
    case kOptSuppressGoAhead: bits = &o_.suppressGoAhead; break;
    case kOptEndOfRecord: bits = &o_.endOfRecord; break;
    default: return;  // never on at the host's side
    }
    if (!(*bits & kHosts)) return;
    *bits &= ~kHosts;
    SendNegotiation(kDONT, option);
}

void TelnetMachine::OnDo(BYTE option) {
    DWORD* bits = nullptr;
    switch (option) {
    case kOptBinary:
        if (!BinaryAllowed()) return SendNegotiation(kWONT, option);
        bits = &o_.binary;
        break;
    case kOptSuppressGoAhead: bits = &o_.suppressGoAhead; break;
    case kOptTerminalType:
        if (!link_.HasTermType()) return SendNegotiation(kWONT, option);
        bits = &o_.terminalType;
        break;
    case kOptEndOfRecord:
        if (!EndOfRecordMode()) return SendNegotiation(kWONT, option);
        bits = &o_.endOfRecord;
        break;
    case kOptWindowSize:
        if (!link_.HasWindowSize()) return SendNegotiation(kWONT, option);
        bits = &o_.windowSize;
        break;
    default: return SendNegotiation(kWONT, option);
    }
    if (*bits & kOurs) return;
    *bits |= kOurs;
    SendNegotiation(kWILL, option);
    // The client gives its size as soon as it has agreed, and again on every
    // change; hosts do not ask for it.
    if (option == kOptWindowSize) SendWindowSize();
}

void TelnetMachine::OnDont(BYTE option) {
    DWORD refuse = 0;
    switch (option) {
    case kOptTerminalSpeed: refuse = 0x1; break;
    case kOptXDisplay: refuse = 0x2; break;
    case kOptToggleFlow: refuse = 0x4; break;
    default: break;
    }
    if (refuse) {
        if (o_.refusedOnce & refuse) return;
        o_.refusedOnce |= refuse;
        return SendNegotiation(kWONT, option);
    }
    DWORD* bits = nullptr;
    switch (option) {
    case kOptBinary: bits = &o_.binary; break;
    case kOptSuppressGoAhead: bits = &o_.suppressGoAhead; break;
    case kOptTerminalType: bits = &o_.terminalType; break;
    case kOptEndOfRecord: bits = &o_.endOfRecord; break;
    case kOptWindowSize: bits = &o_.windowSize; break;
    default: return;  // never on at our side
    }
    if (!(*bits & kOurs)) return;
    *bits &= ~kOurs;
    SendNegotiation(kWONT, option);
}

void TelnetMachine::SendNegotiation(BYTE verb, BYTE option) {
    WORD flags = link_.ConnectionFlags();
    if (flags & CONNF_HOLD_ANSWERS) {
        link_.Post(CONN_NOTIFY_HELD_ANSWER);
        return;
    }
    link_.Post(CONN_NOTIFY_NEGOTIATION);
    if (flags & CONNF_LOG) LogNegotiation(false, verb, option);
    if (!(flags & CONNF_TELNET_QUIET)) {
        BYTE bytes[] = {kIAC, verb, option};
        link_.Send(bytes);
    }
}

void TelnetMachine::LogNegotiation(bool received, BYTE verb, BYTE option) {
    std::string format = ConnText(received ? kIdsNegotiationRecv : kIdsNegotiationSend);
    std::string line = ConnFormat(format.c_str(), TelnetVerbName(verb).c_str(), TelnetOptionName(option).c_str());
    if (line.size() > 119) line.resize(119);
    link_.Log(line);
}

void TelnetMachine::LogCommand(UINT textId) {
    if (!Logging()) return;
    std::string line = ConnFormat(ConnText(kIdsTelnetCommand).c_str(), ConnText(textId).c_str());
    if (line.size() > 119) line.resize(119);
    link_.Log(line);
}

void TelnetMachine::SendCommand(BYTE command) {
    BYTE bytes[] = {kIAC, command};
    if (!Quiet()) link_.Send(bytes);
}

void TelnetMachine::SendSubnegotiation(BYTE option, std::span<const BYTE> payload) {
    std::vector<BYTE> message = {kIAC, kSB, option};
    for (BYTE b : payload) PutEscaped(message, b);
    message.push_back(kIAC);
    message.push_back(kSE);
    if (!Quiet()) link_.Send(message);
}

void TelnetMachine::SendTermType() {
    if (!link_.HasTermType()) return SendNegotiation(kWONT, kOptTerminalType);
    char name[132] = {};
    link_.TermType(name, o_.termTypeRequests);
    ++o_.termTypeRequests;
    name[sizeof name - 1] = '\0';
    std::vector<BYTE> payload = {0};  // IS
    for (std::size_t i = 0; i < kMaxTerminalName && name[i] && name[i] != ' '; ++i)
        payload.push_back(static_cast<BYTE>(name[i]));
    SendSubnegotiation(kOptTerminalType, payload);
}

void TelnetMachine::SendWindowSize() {
    // Without a callback there is no size worth telling; the host keeps its own.
    if (!link_.HasWindowSize()) return;
    int size[2] = {0, 0};
    link_.WindowSize(size);
    auto columns = static_cast<WORD>(std::clamp(size[0], 0, 0xffff));
    auto rows = static_cast<WORD>(std::clamp(size[1], 0, 0xffff));
    BYTE payload[] = {HIBYTE(columns), LOBYTE(columns), HIBYTE(rows), LOBYTE(rows)};
    SendSubnegotiation(kOptWindowSize, payload);
}

int TelnetMachine::TransmitBinary(bool ourSide, bool on) {
    DWORD bit = ourSide ? kOurs : kHosts;
    if (((o_.binary & bit) != 0) == on) return 1;
    if (on)
        o_.binary |= bit;
    else
        o_.binary &= ~bit;
    BYTE verb = ourSide ? (on ? kWILL : kWONT) : (on ? kDO : kDONT);
    SendNegotiation(verb, kOptBinary);
    return 0;
}

}  // namespace connapi
