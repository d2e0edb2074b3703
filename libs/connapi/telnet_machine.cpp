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
// byte, and stays for the byte path (false). `next` tells whether the byte
// after it is known to be 0xFF: 1 yes, 0 no, -1 not known (past the block),
// so that the block's mask answers instead of a load, which would lengthen
// the chain from one block to the next.
inline bool PastDoubledIac(const BYTE*& at, const BYTE* end, BYTE*& put, int next) {
    if (next < 0) next = end - at >= 2 && at[1] == kIAC;
    if (!next) return false;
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
        if (!PastDoubledIac(at, end, put, k < 15 ? (mask >> (k + 1)) & 1 : -1)) break;
    }
    atRef = at;
    putRef = put;
}
#endif

#if defined(__x86_64__)
using V32 = __m256i;

__attribute__((target("avx2"))) inline V32 Load32(const BYTE* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}
__attribute__((target("avx2"))) inline void Store32(BYTE* to, V32 v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
}

// Copies `n` bytes to `to`, which is the same place or lies before `from`
// (never after): every byte is loaded before a store could reach it, and no
// store goes past to + n, so input beyond from + n is never touched.
__attribute__((target("avx2"))) inline void CopyForward(BYTE* to, const BYTE* from, std::size_t n) {
    if (to == from) return;
    if (n >= 64) {
        const V32 t0 = Load32(from + n - 64), t1 = Load32(from + n - 32);
        for (std::size_t j = 0; j + 64 <= n; j += 64) {
            const V32 a = Load32(from + j), b = Load32(from + j + 32);
            Store32(to + j, a);
            Store32(to + j + 32, b);
        }
        Store32(to + n - 64, t0);
        Store32(to + n - 32, t1);
    } else if (n >= 32) {
        const V32 a = Load32(from), b = Load32(from + n - 32);
        Store32(to, a);
        Store32(to + n - 32, b);
    } else if (n >= 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), b);
    } else if (n >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + n - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + n - 8, &b, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

// The same on processors that have AVX2, in two passes over up to 4 KiB at
// a time: the first finds every 0xFF (sixty-four bytes a step, each step
// apart from the others), the second moves the runs between them, so that
// no step waits for where the one before ended. The rest, under 64 bytes,
// goes sixteen at a time.
__attribute__((target("avx2"))) void DataRun64(const BYTE*& atRef, const BYTE* end, BYTE*& putRef, bool inPlace) {
    const BYTE* at = atRef;
    BYTE* put = putRef;
    const V32 iacs = _mm256_set1_epi8(static_cast<char>(kIAC));
    constexpr std::size_t kChunks = 64;
    std::uint64_t masks[kChunks];
    while (end - at >= 64) {
        const std::size_t chunks = std::min<std::size_t>(static_cast<std::size_t>(end - at) / 64, kChunks);
        for (std::size_t c = 0; c < chunks; ++c) {
            const BYTE* base = at + 64 * c;
            masks[c] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(Load32(base), iacs))) |
                       static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                           _mm256_movemask_epi8(_mm256_cmpeq_epi8(Load32(base + 32), iacs))))
                           << 32;
        }
        const BYTE* const stop = at + 64 * chunks;
        const BYTE* run = at;  // the start of the run not yet moved
        for (std::size_t c = 0; c < chunks; ++c) {
            const BYTE* base = at + 64 * c;
            for (std::uint64_t m = masks[c]; m;) {
                const int b = __builtin_ctzll(m);
                const BYTE* iac = base + b;
                // The byte after it: in this mask, the next one, or (past
                // what was scanned) still as it came, as nothing was stored
                // beyond the run's start.
                bool doubled;
                if (b < 63)
                    doubled = (m >> (b + 1)) & 1;
                else if (c + 1 < chunks)
                    doubled = masks[c + 1] & 1;
                else
                    doubled = iac + 1 < end && iac[1] == kIAC;
                const auto n = static_cast<std::size_t>(iac - run);
                if (!doubled) {
                    // A command, or the read's last byte: left for the byte path.
                    CopyForward(put, run, n);
                    atRef = iac;
                    putRef = put + n;
                    return;
                }
                CopyForward(put, run, n);
                put += n;
                *put++ = kIAC;
                run = iac + 2;
                if (b < 62) {
                    m &= ~(std::uint64_t{3} << b);
                } else {
                    m = b == 62 ? 0 : m & ~(std::uint64_t{1} << 63);
                    if (b == 63 && c + 1 < chunks) masks[c + 1] &= ~std::uint64_t{1};
                }
            }
        }
        // The run goes on past what was scanned; a pair cut by the scan's end
        // has already been taken.
        if (run < stop) {
            const auto n = static_cast<std::size_t>(stop - run);
            CopyForward(put, run, n);
            put += n;
            run = stop;
        }
        at = run;
    }
    DataRun16(at, end, put, inPlace);
    atRef = at;
    putRef = put;
}

