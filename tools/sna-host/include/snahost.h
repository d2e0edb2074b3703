// The scripted SNA host's engine: a script of steps in hex, run over one
// connection of the host socket, every PIU written to a pcap file. The
// program sna-host runs it; tests run it in process on a thread of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace snahost {

struct Step {
    enum Kind { Send, Expect, LtStatus, Check, LinkUp, Identify, Result, Wait } kind = Send;
    int line = 0;
    std::uint8_t address = 0;
    std::uint8_t flag = 0;
    // Send: the PIU; Expect: bytes to match, -1 for any byte ("??"); the
    // others: their operands.
    std::vector<int> bytes;
    bool rest = false;  // Expect ended with "*": anything may follow
};

// Parses a script: one step per line, '#' starts a comment, "repeat N" ...
// "end" repeats the lines between. False with the line and reason in `error`.
bool Parse(const std::string& text, std::vector<Step>* steps, std::string* error);

// Every PIU in a pcap file of 802.3 frames with an LLC header for SAP 0x04.
class Pcap {
public:
    Pcap() = default;
    ~Pcap();
    Pcap(const Pcap&) = delete;
    Pcap& operator=(const Pcap&) = delete;
    bool Open(const std::string& path);
    // `fromHost`: host to terminal; `address` the LT or LU address.
    void Write(bool fromHost, std::uint8_t address, const std::uint8_t* piu, std::size_t n);
    void Close();
    int Frames() const { return frames_; }

private:
    std::FILE* f_ = nullptr;
    int frames_ = 0;
};

struct Outcome {
    bool ok = false;
    int line = 0;  // of the step that failed
    std::string error;
    int sent = 0, received = 0;
};

// Runs the steps over a connected socket; each expect waits at most
// timeoutMs for its unit.
Outcome Run(const std::vector<Step>& steps, int fd, Pcap* pcap, int timeoutMs);

// Listens at `socketPath`, takes one connection within timeoutMs and runs
// `script` over it; `pcapPath` may be empty. `ready` (when given) is set once
// the socket listens.
Outcome Serve(const std::string& socketPath, const std::string& script, const std::string& pcapPath, int timeoutMs,
              volatile bool* ready = nullptr);

}  // namespace snahost
