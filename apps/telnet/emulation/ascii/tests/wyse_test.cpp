// The Wyse emulators: the status line from the setting and the settings
// dialog, host messages into it, the print modes, switching in from other
// emulations, page memory.
#include <gtest/gtest.h>

#include "ascii/wyseemulator.h"
#include "core/emuinit.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"

using namespace emutest;

namespace {
CWyseEmulator& Wyse(EmuSession& s) { return *dynamic_cast<CWyseEmulator*>(s.emulator.get()); }
// Host bytes as the session hands them: each to the current emulator, which
// is the status line while the host writes into it.
void FeedCurrent(const std::string& bytes) {
    for (char c : bytes) g_pCurrentEmulator->ParseHostChar(static_cast<BYTE>(c), 1);
}
}  // namespace

TEST(Wyse, StatusLineFromTheSettingAndTheDialog) {
    for (const char* type : {"WYSE50", "WYSE60"}) {
        SCOPED_TRACE(type);
        ResetNeighbours();
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
        EmuSession s(type);
        ASSERT_TRUE(s.Made());
        CWyseEmulator& e = Wyse(s);
        ASSERT_NE(e.StatusLine(), nullptr);
        s.Feed("\x1b=#(ab");
        e.FlushDisplay();
        EXPECT_EQ(RowText(*e.StatusLine(), 0), "  0 004 011");
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 2);
        e.SetStatusLineDisplay();
        EXPECT_EQ(e.StatusLine(), nullptr);
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
        e.SetStatusLineDisplay();
        EXPECT_NE(e.StatusLine(), nullptr);
        // The reset follows the setting: 0 removes the line.
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 0);
        e.HardReset();
        EXPECT_EQ(e.StatusLine(), nullptr);
    }
    // The Wyse 60's host shows and removes it.
    ResetNeighbours();
    EmuSession s("WYSE60");
    CWyseEmulator& e = Wyse(s);
    EXPECT_EQ(e.StatusLine(), nullptr);
    s.Feed("\x1b`a");
    EXPECT_NE(e.StatusLine(), nullptr);
    s.Feed("\x1b`c");
    EXPECT_EQ(e.StatusLine(), nullptr);
}

TEST(Wyse, HostMessagesIntoTheStatusLineFromColumn33) {
    for (const char* ending : {"\r", ""}) {
        ResetNeighbours();
        SetIntSetting(EMUSET_TOP_STATUS_LINE, 1);
        EmuSession s("WYSE50");
        CWyseEmulator& e = Wyse(s);
        e.FlushDisplay();
        // Escape sequences are text inside a message; reaching column 79
        // erases the byte written there and ends the message.
        const std::string text = *ending ? std::string("a\x1bGb") : std::string(60, 'x');
        FeedCurrent("\x1b" "F" + text + ending + "main");
        EXPECT_EQ(g_pCurrentEmulator, &e);
        const std::string line = RowText(*e.StatusLine(), 0);
        if (*ending) {
            EXPECT_EQ(line.substr(33), "a\x1bGb");
            EXPECT_EQ(RowText(e, 0), "main");
        } else {
            EXPECT_EQ(line.substr(33), std::string(79 - 33, 'x'));
            EXPECT_EQ(RowText(e, 0), std::string(60 - (79 - 33) - 1, 'x') + "main");
        }
    }
    // Without a status line ESC F changes nothing.
    ResetNeighbours();
    EmuSession s("WYSE50");
    FeedCurrent("\x1b" "Fmain");
    EXPECT_EQ(g_pCurrentEmulator, s.emulator.get());
    EXPECT_EQ(RowText(*s.emulator, 0), "main");
}

TEST(Wyse, PrintModesEndAtDc4) {
    // Transparent print: CAN on the Wyse 50, ESC d # on the Wyse 60, which
    // ignores CAN; copy print with DC2 on both.
    const struct {
        const char* type;
        const char* start;
        const char* screen;
    } cases[] = {{"WYSE50", "\x18", "after"}, {"WYSE60", "\x1b" "d#", "after"}, {"WYSE60", "\x18", "printedafter"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + (c.start[0] == 0x18 ? " CAN" : " ESC d #"));
        ResetNeighbours();
        EmuSession s(c.type);
        PrinterLog().clear();
        s.Feed(std::string(c.start) + "printed\x14" + "after");
        EXPECT_EQ(RowText(*s.emulator, 0), c.screen);
        const bool printed = std::string(c.screen) == "after";
        const std::string log = PrinterLog().empty() ? "" : PrinterLog().back();
        EXPECT_EQ(log == "end " + std::to_string(PRINTJOB_CONTROLLER), printed) << log;
    }
    ResetNeighbours();
    EmuSession s("WYSE50");
    PrinterLog().clear();
    s.Feed("\x12" "copied" "\x14");
    ASSERT_GE(PrinterLog().size(), 2u);
    EXPECT_EQ(PrinterLog()[1], "begin " + std::to_string(PRINTJOB_AUTO));
    EXPECT_EQ(PrinterLog().back(), "end " + std::to_string(PRINTJOB_AUTO));
    EXPECT_EQ(RowText(*s.emulator, 0), "copied");
}

