/*
 * Checks the settings store through its read and write calls. One table gives the form, width,
 * default, modified rule and direction of the ids, and the first tests walk it row by row. The
 * later tests cover what a row can't express, such as the option word, the emulation masks, cut
 * ports and ids, snapshots and the defaults. The modified bit is one state shared by all settings,
 * so a test that judges a write clears it first or relies on the fixture starting unmarked.
 */
#include "testhost.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The tests branch on Text and Block alone. The numeric forms share one path, in which the row's
// width and not its form picks how the bytes are decoded.
enum class Form { Text, I8, I16, I32, Block };
// Marks a number whose default is not compared. INT64_MIN lies outside what a 32-bit setting can
// hold, so no real default, not even the -1 of setting 208, can be taken for it.
constexpr int64_t kKept = INT64_MIN;

// What the tests expect of one setting id. The number counts for numeric forms and the text for
// Text; a null text means that only the length of the value read is checked.
struct Row {
    UINT id;
    Form form;
    int width;           // bytes a read writes (texts: the field's capacity)
    int64_t number;      // default of a number, or kKept
    const char* text;    // default of a text, or null when kept
    bool marks;          // a changing write sets the modified bit
    bool readable;
    bool writable;
};

// The store's ids, one row each: form, width, default, modified rule and
// direction. Setting 5 (the option word) has rules of its own, tested below.
constexpr Row kRows[] = {
    {1, Form::Text, 256, 0, "", true, true, true},
    {2, Form::Text, 64, 0, "", true, true, true},
    {3, Form::I32, 4, 23, nullptr, true, true, true},
    {4, Form::I16, 2, 24, nullptr, true, true, true},
    {6, Form::I8, 1, 6, nullptr, true, true, true},
    {7, Form::I8, 1, 0, nullptr, true, true, true},
    {9, Form::I32, 4, 24, nullptr, true, true, true},
    {10, Form::I8, 1, 1, nullptr, true, true, true},
    {11, Form::I8, 1, 68, nullptr, true, true, true},
    {12, Form::I32, 4, 1000, nullptr, true, true, true},
    {13, Form::Block, 60, kKept, nullptr, true, true, true},
    {14, Form::Text, 64, 0, "", true, true, true},
    {15, Form::I16, 2, 0, nullptr, false, true, true},
    {16, Form::Text, 32, 0, "", true, true, true},
    {17, Form::Text, 32, 0, "", true, true, true},
    {18, Form::Text, 32, 0, "", true, true, true},
    {19, Form::I32, 4, 1, nullptr, true, true, true},
    {20, Form::Block, 64, kKept, nullptr, true, true, true},
    {21, Form::I32, 4, 1, nullptr, true, true, true},
    {22, Form::I32, 4, 0, nullptr, true, true, true},
    {23, Form::Text, 132, 0, "8", true, true, true},
    {24, Form::I32, 4, 0, nullptr, true, true, true},
    {25, Form::I32, 4, 0, nullptr, true, true, true},
    {26, Form::Block, 30, kKept, nullptr, false, true, true},
    {27, Form::Text, 256, 0, "", true, true, true},
    {28, Form::I32, 4, 1, nullptr, true, true, true},
    {29, Form::I16, 2, 0, nullptr, true, true, true},
    {30, Form::I32, 4, 0, nullptr, true, true, true},
    {31, Form::I32, 4, 100, nullptr, true, true, true},
    {32, Form::Text, 256, 0, "", true, true, true},
    {33, Form::Text, 64, 0, "", false, true, true},
    {34, Form::I32, 4, 0, nullptr, true, true, true},
    {35, Form::I32, 4, 4, nullptr, true, true, true},
    {36, Form::I32, 4, 4, nullptr, true, true, true},
    {37, Form::I32, 4, kKept, nullptr, true, true, true},
    {38, Form::I32, 4, 1, nullptr, true, true, true},
    {39, Form::I32, 4, 0, nullptr, true, true, true},
    {40, Form::I32, 4, 1, nullptr, true, true, true},
    {41, Form::I32, 4, 1, nullptr, true, true, true},
    {42, Form::I32, 4, 10, nullptr, true, true, true},
    {43, Form::I32, 4, 1, nullptr, true, true, true},
    {44, Form::I32, 4, 1, nullptr, true, true, true},
    {45, Form::I32, 4, 0, nullptr, false, true, true},
    {46, Form::I32, 4, 0, nullptr, true, true, true},
    {47, Form::I8, 1, 2, nullptr, true, true, true},
    {48, Form::I8, 1, 2, nullptr, true, true, true},
    {50, Form::I32, 4, 1, nullptr, true, true, true},
    {51, Form::Block, 136, kKept, nullptr, true, true, true},
    {52, Form::I32, 4, 512, nullptr, true, true, true},
    {53, Form::I32, 4, 2048, nullptr, true, true, true},
    {54, Form::Text, 256, 0, "", true, true, true},
    {56, Form::I32, 4, 1, nullptr, true, true, true},
    {57, Form::I32, 4, 66, nullptr, true, true, true},
    {58, Form::I32, 4, 1, nullptr, true, true, true},
    {59, Form::I32, 4, 0, nullptr, false, true, false},
    {60, Form::I8, 1, 0, nullptr, true, true, true},
    {61, Form::I32, 4, 1, nullptr, true, true, true},
    {62, Form::I32, 4, 2, nullptr, true, true, true},
    {63, Form::I32, 4, kKept, nullptr, true, true, true},
    {64, Form::I32, 4, 0, nullptr, true, true, true},
    {65, Form::Text, 32, 0, nullptr, true, true, true},
    {66, Form::Text, 20, 0, nullptr, true, true, true},
    {67, Form::I32, 4, 0, nullptr, false, true, false},
    {68, Form::Text, 4, 0, "", true, true, true},
    {69, Form::I32, 4, 0, nullptr, true, true, true},
    {70, Form::I8, 1, 2, nullptr, true, true, true},
    {71, Form::Text, 6, 0, "", true, false, true},
    {72, Form::I32, 4, 0, nullptr, true, true, true},
    {73, Form::I32, 4, kKept, nullptr, true, true, true},
    {74, Form::I32, 4, kKept, nullptr, true, true, true},
    {75, Form::I32, 4, 1, nullptr, false, true, false},
    {76, Form::I32, 4, 1, nullptr, false, true, false},
    {77, Form::I32, 4, 1, nullptr, false, true, false},
    {101, Form::Block, 640, kKept, nullptr, true, true, true},
    {102, Form::Block, 64, kKept, nullptr, true, true, true},
    {201, Form::I8, 1, 0, nullptr, true, true, true},
    {202, Form::I8, 1, 0, nullptr, true, true, true},
    {205, Form::Text, 260, 0, "", false, true, true},
    {206, Form::I32, 4, 1, nullptr, true, true, true},
    {207, Form::I32, 4, 0, nullptr, true, true, true},
    {208, Form::I32, 4, -1, nullptr, true, true, true},
    {209, Form::I32, 4, 1, nullptr, true, true, true},
};

