// The emulator factory and emulation switching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/emuinit.h"
#include "core/history.h"
#include "core/keyoutput.h"
#include "core/neighbours/settings.h"
#include "doubles/coreemulator.h"
#include "doubles/graphics_double.h"
#include "doubles/neighbours_double.h"
#include "vt/vtemulator.h"

namespace {

using emutest::CRecordingWindow;

// Stand-ins for the emulations built later, with the share flags their
// classes give.
class CTestVtClass : public CVTEmulator {};

// Stands in for a multi-page emulation. It never offers to share the page set, so the screen is
// always copied; modes and rendition pass over only when the old type's mask meets 0x787F, as
// VT100's does in the VT340 test below.
class CTestMultiPage : public CVTEmulator {
public:
    DWORD GetSwitchFlags(int oldType) override {
        if (PREFERIO_GetEmulationMask(oldType) & 0x787F) return SHARE_MODES | SHARE_RENDITION | SHARE_COPY_SCREEN;
        return SHARE_COPY_SCREEN;
    }
};

class CTestAscii : public CVTEmulator {
public:
    // The mask 0x780 has no bit in common with the 0x787F of CTestMultiPage, so a type that shares
    // modes with one by a single mask bit does not share them with the other by that same bit.
    // VT220 lies outside 0x780 and gets SHARE_COPY_SCREEN alone.
    DWORD GetSwitchFlags(int oldType) override {
        if (PREFERIO_GetEmulationMask(oldType) & 0x780) return SHARE_MODES | SHARE_RENDITION | SHARE_COPY_SCREEN;
        return SHARE_COPY_SCREEN;
    }
};

// Notes who was current when it was told it stops or starts being current.
std::vector<std::string> g_lifecycle;
// Both overrides replace the base's steps and only write a note, so this class sets up nothing
// outside itself when it becomes current.
class CTestNotedVt : public CVTEmulator {
public:
    explicit CTestNotedVt(const char* name) : m_name(name) {}
    void Activate() override { Note("activate"); }
    void Deactivate() override { Note("deactivate"); }

private:
    void Note(const char* what) {
        // The comparison is made at the moment of the call, so an entry such as "deactivate VT100
        // current" proves that g_pCurrentEmulator still pointed to this object then.
        g_lifecycle.push_back(std::string(what) + " " + m_name + (g_pCurrentEmulator == this ? " current" : " not current"));
    }
    // The pointer is kept without a copy, so the name must outlive the emulator; the makers pass
    // string literals.
    const char* m_name;
};

class EmulatorFactory : public ::testing::Test {
protected:
    void SetUp() override {
        emutest::ResetNeighbours();
        emutest::SetTerminalWindow(&window);
        emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 24);
        saved220 = EMINIT_SetEmulatorMaker(EMU_VT220, [] { return static_cast<CEmulator*>(new CTestVtClass()); });
        saved320 = EMINIT_SetEmulatorMaker(EMU_VT320, [] { return static_cast<CEmulator*>(new CTestVtClass()); });
        saved340 = EMINIT_SetEmulatorMaker(EMU_VT340, [] { return static_cast<CEmulator*>(new CTestMultiPage()); });
        savedWyse = EMINIT_SetEmulatorMaker(EMU_WYSE50, [] { return static_cast<CEmulator*>(new CTestAscii()); });
    }
    void TearDown() override {
        EMINIT_DeleteEmulator();
        EMINIT_SetEmulatorMaker(EMU_VT220, saved220);
        EMINIT_SetEmulatorMaker(EMU_VT320, saved320);
        EMINIT_SetEmulatorMaker(EMU_VT340, saved340);
        EMINIT_SetEmulatorMaker(EMU_WYSE50, savedWyse);
        emutest::SetTerminalWindow(nullptr);
    }

    // Starts a session of the type with some text, a mode and a rendition.
    CEmulator* Start(int type) {
        // EMINIT_RecreateEmulator takes no type, so the setting has to name it before the call.
        emutest::SetIntSetting(EMUSET_EMULATION, type);
        EMINIT_RecreateEmulator();
        CEmulator* e = g_pCurrentEmulator;
        // The text leaves three things to look for after a switch: two rows of characters, origin
        // mode (CSI ?6h, MODE_DECOM) and bold (CSI 1m, ATTR_BOLD).
        const std::string text = "hello\r\nworld\x1b[?6h\x1b[1m";
        for (char c : text) e->ParseHostChar(static_cast<BYTE>(c), 1);
        return e;
    }

