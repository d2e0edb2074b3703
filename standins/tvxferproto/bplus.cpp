// CompuServe B+, the stand-in's own (no program of the system speaks it).
// The host leads: it asks with ENQ, offers its transport parameters, then
// names a file to download (we receive) or upload (we send). Packets go
// one at a time, each acknowledged before the next (a window of one); the
// README gives the packet format this follows.
#include "child.h"

#include <tvasciixfer.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace xferproto;

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned char kEtx = 0x03, kEnq = 0x05, kDle = 0x10, kXon = 0x11, kXoff = 0x13, kNak = 0x15;

// How long one packet or acknowledgement may take, and how often a wait
// is tried again (a NAK or an ENQ) before the run gives up.
constexpr int kWaitMs = 10000;
constexpr int kRetries = 5;
// Before the host's first packet: when the host started the run its first
// packet may have gone to the terminal before the run began, so it is
// asked for again soon.
constexpr int kFirstWaitMs = 2000;
// After a stop, how long our failure packet may wait for its answer.
constexpr int kFarewellMs = 1000;

// Our answer to the host's ENQ while no packet has come yet: B+ spoken here.
constexpr char kEnqAnswer[] = "\x10++\x10" "0";

// Transport parameters, in the order of the '+' packet's data.
struct Params {
    unsigned char ws = 1;  // packets the sender may have unacknowledged
    unsigned char wr = 1;
    unsigned char bs = 4;  // block size in units of 128 bytes
    unsigned char cm = 0;  // check method: 0 checksum, 1 CRC-16
    unsigned char qs[8] = {0x14, 0x00, 0xD4, 0x00, 0x00, 0x00, 0x00, 0x00};  // quote set
    unsigned char dr = 0;  // download resume
    unsigned char ur = 0;  // upload resume
    unsigned char fi = 0;  // file information packet
};
// Four single bytes, the eight of the quote set, then three single bytes.
constexpr size_t kParamBytes = 15;

// The set has 64 bits, highest bit of each byte first: 0x00 to 0x1F take bits 0 to 31 and 0x80 to
// 0x9F take bits 32 to 63. For 0x91 the index is 32 + 17 = 49, which is byte 6, mask 0x40. Other
// bytes have no bit and are never quoted.
bool InSet(const unsigned char* qs, unsigned char b) {
    // Quoted, 0x02 would read DLE 'B', the start of a packet: it always
    // goes as it is.
    if (b == 0x02) return false;
    int index;
    if (b < 0x20)
        index = b;
    else if (b >= 0x80 && b < 0xA0)
        index = 32 + (b - 0x80);
    else
        return false;
    return (qs[index / 8] & (0x80 >> (index % 8))) != 0;
}

// The bytes every side quotes whatever was agreed.
bool MustQuote(unsigned char b) {
    return b == kEtx || b == kEnq || b == kDle || b == kXon || b == kXoff || b == kNak;
}

// Rotates the sum left by one, then adds the byte; a carry out of the low eight bits comes back in
// as 1. From 0x90 the shift gives 0x120, which becomes 0x21; adding 0xF0 gives 0x111, which
// becomes 0x12.
unsigned Checksum(const std::string& bytes) {
    unsigned sum = 0;
    for (unsigned char b : bytes) {
        sum <<= 1;
        if (sum > 255) sum = (sum & 0xFF) + 1;
        sum += b;
        if (sum > 255) sum = (sum & 0xFF) + 1;
    }
    return sum & 0xFF;
}

// CRC with polynomial 0x1021, start value 0xFFFF, highest bit first. Bits shifted past the 16th
// stay in the wider variable during the inner loop, where just bit 15 is tested, and are masked
// off after each byte.
unsigned Crc16(const std::string& bytes) {
    unsigned crc = 0xFFFF;
    for (unsigned char b : bytes) {
        crc ^= static_cast<unsigned>(b) << 8;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
        crc &= 0xFFFF;
    }
    return crc;
}

// A packet with the quoting removed and the check bytes left out. The sequence is kept as its
// ASCII digit.
struct Packet {
    char seq = 0;
    char type = 0;
    std::string data;
};

// What Next can report. Inside the parser Timeout also means that a byte completed nothing, and
// Next then carries on with the next byte. Stop covers both a closed port and a caller who stops
// the run; Link::stopped tells them apart.
enum class Event { Packet, Ack, Nak, Enq, BadPacket, Timeout, Stop };

