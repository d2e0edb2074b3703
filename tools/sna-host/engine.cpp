// The scripted host's engine: parses a script, runs it over a connection of
// the host socket, compares what the link sends byte for byte and writes
// every PIU to a pcap file.
#include "snahost.h"

#include "snahostwire.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>

namespace snahost {

namespace {

// Turns script text into a flat list of steps and plays them over one accepted connection. Serve
// parses before it listens, so a bad script does not touch the socket; it then takes a single
// link, opens the capture if a path was given and hands both to Run. Parse unrolls repeats as it
// reads, so Run needs one pass and no loop state. Run greets the link once, after the leading
// set-up steps, and stops at the first step it finds failing.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Hex tokens ("2D", "2D0002", "??"); false on anything else.
bool HexBytes(std::istringstream& in, std::vector<int>* out, bool wildcards, bool* rest, std::string* bad) {
    std::string t;
    while (in >> t) {
        if (wildcards && t == "*") {
            *rest = true;
            if (in >> t) {
                *bad = "'*' must come last";
                return false;
            }
            return true;
        }
        // Digits are taken in pairs, so an even length also keeps t[i + 1] in range; "2D0002"
        // gives 0x2D, 0x00 and 0x02.
        if (t.size() % 2) {
            *bad = "odd hex token '" + t + "'";
            return false;
        }
        for (std::size_t i = 0; i < t.size(); i += 2) {
            if (wildcards && t[i] == '?' && t[i + 1] == '?') {
                // -1 cannot clash with a real byte, which is 0 to 255, so Matches and Pattern tell
                // a wildcard by its sign.
                out->push_back(-1);
                continue;
            }
            const int hi = HexDigit(t[i]), lo = HexDigit(t[i + 1]);
            if (hi < 0 || lo < 0) {
                *bad = "bad hex token '" + t + "'";
                return false;
            }
            out->push_back(hi << 4 | lo);
        }
    }
    return true;
}

// Takes a token of exactly two digits, unlike HexBytes, so a run such as "2D00" is refused instead
// of being split.
bool OneByte(std::istringstream& in, std::uint8_t* v) {
    std::string t;
    if (!(in >> t) || t.size() != 2 || HexDigit(t[0]) < 0 || HexDigit(t[1]) < 0) return false;
    *v = static_cast<std::uint8_t>(HexDigit(t[0]) << 4 | HexDigit(t[1]));
    return true;
}

std::string Hex(const std::vector<std::uint8_t>& v) {
    std::string s;
    // Room for a space, two digits and the terminator.
    char b[4];
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", v[i]);
        s += b;
    }
    return s;
}

std::string Pattern(const Step& s) {
    std::string out;
    char b[4];
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        if (s.bytes[i] < 0) {
            out += i ? " ??" : "??";
        } else {
            std::snprintf(b, sizeof b, i ? " %02X" : "%02X", s.bytes[i]);
            out += b;
        }
    }
    if (s.rest) out += " *";
    return out;
}

bool Matches(const Step& s, const std::vector<std::uint8_t>& unit) {
    if (unit.size() < s.bytes.size() || (!s.rest && unit.size() != s.bytes.size())) return false;
    for (std::size_t i = 0; i < s.bytes.size(); ++i) {
        if (s.bytes[i] >= 0 && unit[i] != s.bytes[i]) return false;
    }
    return true;
}

// Only for steps whose values all fit a byte. The kinds Run passes here are parsed without
// wildcards, so no -1 gets cast to 0xFF.
std::vector<std::uint8_t> Bytes(const Step& s) {
    std::vector<std::uint8_t> v;
    v.reserve(s.bytes.size());
    for (int b : s.bytes) v.push_back(static_cast<std::uint8_t>(b));
    return v;
}

// The kinds that may go out ahead of the hello. Check is not one of them, so a check step makes
// Run greet first.
bool Setup(const Step& s) { return s.kind == Step::Result || s.kind == Step::LinkUp || s.kind == Step::Identify; }

}  // namespace

