/*
 * Runs the Terminal Preferences, Keys, History Settings and buffer size dialogs and checks which
 * values they hand back. The first reads and writes the stored settings itself, while the other
 * three work on variables given by the caller, who decides what to store. Tests prepare the
 * values, act on the open dialog through WithDialog and compare after OK or Cancel. A dialog or
 * message box that opens on top is modal, so its answer is always arranged before the press that
 * brings it up.
 */
#include "dialogtest.h"
#include "dlgres.h"
#include "prefdlg.h"
#include "settingsdlg.h"
#include "viewcmds.h"

#include <cstring>

namespace {

using tntest::DialogTest;
constexpr char kPreferences[] = "Terminal Preferences";

// What command 286 does with the dialog.
int Command286() {
    // The dialog works on these three copies. The settings change only through
    // MAINFRM_StoreBufferSizes, and that is called for IDOK alone, so a cancelled run leaves them
    // as they were.
    int transmit = static_cast<int>(PORTING_GetInt(TNSET_TXBUFFER));
    int receive = static_cast<int>(PORTING_GetInt(TNSET_RXBUFFER));
    int nvt = PREFERIO_TestOption(TNOPT_SUPNVT) ? 1 : 0;
    const int r = MAINFRM_RunBufferSizeDialog(nullptr, &transmit, &receive, &nvt);
    if (r == IDOK) MAINFRM_StoreBufferSizes(nullptr, transmit, receive, nvt != 0);
    return r;
}


class PreferencesTest : public DialogTest {
protected:
    // The result is not zero after OK and 0 after Cancel.
    int Run(std::function<void(HWND)> act) {
        return WithDialog(kPreferences, act, [] { return PREFER_DoTerminalPreferences(nullptr); });
    }
    // The emulation setting is one byte wide, so the number is narrowed before its address is
    // passed.
    static void SetEmulation(int e) {
        const BYTE b = static_cast<BYTE>(e);
        PORTING_SetSetting(TNSET_EMULATION, &b);
    }
    static void SetRows(DWORD rows) { PORTING_SetSetting(TNSET_SCREENROWS, &rows); }
};

TEST_F(PreferencesTest, AnsiEmulationsTurn24RowsInto25AndBackAnd36Stays) {
    SetEmulation(EMU_VT320);
    SetRows(24);
    const int r = Run([&](HWND dlg) {
        EXPECT_EQ(Selected(dlg, IDC_PRF_EMULATION), "VT320");
        EXPECT_EQ(Selected(dlg, IDC_PRF_ROWS), "24");
        // The IDC_PRF_BLACK control is available for ANSI-BBS and greyed for VT320; it has to
        // follow the emulation in both directions.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_BLACK)));
        SelectCombo(dlg, IDC_PRF_EMULATION, "ANSI-BBS");
        // The row count moves only between the two usual values: 24 becomes 25 for ANSI-BBS and 25
        // becomes 24 again for VT320.
        EXPECT_EQ(Selected(dlg, IDC_PRF_ROWS), "25");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_BLACK)));
        SelectCombo(dlg, IDC_PRF_EMULATION, "VT320");
        EXPECT_EQ(Selected(dlg, IDC_PRF_ROWS), "24");
        // 36 is neither of the usual values, so the next change of emulation has to leave it
        // alone.
        DLG_ComboSelectText(dlg, IDC_PRF_ROWS, "36");
        SelectCombo(dlg, IDC_PRF_EMULATION, "ANSI-BBS");
        EXPECT_EQ(Selected(dlg, IDC_PRF_ROWS), "36");
        SelectCombo(dlg, IDC_PRF_EMULATION, "VT52");
        // VT52 greys the Keys button, and going back to ANSI-BBS enables it again.
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_KEYS)));
        SelectCombo(dlg, IDC_PRF_EMULATION, "ANSI-BBS");
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_KEYS)));
        Press(dlg, IDOK);
    });
    EXPECT_NE(r, 0);
    EXPECT_EQ(PORTING_GetInt(TNSET_EMULATION), static_cast<DWORD>(EMU_ANSIBBS));
    EXPECT_EQ(PORTING_GetInt(TNSET_SCREENROWS), 36u);
}