    // The reverse of the order in Start: the setting still names the old type while the switch
    // runs and takes the new one only afterwards.
    void Switch(int type) {
        EMINIT_SwitchEmulation(type);
        emutest::SetIntSetting(EMUSET_EMULATION, type);
    }

    CRecordingWindow window;
    EMULATORMAKER saved220 = nullptr, saved320 = nullptr, saved340 = nullptr, savedWyse = nullptr;
};

// The saved pointers show that the very same objects were handed over, not equal copies. After the
// switch the old emulator's address is only compared, never followed.
TEST_F(EmulatorFactory, VT220ToVT320KeepsPageSetModesAndRendition) {
    CEmulator* old = Start(EMU_VT220);
    CPageSet* pages = old->m_pPageSet;
    EMUMODES* modes = old->m_pModes;
    RENDITION* rendition = old->m_pRendition;
    Switch(EMU_VT320);
    CEmulator* now = g_pCurrentEmulator;
    ASSERT_NE(now, old);
    EXPECT_EQ(now->m_pPageSet, pages);
    EXPECT_EQ(now->m_pModes, modes);
    EXPECT_EQ(now->m_pRendition, rendition);
    // Identity alone would not show that the shared modes were left as they were; the origin mode
    // bit from Start must still be set.
    EXPECT_TRUE(now->Modes(0) & MODE_DECOM);
    EXPECT_EQ(emutest::RowText(*now, 0), "hello");
    EXPECT_EQ(emutest::RowText(*now, 1), "world");
}

TEST_F(EmulatorFactory, VT220ToVT320WithAnotherRowCountCopiesTheScreen) {
    CEmulator* old = Start(EMU_VT220);
    CPageSet* pages = old->m_pPageSet;
    // The changed setting is what keeps the page set from being shared here. The new emulator
    // still ends with 24 rows, the count the old one had, and not with 36.
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 36);
    Switch(EMU_VT320);
    CEmulator* now = g_pCurrentEmulator;
    EXPECT_NE(now->m_pPageSet, pages);
    EXPECT_EQ(now->m_rows, 24);
    EXPECT_EQ(emutest::RowText(*now, 1), "world");
}

TEST_F(EmulatorFactory, VT100ToVT340CopiesTheScreenAndKeepsModesAndRendition) {
    CEmulator* old = Start(EMU_VT100);
    CPageSet* pages = old->m_pPageSet;
    EMUMODES* modes = old->m_pModes;
    RENDITION* rendition = old->m_pRendition;
    Switch(EMU_VT340);
    CEmulator* now = g_pCurrentEmulator;
    EXPECT_NE(now->m_pPageSet, pages);
    EXPECT_EQ(now->m_pModes, modes);
    EXPECT_EQ(now->m_pRendition, rendition);
    EXPECT_EQ(emutest::RowText(*now, 0), "hello");
    EXPECT_EQ(emutest::RowText(*now, 1), "world");
    // Only the bold bit is compared, so other attribute bits of the shared rendition do not matter
    // here.
    EXPECT_EQ(now->m_pRendition->current.attr & ATTR_BOLD, ATTR_BOLD);
}

TEST_F(EmulatorFactory, VT220ToWyse50CopiesTheScreenWithNewModesAndRendition) {
    CEmulator* old = Start(EMU_VT220);
    CPageSet* pages = old->m_pPageSet;
    EMUMODES* modes = old->m_pModes;
    RENDITION* rendition = old->m_pRendition;
    Switch(EMU_WYSE50);
    CEmulator* now = g_pCurrentEmulator;
    EXPECT_NE(now->m_pPageSet, pages);
    EXPECT_NE(now->m_pModes, modes);
    EXPECT_NE(now->m_pRendition, rendition);
    // Start had switched on origin mode and bold. With fresh modes and rendition neither may
    // survive, though the text does.
    EXPECT_FALSE(now->Modes(0) & MODE_DECOM);
    EXPECT_EQ(now->m_pRendition->current.attr, 0);
    EXPECT_EQ(emutest::RowText(*now, 1), "world");
}