bool Parse(const std::string& text, std::vector<Step>* steps, std::string* error) {
    // A repeat still waiting for its end: the index in steps where its body starts, and how many
    // copies are wanted.
    struct Open {
        std::size_t from;
        int count;
    };
    std::vector<Open> loops;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    // Captures number by reference, so the message names the line being read; for a repeat left
    // open that is the script's last line.
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    steps->clear();
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so that reported numbers agree with the script file.
        ++number;
        const auto hash = raw.find('#');
        if (hash != std::string::npos) raw.erase(hash);
        std::istringstream in(raw);
        std::string word;
        if (!(in >> word)) continue;
        word = Lower(word);
        Step s;
        s.line = number;
        std::string bad;
        if (word == "repeat") {
            int n = 0;
            if (!(in >> n) || n < 0 || n > 1000000) return fail("repeat needs a count");
            loops.push_back({steps->size(), n});
            continue;
        }
        if (word == "end") {
            if (loops.empty()) return fail("end without repeat");
            const Open o = loops.back();
            loops.pop_back();
            // The body is copied out before it is put back, since a vector cannot insert a range
            // of itself. Inner loops are already unrolled when the outer one ends: repeat 2 around
            // repeat 3 around one step gives 3 steps, then 6. A count of 0 leaves none.
            const std::vector<Step> body(steps->begin() + static_cast<std::ptrdiff_t>(o.from), steps->end());
            steps->resize(o.from);
            // Checked on the product, because nested counts multiply: 20 steps repeated 1000000
            // times would make 20000000 and are refused.
            if (body.size() * static_cast<std::size_t>(o.count) > 10000000) return fail("repeat too large");
            for (int i = 0; i < o.count; ++i) steps->insert(steps->end(), body.begin(), body.end());
            continue;
        }
        if (word == "send" || word == "expect") {
            s.kind = word == "send" ? Step::Send : Step::Expect;
            if (!OneByte(in, &s.address)) return fail(word + " needs an address");
            // An optional frame flag: "flag=40".
            const auto at = in.tellg();
            std::string t;
            // Seven characters are "flag=" and two digits. A token of any other shape is left to
            // be read as PIU bytes.
            if (s.kind == Step::Send && in >> t && Lower(t).rfind("flag=", 0) == 0 && t.size() == 7) {
                const int hi = HexDigit(t[5]), lo = HexDigit(t[6]);
                if (hi < 0 || lo < 0) return fail("bad flag");
                s.flag = static_cast<std::uint8_t>(hi << 4 | lo);
            } else {
                // Puts the peeked token back. The clear must come first, because a read that found
                // no token leaves the stream failed, and seekg does nothing then.
                in.clear();
                in.seekg(at);
            }
            if (!HexBytes(in, &s.bytes, s.kind == Step::Expect, &s.rest, &bad)) return fail(bad);
            // Two bytes of the payload are kept for the address and flag that Run puts in front:
            // 8192 - 2 = 8190.
            if (s.kind == Step::Send && (s.bytes.empty() || s.bytes.size() > snawire::kMaxPayload - 2))
                return fail("send needs 1 to 8190 bytes");
        } else if (word == "lt") {
            std::string status;
            if (!(in >> status) || Lower(status) != "status") return fail("lt status <address> <code>");
            s.kind = Step::LtStatus;
            std::uint8_t code = 0;
            if (!OneByte(in, &s.address) || !OneByte(in, &code)) return fail("lt status <address> <code>");
            s.bytes = {code};
        } else if (word == "check") {
            s.kind = Step::Check;
            if (!HexBytes(in, &s.bytes, false, &s.rest, &bad) || s.bytes.size() != 3)
                return fail("check <qualifier> <byte 47> <byte 48>");
        } else if (word == "link") {
            std::string up;
            if (!(in >> up) || Lower(up) != "up") return fail("link up <mode> <attribute> <five addresses>");
            s.kind = Step::LinkUp;
            if (!HexBytes(in, &s.bytes, false, &s.rest, &bad) || s.bytes.size() != 7)
                return fail("link up <mode> <attribute> <five addresses>");
        } else if (word == "identify") {
            s.kind = Step::Identify;
            if (!HexBytes(in, &s.bytes, false, &s.rest, &bad) || s.bytes.size() != 10)
                return fail("identify <ten bytes>");
        } else if (word == "result") {
            s.kind = Step::Result;
            long code = 0, value = 0;
            // The value may be written signed or unsigned, as only its low 16 bits travel: -1 and
            // 65535 both become FF FF. Command 258 becomes 01 02.
            if (!(in >> code >> value) || code < 0 || code > 65535 || value < -32768 || value > 65535)
                return fail("result <command> <value>");
            s.bytes = {static_cast<int>(code >> 8 & 0xFF), static_cast<int>(code & 0xFF),
                       static_cast<int>(value >> 8 & 0xFF), static_cast<int>(value & 0xFF)};
        } else if (word == "wait") {
            s.kind = Step::Wait;
            int ms = 0;
            if (!(in >> ms) || ms < 0 || ms > 600000) return fail("wait <ms>");
            // One element holds the whole number of milliseconds, which can exceed a byte, so a
            // wait must not go through Bytes.
            s.bytes = {ms};
        } else {
            return fail("unknown step '" + word + "'");
        }
        steps->push_back(std::move(s));
    }
    if (!loops.empty()) return fail("repeat without end");
    return true;
}