TEST_F(PreferencesTest, OkStoresTheControlsAndFull8BitSurvivesTheCopy) {
    const DWORD off = 0;
    PORTING_SetSetting(TNSET_VTFULL8BIT, &off);
    // Clears the options that the test looks at, so a bit found set afterwards comes from this
    // run.
    const DWORD options = PORTING_GetInt(TNSET_OPTIONS) & ~(TNOPT_LOCALECHO | TNOPT_CRLF_RECEIVE | TNOPT_LINEWRAP | TNOPT_NRC);
    PORTING_SetSetting(TNSET_OPTIONS, &options);
    const int r = Run([&](HWND dlg) {
        // NRC and full 8 bit exclude each other.
        Press(dlg, IDC_PRF_NRC);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_FULL8)));
        Press(dlg, IDC_PRF_NRC);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_FULL8)));
        // The check is set first and the press then only tells the dialog about it. NRC and echo,
        // by contrast, change with the press alone.
        DLG_Check(dlg, IDC_PRF_FULL8, true);
        Press(dlg, IDC_PRF_FULL8);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_NRC)));
        Press(dlg, IDC_PRF_ECHO);
        Press(dlg, IDC_PRF_CR_IN);
        DLG_Check(dlg, IDC_PRF_WRAP, true);  // shown from a live emulator when there is one
        Press(dlg, IDC_PRF_CURSOR_LINE);
        Press(dlg, IDC_PRF_DIM);
        Press(dlg, IDC_PRF_JUMP);
        ::SetDlgItemTextA(dlg, IDC_PRF_ANSWERBACK, "hello");
        DLG_ComboSelectText(dlg, IDC_PRF_TOPLINE, "Always Visible");
        Press(dlg, IDOK);
    });
    EXPECT_NE(r, 0);
    EXPECT_EQ(PORTING_GetInt(TNSET_VTFULL8BIT), 1u);
    const DWORD o = PORTING_GetInt(TNSET_OPTIONS);
    EXPECT_TRUE(o & TNOPT_LOCALECHO);
    EXPECT_TRUE(o & TNOPT_CRLF_RECEIVE);
    // Compared with the full constant, so all of its bits have to be set and not just one.
    EXPECT_EQ(o & TNOPT_LINEWRAP, TNOPT_LINEWRAP);
    EXPECT_FALSE(o & TNOPT_NRC);
    EXPECT_EQ(PORTING_GetInt(TNSET_CURSOR), 0x81u);
    EXPECT_EQ(PORTING_GetInt(TNSET_SCROLLMODE), 1u);
    EXPECT_EQ(PORTING_GetInt(TNSET_TOPSTATUS), 1u);
    EXPECT_STREQ(PORTING_SettingText(TNSET_ANSWERBACK), "hello");
}

// On a Japanese double-byte system the dialog is the one with the host
// encoding and the half-width katakana choice, which only the JIS
// encodings offer.
TEST_F(PreferencesTest, OnAJapaneseSystemTheEncodingAndKanaChoicesAreStored) {
    // Set before the dialog opens, because the locale decides which template is used.
    setenv("TARVIC_LOCALE", "JPN", 1);
    setenv("TARVIC_SYSTEM_LOCALE", "JPN", 1);
    const BYTE shiftJis = 0;
    PORTING_SetSetting(TNSET_HOSTENCODING, &shiftJis);
    const DWORD sevenBit = 0;
    PORTING_SetSetting(TNSET_JISSENDING, &sevenBit);
    // Both flags start opposite to what is expected, so an action that stops early makes the test
    // fail.
    bool kanaAtStart = true, kanaWithJis = false;
    int encodings = 0;
    const int r = Run([&](HWND dlg) {
        HWND encoding = ::GetDlgItem(dlg, IDC_PRF_ENCODING);
        ASSERT_NE(encoding, nullptr) << "the Japanese template";
        encodings = static_cast<int>(::SendMessageA(encoding, CB_GETCOUNT, 0, 0));
        kanaAtStart = ::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_KANA8)) != 0;
        SelectCombo(dlg, IDC_PRF_ENCODING, "JIS X 0208-1983");
        kanaWithJis = ::IsWindowEnabled(::GetDlgItem(dlg, IDC_PRF_KANA8)) != 0;
        ::CheckRadioButton(dlg, IDC_PRF_KANA7, IDC_PRF_KANA8, IDC_PRF_KANA8);
        Press(dlg, IDOK);
    });
    // Removed before the checks, since the environment belongs to the whole process and would
    // carry over into later tests.
    unsetenv("TARVIC_LOCALE");
    unsetenv("TARVIC_SYSTEM_LOCALE");
    EXPECT_NE(r, 0);
    // One entry for each string id in the range, with both ends counted.
    EXPECT_EQ(encodings, IDS_ENCODING_LAST - IDS_ENCODING_FIRST + 1);
    EXPECT_FALSE(kanaAtStart);
    EXPECT_TRUE(kanaWithJis);
    // The stored number is 2 for "JIS X 0208-1983", and the eight bit kana button is stored as 1
    // below.
    EXPECT_EQ(PORTING_GetInt(TNSET_HOSTENCODING), 2u);
    EXPECT_EQ(PORTING_GetInt(TNSET_JISSENDING), 1u);
}