// Turns the port's byte stream into events and packets into framed bytes. Unread input and the
// parser state survive between calls of Next, so a packet that is half in when a wait ends is
// continued by the next one. Sequence numbers, acknowledgements and retries are the Session's
// concern.
class Link {
public:
    Link(XFER_PORT* port, XFER_STATUS* st, XFER_IDLE_ROUTINE idle) : port_(port), st_(st), idle_(idle) {
        // The default quote set and the checksum apply until Agree replaces them.
        std::memcpy(qs_, Params{}.qs, sizeof qs_);
    }

    // Hands every byte to the port; false when the run is to stop.
    bool Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const int k = port_->Write(port_, bytes.data() + done, static_cast<int>(bytes.size() - done));
            if (k == XFER_PORT_CLOSED) {
                // Marks the port as gone, so Session::Stopped does not try to send a farewell into
                // it.
                stopped_ = false;
                return false;
            }
            done += static_cast<size_t>(k > 0 ? k : 0);
            if (k <= 0 && !Step(port_, st_, idle_, 5)) {
                stopped_ = true;
                return false;
            }
        }
        return true;
    }

    // The check covers sequence, type, data and ETX before quoting, while the wire carries data
    // and check quoted. For sequence '1', type 'T' and data "C" the checksum is 0x64, so with the
    // checksum in force the packet is DLE B 1 T C ETX and then 0x64. ParseBody rebuilds the same
    // covered string, so the two must change together.
    std::string Frame(char seq, char type, const std::string& data) const {
        std::string covered;
        covered += seq;
        covered += type;
        covered += data;
        covered += static_cast<char>(kEtx);
        std::string out = "\x10" "B";
        out += seq;
        out += type;
        Quote(data, &out);
        out += static_cast<char>(kEtx);
        if (cm_) {
            const unsigned crc = Crc16(covered);
            // The CRC goes high byte first, and either byte may need quoting, as may the checksum.
            Quote(std::string{static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)}, &out);
        } else {
            Quote(std::string(1, static_cast<char>(Checksum(covered))), &out);
        }
        return out;
    }

    // The next thing the host says, within `ms`.
    Event Next(int ms, Packet* packet, char* ackSeq) {
        const auto until = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            while (at_ < in_.size()) {
                const Event e = Parse(static_cast<unsigned char>(in_[at_++]), packet, ackSeq);
                if (e != Event::Timeout) {
                    // Just the bytes already parsed are dropped; whatever followed this event
                    // waits for the next call.
                    Compact();
                    return e;
                }
            }
            Compact();
            char buf[4096];
            const int n = port_->Read(port_, buf, sizeof buf);
            if (n == XFER_PORT_CLOSED) {
                stopped_ = false;
                return Event::Stop;
            }
            if (n > 0) {
                in_.append(buf, static_cast<size_t>(n));
                continue;
            }
            // Looked at just when the port has nothing to read, so input already there is parsed
            // even after the time is up.
            if (Clock::now() >= until) return Event::Timeout;
            if (!Step(port_, st_, idle_, 2)) {
                stopped_ = true;
                return Event::Stop;
            }
        }
    }

    // Takes over the check method and the quote set, the two values framing depends on. The block
    // size stays with the Session.
    void Agree(const Params& p) {
        cm_ = p.cm;
        for (int i = 0; i < 8; ++i) qs_[i] = p.qs[i];
    }

    // True when the caller stopped the run, false when the port went away.
    bool stopped() const { return stopped_; }
    void MarkStopped() { stopped_ = true; }