Pcap::~Pcap() { Close(); }

bool Pcap::Open(const std::string& path) {
    // Ends a capture still open, so its handle is not lost. If the new file cannot be opened, f_
    // stays null and Write does nothing.
    Close();
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) return false;
    // Written in the machine's own byte order, which readers tell from the magic number. On a
    // little-endian machine the low half of the second word comes first, giving major 2, then
    // minor 4.
    const std::uint32_t header[6] = {0xA1B2C3D4u, 0x00040002u, 0, 0, 65535, 1};  // version 2.4, Ethernet
    std::fwrite(header, sizeof header, 1, f_);
    return true;
}

void Pcap::Write(bool fromHost, std::uint8_t address, const std::uint8_t* piu, std::size_t n) {
    if (!f_) return;
    // 802.3 carries at most 1500 bytes after its length field.
    n = std::min<std::size_t>(n, 1497);
    // Destination, source, 802.3 length, LLC (DSAP, SSAP, UI), the PIU,
    // padded to the 60-byte minimum.
    std::uint8_t frame[14 + 3 + 1497] = {};
    const std::uint8_t host[6] = {0x02, 0, 0, 0, 0, 0x01};
    // The address becomes the last byte of the terminal's MAC, so terminals can be told apart in
    // the capture.
    const std::uint8_t terminal[6] = {0x02, 0, 0, 0, 0x01, address};
    std::memcpy(frame, fromHost ? terminal : host, 6);
    std::memcpy(frame + 6, fromHost ? host : terminal, 6);
    // The length field counts the LLC header and the PIU but not the padding: a 10-byte PIU gives
    // 13 here, while its 27 bytes of frame are written as 60. The zeroed array supplies the
    // padding.
    const std::size_t llc = n + 3;
    frame[12] = static_cast<std::uint8_t>(llc >> 8);
    frame[13] = static_cast<std::uint8_t>(llc);
    frame[14] = 0x04;
    frame[15] = 0x04;
    frame[16] = 0x03;
    if (n) std::memcpy(frame + 17, piu, n);
    const std::size_t length = std::max<std::size_t>(17 + n, 60);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const std::uint32_t rec[4] = {static_cast<std::uint32_t>(us / 1000000), static_cast<std::uint32_t>(us % 1000000),
                                  static_cast<std::uint32_t>(length), static_cast<std::uint32_t>(length)};
    std::fwrite(rec, sizeof rec, 1, f_);
    std::fwrite(frame, length, 1, f_);
    ++frames_;
}

void Pcap::Close() {
    if (f_) std::fclose(f_);
    // Makes a second call harmless, as when the destructor runs after Serve has closed the file.
    f_ = nullptr;
}