TEST_F(PreferencesTest, CancelLeavesEverySetting) {
    // The whole block is compared byte by byte afterwards, so a change to a setting not touched
    // here would be noticed too.
    TNSETTINGS before{};
    PORTING_GetSettingsSnapshot(&before);
    const DWORD full8 = PORTING_GetInt(TNSET_VTFULL8BIT);
    const int r = Run([&](HWND dlg) {
        SelectCombo(dlg, IDC_PRF_EMULATION, "TTY");
        Press(dlg, IDC_PRF_SOUND);
        Press(dlg, IDC_PRF_FULL8);
        // Inverts whatever is shown, so the control differs from the stored value whichever one
        // that was.
        DLG_Check(dlg, IDC_PRF_FULL8, !DLG_IsChecked(dlg, IDC_PRF_FULL8));
        ::SetDlgItemTextA(dlg, IDC_PRF_ANSWERBACK, "x");
        Press(dlg, IDCANCEL);
    });
    EXPECT_EQ(r, 0);
    TNSETTINGS after{};
    PORTING_GetSettingsSnapshot(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    EXPECT_EQ(PORTING_GetInt(TNSET_VTFULL8BIT), full8);
}

TEST_F(PreferencesTest, BuildTakesTheBuildersTextCutTo255AndCancelKeepsTheAnswerback) {
    bool built = false;
    const int r = Run([&](HWND dlg) {
        ::SetDlgItemTextA(dlg, IDC_PRF_ANSWERBACK, "before");
        // The builder's dialog: 300 characters typed in, OK.
        drive.Later(10, [&] {
            HWND builder = ::FindWindowA(nullptr, "Build Macro");
            ASSERT_NE(builder, nullptr);
            // The builder opens with the text now in the answerback field, even though it has not
            // been stored yet.
            EXPECT_EQ(DLG_GetText(builder, 102), "before");
            ::SetDlgItemTextA(builder, 102, std::string(300, 'a').c_str());
            Press(builder, IDOK);
            built = true;
        });
        Press(dlg, IDC_PRF_BUILD);
        // Asks for up to 400 characters, more than the 300 typed, so the cut to 255 is the
        // dialog's work and not an effect of the read.
        EXPECT_EQ(DLG_GetText(dlg, IDC_PRF_ANSWERBACK, 400), std::string(255, 'a'));
        // Cancelled, the text stays.
        drive.Later(10, [&] {
            if (HWND builder = ::FindWindowA(nullptr, "Build Macro")) {
                ::SetDlgItemTextA(builder, 102, "other");
                Press(builder, IDCANCEL);
            }
        });
        // The builder now holds "other", but after Cancel the field keeps its 255 letters.
        Press(dlg, IDC_PRF_BUILD);
        EXPECT_EQ(DLG_GetText(dlg, IDC_PRF_ANSWERBACK, 400), std::string(255, 'a'));
        Press(dlg, IDOK);
    });
    EXPECT_TRUE(built);
    EXPECT_NE(r, 0);
    EXPECT_EQ(std::string(PORTING_SettingText(TNSET_ANSWERBACK)), std::string(255, 'a'));
}

TEST_F(DialogTest, KeysDialogShowsAndWritesItsThreeFlags) {
    // The three values stand for the buttons checked below: 0 shows Backspace, 1 the numeric
    // keypad and 0 the application cursor keys. Picking the other button of each pair has to turn
    // 0, 1, 0 into 1, 0, 1.
    int backspace = 0, keypad = 1, cursor = 0;
    const int r = WithDialog("Keys", [&](HWND dlg) {
        EXPECT_TRUE(DLG_IsChecked(dlg, IDC_KEY_BACKSPACE));
        EXPECT_TRUE(DLG_IsChecked(dlg, IDC_KEY_NUMERIC));
        EXPECT_TRUE(DLG_IsChecked(dlg, IDC_KEY_APPCURSOR));
        Press(dlg, IDC_KEY_DELETE);
        Press(dlg, IDC_KEY_APPKEYPAD);
        Press(dlg, IDC_KEY_NORMAL);
        Press(dlg, IDOK);
    }, [&] { return PREFER_DoKeysDialog(nullptr, &backspace, &keypad, &cursor); });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(backspace, 1);
    EXPECT_EQ(keypad, 0);
    EXPECT_EQ(cursor, 1);
    // Cancel writes nothing.
    WithDialog("Keys", [&](HWND dlg) {
        Press(dlg, IDC_KEY_BACKSPACE);
        Press(dlg, IDCANCEL);
    }, [&] { return PREFER_DoKeysDialog(nullptr, &backspace, &keypad, &cursor); });
    // Backspace would be 0; the 1 from the first run is still there because Cancel writes nothing.
    EXPECT_EQ(backspace, 1);
}

TEST_F(DialogTest, HistorySizesRoundDownToTensAndMaximumIs4000) {
    ::CreateDirectoryA("C:\\HIST", nullptr);
    struct Case {
        const char* typed;
        bool maximum;
        int stored;
    };
    // Sizes are cut to a multiple of ten, so 15 gives 10 and 25 gives 20. A size from 1 to 9 would
    // become 0 that way, but 5 gives 10; only a typed 0 stays 0. With the maximum checked, the
    // typed 100 does not count.
    const Case cases[] = {{"5", false, 10}, {"15", false, 10}, {"25", false, 20}, {"0", false, 0}, {"100", true, 4000}};
    for (const Case& c : cases) {
        // A new record for each case, so no result carries over into the next.
        PREFHIST_RECORD record{100, "C:\\HIST"};
        WithDialog("History Settings", [&](HWND dlg) {
            // The field shows the folder with a closing backslash, while the record gets it back
            // without one.
            EXPECT_EQ(DLG_GetText(dlg, IDC_HIS_DIR), "C:\\HIST\\");
            ::SetDlgItemTextA(dlg, IDC_HIS_SIZE, c.typed);
            if (c.maximum) {
                // Check first, then the press that makes the dialog react by greying the size
                // field and filling in 4000.
                DLG_Check(dlg, IDC_HIS_MAXIMUM, true);
                Press(dlg, IDC_HIS_MAXIMUM);
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_HIS_SIZE)));
                EXPECT_EQ(DLG_GetText(dlg, IDC_HIS_SIZE), "4000");
            }
            Press(dlg, IDOK);
        }, [&] { return PREFHIST_DoHistoryDialog(nullptr, &record); });
        EXPECT_EQ(record.sizeK, c.stored) << c.typed;
        EXPECT_STREQ(record.folder, "C:\\HIST") << c.typed;
    }
    // Command 283's run: the values only after OK.
    int size = 100;
    std::string folder = "C:\\HIST";
    const int cancelled = WithDialog("History Settings", [&](HWND dlg) {
        ::SetDlgItemTextA(dlg, IDC_HIS_SIZE, "500");
        Press(dlg, IDCANCEL);
    }, [&] { return MAINFRM_RunHistoryDialog(nullptr, &size, &folder); });
    EXPECT_EQ(cancelled, IDCANCEL);
    EXPECT_EQ(size, 100);
    const int chosen = WithDialog("History Settings", [&](HWND dlg) {
        ::SetDlgItemTextA(dlg, IDC_HIS_SIZE, "500");
        Press(dlg, IDOK);
    }, [&] { return MAINFRM_RunHistoryDialog(nullptr, &size, &folder); });
    EXPECT_EQ(chosen, IDOK);
    EXPECT_EQ(size, 500);
    EXPECT_EQ(folder, "C:\\HIST");
}