TEST_F(EmulatorFactory, TheOldEmulatorStopsBeingCurrentBeforeTheNewOneStarts) {
    // Each emulation undoes what it set up outside itself (key group, font
    // mode, graphics palette) while it is still current, before the new
    // one sets up its own.
    const EMULATORMAKER savedVt100 = EMINIT_SetEmulatorMaker(EMU_VT100, [] { return static_cast<CEmulator*>(new CTestNotedVt("VT100")); });
    // This maker needs no saving: TearDown puts saved220 back. The one for VT100 is not kept by
    // the fixture, so the test restores it itself.
    EMINIT_SetEmulatorMaker(EMU_VT220, [] { return static_cast<CEmulator*>(new CTestNotedVt("VT220")); });
    // The list is global and would otherwise still hold the notes of an earlier run.
    g_lifecycle.clear();
    Start(EMU_VT100);
    Switch(EMU_VT220);
    // Deleting the last emulator produces the fourth note, so the list is compared only after this
    // call.
    EMINIT_DeleteEmulator();
    EMINIT_SetEmulatorMaker(EMU_VT100, savedVt100);
    EXPECT_EQ(g_lifecycle, (std::vector<std::string>{"activate VT100 current", "deactivate VT100 current",
                                                     "activate VT220 current", "deactivate VT220 current"}));
}

TEST_F(EmulatorFactory, AVt340SwitchedAwayTakesItsPaletteOffTheWindow) {
    EMINIT_SetEmulatorMaker(EMU_VT340, saved340);
    Start(EMU_VT340);
    ASSERT_GE(window.Count(DOP_PALETTE), 1);
    // Starting the VT340 may already have recorded such operations, so the switch is measured as
    // one more than this count.
    const int graphicsEnds = window.Count(DOP_NOP49);
    emutest::ResetGraphics();
    Switch(EMU_VT100);
    EXPECT_EQ(emutest::GraphicsCallCount("DeleteGraphicsPalette"), 1);
    // The window heard that the palette went, and kept no later one.
    HPALETTE last = reinterpret_cast<HPALETTE>(1);
    // Keeps the palette of the latest DOP_PALETTE operation. The non-null start value makes the
    // check fail if none was recorded, and a null followed by another palette fails too.
    for (const DISPLAYOP& op : window.ops)
        if (op.code == DOP_PALETTE) last = op.palette;
    EXPECT_EQ(last, nullptr);
    EXPECT_EQ(window.Count(DOP_NOP49), graphicsEnds + 1);
}

TEST_F(EmulatorFactory, SwitchingToTheSameTypeDoesNothing) {
    CEmulator* old = Start(EMU_VT100);
    EMINIT_SwitchEmulation(EMU_VT100);
    EXPECT_EQ(g_pCurrentEmulator, old);
}

TEST_F(EmulatorFactory, SwitchingToATypeNotBuiltKeepsTheEmulator) {
    CEmulator* old = Start(EMU_VT100);
    // A type without a maker, whichever types the program builds.
    const EMULATORMAKER maker = EMINIT_SetEmulatorMaker(EMU_AT386, nullptr);
    EMINIT_SwitchEmulation(EMU_AT386);
    // Restored before the checks because the fixture does not keep this maker, and a later test
    // may need the type.
    EMINIT_SetEmulatorMaker(EMU_AT386, maker);
    EXPECT_EQ(g_pCurrentEmulator, old);
    EXPECT_EQ(emutest::RowText(*old, 0), "hello");
}

TEST_F(EmulatorFactory, VT100AndTTYAreTheSameClass) {
    CEmulator* vt = nullptr;
    CEmulator* tty = nullptr;
    ASSERT_NE(EMINIT_CreateEmulator(&vt, EMU_VT100), nullptr);
    // The added bit 0x100 must not affect the choice: the factory still has to make the TTY's
    // class.
    ASSERT_NE(EMINIT_CreateEmulator(&tty, EMU_TTY | 0x100), nullptr);
    // typeid of the dereferenced pointer gives the object's exact class, so a class derived from
    // CVTEmulator would fail here.
    EXPECT_EQ(typeid(*vt), typeid(CVTEmulator));
    EXPECT_EQ(typeid(*tty), typeid(CVTEmulator));
    // These two were made directly and never became current, so EMINIT_DeleteEmulator would not
    // reach them.
    delete vt;
    delete tty;
}

