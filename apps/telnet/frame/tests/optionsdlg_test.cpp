/*
 * Runs the Options dialog and checks how its Copy and Paste pages turn controls into settings.
 * Both pages live in one dialog window, so Copy and Paste translate a template id into the id used
 * there. The tests store known settings, change controls while TNCFG_DoOptions is running, and
 * read the settings back after OK or Cancel.
 */
#include "dialogtest.h"
#include "dlgres.h"
#include "session_calls.h"

#include <tvtoolbox.h>

namespace {

using tntest::DialogTest;

int Copy(HWND dlg, int control) { return TV_TabGetID(dlg, static_cast<WORD>(control), MAKEINTRESOURCE(IDD_OPTIONS_COPY)); }
int Paste(HWND dlg, int control) {
    return TV_TabGetID(dlg, static_cast<WORD>(control), MAKEINTRESOURCE(IDD_OPTIONS_PASTE));
}

// Takes the value by copy so that literals can be passed, as PORTING_SetSetting wants an address.
void SetInt(UINT id, DWORD value) { PORTING_SetSetting(id, &value); }

TEST_F(DialogTest, CopyAndPastePagesStoreTheirSettings) {
    SetInt(TNSET_COPYPASTEFLAGS, 0x4);  // convert on, tab stops off, continue
    SetInt(TNSET_BLANK2TAB, 3);
    SetInt(TNSET_TAB2BLANK, 8);
    SetInt(TNSET_SELECTIONMODE, 0);
    SetInt(TNSET_PASTEMODE, 1);
    int result = 0;
    WithDialog("Options", [&](HWND dlg) {
        EXPECT_TRUE(DLG_IsChecked(dlg, Copy(dlg, IDC_OPT_CONVERT)));
        EXPECT_EQ(DLG_GetText(dlg, Copy(dlg, IDC_OPT_BLANK2TAB)), "3");
        EXPECT_TRUE(DLG_IsChecked(dlg, Copy(dlg, IDC_OPT_LINE)));
        EXPECT_TRUE(DLG_IsChecked(dlg, Paste(dlg, IDC_OPT_PASTEBLOCK)));
        EXPECT_TRUE(DLG_IsChecked(dlg, Paste(dlg, IDC_OPT_CONTINUE)));
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, Paste(dlg, IDC_OPT_TAB2BLANK))));
        // Convert off: the box is greyed and no longer read.
        ::SetDlgItemTextA(dlg, Copy(dlg, IDC_OPT_BLANK2TAB), "9");
        ::SendMessageA(dlg, WM_COMMAND, Copy(dlg, IDC_OPT_CONVERT), 0);
        EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, Copy(dlg, IDC_OPT_BLANK2TAB))));
        DLG_Check(dlg, Copy(dlg, IDC_OPT_LINE), false);
        DLG_Check(dlg, Copy(dlg, IDC_OPT_BLOCK), true);
        // The Paste page: tab stops on at 4, ignore the rest of a line.
        ::SendMessageA(dlg, WM_TVTABSELECT, 2, 0);
        ::SendMessageA(dlg, WM_COMMAND, Paste(dlg, IDC_OPT_TABSTOPS), 0);
        ::SetDlgItemTextA(dlg, Paste(dlg, IDC_OPT_TAB2BLANK), "4");
        DLG_Check(dlg, Paste(dlg, IDC_OPT_CONTINUE), false);
        DLG_Check(dlg, Paste(dlg, IDC_OPT_IGNORE), true);
        Press(dlg, IDOK);
        // Set as the last step, so it shows that the action ran through to the end.
        result = 1;
    }, [&] {
        TNCFG_DoOptions(nullptr);
        return 0;
    });
    EXPECT_EQ(result, 1);
    // All three choices were reversed: convert is off, tab stops are on and the rest of a line is
    // ignored. The flags go from 4 to 3, each of the low three bits flipped.
    EXPECT_EQ(PORTING_GetInt(TNSET_COPYPASTEFLAGS), 0x3u);
    // The 9 typed into the box is dropped because convert was off at OK; the old 3 stays.
    EXPECT_EQ(PORTING_GetInt(TNSET_BLANK2TAB), 3u);
    EXPECT_EQ(PORTING_GetInt(TNSET_TAB2BLANK), 4u);
    EXPECT_EQ(PORTING_GetInt(TNSET_SELECTIONMODE), 1u);
    EXPECT_EQ(PORTING_GetInt(TNSET_PASTEMODE), 1u);
}

TEST_F(DialogTest, OptionsCancelStoresNothing) {
    SetInt(TNSET_COPYPASTEFLAGS, 0);
    WithDialog("Options", [&](HWND dlg) {
        ::SendMessageA(dlg, WM_COMMAND, Copy(dlg, IDC_OPT_CONVERT), 0);
        Press(dlg, IDCANCEL);
    }, [&] {
        TNCFG_DoOptions(nullptr);
        return 0;
    });
    EXPECT_EQ(PORTING_GetInt(TNSET_COPYPASTEFLAGS), 0u);
}

}  // namespace