// Where the processor has AVX-512 with VBMI2, a block of sixty-four bytes
// is decoded in one step: its doubled IACs are found as bit masks and
// dropped by one compress, whatever their count. A run of exactly two 0xFF
// bytes is one data byte; any other 0xFF (a command, a pair cut by the
// block's end, the read's last byte, the third of a longer run) ends the
// step before it and goes to the byte path, which pairs runs from their
// start. A block whose every 0xFF is in a pair is stored whole: its bytes
// past the data land on input already read (in place) or on room the output
// may take (apart), never on input still to read. The block ended by another
// 0xFF, and the read's last bytes, are loaded and stored under a mask,
// exactly.
__attribute__((target("avx512f,avx512bw,avx512vbmi2,bmi,bmi2,popcnt"))) void DataRun64Compress(
    const BYTE*& atRef, const BYTE* end, BYTE*& putRef) {
    const BYTE* at = atRef;
    BYTE* put = putRef;
    const __m512i iacs = _mm512_set1_epi8(static_cast<char>(kIAC));
    while (at < end) {
        const auto left = static_cast<std::size_t>(end - at);
        const bool whole = left >= 64;
        const std::uint64_t present = whole ? ~std::uint64_t{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(left));
        const __m512i v = whole ? _mm512_loadu_si512(at) : _mm512_maskz_loadu_epi8(present, at);
        const std::uint64_t m = _mm512_cmpeq_epi8_mask(v, iacs);
        // The pair at the start of each run of 0xFF bytes; a run of another
        // length ends the step at its byte past the first pair.
        const std::uint64_t firsts = m & ~(m << 1) & (m >> 1);
        const std::uint64_t odd = m & ~(firsts | firsts << 1);
        if (whole && odd == 0) {
            if (m == 0 && put == at) {
                at += 64;
                put += 64;
                continue;
            }
            const std::uint64_t keep = ~(firsts << 1);
            _mm512_storeu_si512(put, _mm512_maskz_compress_epi8(keep, v));
            put += _mm_popcnt_u64(keep);
            at += 64;
            continue;
        }
        // Up to the first 0xFF not in a pair, or to the read's end.
        const unsigned stop = odd ? static_cast<unsigned>(_tzcnt_u64(odd)) : static_cast<unsigned>(left);
        const std::uint64_t keep = ~(firsts << 1) & _bzhi_u64(~std::uint64_t{0}, stop);
        const auto n = static_cast<unsigned>(_mm_popcnt_u64(keep));
        _mm512_mask_storeu_epi8(put, _bzhi_u64(~std::uint64_t{0}, n), _mm512_maskz_compress_epi8(keep, v));
        put += n;
        at += stop;
        break;
    }
    atRef = at;
    putRef = put;
}

// The ways of moving data runs the processor has, best last.
const int kBestDataRuns = [] {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2"))
        return kDataRunsCompress;
    return __builtin_cpu_supports("avx2") ? kDataRunsWide : kDataRunsSse2;
}();
int g_dataRuns = kBestDataRuns;
#endif

void DataRun(const BYTE*& at, const BYTE* end, BYTE*& put, bool inPlace) {
#if defined(__x86_64__)
    if (g_dataRuns == kDataRunsCompress) {
        DataRun64Compress(at, end, put);
        return;
    }
    if (g_dataRuns == kDataRunsWide) {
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

int UseDataRuns(int way) {
#if defined(__x86_64__)
    g_dataRuns = std::clamp(way, static_cast<int>(kDataRunsSse2), kBestDataRuns);
    return g_dataRuns;
#else
    (void)way;
    return kDataRunsBytes;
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