// A nonzero fill, so that a stray terminator or zero written behind a value shows up as a changed
// byte.
constexpr unsigned char kCanary = 0xA5;

class SettingsStore : public SessionTest {};

// The buffer must stay larger than the widest row, setting 101 with 640 bytes, because the byte
// just behind the value is looked at too.
TEST_F(SettingsStore, EveryIdReadsItsDefaultInExactlyItsWidth) {
    for (const Row& row : kRows) {
        if (!row.readable) continue;
        SCOPED_TRACE("setting " + std::to_string(row.id));
        unsigned char buffer[1024];
        std::memset(buffer, kCanary, sizeof buffer);
        PORTING_GetSetting(row.id, buffer);
        if (row.form == Form::Text) {
            const size_t length = std::strlen(reinterpret_cast<char*>(buffer));
            // Strictly less, since the width counts the terminator: a field of 64 holds 63
            // characters at most.
            EXPECT_LT(length, static_cast<size_t>(row.width));
            if (row.text) {
                EXPECT_STREQ(reinterpret_cast<char*>(buffer), row.text);
            }
            continue;
        }
        // Looks at the first byte behind the value; for setting 4, two bytes wide, that is
        // buffer[2].
        EXPECT_EQ(buffer[row.width], kCanary) << "read wrote past its width";
        if (row.form != Form::Block) {
            int64_t value = 0;
            // One byte is taken as unsigned, while two and four bytes are sign-extended. The bytes
            // FF FF FF FF of setting 208 thus become -1 and match the table.
            if (row.width == 1) value = buffer[0];
            else if (row.width == 2) value = static_cast<int16_t>(buffer[0] | buffer[1] << 8);
            else value = static_cast<int32_t>(buffer[0] | buffer[1] << 8 | buffer[2] << 16 | buffer[3] << 24);
            if (row.number != kKept) {
                EXPECT_EQ(value, row.number);
            }
        }
    }
}

