// Brings the coax link up over the simulated adapter with the SNA layer's
// double loaded first, as the tests, the benchmark and the fuzz target need.
#pragma once

#include "tvdftlink.h"
#include "tvhwsim.h"

#include "kernel/hostpath.h"

#include <cstdlib>
#include <cstring>

namespace dfttest {

using Entry = WORD (*)(DWORD, DWORD, void*, DWORD);
using TakeCalls = int (*)(int*, int);

struct Link {
    HMODULE snaDouble = nullptr;
    HMODULE library = nullptr;
    Entry entry = nullptr;
    TakeCalls take = nullptr;
    void (*pass)() = nullptr;  // DFTTimeProc
    DL_STATUS_BLOCK* sb = nullptr;
    DL_TRACE_BLOCK* tb = nullptr;

    WORD Cmd(int code, DWORD value = 0, void* pointer = nullptr) const {
        return entry(static_cast<DWORD>(code), value, pointer, 0);
    }
};

// Loads the double (by full path) and the link, takes and clears the status
// block. False when either is missing.
inline bool Load(Link* link, const char* doublePath) {
    link->snaDouble = LoadLibraryA(platform::kernel::WindowsPath(doublePath).c_str());
    if (!link->snaDouble) return false;
    link->library = LoadLibraryA("TVDFTLINK.DLL");
    if (!link->library) return false;
    link->entry = reinterpret_cast<Entry>(GetProcAddress(link->library, "DLEntry"));
    link->pass = reinterpret_cast<void (*)()>(GetProcAddress(link->library, "DFTTimeProc"));
    link->take = reinterpret_cast<TakeCalls>(GetProcAddress(link->snaDouble, "DoubleTakeCalls"));
    auto set = reinterpret_cast<void (*)(unsigned char*)>(GetProcAddress(link->snaDouble, "DoubleSetStatus"));
    if (!link->entry || !link->pass || !link->take || !set) return false;
    link->Cmd(DL_GET_STATUS_BLOCK, 0, &link->sb);
    link->Cmd(DL_GET_TRACE_BLOCK, 0, &link->tb);
    std::memset(link->sb, 0, sizeof *link->sb);
    link->sb->newsLt = 0xFF;
    set(&link->sb->status);
    return true;
}

// The SNA layer's opening sequence; 0 when the open succeeded.
inline WORD OpenAndStart(const Link& link, const WORD (&words)[5], WORD base = 0x2D0) {
    DL_OPEN_PARMS p{};
    p.ioBase = base;
    p.segment = 0xCE00;
    for (int i = 0; i < 5; ++i) p.ltConfig[i] = words[i];
    const WORD opened = link.Cmd(DL_OPEN, 0, &p);
    if (opened) return opened;
    link.Cmd(DL_SET_BUFFERS);
    link.Cmd(DL_RESET_RING);
    link.Cmd(DL_CLOSE_IF_OPEN);
    link.Cmd(DL_START);
    return 0;
}

// One link for the life of the process (a start waits two seconds), with
// LT configuration `words`; aborts when it cannot be had.
inline Link& Started(const char* doublePath, const WORD (&words)[5]) {
    static Link link;
    static bool started = false;
    if (!started) {
        started = true;
        tvhwsim::Reset();
        if (!Load(&link, doublePath) || OpenAndStart(link, words) != 0) std::abort();
    }
    return link;
}

inline void Unload(Link* link) {
    if (link->entry) link->Cmd(DL_CLOSE);
    if (link->library) FreeLibrary(link->library);
    if (link->snaDouble) FreeLibrary(link->snaDouble);
    *link = Link{};
}

}  // namespace dfttest