Outcome Run(const std::vector<Step>& steps, int fd, Pcap* pcap, int timeoutMs) {
    Outcome o;
    // One reader lasts the whole run, since a single Fill may bring several messages and the spare
    // ones belong to later expects.
    snawire::Reader reader;
    snawire::Message m;
    bool greeted = false;
    auto fail = [&](const Step& s, const std::string& why) {
        o.line = s.line;
        o.error = "line " + std::to_string(s.line) + ": " + why;
        return o;
    };
    for (const Step& s : steps) {
        // The set-up steps reach the link before its open completes.
        if (!greeted && !Setup(s)) {
            snawire::Send(fd, snawire::kHello, {});
            greeted = true;
        }
        switch (s.kind) {
        case Step::Send: {
            const auto piu = Bytes(s);
            std::vector<std::uint8_t> out(piu.size() + 2);
            out[0] = s.address;
            out[1] = s.flag;
            std::memcpy(out.data() + 2, piu.data(), piu.size());
            if (!snawire::Send(fd, snawire::kFrame, out)) return fail(s, "the link has gone");
            // Recorded only once the send has succeeded, and without the flag byte.
            if (pcap) pcap->Write(true, s.address, piu.data(), piu.size());
            ++o.sent;
            break;
        }
        case Step::Expect: {
            // One deadline covers the whole step, so skipped messages do not extend it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            bool got = false;
            while (!got) {
                // Buffered messages are tried before the socket, so units that came ahead of a
                // close are still matched. Other types, such as the link's own hello, and frames
                // without an address byte are dropped.
                while (reader.Next(&m)) {
                    if (m.type != snawire::kFrame || m.bytes.empty()) continue;
                    got = true;
                    break;
                }
                if (got) break;
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
                if (left <= 0) return fail(s, "no unit came; expected " + Pattern(s));
                // Waits in slices of at most 100 ms. Fill returns true on a timeout as well, and
                // the loop then looks at the deadline again.
                if (!reader.Fill(fd, static_cast<int>(std::min<long long>(left, 100))))
                    return fail(s, "the link closed; expected " + Pattern(s));
            }
            const std::uint8_t address = m.bytes[0];
            const std::vector<std::uint8_t> unit(m.bytes.begin() + 1, m.bytes.end());
            // Captured before it is compared, so the unit that fails the script is in the file
            // too.
            if (pcap) pcap->Write(false, address, unit.data(), unit.size());
            ++o.received;
            if (address != s.address || !Matches(s, unit)) {
                char a[8];
                std::snprintf(a, sizeof a, "%02X", address);
                return fail(s, "expected " + Pattern(s) + " got " + a + ": " + Hex(unit));
            }
            break;
        }
        case Step::LtStatus:
            snawire::Send(fd, snawire::kLtStatus, {s.address, static_cast<std::uint8_t>(s.bytes[0])});
            break;
        case Step::Check:
        case Step::LinkUp:
        case Step::Identify:
        case Step::Result: {
            const std::uint8_t type = s.kind == Step::Check    ? snawire::kCheck
                                      : s.kind == Step::LinkUp ? snawire::kLinkUp
                                      : s.kind == Step::Result ? snawire::kResult
                                                               : snawire::kIdentify;
            if (!snawire::Send(fd, type, Bytes(s))) return fail(s, "the link has gone");
            break;
        }
        // Nothing is read meanwhile; units that arrive are left for the next expect.
        case Step::Wait: std::this_thread::sleep_for(std::chrono::milliseconds(s.bytes[0])); break;
        }
    }
    // An empty script, or one of set-up steps alone, gets here ungreeted and still owes the link
    // its hello.
    if (!greeted) snawire::Send(fd, snawire::kHello, {});
    o.ok = true;
    return o;
}

Outcome Serve(const std::string& socketPath, const std::string& script, const std::string& pcapPath, int timeoutMs,
              volatile bool* ready) {
    Outcome o;
    std::vector<Step> steps;
    if (!Parse(script, &steps, &o.error)) return o;
    const int listener = snawire::Listen(socketPath);
    if (listener < 0) {
        o.error = "cannot listen at " + socketPath;
        return o;
    }
    if (ready) *ready = true;
    const int fd = snawire::Accept(listener, timeoutMs);
    // One link per run. Closing before the result is looked at releases the listener on both
    // paths.
    snawire::Close(listener);
    if (fd < 0) {
        o.error = "no link connected";
        return o;
    }
    // The file is created only after a link has connected, so a run that nobody joins leaves an
    // earlier capture as it was.
    Pcap pcap;
    if (!pcapPath.empty() && !pcap.Open(pcapPath)) {
        snawire::Close(fd);
        o.error = "cannot write " + pcapPath;
        return o;
    }
    o = Run(steps, fd, pcapPath.empty() ? nullptr : &pcap, timeoutMs);
    pcap.Close();
    snawire::Close(fd);
    return o;
}

}  // namespace snahost
