// The Telnet protocol layer's receive machine and option policy, apart from
// sockets and records: bytes in, data out, and everything it sends, posts or
// logs goes through a TelnetLink. The receive state survives between chunks,
// so a command split across two reads is decoded whole.
#pragma once

#include <connapi/connapi.h>

#include <span>
#include <string>
#include <vector>

namespace connapi {

enum TelnetByte : BYTE {
    kSE = 240, kNOP = 241, kDM = 242, kBRK = 243, kIP = 244, kAO = 245, kAYT = 246,
    kEC = 247, kEL = 248, kGA = 249, kSB = 250, kWILL = 251, kWONT = 252, kDO = 253,
    kDONT = 254, kIAC = 255, kEOR = 239,
};
enum TelnetOption : BYTE {
    kOptBinary = 0, kOptEcho = 1, kOptSuppressGoAhead = 3, kOptTerminalType = 24,
    kOptEndOfRecord = 25, kOptWindowSize = 31, kOptTerminalSpeed = 32,
    kOptToggleFlow = 33, kOptXDisplay = 35,
};
constexpr BYTE kSubSend = 1;

// Bits of one option word: ours (what we do) and the host's.
constexpr DWORD kOurs = 0x1;
constexpr DWORD kHosts = 0x2;

// The option state of one connection; starts zeroed.
struct TelnetOptions {
    DWORD receiveState = 0;  // 0 data, 255 after IAC, 250 after SB, 251..254 after a verb, 24/31 in a subnegotiation
    DWORD echo = 0;
    DWORD suppressGoAhead = 0;
    DWORD endOfRecord = 0;
    DWORD binary = 0;
    DWORD refusedOnce = 0;     // 0x1 option 32, 0x2 option 35, 0x4 option 33
    DWORD terminalType = 0;    // kOurs: we agreed to send our terminal type
    DWORD windowSize = 0;      // kOurs: we agreed to send our window size
    DWORD termTypeRequests = 0;
    // Inside a subnegotiation: skipping to its end, and whether an IAC came.
    bool inSubnegotiation = false;
    bool subnegotiationIac = false;
};

class TelnetLink {
public:
    virtual ~TelnetLink() = default;
    virtual WORD ConnectionFlags() const = 0;
    virtual WORD SocketFlags() const = 0;
    // Raw bytes to the host (no doubling, no end-of-record mark).
    virtual void Send(std::span<const BYTE> bytes) = 0;
    virtual void Post(WORD event) = 0;
    // An untimed log line; called only while logging is on.
    virtual void Log(const std::string& line) = 0;
    virtual bool HasTermType() const = 0;
    virtual void TermType(char* name132, DWORD request) = 0;
    virtual bool HasWindowSize() const = 0;
    virtual void WindowSize(int* columnsRows) = 0;
};

class TV_INTERNAL TelnetMachine {
public:
    TelnetMachine(TelnetOptions& options, TelnetLink& link) : o_(options), link_(link) {}

    // Decodes `in` and appends the data bytes to `out`.
    void Receive(std::span<const BYTE> in, std::vector<BYTE>& out);
    // Decodes `in` into `out`, which has room for in.size() bytes (the data
    // never outgrows the input) and may be in.data() itself: the data is
    // written in place, never ahead of the input still to read. Returns the
    // count of data bytes.
    std::size_t Receive(std::span<const BYTE> in, BYTE* out);

    void SendNegotiation(BYTE verb, BYTE option);
    void LogNegotiation(bool received, BYTE verb, BYTE option);
    void LogCommand(UINT textId);
    void SendCommand(BYTE command);
    void SendTermType();
    void SendWindowSize();
    // 0 when a negotiation was sent, 1 when the state already was as asked.
    int TransmitBinary(bool ourSide, bool on);

private:
    bool Logging() const { return link_.ConnectionFlags() & CONNF_LOG; }
    bool Quiet() const { return link_.ConnectionFlags() & CONNF_TELNET_QUIET; }
    bool BinaryAllowed() const { return link_.SocketFlags() & (CONNS_END_OF_RECORD | CONNS_BINARY); }
    bool EndOfRecordMode() const { return link_.SocketFlags() & CONNS_END_OF_RECORD; }
    void SendSubnegotiation(BYTE option, std::span<const BYTE> payload);
    void OnCommand(BYTE b);
    void OnVerb(BYTE verb, BYTE option);
    void OnWill(BYTE option);
    void OnWont(BYTE option);
    void OnDo(BYTE option);
    void OnDont(BYTE option);
    void OnSubnegotiationByte(BYTE b);

    TelnetOptions& o_;
    TelnetLink& link_;
};

// How data runs are moved: byte by byte (without SSE2), sixteen bytes at a
// time (SSE2), sixty-four (AVX2), or sixty-four in one compress (AVX-512
// VBMI2). The best the processor has is the default. UseDataRuns takes the
// way asked for, or the best below it that the processor has, and answers
// the way in force: for tests of every way on one processor.
enum DataRuns : int { kDataRunsBytes = -1, kDataRunsSse2 = 0, kDataRunsWide = 1, kDataRunsCompress = 2 };
TV_INTERNAL int UseDataRuns(int way);

// The names the negotiation log uses (string resources of the library).
TV_INTERNAL std::string TelnetVerbName(BYTE verb);
TV_INTERNAL std::string TelnetOptionName(BYTE option);

}  // namespace connapi