TEST(Wyse, PageMemoryAndMemoryRows) {
    ResetNeighbours();
    EmuSession s("WYSE60");
    CWyseEmulator& e = Wyse(s);
    EXPECT_EQ(e.m_pPageSet->m_count, 4);
    EXPECT_EQ(e.m_rows, 24);
    s.Feed("\x1bwH");
    EXPECT_EQ(e.m_pPageSet->m_count, 2);
    EXPECT_EQ(e.m_rows, 48);
    EXPECT_EQ(e.m_lastShownRow, 23);
    s.Feed("\x1bwI");
    EXPECT_EQ(e.m_pPageSet->m_count, 1);
    EXPECT_EQ(e.m_rows, 96);
    // Memory rows: one page of 43 rows, all shown.
    s.Feed("\x1b" "e+");
    EXPECT_EQ(e.m_pPageSet->m_count, 1);
    EXPECT_EQ(e.m_rows, 43);
    EXPECT_EQ(e.m_lastShownRow, 42);
    // Four screens of 43 rows are more than the memory: one page holds it.
    s.Feed("\x1bwI");
    EXPECT_EQ(e.m_pPageSet->m_count, 1);
    EXPECT_EQ(e.m_rows, 103);
    // The reset goes back to four pages of a screen each.
    e.HardReset();
    EXPECT_EQ(e.m_pPageSet->m_count, 4);
    EXPECT_EQ(e.m_rows, 24);
}

class WyseSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        ResetNeighbours();
        SetTerminalWindow(&window);
        SetIntSetting(EMUSET_SCREEN_ROWS, 24);
    }
    void TearDown() override {
        EMINIT_DeleteEmulator();
        SetTerminalWindow(nullptr);
    }
    CEmulator* Start(int type, const std::string& text) {
        SetIntSetting(EMUSET_EMULATION, type);
        EMINIT_RecreateEmulator();
        CEmulator* e = g_pCurrentEmulator;
        for (char c : text) e->ParseHostChar(static_cast<BYTE>(c), 1);
        return e;
    }
    void Switch(int type) {
        EMINIT_SwitchEmulation(type);
        SetIntSetting(EMUSET_EMULATION, type);
    }
    CRecordingWindow window;
};

TEST_F(WyseSwitch, FromATeleVideoOrAVt100TheScreenComesAlong) {
    for (int from : {EMU_TVI950, EMU_VT100}) {
        for (int to : {EMU_WYSE50, EMU_WYSE60}) {
            SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
            Start(from, "hello\r\nworld");
            Switch(to);
            CEmulator* now = g_pCurrentEmulator;
            ASSERT_NE(dynamic_cast<CWyseEmulator*>(now), nullptr);
            EXPECT_EQ(RowText(*now, 0), "hello");
            EXPECT_EQ(RowText(*now, 1), "world");
            // The Wyse parser takes the host from here.
            for (char c : std::string("\x1b=\"*W")) now->ParseHostChar(static_cast<BYTE>(c), 1);
            EXPECT_EQ(RowText(*now, 2), std::string(10, ' ') + "W");
            EMINIT_DeleteEmulator();
        }
    }
}

TEST_F(WyseSwitch, BetweenAsciiTerminalsTheModesStay) {
    // Insert mode set under one ASCII terminal stays on in the next.
    const int chain[] = {EMU_WYSE50, EMU_WYSE60, EMU_TVI950, EMU_TVI955, EMU_WYSE50};
    CEmulator* old = Start(chain[0], "ab\x1bq");
    ASSERT_TRUE(old->Modes(0) & MODE_IRM);
    for (size_t i = 1; i < sizeof chain / sizeof chain[0]; ++i) {
        SCOPED_TRACE(chain[i]);
        Switch(chain[i]);
        EXPECT_TRUE(g_pCurrentEmulator->Modes(0) & MODE_IRM);
    }
}