TEST_F(EmulatorFactory, ATypeAbove14MakesNothing) {
    // A recognisable non-null address that is only compared, never used as an emulator. It shows
    // that a refused type leaves the destination untouched instead of setting it to null.
    CEmulator* marker = reinterpret_cast<CEmulator*>(&window);
    CEmulator* dest = marker;
    EXPECT_EQ(EMINIT_CreateEmulator(&dest, 15), nullptr);
    EXPECT_EQ(dest, marker);
}

TEST_F(EmulatorFactory, WithoutAnEmulatorColumnsAndRowsAre80By24) {
    EMINIT_DeleteEmulator();
    EXPECT_EQ(EMINIT_GetColumns(), 80);
    EXPECT_EQ(EMINIT_GetRows(), 24);
    emutest::SetIntSetting(EMUSET_SCREEN_ROWS, 36);
    emutest::SetOptions(emutest::Options() | TNOPT_132_COLUMNS);
    Start(EMU_VT100);
    EXPECT_EQ(EMINIT_GetColumns(), 132);
    EXPECT_EQ(EMINIT_GetRows(), 36);
}

TEST_F(EmulatorFactory, DeleteUnbindsTheViews) {
    Start(EMU_VT100);
    // Starting has already attached the views, so the unbinding is counted as exactly one further
    // attach call.
    const int attached = window.attachCount;
    EMINIT_DeleteEmulator();
    EXPECT_EQ(g_pCurrentEmulator, nullptr);
    EXPECT_EQ(window.attachCount, attached + 1);
}

TEST_F(EmulatorFactory, TerminalSettingsSetTheModeBits) {
    struct CASE {
        DWORD options;
        DWORD word0Set, word0Clear, word1Set, word1Clear;
    };
    // The rows run in order on one emulator, so a clear column can check that a bit set earlier is
    // dropped: the first row sets MODE_DECCOLM and the second must remove it. Sound works in
    // reverse: LMODE_BELL_OFF is set when TNOPT_SOUND is absent.
    const CASE cases[] = {
        {TNOPT_132_COLUMNS, MODE_DECCOLM, 0, LMODE_BELL_OFF, 0},
        {TNOPT_SOUND, 0, MODE_DECCOLM, 0, LMODE_BELL_OFF},
        {TNOPT_ECHO | TNOPT_SOUND, 0, 0, LMODE_LOCAL_ECHO, 0},
        {TNOPT_CRLF_RECEIVE | TNOPT_CRLF_TRANSMIT, 0, 0, LMODE_CR_LF_RECEIVE | LMODE_CR_LF_TRANSMIT, LMODE_LOCAL_ECHO},
        {TNOPT_NRC, MODE_DECNRCM, 0, 0, LMODE_CR_LF_RECEIVE},
        {0, 0, MODE_DECNRCM, 0, 0},
    };
    CEmulator* e = Start(EMU_VT100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // The options word alone serves as the settings block, which works only while the function
        // reads nothing beyond this first DWORD.
        const DWORD block = c.options;
        EMINIT_ApplyTerminalSettings(reinterpret_cast<const TNSETTINGSBLOCK*>(&block));
        EXPECT_EQ(e->Modes(0) & c.word0Set, c.word0Set);
        EXPECT_EQ(e->Modes(0) & c.word0Clear, 0u);
        EXPECT_EQ(e->Modes(1) & c.word1Set, c.word1Set);
        EXPECT_EQ(e->Modes(1) & c.word1Clear, 0u);
    }
}

TEST_F(EmulatorFactory, WindowSettingsResetTheHistoryAndTheCaret) {
    emutest::SetIntSetting(EMUSET_HISTORY_SIZE, 1);
    emutest::SetIntSetting(EMUSET_BLINKING_CURSOR, 1);
    CHistoryBuffer history;
    CScreenRow row;
    history.AddRow(&row);
    ASSERT_EQ(history.m_count, 1);
    window.history = &history;
    EMINIT_ApplyWindowSettings(nullptr);
    EXPECT_EQ(history.m_count, 0);
    EXPECT_EQ(window.scrollResets, 1);
    EXPECT_EQ(window.caretBlink, 1);
    // The history is a local object and the window outlives it, so the pointer is dropped before
    // TearDown uses the window again.
    window.history = nullptr;
}