// Writes each row twice and clears the modified bit before both writes. The first write changes
// the value and must mark as the row says; the second repeats the same bytes and must leave the
// bit clear, whatever the row says.
TEST_F(SettingsStore, ChangingWritesMarkModifiedAsTheTableSays) {
    for (const Row& row : kRows) {
        if (!row.writable) continue;
        SCOPED_TRACE("setting " + std::to_string(row.id));
        unsigned char source[1024] = {};
        if (row.form == Form::Text) {
            // Differs from the defaults "" and "8" in the table, and fits the narrowest text,
            // setting 68 with 4 bytes, so the write is a change that is not cut.
            std::strcpy(reinterpret_cast<char*>(source), "xy");
        } else if (row.form == Form::Block) {
            PORTING_GetSetting(row.id, source);
            // Changes the last byte alone, so a store that compared less than the block's full
            // width would take the write for a repeat and not mark.
            source[row.width - 1] ^= 0x5A;
        } else {
            // One more than the present value is a change whatever the default is, as with 23
            // becoming 24. On a little-endian machine the low byte comes first, so a narrower
            // setting finds its part at the front of source.
            const DWORD value = row.readable ? PORTING_GetInt(row.id) + 1 : 1;
            std::memcpy(source, &value, 4);
        }
        // Cleared after the value was prepared and right before the write, so the bit seen next
        // can come from this write alone.
        PREFERIO_ClearOption(TNOPT_MODIFIED);
        PORTING_SetSetting(row.id, source);
        EXPECT_EQ(Modified(), row.marks) << "a changing write";

        PREFERIO_ClearOption(TNOPT_MODIFIED);
        PORTING_SetSetting(row.id, source);
        EXPECT_FALSE(Modified()) << "writing the same value again";
    }
}

// 400 characters exceed the widest text, 260 bytes, so each row is cut: a width of 64 must come
// back as 63 characters. Without a terminator in its place strlen would run on into the fill and
// count more.
TEST_F(SettingsStore, TextsAreCutToTheirWidthAndTerminated) {
    const std::string longText(400, 'h');
    for (const Row& row : kRows) {
        if (row.form != Form::Text || !row.writable || !row.readable) continue;
        SCOPED_TRACE("setting " + std::to_string(row.id));
        PORTING_SetSetting(row.id, longText.c_str());
        char buffer[512];
        std::memset(buffer, kCanary, sizeof buffer);
        PORTING_GetSetting(row.id, buffer);
        EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(row.width - 1));
    }
}

TEST_F(SettingsStore, IdsWithoutAnEntryDoNothing) {
    // The flag picks the direction under test. In the table, 71 is written but not read, so it is
    // tried as a read; 67 is read but not written, so it is tried as a write.
    struct Unknown {
        UINT id;
        bool read;
    };
    // Never the whole record: an id that moves nothing leaves the buffer and
    // the settings alone (and stops a debug build at once).
    constexpr Unknown kUnknown[] = {{0, true}, {8, true}, {49, false}, {71, true}, {67, false}, {210, true}, {150, true}};
    for (const auto& u : kUnknown) {
        SCOPED_TRACE("setting " + std::to_string(u.id));
        // This range goes through the block call, which is expected to return quietly and leave
        // the buffer alone, so there is no death to check for here.
        if (u.id >= 101 && u.id <= 199) {
            unsigned char buffer[8];
            std::memset(buffer, kCanary, sizeof buffer);
            PORTING_GetSettingBlock(u.id, buffer);
            EXPECT_EQ(buffer[0], kCanary);
            continue;
        }
        unsigned char buffer[8];
        std::memset(buffer, kCanary, sizeof buffer);
        if (u.read) {
            // In a debug build the call runs in a child process that must die with this text. With
            // NDEBUG defined it runs in this process, and it is then that the check below tells
            // something about the call.
            EXPECT_DEBUG_DEATH(PORTING_GetSetting(u.id, buffer), "read entry");
            EXPECT_EQ(buffer[0], kCanary);
        } else {
            // Comparing the whole record byte by byte catches a write that lands in any field,
            // whichever one an unknown id might hit.
            TNSETTINGS before;
            PORTING_GetSettingsSnapshot(&before);
            EXPECT_DEBUG_DEATH(PORTING_SetSetting(u.id, buffer), "write entry");
            TNSETTINGS after;
            PORTING_GetSettingsSnapshot(&after);
            EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
        }
    }
}

