// A concrete emulator made of the root emulator and the parser base alone:
// control characters, printable text, designations, line sizes, tab set and
// the full reset work; the VT-family sequences are recognised and dropped.
// Tests, emu-replay and the fuzz target drive the core through it.
#pragma once

#include <memory>
#include <string>

#include "core/emulator.h"
#include "neighbours_double.h"

namespace emutest {

class CCoreEmulator : public CEmulator {
public:
    CCoreEmulator(int rows, int columns) : m_initRows(rows), m_initColumns(columns) {}
    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    DWORD GetSwitchFlags(int) override { return 0; }
    void SetAutoPrint(int) override {}
    void SetPrinterController(int) override {}
    void Activate() override {}
    void Deactivate() override {}
    void CreateParser() override;
    int ParseHostChar(BYTE b, int isData) override;
    int ParseHostData(const BYTE* data, int count, int isData) override;

    // The bytes as one block of host data.
    void Feed(const std::string& bytes);

private:
    int m_initRows;
    int m_initColumns;
};

// Makes a core emulator bound to a recording window, current and with its
// initial modes applied.
struct CoreSession {
    CoreSession(int rows = 24, int columns = 80);
    ~CoreSession();
    CRecordingWindow window;
    std::unique_ptr<CCoreEmulator> emulator;
};

// Any emulator bound to a recording window: the core emulator, or one of
// the built emulation types made through the factory (rows from the
// screen-rows setting, 132 columns when asked).
struct EmuSession {
    EmuSession(const std::string& type, int rows = 24, int columns = 80);
    ~EmuSession();
    bool Made() const { return emulator != nullptr; }
    // The bytes as one block of host data (ParseHostData).
    void Feed(const std::string& bytes);
    CRecordingWindow window;
    std::unique_ptr<CEmulator> emulator;
};

// The page's rows as received characters, trailing blanks removed, and the
// final "cursor ROW COL" line.
std::string ScreenText(CEmulator& emulator);
// One row as received characters, trailing blanks removed.
std::string RowText(CEmulator& emulator, int row);
// One row's glyphs as painted.
std::string RowGlyphs(CEmulator& emulator, int row);
// Attribute runs of the written cells: "ROW COL-LAST attr=XXXX ext=XXXX".
std::string AttributeRuns(CEmulator& emulator);

}  // namespace emutest
