// The play back reader: lines of a trace file, packet headers and dump
// lines, one step of the play back.
#include "trace.h"

#include <tvds5250.h>
#include <tvfileio.h>

#include <cstring>

namespace appclink::trace {

namespace {

// A number's digits after `at`, bounded so no text overflows it.
DWORD Number(const std::string& line, std::size_t at) {
    while (at < line.size() && line[at] == ' ') ++at;
    DWORD value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
        if (value < 100000000u) value = value * 10 + static_cast<DWORD>(line[at] - '0');
    return value;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr std::size_t kHexWidth = 50;

}  // namespace

int Reader::Byte() {
    if (at_ == fill_) {
        base_ = next_;
        fill_ = TV_ReadFile(file_, block_, sizeof block_);
        at_ = 0;
        if (fill_ == 0 || fill_ > sizeof block_) {
            fill_ = 0;
            return -1;
        }
        next_ = base_ + static_cast<DWORD>(fill_);
    }
    return static_cast<unsigned char>(block_[at_++]);
}

bool Reader::Line(std::string& line) {
    if (ended_) return false;
    int c = Byte();
    while (c >= 0 && c < 0x20) c = Byte();
    line.clear();
    for (; c >= 0x20; c = Byte())
        if (line.size() < kRecordSize) line.push_back(static_cast<char>(c));
    if (line.empty() || line.find_first_not_of(' ') == std::string::npos) {
        ended_ = true;
        return false;
    }
    line.resize(kRecordSize, ' ');
    return true;
}

void Reader::Rewind() { SeekTo(0); }

void Reader::SeekTo(DWORD mark) {
    TV_FileSeek(file_, static_cast<LONG>(mark), FILE_BEGIN);
    fill_ = at_ = 0;
    base_ = next_ = mark;
    ended_ = false;
}

bool ParseHeader(const std::string& line, Packet& packet) {
    packet = Packet{};
    if (line.empty() || line[0] == ';') return false;
    packet.received = line[0] == 'r';
    std::size_t colon = line.find(':');
    if (colon == std::string::npos) return true;
    packet.socket = Number(line, colon + 1);
    colon = line.find(':', colon + 1);
    if (colon == std::string::npos) return true;
    packet.length = Number(line, colon + 1);
    colon = line.find(':', colon + 1);
    if (colon == std::string::npos) return true;
    std::size_t at = colon + 1;
    while (at < line.size() && line[at] == ' ') ++at;
    packet.time = line.substr(at, 8);
    colon = line.find(':', at + packet.time.size());
    if (colon != std::string::npos) packet.serial = Number(line, colon + 1);
    return true;
}

std::size_t DecodeDump(const std::string& line, BYTE* buffer, std::size_t at, std::size_t size) {
    const std::size_t end = line.size() < kHexWidth ? line.size() : kHexWidth;
    for (std::size_t i = 0; i + 1 < end; ++i) {
        const int high = HexDigit(line[i]), low = HexDigit(line[i + 1]);
        if (high < 0 || low < 0) continue;
        if (at >= size) return size + 1;  // more than the buffer holds
        buffer[at++] = static_cast<BYTE>(high << 4 | low);
        ++i;
    }
    return at;
}

WORD WhatCode(const std::string& comment) {
    struct Name {
        const char* name;
        WORD code;
    };
    static constexpr Name kNames[] = {{"DATA", 2},
                                      {"DATACOMPLETE", 3},
                                      {"DATAINCOMPLETE", 4},
                                      {"RECEIVEDCONFIRM", 1},
                                      {"RECEIVEDCONFIRMSEND", 8},
                                      {"RECEIVEDCONFIRMDEALLOC", 6},
                                      {"RECEIVEDSEND", 7}};
    const std::size_t colon = comment.find(':');
    if (colon == std::string::npos) return 0;
    std::size_t at = colon + 1;
    while (at < comment.size() && comment[at] == ' ') ++at;
    std::size_t end = at;
    while (end < comment.size() && comment[end] != ' ') ++end;
    const std::string name = comment.substr(at, end - at);
    for (const Name& n : kNames)
        if (name == n.name) return n.code;
    return 0;
}

StepResult Step(Reader& reader, APPC_SESSION& r, DWORD lastPacket, const StepSink& sink) {
    auto list = [&](const std::string& line) {
        if (sink.list) sink.list(sink.context, line.substr(0, kLineWidth));
    };
    std::string line;
    while (reader.Line(line)) {
        if (line[0] == ';') {
            list(line);
            if (line.find("Allocate") != std::string::npos && sink.reset) sink.reset(sink.context);
            if (line.size() > 2 && line[2] == 'W') r.code = WhatCode(line);
            continue;
        }
        Packet packet;
        ParseHeader(line, packet);
        if (packet.serial > lastPacket) return StepResult::End;
        list(line);
        // A packet the buffer cannot hold is where the file ends.
        if (packet.length > APPC_BUFFER_SIZE) return StepResult::End;
        std::memset(r.receiveBuffer, 0, sizeof r.receiveBuffer);
        std::size_t decoded = 0;
        for (DWORD dumped = 0; dumped < packet.length; dumped += 16) {
            if (!reader.Line(line)) return StepResult::End;
            list(line);
            decoded = DecodeDump(line, r.receiveBuffer, decoded, sizeof r.receiveBuffer);
            if (decoded > sizeof r.receiveBuffer) return StepResult::End;
        }
        if (!packet.received) continue;
        r.luluLength = static_cast<WORD>(packet.length);
        r.receiveLength = static_cast<WORD>(packet.length);
        if (sink.received) sink.received(sink.context, r);
        return StepResult::Handed;
    }
    return StepResult::End;
}

bool SeekFirst(Reader& reader, DWORD first) {
    reader.Rewind();
    std::string line;
    Packet packet;
    // From the start when the file's first packet is one to play; otherwise
    // whole packets are passed over, and the comments after the last of
    // them lead up to the first one to play (its "What" among them).
    for (;;) {
        const DWORD lead = reader.Mark();
        do {
            if (!reader.Line(line)) {
                reader.Rewind();
                return false;
            }
        } while (line[0] == ';');
        ParseHeader(line, packet);
        if (packet.serial >= first) {
            reader.SeekTo(lead);
            return true;
        }
        if (packet.length > APPC_BUFFER_SIZE) break;
        for (DWORD dumped = 0; dumped < packet.length; dumped += 16)
            if (!reader.Line(line)) break;
    }
    reader.Rewind();
    return false;
}

StepResult PlayStep(Reader& reader, APPC_SESSION& r, DWORD lastPacket, const StepSink& listing) {
    struct Context {
        const StepSink* listing;
        APPC_SESSION* r;
    } context{&listing, &r};
    StepSink sink;
    sink.context = &context;
    sink.list = [](void* c, const std::string& line) {
        const StepSink& l = *static_cast<Context*>(c)->listing;
        if (l.list) l.list(l.context, line);
    };
    // An allocation starts the data-stream side again, as the play back's
    // start does.
    sink.reset = [](void* c) { ProcessDataInit(static_cast<Context*>(c)->r); };
    sink.received = [](void*, APPC_SESSION& rec) {
        rec.replayWord = 0;
        ProcessLuLuData(&rec);
        rec.replayWord = 0;
    };
    return Step(reader, r, lastPacket, sink);
}

}  // namespace appclink::trace