private:
    void Quote(const std::string& data, std::string* out) const {
        for (unsigned char b : data) {
            if (MustQuote(b) || InSet(qs_, b)) {
                out->push_back(static_cast<char>(kDle));
                // Control bytes move up by 0x40 and the range from 0x80 to 0x9F down by 0x20: 0x10
                // goes out as DLE 0x50, 0x91 as DLE 0x71. No other byte gets here, because
                // MustQuote and InSet accept none outside those two ranges.
                out->push_back(static_cast<char>(b < 0x20 ? b + 0x40 : b - 0x80 + 0x60));
            } else {
                out->push_back(static_cast<char>(b));
            }
        }
    }

    void Compact() {
        if (at_ > 0) {
            in_.erase(0, at_);
            at_ = 0;
        }
    }

    // The reverse of Quote: 0x50 gives 0x10 and 0x71 gives 0x91. A byte outside both ranges is
    // taken as it stands.
    static unsigned char Unquote(unsigned char c) {
        if (c >= 0x40 && c < 0x60) return static_cast<unsigned char>(c - 0x40);
        if (c >= 0x60 && c < 0x80) return static_cast<unsigned char>(c - 0x60 + 0x80);
        return c;
    }

    // One byte of the host's; Timeout while nothing is complete yet.
    Event Parse(unsigned char b, Packet* packet, char* ackSeq) {
        switch (state_) {
        case State::Idle:
            if (b == kDle) state_ = State::Dle;
            else if (b == kNak) return Event::Nak;
            else if (b == kEnq) return Event::Enq;
            // Other bytes between packets, such as text for the terminal, are passed over.
            return Event::Timeout;
        case State::Dle:
            if (b == 'B') {
                state_ = State::Seq;
                // Clears what an earlier, broken packet may have left behind.
                current_ = Packet{};
                check_.clear();
                return Event::Timeout;
            }
            // A DLE followed by neither 'B' nor a digit is dropped with that byte, and parsing
            // starts afresh.
            state_ = State::Idle;
            if (b >= '0' && b <= '9') {
                *ackSeq = static_cast<char>(b);
                return Event::Ack;
            }
            return Event::Timeout;
        case State::Seq:
            current_.seq = static_cast<char>(b);
            state_ = State::Type;
            return Event::Timeout;
        case State::Type:
            current_.type = static_cast<char>(b);
            state_ = State::Data;
            return Event::Timeout;
        case State::Data:
        case State::DataDle:
        case State::Check:
        case State::CheckDle:
            return ParseBody(b, packet);
        }
        return Event::Timeout;
    }

    // Handles data and check bytes alike, since both are quoted the same way; inCheck decides
    // which string a byte joins. It returns Timeout until the last check byte is in, then compares
    // and delivers the packet.
    Event ParseBody(unsigned char b, Packet* packet) {
        const bool inCheck = state_ == State::Check || state_ == State::CheckDle;
        if (state_ == State::DataDle || state_ == State::CheckDle) {
            if (b == 'B') {
                // A new packet starts inside this one: the host gave up on it.
                state_ = State::Seq;
                current_ = Packet{};
                check_.clear();
                return Event::Timeout;
            }
            const char value = static_cast<char>(Unquote(b));
            state_ = inCheck ? State::Check : State::Data;
            inCheck ? check_.push_back(value) : current_.data.push_back(value);
        } else if (b == kDle) {
            state_ = inCheck ? State::CheckDle : State::DataDle;
            return Event::Timeout;
        } else if (!inCheck && b == kEtx) {
            // A bare ETX ends the data. One that belongs to the data arrives quoted, as DLE 0x43,
            // and is added by the branch above.
            state_ = State::Check;
            return Event::Timeout;
        } else if (b == kEnq || b == kNak || b == kEtx) {
            // A bare control byte inside a packet: the packet is lost.
            state_ = State::Idle;
            return Event::BadPacket;
        } else {
            inCheck ? check_.push_back(static_cast<char>(b)) : current_.data.push_back(static_cast<char>(b));
        }
        // Far above the largest block this side agrees to, 8 * 128 = 1024 bytes, but it keeps a
        // packet whose ETX was lost from growing without end.
        if (current_.data.size() > 4096) {
            state_ = State::Idle;
            return Event::BadPacket;
        }
        // One check byte for the checksum, two for the CRC.
        if (state_ != State::Check || check_.size() < (cm_ ? 2u : 1u)) return Event::Timeout;
        state_ = State::Idle;
        std::string covered;
        covered += current_.seq;
        covered += current_.type;
        covered += current_.data;
        covered += static_cast<char>(kEtx);
        // Cast to unsigned first, or a check byte of 0x80 and above would be widened as a negative
        // number and never match.
        const unsigned got = cm_ ? (static_cast<unsigned char>(check_[0]) << 8 | static_cast<unsigned char>(check_[1]))
                                 : static_cast<unsigned char>(check_[0]);
        const unsigned want = cm_ ? Crc16(covered) : Checksum(covered);
        // The sequence has to be a digit because AckFor sends it back and NextSeq counts on from
        // it.
        if (got != want || current_.seq < '0' || current_.seq > '9') return Event::BadPacket;
        *packet = current_;
        return Event::Packet;
    }

    enum class State { Idle, Dle, Seq, Type, Data, DataDle, Check, CheckDle };

    XFER_PORT* port_;
    XFER_STATUS* st_;
    XFER_IDLE_ROUTINE idle_;
    std::string in_;
    size_t at_ = 0;
    State state_ = State::Idle;
    Packet current_;
    std::string check_;
    unsigned char cm_ = 0;
    unsigned char qs_[8];
    bool stopped_ = false;
};