TEST_F(DialogTest, HistoryFolderThatDoesNotExistKeepsTheDialogOpenAndARootKeepsItsBackslash) {
    // 5000 is above the limit, so the dialog opens with the maximum checked and gives back 4000.
    PREFHIST_RECORD record{5000, "C:\\"};
    bool stayed = false;
    WithDialog("History Settings", [&](HWND dlg) {
        EXPECT_TRUE(DLG_IsChecked(dlg, IDC_HIS_MAXIMUM));  // above 4000 is the maximum
        EXPECT_EQ(DLG_GetText(dlg, IDC_HIS_DIR), "C:\\");
        ::SetDlgItemTextA(dlg, IDC_HIS_DIR, "C:\\NO SUCH FOLDER\\");
        Press(dlg, IDOK);
        ASSERT_FALSE(drive.MessageBoxes().empty());
        // The message names the folder without the closing backslash that was typed.
        EXPECT_EQ(drive.MessageBoxes().back().text, "C:\\NO SUCH FOLDER...\nDirectory not exist.");
        EXPECT_EQ(drive.MessageBoxes().back().caption, "History Settings");
        // Noted before the valid folder is entered, because the second OK closes the dialog.
        stayed = ::IsWindowVisible(dlg) != FALSE;
        ::SetDlgItemTextA(dlg, IDC_HIS_DIR, "C:\\");
        Press(dlg, IDOK);
    }, [&] { return PREFHIST_DoHistoryDialog(nullptr, &record); });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(record.sizeK, 4000);
    // A root has to keep its backslash: "C:" alone means the current directory of that drive.
    EXPECT_STREQ(record.folder, "C:\\");
}