TEST_F(SettingsStore, SnapshotIsAnExplicitCall) {
    TNSETTINGS snapshot;
    PORTING_GetSettingsSnapshot(&snapshot);
    PORTING_SetSetting(TNSET_HOST, "example");
    // Removes the mark left by the host write, so that Modified() below answers for the restore.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    PORTING_RestoreSettingsSnapshot(&snapshot);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "");
    EXPECT_TRUE(Modified());

    // The bit is cleared before the new snapshot is taken, so record and snapshot agree in full
    // and the restore has nothing to change.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    PORTING_GetSettingsSnapshot(&snapshot);
    PORTING_RestoreSettingsSnapshot(&snapshot);
    EXPECT_FALSE(Modified()) << "restoring an equal record";
}

TEST_F(SettingsStore, ModifiedBitRules) {
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    EXPECT_FALSE(Modified());
    PREFERIO_ClearOption(TNOPT_COLUMNS132);
    EXPECT_TRUE(Modified()) << "clearing a bit that was clear still marks";
    // When TNOPT_MODIFIED is among the bits to clear, the call takes the others away without
    // marking. Clearing TNOPT_SOUND alone would have left the record marked, as the step before
    // shows for another option.
    PREFERIO_ClearOption(TNOPT_MODIFIED | TNOPT_SOUND);
    EXPECT_FALSE(Modified());
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_SOUND));
    PREFERIO_SetOption(TNOPT_SOUND);
    EXPECT_TRUE(Modified());

    // The option word is stored as given and never marks by itself.
    DWORD word = TNOPT_DEFAULT;
    // The record is marked at this point, and the bit falls because the new word, which lacks it,
    // replaces the old one. The second write raises it again simply because the given word carries
    // it.
    PORTING_SetSetting(TNSET_OPTIONS, &word);
    EXPECT_FALSE(Modified());
    word = TNOPT_DEFAULT | TNOPT_MODIFIED;
    PORTING_SetSetting(TNSET_OPTIONS, &word);
    EXPECT_TRUE(Modified());
}

// Both masks are zeroed first. The VT320 write does not mark, yet it must fill both again, so the
// recomputing may not depend on the value having changed. The expected 0x10 and 0x20 are the masks
// that the EmulationTable test lists for VT320 and VT420.
TEST_F(SettingsStore, EmulationWriteRecomputesBothMasks) {
    PORTING_Record().emulationMask = 0;
    PORTING_EmulationMaskCopy() = 0;
    const BYTE vt320 = EMU_VT320;
    PORTING_SetSetting(TNSET_EMULATION, &vt320);
    EXPECT_FALSE(Modified());
    EXPECT_EQ(PORTING_Record().emulationMask, 0x10u);
    EXPECT_EQ(PREFERIO_CurrentEmulationMask(), 0x10u);
    const BYTE vt420 = EMU_VT420;
    PORTING_SetSetting(TNSET_EMULATION, &vt420);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(PREFERIO_CurrentEmulationMask(), 0x20u);
}

// 65559 is 0x10017; cut to sixteen bits it leaves 0x17, which is 23. The write is still expected
// to mark.
TEST_F(SettingsStore, PortKeepsSixteenBits) {
    const DWORD port = 65559;
    PORTING_SetSetting(TNSET_PORT, &port);
    EXPECT_EQ(PORTING_GetInt(TNSET_PORT), 23u);
    EXPECT_TRUE(Modified());
}

