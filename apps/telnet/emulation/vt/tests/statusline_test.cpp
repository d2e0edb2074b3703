// The host-writable status line as the session meets it: the line is the
// current emulator while it takes output, and whatever the program asks of
// the emulator then (a switch, a reset, a deletion, more data) reaches the
// terminal with nothing used after it is gone.
#include <gtest/gtest.h>

#include <string>

#include "core/emuinit.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/neighbours_double.h"
#include "vt/vtemulator.h"
#include "vt/vtstatusline.h"

namespace {

class HostStatusLine : public ::testing::Test {
protected:
    void SetUp() override {
        emutest::ResetNeighbours();
        emutest::SetTerminalWindow(&window);
        emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
        emutest::SetIntSetting(EMUSET_BOT_STATUS_LINE, 2);
        emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT320);
        EMINIT_RecreateEmulator();
        owner = dynamic_cast<CVTEmulator*>(g_pCurrentEmulator);
        ASSERT_NE(owner, nullptr);
        // Shown and active: output goes to the line.
        Feed("\x1b[2$~\x1b[1$}status");
        ASSERT_NE(owner->m_pHostLine, nullptr);
        ASSERT_EQ(g_pCurrentEmulator, owner->m_pHostLine.get());
    }
    void TearDown() override {
        EMINIT_DeleteEmulator();
        emutest::SetTerminalWindow(nullptr);
    }

    // As the session feeds data: to whichever emulator is current.
    static void Feed(const std::string& bytes) {
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                                          1);
    }

    emutest::CRecordingWindow window;
    CVTEmulator* owner = nullptr;
};

TEST_F(HostStatusLine, RemovalByTheLineItselfHandsTheRestToTheTerminal) {
    for (const char* removal : {"\x1b[0$~", "\x1b[1$~", "\x9b" "0$~"}) {
        Feed(std::string(removal) + "after");
        EXPECT_EQ(g_pCurrentEmulator, owner) << removal;
        EXPECT_EQ(owner->m_pHostLine, nullptr) << removal;
        EXPECT_EQ(emutest::RowText(*owner, 0).substr(0, 5), "after") << removal;
        Feed("\r\x1b[K\x1b[2$~\x1b[1$}");
        ASSERT_EQ(g_pCurrentEmulator, owner->m_pHostLine.get());
    }
}

TEST_F(HostStatusLine, RemovalSplitAcrossBlocksAndBytes) {
    for (char c : std::string("\x1b[0$~x")) Feed(std::string(1, c));
    EXPECT_EQ(g_pCurrentEmulator, owner);
    EXPECT_EQ(owner->m_pHostLine, nullptr);
    EXPECT_EQ(emutest::RowText(*owner, 0), "x");
}

TEST_F(HostStatusLine, SwitchWhileActiveSwitchesTheTerminal) {
    EMINIT_SwitchEmulation(EMU_VT100);
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_VT100);
    auto* now = dynamic_cast<CVTEmulator*>(g_pCurrentEmulator);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(dynamic_cast<CVTStatusLine*>(g_pCurrentEmulator), nullptr);
    EXPECT_NE(now, owner);
    Feed("more");
    EXPECT_EQ(emutest::RowText(*g_pCurrentEmulator, 0).substr(0, 4), "more");
}

TEST_F(HostStatusLine, ResetAndDeletionWhileActiveReachTheTerminal) {
    EMINIT_SoftReset();
    EXPECT_EQ(g_pCurrentEmulator, owner);
    Feed("\x1b[1$}");
    ASSERT_EQ(g_pCurrentEmulator, owner->m_pHostLine.get());
    EMINIT_DeleteEmulator();
    EXPECT_EQ(g_pCurrentEmulator, nullptr);
}

}  // namespace