// A name kept with its folders (full path on) gets them below the receive
// folder; `from` is where the part below it starts.
void MakeFolders(const std::string& path, size_t from) {
    // With "/r/a/b.txt" and from = 2 the search starts behind "/r/" and creates "/r/a". The result
    // of mkdir is ignored: the folder may exist already, and a real failure shows when the file is
    // opened.
    for (size_t at = path.find('/', from + 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0755);
}

// Counts '0' to '9' and round to '0' again.
char NextSeq(char seq) { return seq >= '0' && seq < '9' ? static_cast<char>(seq + 1) : '0'; }

// Runs one transfer in the order the host sets. Run takes packets until a 'T' chooses Download or
// Upload; both rest on Receive, which acknowledges what comes in, and SendPacket, which waits for
// the host's acknowledgement. Both directions share one sequence: seq_ is always one past the last
// packet received or acknowledged. XFER_OK, failure and abort travel up as return values, and a
// stop by the caller passes through Stopped, which tells the host.
class Session {
public:
    Session(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_STATUS* st, XFER_IDLE_ROUTINE idle,
            const Options& options)
        : port_(port), message_(message), st_(st), idle_(idle), link_(port, st, idle) {
        // The options say what we would accept; Negotiate lowers this to what the host offers too.
        if (options.Has(XFEROPT_BPLUS_CHECK_METHOD)) ours_.cm = 1;
        if (options.Has(XFEROPT_BPLUS_SEND_FILE_INFO)) ours_.fi = 1;
    }

    int Run() {
        AFT_INSTANCE* h = Owner(port_);
        const bool sending = h && h->Direction == 0;
        Packet p;
        for (;;) {
            const int got = Receive(&p);
            if (got != XFER_OK) return got;
            switch (p.type) {
            // Parameters may be offered more than once; the last agreement holds.
            case '+':
                if (const int r = Negotiate(p); r != XFER_OK) return r;
                break;
            case 'T':
                // The host's request must fit the direction our caller chose, or it is refused.
                if (p.data.size() >= 2 && p.data[0] == 'D') return sending ? Refuse("N", "not a download") : Download(p);
                if (p.data.size() >= 2 && p.data[0] == 'U') return sending ? Upload() : Refuse("N", "not an upload");
                return Refuse("N", "unknown transfer");
            case 'F':
                // The first data byte is a code, the rest the text to show. The test for empty
                // data matters, since substr(1) on an empty string throws.
                Say(port_, message_, "the host stopped the transfer: " + p.data.substr(p.data.empty() ? 0 : 1));
                return XFER_FAILED;
            default:
                return Refuse("N", "unexpected packet");
            }
        }
    }

private:
    // The next good packet from the host, acknowledged.
    int Receive(Packet* p) {
        // Counts timeouts and broken packets together. A silent host gets five NAKs and the sixth
        // wait ends the run: 2 + 5 * 10 = 52 seconds before the first packet, 60 seconds later on.
        int tries = 0;
        for (;;) {
            char ack = 0;
            switch (link_.Next(!haveLast_ && tries == 0 ? kFirstWaitMs : kWaitMs, p, &ack)) {
            case Event::Packet:
                if (haveLast_ && p->seq == lastIn_) {
                    // Our acknowledgement was lost: say it again.
                    if (!link_.Send(AckFor(lastIn_))) return Stopped();
                    continue;
                }
                haveLast_ = true;
                lastIn_ = p->seq;
                // Our next packet continues the host's count: after its '3' we send '4'.
                seq_ = NextSeq(p->seq);
                if (!link_.Send(AckFor(p->seq))) return Stopped();
                return XFER_OK;
            case Event::Enq:
                // An ENQ asks where we stand. Once a packet has come, the answer is its
                // acknowledgement again; before that it is the greeting. It does not count as a
                // retry.
                if (!link_.Send(haveLast_ ? AckFor(lastIn_) : std::string(kEnqAnswer))) return Stopped();
                continue;
            case Event::BadPacket:
            case Event::Timeout:
                if (++tries > kRetries) return Fail("no packet from the host");
                if (!link_.Send(std::string(1, static_cast<char>(kNak)))) return Stopped();
                continue;
            case Event::Stop: return Stopped();
            case Event::Ack:
            case Event::Nak: continue;
            }
        }
    }

    // Sends one packet and waits for its acknowledgement.
    int SendPacket(char type, const std::string& data) {
        const char seq = seq_;
        // Framed once, so a repeat is byte for byte the same and keeps its sequence.
        const std::string framed = link_.Frame(seq, type, data);
        if (!link_.Send(framed)) return Stopped();
        int tries = 0;
        for (;;) {
            Packet p;
            char ack = 0;
            switch (link_.Next(kWaitMs, &p, &ack)) {
            case Event::Ack:
                // An acknowledgement for another packet, such as one repeated by the host, does
                // not confirm this one.
                if (ack != seq) continue;
                seq_ = NextSeq(seq);
                return XFER_OK;
            case Event::Nak:
                if (++tries > kRetries) return Fail("the host refuses our packets");
                ++st_->ErrorCount;
                if (!link_.Send(framed)) return Stopped();
                continue;
            case Event::Timeout:
                // Ask where it stands: it answers with its last acknowledgement.
                if (++tries > kRetries) return Fail("no answer from the host");
                // The packet itself is not repeated on silence, just on a NAK. Both count towards
                // the same limit.
                if (!link_.Send(std::string(1, static_cast<char>(kEnq)))) return Stopped();
                continue;
            case Event::Packet:
                if (p.type == 'F') {
                    // The result does not matter here, as the run ends either way.
                    link_.Send(AckFor(p.seq));
                    Say(port_, message_, "the host stopped the transfer: " + p.data.substr(p.data.empty() ? 0 : 1));
                    return XFER_FAILED;
                }
                // Another packet is dropped without an acknowledgement while we wait for ours.
                continue;
            case Event::Enq:
            case Event::BadPacket: continue;
            case Event::Stop: return Stopped();
            }
        }
    }

    // Works out values both sides can keep to, sends them back as a '+' packet and takes them over
    // once the host has acknowledged them.
    int Negotiate(const Packet& p) {
        Params host;
        // A short packet is allowed: missing fields get the fallback, so four bytes of data mean
        // an empty quote set and no resume or file information.
        const auto byte = [&](size_t i, unsigned char fallback) {
            return i < p.data.size() ? static_cast<unsigned char>(p.data[i]) : fallback;
        };
        host.ws = byte(0, 1);
        host.wr = byte(1, 1);
        host.bs = byte(2, 4);
        host.cm = byte(3, 0);
        for (int i = 0; i < 8; ++i) host.qs[i] = byte(4 + static_cast<size_t>(i), 0);
        host.dr = byte(12, 0);
        host.ur = byte(13, 0);
        host.fi = byte(14, 0);
        Params agreed = ours_;
        agreed.ws = agreed.wr = 1;
        // Kept between 1 and 8 units: a host offering 16 gets 8, blocks of 1024 bytes, and 0
        // becomes 1, blocks of 128.
        agreed.bs = static_cast<unsigned char>(std::max(1, std::min<int>(host.bs, 8)));
        // The CRC is used when both sides want it, else the checksum.
        agreed.cm = std::min(host.cm, ours_.cm);
        // A byte is quoted if either side asks for it.
        for (int i = 0; i < 8; ++i) agreed.qs[i] = static_cast<unsigned char>(ours_.qs[i] | host.qs[i]);
        agreed.dr = agreed.ur = 0;  // resuming is not offered
        agreed.fi = std::min(host.fi, ours_.fi);
        std::string data;
        // The order must match the indexes read above.
        data += static_cast<char>(agreed.ws);
        data += static_cast<char>(agreed.wr);
        data += static_cast<char>(agreed.bs);
        data += static_cast<char>(agreed.cm);
        data.append(reinterpret_cast<const char*>(agreed.qs), 8);
        data += static_cast<char>(agreed.dr);
        data += static_cast<char>(agreed.ur);
        data += static_cast<char>(agreed.fi);
        static_assert(kParamBytes == 15);
        // Our answer still goes with the checks in force before it.
        const int r = SendPacket('+', data);
        if (r == XFER_OK) {
            // Not before the acknowledgement: if the packet failed, the former check method and
            // quote set stay in force.
            link_.Agree(agreed);
            agreed_ = agreed;
        }
        return r;
    }

    int Download(const Packet& t) {
        // The data is 'D', one more character that is not looked at, then the name: "DBlist.txt"
        // gives "list.txt".
        const std::string senderName = t.data.substr(2);
        char path[AFT_FILENAME_SIZE] = "";
        // The caller's own routine goes before the library's default one. It may change the name,
        // and path holds what it settled on.
        XFER_FILE_OPEN_ROUTINE open = FileOpen() ? FileOpen() : AFT_file_open_routine;
        if (senderName.empty() || !open(port_, senderName.c_str(), path, sizeof path)) {
            Say(port_, message_, "refused the name " + senderName);
            const int r = Refuse("E", "file name refused");
            // Refuse reports XFER_FAILED once the host was told; here that becomes a file error,
            // while an abort stays an abort.
            return r == XFER_FAILED ? XFER_FILE_ERROR : r;
        }
        MakeFolders(path, ReceiveFolder(port_).size());
        FILE* out = std::fopen(path, "wb");
        if (!out) {
            Say(port_, message_, std::string("cannot open ") + path);
            const int r = Refuse("E", "cannot create the file");
            return r == XFER_FAILED ? XFER_FILE_ERROR : r;
        }
        // Kept in the member because the status holds a bare pointer to the text.
        name_ = path;
        st_->FileName = name_.c_str();
        st_->FileNumber = 1;
        st_->Bytes = 0;
        st_->Size = 0;
        st_->ShowZero = 1;
        st_->Sending = 0;
        Say(port_, message_, "Receiving: " + name_);
        Packet p;
        // Handles data, size, end and failure packets; others have been acknowledged by Receive
        // and are ignored. Whenever the loop is left early, the part received so far stays on
        // disk.
        for (;;) {
            const int got = Receive(&p);
            if (got != XFER_OK) {
                std::fclose(out);
                return got;
            }
            if (p.type == 'N') {
                if (std::fwrite(p.data.data(), 1, p.data.size(), out) != p.data.size()) {
                    std::fclose(out);
                    // Receive has already acknowledged this block, so the failure has to go to the
                    // host as a packet of our own.
                    const int r = Refuse("E", "cannot write the file");
                    return r == XFER_FAILED ? XFER_FILE_ERROR : r;
                }
                st_->Bytes += static_cast<int64_t>(p.data.size());
                if (!Report()) {
                    std::fclose(out);
                    return StopNow();
                }
            } else if (p.type == 'T' && !p.data.empty() && p.data[0] == 'I') {
                // Reads the leading digits and ignores what follows them: "I1234 x" sets 1234.
                st_->Size = std::atoll(p.data.c_str() + 1);
            } else if (p.type == 'T' && !p.data.empty() && p.data[0] == 'C') {
                // The close is checked because buffered data may fail to reach the disk just here.
                return std::fclose(out) == 0 ? XFER_OK : XFER_FILE_ERROR;
            } else if (p.type == 'F') {
                std::fclose(out);
                Say(port_, message_, "the host stopped the transfer: " + p.data.substr(p.data.empty() ? 0 : 1));
                return XFER_FAILED;
            }
        }
    }

    // The file is the one our caller named in its instance; a name in the host's request is not
    // used.
    int Upload() {
        AFT_INSTANCE* h = Owner(port_);
        // The length is capped in case the field is full and has no terminator.
        const std::string file = h && h->FileName ? std::string(h->FileName, strnlen(h->FileName, AFT_FILENAME_SIZE))
                                                  : std::string();
        FILE* in = file.empty() ? nullptr : std::fopen(file.c_str(), "rb");
        if (!in) {
            Say(port_, message_, "cannot open " + file);
            const int r = Refuse("E", "cannot open the file");
            return r == XFER_FAILED ? XFER_FILE_ERROR : r;
        }
        name_ = file;
        struct stat sb {};
        // The size serves the progress display and the information packet, so a failed stat gives
        // 0 and the transfer goes on.
        st_->Size = ::stat(file.c_str(), &sb) == 0 ? static_cast<int64_t>(sb.st_size) : 0;
        st_->FileName = name_.c_str();
        st_->FileNumber = 1;
        st_->Bytes = 0;
        st_->Sending = 1;
        Say(port_, message_, "Sending: " + name_);
        int r = XFER_OK;
        if (agreed_.fi) r = SendPacket('T', "I" + std::to_string(st_->Size));
        // Without a negotiation the default of 4 units applies, 512 bytes.
        std::string block(static_cast<size_t>(agreed_.bs) * 128, '\0');
        while (r == XFER_OK) {
            const size_t n = std::fread(block.data(), 1, block.size(), in);
            if (n == 0) break;
            // The last block is as long as what is left: 1300 bytes go as 512, 512 and 276. An
            // empty file sends no block at all.
            r = SendPacket('N', block.substr(0, n));
            if (r == XFER_OK) {
                st_->Bytes += static_cast<int64_t>(n);
                if (!Report()) r = StopNow();
            }
        }
        // fread returns 0 at the end and on an error alike, and the flag has to be read before the
        // file is closed.
        const bool readError = std::ferror(in) != 0;
        std::fclose(in);
        if (r != XFER_OK) return r;
        if (readError) {
            const int e = Refuse("E", "cannot read the file");
            return e == XFER_FAILED ? XFER_FILE_ERROR : e;
        }
        // Tells the host the file is complete; its acknowledgement decides the result.
        return SendPacket('T', "C");
    }

    // Tells the host why we stop (a failure packet) and gives up.
    int Refuse(const char* code, const std::string& why) {
        const int r = SendPacket('F', code + why);
        // Whether or not the host acknowledged, the run has failed; a stop during the wait is
        // passed on as an abort.
        return r == XFER_ABORTED ? XFER_ABORTED : XFER_FAILED;
    }

    // Shows the reason to the caller but sends nothing, being used when the host no longer answers
    // properly.
    int Fail(const std::string& why) {
        Say(port_, message_, why);
        return XFER_FAILED;
    }

    int StopNow() {
        // The stop was seen in Report, not by the Link, and without this mark Stopped would take
        // the port for gone and skip the farewell.
        link_.MarkStopped();
        return Stopped();
    }

    // The caller stopped the run, or the port went away: a stop still tells
    // the host, briefly.
    int Stopped() {
        if (link_.stopped()) {
            const std::string bye = link_.Frame(seq_, 'F', "Aaborted by the user");
            // Offered once and not acknowledged; the loop below gives the port up to a second to
            // pass it on. Step is not used there, as the caller has already asked to stop.
            port_->Write(port_, bye.data(), static_cast<int>(bye.size()));
            const auto until = Clock::now() + std::chrono::milliseconds(kFarewellMs);
            while (port_->Pending(port_) > 0 && Clock::now() < until) {
                port_->Write(port_, nullptr, 0);
                Sleep10();
            }
            Say(port_, message_, "Aborting");
        }
        return XFER_ABORTED;
    }

    // The progress after each block, so the window keeps up with a fast
    // line; false when the caller asks to stop.
    bool Report() {
        // The routine asks for a stop by setting Status.
        if (idle_) idle_(st_);
        return st_->Status != XFER_STATUS_ABORTED;
    }

    std::string AckFor(char seq) const { return std::string{static_cast<char>(kDle), seq}; }

    XFER_PORT* port_;
    XFER_MESSAGE_ROUTINE message_;
    XFER_STATUS* st_;
    XFER_IDLE_ROUTINE idle_;
    Link link_;
    Params ours_;
    // Defaults until Negotiate succeeds, so a host that skips the '+' packet still gets a working
    // transfer.
    Params agreed_;
    char seq_ = '0';
    // Has a meaning just when haveLast_ is set.
    char lastIn_ = 0;
    bool haveLast_ = false;
    std::string name_;
};

}  // namespace

int CompuServeBPlusRespond(XFER_PORT* port, int respond) {
    if (!port || !respond) return 0;
    // Five bytes, without the terminating zero. The answer counts as given when the port takes
    // them all at once.
    const int n = static_cast<int>(sizeof kEnqAnswer - 1);
    return port->Write(port, kEnqAnswer, n) == n ? 1 : 0;
}

int CompuServeBPlusWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE idle,
                               const int32_t* options) {
    // An owner is required because it holds the direction and the name of the file to send.
    if (!port || !Owner(port)) return XFER_REFUSED;
    XFER_STATUS st{};
    st.Port = port;
    Session session(port, message, &st, idle, Options(options));
    return session.Run();
}