TEST_F(DialogTest, BufferSizesBelow512AskAndTakeTheDefaults) {
    const DWORD tx = 100, rx = 100;
    PORTING_SetSetting(TNSET_TXBUFFER, &tx);
    PORTING_SetSetting(TNSET_RXBUFFER, &rx);
    // One arranged answer serves both questions, the one for the transmit size and the one for the
    // receive size.
    drive.AnswerMessageBoxesWith(IDOK);
    WithDialog("Telnet", [&](HWND dlg) {
        EXPECT_EQ(DLG_GetText(dlg, IDC_BUF_TX), "100");
        EXPECT_EQ(DLG_GetText(dlg, IDC_BUF_RX), "100");
        Press(dlg, IDOK);

    }, [&] { return Command286(); });
    // One question for each size below 512, both answered OK.
    ASSERT_EQ(drive.MessageBoxes().size(), 2u);
    EXPECT_NE(drive.MessageBoxes()[0].text.find("You have set an illegal value."), std::string::npos);
    // The defaults differ: a size of 100 becomes 512 for transmit but 2048 for receive.
    EXPECT_EQ(PORTING_GetInt(TNSET_TXBUFFER), 512u);
    EXPECT_EQ(PORTING_GetInt(TNSET_RXBUFFER), 2048u);
}

TEST_F(DialogTest, BufferSizeCancelledAtTheQuestionStoresNothingAndNvtAloneFlipsTheBit) {
    // Only the transmit size is too small, so a single Cancel at its question has to stop
    // everything, the NVT choice included.
    const DWORD tx = 100, rx = 1024;
    PORTING_SetSetting(TNSET_TXBUFFER, &tx);
    PORTING_SetSetting(TNSET_RXBUFFER, &rx);
    PREFERIO_ClearOption(TNOPT_SUPNVT);
    drive.AnswerMessageBoxesWith(IDCANCEL);
    WithDialog("Telnet", [&](HWND dlg) {
        DLG_Check(dlg, IDC_BUF_NVT, true);
        Press(dlg, IDOK);
    }, [&] { return Command286(); });
    EXPECT_EQ(PORTING_GetInt(TNSET_TXBUFFER), 100u);
    EXPECT_FALSE(PREFERIO_TestOption(TNOPT_SUPNVT));

    // From here both sizes are valid and no question comes up, which leaves the NVT box as the
    // only change.
    const DWORD good = 1024;
    PORTING_SetSetting(TNSET_TXBUFFER, &good);
    // Cleared first, so finding the bit set afterwards shows that this run marked the settings as
    // modified.
    PREFERIO_ClearOption(TNOPT_MODIFIED);
    WithDialog("Telnet", [&](HWND dlg) {
        DLG_Check(dlg, IDC_BUF_NVT, true);
        Press(dlg, IDOK);
    }, [&] { return Command286(); });
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_SUPNVT));
    EXPECT_TRUE(PREFERIO_TestOption(TNOPT_MODIFIED));
    EXPECT_EQ(PORTING_GetInt(TNSET_TXBUFFER), 1024u);
    EXPECT_EQ(PORTING_GetInt(TNSET_RXBUFFER), 1024u);
}

}  // namespace
