// A leaf of the ASCII base for tests, the benchmark and the fuzz target: the
// base has no parser of its own, so this one writes printable bytes with
// the base's character write and runs CR, LF and BS.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ascii/asciiemulator.h"
#include "neighbours_double.h"

namespace emutest {

class CAsciiTestLeaf : public CAsciiEmulator, public CAsciiByteInput {
public:
    CAsciiTestLeaf(int rows = 24, int columns = 80, int pages = 1)
        : m_initRows(rows), m_initColumns(columns), m_initPages(pages) {}
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    int PutByte(BYTE b, int flag) override;
    // The bytes through ParseHostChar, then a flush.
    void Feed(const std::string& bytes);

private:
    int m_initRows;
    int m_initColumns;
    int m_initPages;
};

// Runs an operation of the ASCII base by name on an ASCII emulator (the
// script runner's `call`); false when the emulator is not one or the name
// is not an ASCII operation.
bool AsciiCall(CEmulator& emulator, const std::string& op, const std::vector<int>& a);

// A leaf bound to a recording window, current, after its start-up.
struct AsciiSession {
    AsciiSession(int rows = 24, int columns = 80, int pages = 1);
    ~AsciiSession();
    CRecordingWindow window;
    std::unique_ptr<CAsciiTestLeaf> emulator;
};

}  // namespace emutest
