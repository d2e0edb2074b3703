// The host side of CompuServe B+ for tests, written from the packet format
// in the protocol stand-in's README (framing, quoting, checks,
// acknowledgements, the '+', 'T', 'N' and 'F' packets), not from the
// engine: it drives a download or an upload over a descriptor (one end of
// a socket pair, or a pseudo-terminal's master).
#pragma once

#include "bplus_line.h"

#include <cstdlib>
#include <string>

namespace bplushost {

constexpr unsigned char ETX = 3, ENQ = 5, DLE = 0x10, NAK = 0x15;

// One object serves one transfer, since the sequence digit and the check in force carry over from
// packet to packet. The descriptor is borrowed and is not closed here.
class Host {
public:
    explicit Host(int fd) : fd_(fd) {}

    // This also makes the host quote its own data with the full set, whatever set the terminal
    // asked for.
    bool quoteAll = false;     // ask that every control byte be quoted
    bool corruptFirst = false; // spoil the first data packet once
    unsigned char cm = 0;      // the check method the host offers
    unsigned char fi = 0;      // the host offers file information
    std::string failure;       // the terminal's failure packet, when it sent one
    std::string fromTerminal;  // an upload's data
    long long announced = -1;  // an upload's size from its file information

    // The terminal answers ENQ with DLE + + DLE 0, takes our parameters and
    // gives its own.
    bool Start() {
        Put(std::string(1, static_cast<char>(ENQ)));
        // What the terminal said about noise before (its NAKs) is not the answer.
        int b = 0;
        while ((b = Byte(5000)) >= 0 && b != DLE) {
        }
        std::string answer(1, static_cast<char>(b));
        // ReadBytes counts the DLE already in the string, so this reads four more bytes. The
        // literal is split so that the final 0 is not taken as part of the hex escape.
        if (b < 0 || !ReadBytes(&answer, 5, 5000) || answer != "\x10++\x10" "0") return Note("no B+ answer to ENQ");
        // The layout is fixed by position: the check method at 3, the quote set at 4 to 11 and
        // file information at 14, 15 bytes in all. The terminal's reply is read at the same
        // offsets, hence the size test below.
        std::string params{1, 1, 4, static_cast<char>(cm)};
        // One bit per control byte, highest bit first. 0x14 in the first byte marks 0x03 and 0x05;
        // 0xD4 in the third marks 0x10, 0x11, 0x13 and 0x15.
        const char quoteSet[8] = {0x14, 0, static_cast<char>(0xD4), 0, 0, 0, 0, 0};
        const char everything[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        params.append(quoteAll ? everything : quoteSet, 8);
        params += std::string{0, 0, static_cast<char>(fi)};
        if (!SendPacket('+', params)) return false;
        std::string theirs;
        char type = 0;
        if (!ReadPacket(&type, &theirs) || type != '+' || theirs.size() < 15) return Note("no parameters back");
        // The size travels in units of 128 bytes, so a 4 gives blocks of 512.
        blockSize_ = static_cast<size_t>(static_cast<unsigned char>(theirs[2])) * 128;
        terminalFi_ = theirs[14] != 0;
        for (int i = 0; i < 8; ++i) qs_[i] = static_cast<unsigned char>(theirs[4 + i]);
        return true;
    }

    bool Download(const std::string& name, const std::string& content) {
        if (!Start()) return false;
        if (!SendPacket('T', "DB" + name)) return false;
        // The size is sent only when both sides offered file information. Empty content sends no
        // 'N' packet at all, just the closing "C".
        if (fi && terminalFi_ && !SendPacket('T', "I" + std::to_string(content.size()))) return false;
        for (size_t at = 0; at < content.size(); at += blockSize_) {
            if (!SendPacket('N', content.substr(at, blockSize_))) return false;
        }
        return SendPacket('T', "C");
    }

    bool Upload(const std::string& name) {
        if (!Start()) return false;
        if (!SendPacket('T', "UB" + name)) return false;
        // ReadPacket has already acknowledged each packet by the time it is looked at here. The
        // loop ends with the "C" packet, a failure packet, or a read that fails.
        for (;;) {
            char type = 0;
            std::string data;
            if (!ReadPacket(&type, &data)) return false;
            if (type == 'N') fromTerminal += data;
            if (type == 'T' && !data.empty() && data[0] == 'I') announced = std::atoll(data.c_str() + 1);
            if (type == 'T' && data == "C") return true;
            if (type == 'F') {
                failure = data;
                return false;
            }
        }
    }

    // Reads until the terminal's failure packet (or silence).
    void WaitForFailure(int ms) {
        char type = 0;
        std::string data;
        // Packets of other types are acknowledged and dropped. `ms` limits the wait for each byte
        // while looking for a packet, not the total time.
        while (failure.empty() && ReadPacket(&type, &data, ms))
            if (type == 'F') failure = data;
    }

    void SendRaw(const std::string& bytes) { Put(bytes); }

    std::string problem;

private:
    // Keeps the first problem only, since later ones tend to follow from it, and returns false so
    // that callers can return its result directly.
    bool Note(const std::string& what) {
        if (problem.empty()) problem = what;
        return false;
    }

    void Put(const std::string& bytes) { bplusline::WriteAll(fd_, bytes.data(), bytes.size()); }

    // One byte within `ms`; -1 on silence or a closed line.
    int Byte(int ms) { return bplusline::ReadByte(fd_, ms); }

    // `n` is the length the string should reach, counting what it already holds.
    bool ReadBytes(std::string* out, size_t n, int ms) {
        while (out->size() < n) {
            const int b = Byte(ms);
            if (b < 0) return false;
            out->push_back(static_cast<char>(b));
        }
        return true;
    }

    // An 8-bit sum, doubled before each byte, with every carry added back at the low end. For
    // 0x80, 0x81: the sum becomes 0x80, doubles to 0x100 and folds to 0x01, then adding 0x81 gives
    // 0x82.
    static unsigned Sum(const std::string& s) {
        unsigned sum = 0;
        for (unsigned char c : s) {
            sum = sum * 2;
            if (sum > 0xFF) sum = (sum & 0xFF) + 1;
            sum = sum + c;
            if (sum > 0xFF) sum = (sum & 0xFF) + 1;
        }
        return sum;
    }

    // A 16-bit CRC taken highest bit first, starting from 0xFFFF, with no final inversion. The
    // text 123456789 gives 0x29B1.
    static unsigned Crc(const std::string& s) {
        unsigned crc = 0xFFFF;
        for (unsigned char c : s) {
            for (int bit = 7; bit >= 0; --bit) {
                const bool top = ((crc >> 15) & 1) != ((c >> bit) & 1);
                crc = (crc << 1) & 0xFFFF;
                if (top) crc ^= 0x1021;
            }
        }
        return crc;
    }

    bool Quoted(unsigned char c) const {
        // These are quoted whatever the set says, because a bare one would be taken for framing or
        // flow control.
        if (c == ETX || c == ENQ || c == DLE || c == 0x11 || c == 0x13 || c == NAK) return true;
        if (c == 0x02) return false;  // DLE 'B' starts a packet
        // Maps 0x00-0x1F to 0-31 and 0x80-0x9F to 32-63; other bytes get -1 and go out as they
        // are. For example 0x91 becomes 49, which is bit 6 of set byte 6.
        int i = c < 0x20 ? c : (c >= 0x80 && c < 0xA0) ? 32 + c - 0x80 : -1;
        const unsigned char* set = quoteAll ? kAll : qs_;
        return i >= 0 && (set[i / 8] >> (7 - i % 8)) & 1;
    }

    void Quote(const std::string& s, std::string* out) const {
        for (unsigned char c : s) {
            if (Quoted(c)) {
                out->push_back(static_cast<char>(DLE));
                // ENQ (0x05) goes out as DLE 'E' and 0x85 as DLE 'e'. ReadBody reverses this by
                // testing whether the second byte is below 0x60.
                out->push_back(static_cast<char>(c < 0x20 ? c + '@' : c - 0x80 + '`'));
            } else {
                out->push_back(static_cast<char>(c));
            }
        }
    }

    std::string Framed(char type, const std::string& data) const {
        // The check is taken over the data before quoting, including the closing ETX, so the
        // receiver must unquote before it compares.
        const std::string covered = std::string(1, seq_) + type + data + static_cast<char>(ETX);
        std::string check;
        if (checkInForce_) {
            const unsigned c = Crc(covered);
            check = {static_cast<char>(c >> 8), static_cast<char>(c)};
        } else {
            check = std::string(1, static_cast<char>(Sum(covered)));
        }
        std::string out = "\x10" "B";
        out += seq_;
        out += type;
        Quote(data, &out);
        out += static_cast<char>(ETX);
        // Check bytes can take any value, including ETX or DLE, so they are quoted like data.
        Quote(check, &out);
        return out;
    }

    // Sends one packet and waits until its own sequence digit is acknowledged. A NAK brings the
    // same bytes again under the same digit, at most 20 times.
    bool SendPacket(char type, const std::string& data) {
        std::string framed = Framed(type, data);
        if (corruptFirst && type == 'N') {
            corruptFirst = false;
            std::string spoilt = framed;
            // Index 4 is the first data byte, after DLE, 'B', the digit and the type. Only this
            // copy is spoilt, so the NAK it provokes is answered with the good packet. If the flip
            // leaves a control byte, as when a quoting DLE (0x10) becomes 0x11, 'x' is used so
            // that the damage shows in the check and not in the framing.
            spoilt[4] = static_cast<char>(spoilt[4] ^ 0x01);
            if (static_cast<unsigned char>(spoilt[4]) < 0x20) spoilt[4] = 'x';
            Put(spoilt);
        } else {
            Put(framed);
        }
        for (int tries = 0; tries < 20;) {
            const int b = Byte(12000);
            if (b < 0) return Note("no acknowledgement");
            if (b == NAK) {
                ++naks;
                ++tries;
                Put(framed);
                continue;
            }
            if (b != DLE) continue;
            const int next = Byte(2000);
            // An acknowledgement carrying another digit is passed over and the wait goes on.
            if (next == seq_) {
                seq_ = seq_ == '9' ? '0' : static_cast<char>(seq_ + 1);
                // The agreed check starts after both parameter packets.
                if (type == '+') pendingSwitch_ = true;
                return true;
            }
            if (next == 'B') {
                // The terminal sends a packet instead: its failure.
                std::string data2;
                char t = 0;
                if (ReadBody(&t, &data2) && t == 'F') {
                    // ReadBody has already acknowledged the failure. The caller sees false with
                    // `failure` filled in and nothing added to `problem`.
                    failure = data2;
                    return false;
                }
            }
        }
        return Note("too many NAKs");
    }

    // Skips anything before DLE 'B', such as stray acknowledgements. Silence returns false without
    // noting a problem.
    bool ReadPacket(char* type, std::string* data, int ms = 12000) {
        for (;;) {
            const int b = Byte(ms);
            if (b < 0) return false;
            if (b != DLE) continue;
            if (Byte(2000) != 'B') continue;
            return ReadBody(type, data);
        }
    }

    // After DLE B: the packet, acknowledged when its check holds.
    bool ReadBody(char* type, std::string* data) {
        // Declarators are evaluated left to right, so the digit is read before the type.
        const int seq = Byte(2000), t = Byte(2000);
        if (seq < 0 || t < 0) return false;
        data->clear();
        auto unquoted = [&](int* c) {
            *c = Byte(2000);
            if (*c == DLE) {
                const int q = Byte(2000);
                *c = q < 0x60 ? q - '@' : q - '`' + 0x80;
                return true;
            }
            return *c >= 0;
        };
        for (;;) {
            const int c = Byte(2000);
            if (c < 0) return false;
            // Only a bare ETX ends the data; one that belongs to the data arrives as DLE 'C' and
            // is handled below.
            if (c == ETX) break;
            if (c == DLE) {
                const int q = Byte(2000);
                data->push_back(static_cast<char>(q < 0x60 ? q - '@' : q - '`' + 0x80));
            } else {
                data->push_back(static_cast<char>(c));
            }
        }
        const std::string covered = std::string(1, static_cast<char>(seq)) + static_cast<char>(t) + *data + "\x03";
        int c1 = 0, c2 = 0;
        if (!unquoted(&c1)) return false;
        unsigned want = Sum(covered), got = static_cast<unsigned>(c1);
        if (checkInForce_) {
            if (!unquoted(&c2)) return false;
            want = Crc(covered);
            got = static_cast<unsigned>(c1) << 8 | static_cast<unsigned>(c2);
        }
        // A bad check ends the read with neither an acknowledgement nor a NAK sent to the
        // terminal.
        if (got != want) return Note("bad check from the terminal");
        Put(std::string{static_cast<char>(DLE), static_cast<char>(seq)});
        // Both directions share one run of digits, so the host's next packet follows the number
        // just received, with '9' wrapping to '0'.
        seq_ = seq == '9' ? '0' : static_cast<char>(seq + 1);
        *type = static_cast<char>(t);
        // This comes after the check above, so the terminal's own '+' packet is still verified
        // with the plain sum and the new method begins with the packet after it.
        if (*type == '+' && pendingSwitch_) checkInForce_ = agreedCmAfter(*data);
        return true;
    }

    // Position 3 holds the check method, as in our own parameters. A 1 selects the CRC; any other
    // value, or a packet shorter than four bytes, keeps the sum.
    bool agreedCmAfter(const std::string& theirs) const { return theirs.size() > 3 && theirs[3] == 1; }

    static constexpr unsigned char kAll[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int fd_;
    char seq_ = '1';
    bool checkInForce_ = false;
    bool pendingSwitch_ = false;
    // This and the two fields below are defaults that Start replaces with the terminal's own
    // parameters.
    size_t blockSize_ = 512;
    bool terminalFi_ = false;
    unsigned char qs_[8] = {0x14, 0, 0xD4, 0, 0, 0, 0, 0};

public:
    // Counts NAKs over the whole life of the object, so a test can tell that a spoilt packet was
    // really refused.
    int naks = 0;
};

}  // namespace bplushost