TEST_F(EmulatorFactory, RecreateBindsTheNewEmulatorToTheWindow) {
    emutest::SetIntSetting(EMUSET_EMULATION, EMU_TTY);
    EMINIT_RecreateEmulator();
    ASSERT_NE(g_pCurrentEmulator, nullptr);
    EXPECT_EQ(g_pCurrentEmulator->Window(), &window);
    EXPECT_GE(window.attachCount, 1);
}

TEST_F(EmulatorFactory, TerminalSettingsTellActiveGraphicsTheNationalSet) {
    const struct {
        bool active;
        DWORD options;
        const char* calls;
    } cases[] = {
        {true, TNOPT_NRC, "SetNrc 1 5"},
        {true, 0, "SetNrc 0 -1"},
        {false, TNOPT_NRC, ""},
    };
    emutest::SetTextSetting(EMUSET_COUNTRY_ALIAS, "DEU");
    CEmulator* e = Start(EMU_VT100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calls);
        // The national set in G0 before the settings are applied is the one
        // the engine is told.
        e->CharSets()->Designate(0, (c.options & TNOPT_NRC) ? 15 : CSET_ASCII);
        window.graphics.flags = c.active ? TVREGF_GRAPHICS_ACTIVE : 0;
        // Cleared after the designation, so that only calls made while applying the settings are
        // counted.
        emutest::GraphicsCalls().clear();
        const DWORD block = c.options;
        EMINIT_ApplyTerminalSettings(reinterpret_cast<const TNSETTINGSBLOCK*>(&block));
        std::string calls;
        // Takes only calls that begin with "SetNrc" and joins them, so a second such call would
        // lengthen the string and fail the comparison. Other graphics calls are ignored.
        for (const std::string& call : emutest::GraphicsCalls())
            if (call.rfind("SetNrc", 0) == 0) calls += call;
        EXPECT_EQ(calls, c.calls);
    }
    window.graphics.flags = 0;
}

// The real emulations, switched by the factory as the session does.
class EmulationSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        emutest::ResetNeighbours();
        emutest::SetTerminalWindow(&window);
    }
    void TearDown() override {
        EMINIT_DeleteEmulator();
        emutest::SetTerminalWindow(nullptr);
    }
    CRecordingWindow window;
};

TEST_F(EmulationSwitch, LocalEchoCrLfOnTransmitAndBellOffLastAcrossSwitches) {
    // Echo and CR LF on transmit on, "Sound" off.
    emutest::SetOptions(TNOPT_ECHO | TNOPT_CRLF_TRANSMIT);
    // The order leaves the VT family for the Wyse 50 and comes back, so the options must hold in
    // both directions.
    const int types[] = {EMU_VT220, EMU_WYSE50, EMU_VT320};
    for (int type : types) {
        SCOPED_TRACE(type);
        if (type == types[0]) {
            emutest::SetIntSetting(EMUSET_EMULATION, type);
            EMINIT_RecreateEmulator();
        } else {
            EMINIT_SwitchEmulation(type);
            emutest::SetIntSetting(EMUSET_EMULATION, type);
        }
        CEmulator* e = g_pCurrentEmulator;
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->m_pKeyOutput, nullptr);
        // A fresh row at its first column for what is echoed.
        e->SetCursorPos(5, 0);
        emutest::SentText().clear();
        // Three bytes go in and four are sent, because the CR gains an LF. The local echo shows
        // the same: "ok" on row 5, then the cursor at row 6, column 0.
        e->m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>("ok\r"), 3, nullptr, 0, 0);
        EXPECT_EQ(emutest::SentText(), "ok\r\n");
        EXPECT_EQ(emutest::RowText(*e, 5), "ok");
        EXPECT_EQ(e->CursorRow(), 6);
        EXPECT_EQ(e->CursorColumn(), 0);
        // Drops what the echo and earlier types recorded, so the count below concerns only the BEL
        // (7) fed next.
        window.ops.clear();
        e->ParseHostChar(7, 1);
        e->ParseHostChar(255, 0);
        EXPECT_EQ(window.Count(DOP_BELL), 0);
    }
}

}  // namespace