// Write and read use different upper halves, 0x0001 and 0xABCD, and must still meet at one
// setting, so the id has to be cut before it is looked up.
TEST_F(SettingsStore, OnlyTheLowSixteenBitsOfAnIdCount) {
    PORTING_SetSetting(0x10000 | TNSET_HOST, "high.example");
    char host[64];
    PORTING_GetSetting(0xABCD0000 | TNSET_HOST, host);
    EXPECT_STREQ(host, "high.example");
}

// The written id takes effect under another one: the text is read back through TNSET_COUNTRYALIAS.
TEST_F(SettingsStore, CountryAliasAsReadIsCopiedIntoTheAlias) {
    PORTING_SetSetting(TNSET_COUNTRYALIASREAD, "GER");
    char alias[8];
    PORTING_GetSetting(TNSET_COUNTRYALIAS, alias);
    EXPECT_STREQ(alias, "GER");
}

// The source is one byte, 0xFF, while the read gives 32 bits. The store must fetch just that byte
// and widen it with its sign, or the result would be 255 or include bytes behind the variable.
TEST_F(SettingsStore, JisModeIsWrittenFromAByteSignExtended) {
    const signed char value = -1;
    PORTING_SetSetting(TNSET_JISSENDING, &value);
    EXPECT_EQ(static_cast<int32_t>(PORTING_GetInt(TNSET_JISSENDING)), -1);
}

// The bit is not cleared here, so the test also relies on the fixture starting with an unmarked
// record.
TEST_F(SettingsStore, SessionTitleIsAlwaysCopiedAndNeverMarks) {
    PORTING_SetSetting(TNSET_SESSIONTITLE, "Host A");
    EXPECT_STREQ(PORTING_SettingText(TNSET_SESSIONTITLE), "Host A");
    EXPECT_FALSE(Modified());
}

TEST_F(SettingsStore, OptionTests) {
    // 0x100 is one bit of TNOPT_LINEWRAP, which spans more than one; the option counts as set when
    // all its bits are.
    PORTING_Record().options = TNOPT_SOUND | 0x100;
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_LINEWRAP), 0) << "one line-wrap bit is not line wrap";
    PORTING_Record().options |= TNOPT_LINEWRAP;
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_LINEWRAP), 1);
    // The button pad is asked, not the word.
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_BUTTONPAD | TNOPT_SOUND), 0);
    host.padShown = true;
    // With the pad shown the answer is 1 although this test never sets TNOPT_COLUMNS132; with it
    // hidden, the answer above is 0 although TNOPT_SOUND is set. The pad's state overrules the
    // other bits asked for.
    EXPECT_EQ(PREFERIO_TestOption(TNOPT_BUTTONPAD | TNOPT_COLUMNS132), 1);
}

// Index and mask do not run in step: VT340 is index 7 with mask 0x40, VT420 is index 8 with 0x20.
// The mask therefore has to be looked up and can't be shifted from the index.
TEST_F(SettingsStore, EmulationTable) {
    struct Emulation {
        int index;
        const char* name;
        DWORD mask;
    };
    constexpr Emulation kEmulations[] = {
        {0, "ANSI", 0x800},   {1, "ANSI-BBS", 0x1000}, {2, "ANSI-SCO", 0x2000}, {3, "AT386", 0x4000},
        {4, "VT100", 0x4},    {5, "VT220", 0x8},       {6, "VT320", 0x10},      {7, "VT340", 0x40},
        {8, "VT420", 0x20},   {9, "VT52", 0x2},        {10, "TVI950", 0x80},    {11, "TVI955", 0x100},
        {12, "WYSE50", 0x200}, {13, "WYSE60", 0x400},  {14, "TTY", 0x1},
    };
    for (const auto& e : kEmulations) {
        char name[32];
        EXPECT_EQ(PREFERIO_LoadEmulationName(nullptr, e.index, name, sizeof name), static_cast<int>(std::strlen(e.name)));
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(PREFERIO_GetEmulationMask(e.index), e.mask);
    }
    // One past the last row and one before the first must both give 0, and the name call gives
    // length 0 for index 15.
    EXPECT_EQ(PREFERIO_GetEmulationMask(15), 0u);
    EXPECT_EQ(PREFERIO_GetEmulationMask(-1), 0u);
    char name[32];
    EXPECT_EQ(PREFERIO_LoadEmulationName(nullptr, 15, name, sizeof name), 0);
}

