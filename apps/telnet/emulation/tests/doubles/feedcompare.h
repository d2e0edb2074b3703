// The differential check of the run path: one stream of host bytes fed to a
// fresh emulator byte by byte through ParseHostChar, and to another in
// blocks through ParseHostData, must leave identical cells, cursors, modes,
// answers and display operations (DOP_NOP apart, which the window ignores).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace emutest {

struct FEEDSHAPE {
    std::string type = "VT100";  // emulation, as EmuSession takes it
    int rows = 24;
    int columns = 80;
    // Called after the neighbours are reset, before each emulator is made.
    std::function<void()> setup;
    // Bytes and blocks go to the current emulator, as the session hands
    // them (a host-writable status line takes them while it is current).
    bool toCurrent = false;
};

// Feeds `bytes` both ways; the blocks have the sizes in `blocks`, used in
// turn (a size of 0 counts as 1). Answers "" when both ends agree, else a
// description of the first difference.
std::string CompareFeeds(const FEEDSHAPE& shape, const std::string& bytes, const std::vector<size_t>& blocks);

}  // namespace emutest
