/*
 * Opens the serial settings dialog as the program does, works its controls and checks where the
 * values end up. A dialog test hands WithDialog two functions, one that works the open dialog and
 * ends it with OK or Cancel, and one that opens it. The settings store is the shared state: tests
 * put a block in with PORTING_SetSetting, run the dialog, then fetch the block afresh to see what
 * was stored. Other tests follow the values into a caller's own blocks, the profile sections of a
 * configuration file and the modem library's file.
 */
#include "dialogtest.h"
#include "dlgres.h"
#include "preferio.h"
#include "serialdlg.h"

#include <cstring>

namespace {

using tntest::DialogTest;
constexpr char kCaption[] = "Asynchronous Communications Settings";

// The block comes back as a copy, so a change to it reaches the settings only through
// PORTING_SetSetting, and a copy taken before a dialog run must be fetched again to show what the
// dialog stored.
TNSERIALBLOCK Serial() {
    TNSERIALBLOCK s{};
    PORTING_GetSetting(TNSET_SERIALBLOCK, &s);
    return s;
}
TNDIALBLOCK Dial() {
    TNDIALBLOCK d{};
    PORTING_GetSetting(TNSET_DIALBLOCK, &d);
    return d;
}

// One set of blocks goes through three runs, each starting from what the last one left: OK with
// changes, OK without changes, then Cancel.
TEST_F(DialogTest, SerialDialogShowsAndStoresTheBlocksFields) {
    TNSERIALBLOCK s = Serial();
    s.port = 2;
    // Speeds are kept in hundreds: 1152 is shown as 115200, and choosing 57600 stores 576.
    s.speed = 1152;
    s.parity = 'Q';  // no such parity
    s.dataBits = 7;
    s.stopBits = 2;
    s.flowControl = 1;
    // A zero buffer size is shown as 4, and OK writes that 4 back, so the field does not stay
    // zero.
    s.rxBufK = 0;
    PORTING_SetSetting(TNSET_SERIALBLOCK, &s);
    TNDIALBLOCK d = Dial();
    std::strcpy(d.number, "5551234");
    // The block counts in tenths of what the box shows: 300 appears as 30, and the 6 typed below
    // is stored as 60.
    d.timeoutTenths = 300;
    PORTING_SetSetting(TNSET_DIALBLOCK, &d);

    int result = WithDialog(kCaption, [&](HWND dlg) {
        EXPECT_EQ(Selected(dlg, IDC_SRL_PORT), "COM2:");
        EXPECT_EQ(::SendDlgItemMessageA(dlg, IDC_SRL_PORT, CB_GETCOUNT, 0, 0), 140);
        EXPECT_EQ(Selected(dlg, IDC_SRL_BAUD), "115200");
        EXPECT_EQ(Selected(dlg, IDC_SRL_PARITY), "None");
        EXPECT_EQ(Selected(dlg, IDC_SRL_DATA), "7");
        EXPECT_EQ(Selected(dlg, IDC_SRL_STOP), "2");
        EXPECT_EQ(Selected(dlg, IDC_SRL_FLOW), "CTS/RTS");
        EXPECT_EQ(DLG_GetText(dlg, IDC_SRL_TIMEOUT), "30");
        EXPECT_EQ(DLG_GetText(dlg, IDC_SRL_RXBUF), "4");
        EXPECT_TRUE(DLG_IsChecked(dlg, IDC_SRL_TONE));
        ::SetDlgItemTextA(dlg, IDC_SRL_TIMEOUT, "6");
        // Pulse and tone are set as a pair, so that just one of them is checked when OK reads the
        // buttons.
        DLG_Check(dlg, IDC_SRL_PULSE, true);
        DLG_Check(dlg, IDC_SRL_TONE, false);
        DLG_ComboSelectText(dlg, IDC_SRL_BAUD, "57600");
        Press(dlg, IDOK);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(result, IDOK);
    s = Serial();
    d = Dial();
    EXPECT_EQ(s.speed, 576);
    EXPECT_EQ(s.parity, 'N');  // the unknown letter is stored as "None"
    EXPECT_EQ(s.rxBufK, 4);
    EXPECT_EQ(d.timeoutTenths, 60);
    EXPECT_TRUE(d.flags & TNDIAL_PULSE);
    EXPECT_STREQ(d.number, "5551234");

    // Unchanged OK answers 0, even after a run that changed something.
    result = WithDialog(kCaption, [&](HWND dlg) {
        EXPECT_EQ(Selected(dlg, IDC_SRL_BAUD), "57600");
        Press(dlg, IDOK);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(result, 0);
    // Cancel stores nothing.
    result = WithDialog(kCaption, [&](HWND dlg) {
        DLG_ComboSelectText(dlg, IDC_SRL_BAUD, "300");
        Press(dlg, IDCANCEL);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(result, 0);
    // The 576 of the first run is still there, although 300 was selected before Cancel.
    EXPECT_EQ(Serial().speed, 576);
}

// With 1 as the second argument and two blocks passed in, the dialog loads from and stores into
// the caller's blocks. The new speed must show up in s, while the settings keep the speed they had
// before.
TEST_F(DialogTest, SerialDialogOnAProfilesBlocksLeavesTheSettingsAlone) {
    TNSERIALBLOCK before = Serial();
    TNSERIALBLOCK s = before;
    TNDIALBLOCK d = Dial();
    s.speed = 24;
    int result = WithDialog(kCaption, [&](HWND dlg) {
        EXPECT_EQ(Selected(dlg, IDC_SRL_BAUD), "2400");
        DLG_ComboSelectText(dlg, IDC_SRL_BAUD, "115200");
        Press(dlg, IDOK);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 1, &s, &d); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(s.speed, 1152);
    EXPECT_EQ(Serial().speed, before.speed);
}

// Long names, so that thirty of them hold far more than 512 bytes.
std::string Name(int i) { return "a serial profile with a long name " + std::to_string(i); }

// Builds a configuration file with a host list and one section for each profile. The port is i % 2
// + 1, so even numbers are on COM1 and odd ones on COM2; the number 555 followed by i is different
// for each profile, which shows up any mix-up between sections.
std::string ProfileFile(int profiles) {
    std::string text = "[Serial_Hosts]\n";
    for (int i = 0; i < profiles; ++i) text += Name(i) + "=,,VT100\n";
    for (int i = 0; i < profiles; ++i) {
        text += "[#SERIAL#" + Name(i) + "]\nCom=" + std::to_string(i % 2 + 1) +
                "\nBaud=96\nDial=555" + std::to_string(i) + "\nDialTimeOut=30\nRedials=1\n";
    }
    return text;
}

// The port and speed come from the settings block and the time-out and retries from the dialog's
// boxes; Set All must carry all of them into the fifteen COM2 profiles and leave the fifteen on
// COM1 alone.
TEST_F(DialogTest, SetAllOnCom2ChangesEveryCom2ProfileAndKeepsItsNumber) {
    UseConfigFile(ProfileFile(30));
    TNSERIALBLOCK s = Serial();
    s.port = 2;
    s.speed = 1152;
    PORTING_SetSetting(TNSET_SERIALBLOCK, &s);
    int result = WithDialog(kCaption, [&](HWND dlg) {
        // The answer has to be in place before Set All is pressed, because the press brings up the
        // question.
        drive.AnswerMessageBoxesWith(IDOK);
        ::SetDlgItemTextA(dlg, IDC_SRL_TIMEOUT, "45");
        ::SetDlgItemTextA(dlg, IDC_SRL_RETRIES, "7");
        Press(dlg, IDC_SRL_SETALL);
        Press(dlg, IDCANCEL);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    // Set All has already written the profiles, so Cancel afterwards gives 0 without undoing them.
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_NE(drive.MessageBoxes().back().text.find("<COM2>"), std::string::npos);
    // Profile 1 is on COM2 and must now read 1152, 450 and 7; profile 2 is on COM1 and must still
    // read 96, 300 and 1. Both keep their own numbers, 5551 and 5552.
    for (int i = 0; i < 30; ++i) {
        const std::string section = "#SERIAL#" + Name(i);
        TNSERIALBLOCK ps{};
        TNDIALBLOCK pd{};
        PREFERIO_ReadSerialSettings(section.c_str(), &ps, &pd);
        EXPECT_EQ(ps.port, i % 2 + 1) << i;
        EXPECT_STREQ(pd.number, ("555" + std::to_string(i)).c_str()) << i;
        if (i % 2 == 1) {
            EXPECT_EQ(ps.speed, 1152) << i;
            EXPECT_EQ(pd.timeoutTenths, 450) << i;
            EXPECT_EQ(pd.redials, 7) << i;
        } else {
            EXPECT_EQ(ps.speed, 96) << i;
            EXPECT_EQ(pd.timeoutTenths, 300) << i;
            EXPECT_EQ(pd.redials, 1) << i;
        }
    }
}

// The whole file is compared as text, so even a rewritten but equal-valued section would show if
// its layout changed.
TEST_F(DialogTest, SetAllCancelledTouchesNoProfile) {
    UseConfigFile(ProfileFile(4));
    const std::string before = ConfigFile();
    WithDialog(kCaption, [&](HWND dlg) {
        drive.AnswerMessageBoxesWith(IDCANCEL);
        DLG_ComboSelectText(dlg, IDC_SRL_PORT, "COM2:");
        Press(dlg, IDC_SRL_SETALL);
        Press(dlg, IDCANCEL);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    EXPECT_EQ(ConfigFile(), before);
}

TEST_F(DialogTest, ModemButtonEditsTheSelectedPortsModem) {
    bool edited = false;
    WithDialog(kCaption, [&](HWND dlg) {
        DLG_ComboSelectText(dlg, IDC_SRL_PORT, "COM2:");
        // The callback is queued before the Modem button is pressed, so that it can run while the
        // modem dialog is open and the press may still be waiting for it.
        drive.Later(10, [&] {
            HWND modem = ::FindWindowA(nullptr, "Modem on COM2");
            // A failed ASSERT leaves only this callback, not the test. The edited flag is set
            // last, so the check after the dialog also catches a callback that stopped early or
            // did not run.
            ASSERT_NE(modem, nullptr);
            ::SetDlgItemTextA(modem, 258, "ATZ");
            ::SetDlgItemTextA(modem, 265, "CONNECT");
            Press(modem, IDOK);
            edited = true;
        });
        Press(dlg, IDC_SRL_MODEM);
        Press(dlg, IDCANCEL);
    }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
    EXPECT_TRUE(edited);
    char text[32] = "";
    ::GetPrivateProfileStringA("COM2", "Init", "", text, sizeof text, "TVMODEM.INI");
    // The text is checked before the next call, whose null key removes the whole COM2 section
    // again.
    EXPECT_STREQ(text, "ATZ");
    ::WritePrivateProfileStringA("COM2", nullptr, nullptr, "TVMODEM.INI");
}

// The serial setting is cleared first, so that the 1 found at the end must come from the command.
// The question is answered No, and the settings dialog still follows it.
TEST_F(DialogTest, SerialCommandOffersDetectionFirstAndMarksTheLineSet) {
    const DWORD unset = 0;
    PORTING_SetSetting(TNSET_SERIALSET, &unset);
    drive.AnswerMessageBoxesWith(IDNO);
    WithDialog(kCaption, [&](HWND dlg) {
        DLG_ComboSelectText(dlg, IDC_SRL_BAUD, "300");
        Press(dlg, IDOK);
    }, [&] {
        PREFSRL_DoCommand(nullptr);
        return 0;
    });
    ASSERT_FALSE(drive.MessageBoxes().empty());
    EXPECT_EQ(drive.MessageBoxes()[0].caption, "Async");
    EXPECT_EQ(PORTING_GetInt(TNSET_SERIALSET), 1u);
    EXPECT_EQ(Serial().speed, 3);
}

TEST_F(DialogTest, DefaultSerialParametersRoundTripThroughTheModemLibrary) {
    TNSERIALBLOCK s = Serial();
    s.port = 3;
    s.speed = 192;
    s.parity = 'E';
    s.dataBits = 7;
    s.stopBits = 1;
    s.flowControl = 2;
    s.answerMode = 2;
    s.flags = TNSERIAL_DTR | TNSERIAL_PARITYCHECK;
    PREFSRL_SaveDefaultSerialParams(nullptr, &s);
    // The settings are overwritten with an all-zero block between saving and loading, so the
    // values checked below can only have come back through the load.
    TNSERIALBLOCK fresh{};
    PORTING_SetSetting(TNSET_SERIALBLOCK, &fresh);
    ASSERT_EQ(PREFSRL_LoadDefaultSerialParams(nullptr), 1);
    const TNSERIALBLOCK got = Serial();
    EXPECT_EQ(got.port, 3);
    EXPECT_EQ(got.speed, 192);
    EXPECT_EQ(got.parity, 'E');
    EXPECT_EQ(got.dataBits, 7);
    EXPECT_EQ(got.stopBits, 1);
    EXPECT_EQ(got.flowControl, 2);
    EXPECT_EQ(got.answerMode, 2);
    // RTS is in the mask although it was not saved, so a load that turned it on would fail here.
    // Flag bits outside the mask are ignored.
    EXPECT_EQ(got.flags & (TNSERIAL_DTR | TNSERIAL_PARITYCHECK | TNSERIAL_RTS), TNSERIAL_DTR | TNSERIAL_PARITYCHECK);
    EXPECT_EQ(PORTING_GetInt(TNSET_SERIALSET), 1u);
}

}  // namespace
