// The SNA layer's caller as the 3270 engine side would be: a window that
// answers 4106 with the inbound pump and 4107 with the LT-event pump, and
// comm_SNA bound by ordinal from the loaded library.
#pragma once

#include "tvsnacoresim.h"
#include "tvsnalink.h"

#include <cstdint>
#include <vector>

namespace snatest {

using Bytes = std::vector<std::uint8_t>;
using CommSna = SHORT (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, ULONG_PTR);

struct Caller {
    HMODULE library = nullptr;
    CommSna comm = nullptr;
    HWND window = nullptr;
    int linkType = 0;
    int posts4106 = 0, posts4107 = 0, posts4100 = 0;
    bool answer = true;  // answer notifications with the pumps

    bool Load();
    void Unload();
    SHORT Call(DWORD code, DWORD a = 0, DWORD b = 0, DWORD c = 0, DWORD d = 0, DWORD e = 0, const void* data = nullptr) {
        return comm(code, a, b, c, d, e, reinterpret_cast<ULONG_PTR>(data));
    }
};

// A configuration block for link type `type`.
Bytes Config(int type, int kind = 0, WORD frameSize = 521, bool piuTrace = true, bool lowLevel = false);

// A PIU: TH (format, DAF, OAF, sequence), RH and RU.
Bytes Piu(std::uint8_t th0, std::uint8_t daf, std::uint8_t oaf, WORD seq, std::uint8_t rh0, std::uint8_t rh1,
          std::uint8_t rh2, const Bytes& ru = {});

// The reports (not traces) of the SNA core with code `code`.
std::vector<tvsnacoresim::Call> Reports(int code);

}  // namespace snatest