// The rlogin block and the colours must outlive PREFERIO_SetDefaults. The host name is set as a
// counterpart: its return to empty proves that the defaults were really applied.
TEST_F(SettingsStore, DefaultsKeepTheKeptSettings) {
    // Zeroed first, because the later memcmp covers the whole block, including the bytes behind
    // the short host name.
    TNRLOGINBLOCK rlogin{};
    std::strcpy(rlogin.host, "rhost");
    rlogin.port = 513;
    PORTING_SetSetting(TNSET_RLOGIN, &rlogin);
    DWORD colours[16];
    // Gives each entry a value of its own, from 0x000000 over 0x010101 to 0x0F0F0F, so a lost or
    // swapped colour shows.
    for (int i = 0; i < 16; ++i) colours[i] = 0x10101 * static_cast<DWORD>(i);
    PORTING_SetSetting(TNSET_COLORTEMPLATE, colours);
    PORTING_SetSetting(TNSET_HOST, "somewhere");

    PREFERIO_SetDefaults();
    TNRLOGINBLOCK rloginAfter;
    PORTING_GetSetting(TNSET_RLOGIN, &rloginAfter);
    EXPECT_EQ(std::memcmp(&rlogin, &rloginAfter, sizeof rlogin), 0);
    DWORD coloursAfter[16];
    PORTING_GetSetting(TNSET_COLORTEMPLATE, coloursAfter);
    EXPECT_EQ(std::memcmp(colours, coloursAfter, sizeof colours), 0);
    EXPECT_STREQ(PORTING_SettingText(TNSET_HOST), "");
}

// Block rows carry kKept in the table and their contents go uncompared there, so these two are
// checked field by field.
TEST_F(SettingsStore, SerialDefaults) {
    TNSERIALBLOCK serial;
    TNDIALBLOCK dial;
    PORTING_GetSettingBlock(TNSET_SERIALBLOCK, &serial);
    PORTING_GetSettingBlock(TNSET_DIALBLOCK, &dial);
    EXPECT_EQ(serial.port, 1);
    EXPECT_EQ(serial.speed, 96);
    EXPECT_EQ(serial.parity, 'N');
    EXPECT_EQ(serial.dataBits, 8);
    EXPECT_EQ(serial.stopBits, 0);
    EXPECT_EQ(serial.flags, TNSERIAL_DTR);
    EXPECT_EQ(serial.rxBufK, 4);
    EXPECT_EQ(serial.txBufK, 1);
    EXPECT_STREQ(dial.number, "");
    EXPECT_EQ(dial.timeoutTenths, 600);
    EXPECT_EQ(dial.redials, 3);
}

// Both calls return 1. What differs is the configuration file setting: emptied when the registered
// file does not exist, kept when it does. The application name is then the file's name without
// folder and extension.
TEST_F(SettingsStore, InitAppNameForgetsARegisteredFileThatIsGone) {
    host.registryPath = "C:\\NOWHERE\\GONE.CFG";
    ASSERT_EQ(PORTING_InitAppName(nullptr), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "");

    // The file has to exist before the call. It is written below the host folder that serves as
    // drive C, so the session sees it as C:\THERE\TELNET.CFG.
    tvtest::WriteHostFile(tvtest::DriveC() + "/THERE/TELNET.CFG", "[TELNET]\r\nHost=a\r\n");
    host.registryPath = "C:\\THERE\\TELNET.CFG";
    ASSERT_EQ(PORTING_InitAppName(nullptr), 1);
    EXPECT_STREQ(PORTING_SettingText(TNSET_CONFIGFILE), "C:\\THERE\\TELNET.CFG");
    EXPECT_STREQ(PORTING_GetAppName(), "TELNET");
}

}  // namespace
