// The log replay: a trace file (or a hand-written file in its form) handed
// again, one block per press of "&Play", to the session's send path, so a
// recorded screen can be rebuilt in local mode.
#pragma once

#include "tnframe.h"

#include <platform/types.h>

#include <functional>

// The line parser of the replay format, apart from files and windows. Data
// lines fill a 512-byte block; a block that grows past it goes out in
// 512-byte pieces.
class TV_INTERNAL TnReplayBlock {
public:
    static constexpr int kSize = 512;
    // Called with every finished block or piece.
    using Sink = std::function<void(const BYTE* data, int length)>;

    explicit TnReplayBlock(Sink sink) : sink_(std::move(sink)) {}

    // Empties the block and starts with the high half of a byte.
    void Reset();
    // What one line (without its line feed) means.
    enum Kind { Skipped, EndOfBlock, Data };
    // Parses one line; at an empty line with data the block is sent and
    // EndOfBlock returned. `shown` (may be null) gets the line as the
    // replay window shows it, when it is a data line.
    Kind AddLine(const char* line, const char** shown = nullptr);
    // Sends what the block holds (nothing when empty); true when it sent.
    bool Flush();

    int Length() const { return length_; }

private:
    void Put(BYTE byte);
    void AddHex(const char* text);

    Sink sink_;
    BYTE block_[kSize]{};
    int length_ = 0;
    bool high_ = true;
    BYTE pending_ = 0;
};

TV_INTERNAL int TNPLAYER_PlayLog(HWND window);
TV_INTERNAL void TNPLAYER_PlayStep(HWND replayWindow);
TV_INTERNAL void TNPLAYER_StopPlay(HWND window);
TV_INTERNAL void TNPLAYER_CloseFile();
// The replay window's command callback: "&Play" (control 1912) steps.
TV_INTERNAL void TNPLAYER_OnCommand(HWND replayWindow, UINT control);
// The chosen file's name, empty while none is chosen.
TV_INTERNAL const char* TNPLAYER_FileName();

