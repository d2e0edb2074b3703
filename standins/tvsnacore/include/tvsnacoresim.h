// The SNA core stand-in as tests drive it: every report and trace call it
// received, the answer it gives a BIND check and the terminal data it hands
// out for 23093.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <string>
#include <vector>

#define TVSNACORE_SIM TVAPI_EXPORT

namespace tvsnacoresim {

struct Call {
    bool trace = false;  // ordinal 21, else ordinal 20
    int code = 0;
    DWORD session = 0, a = 0, b = 0, c = 0;
    // 23072: the c data bytes; 23191: the BIND RU; a trace: the record.
    std::vector<std::uint8_t> bytes;
};

// Forgets the calls, the queue and the refusal; reads TVSNACORE.INI again.
TVSNACORE_SIM void Reset();
TVSNACORE_SIM std::vector<Call> Calls();
TVSNACORE_SIM void Clear();
// 0 accepts every BIND; else the offset a BIND check returns.
TVSNACORE_SIM void SetBindRefusal(int offset);
// The next answer to 23093: RU bytes and chain position (3 only, 2 first,
// 0 middle, 1 last). With nothing queued the answer is an empty only unit.
TVSNACORE_SIM void QueueData(const std::vector<std::uint8_t>& ru, int position);
TVSNACORE_SIM std::size_t Queued();

// One call as a line of the record file: "R code session a b c hex" or
// "T code session length hex".
TVSNACORE_SIM std::string Line(const Call& call);

}  // namespace tvsnacoresim
