/*
 * Runs two modal dialogs, one for the history size and folder and one for the buffer sizes, and
 * hands accepted values back to the caller. The history dialog is a plain dialog procedure that
 * edits a PREFHIST_RECORD through a pointer kept in the dialog's user data. The buffer dialog is a
 * framework class that moves its values through DoDataExchange. Both MAINFRM_ functions work on
 * copies and write the caller's variables only after IDOK, whereas PREFHIST_DoHistoryDialog lets
 * the dialog work on the caller's record itself.
 */
#include "settingsdlg.h"

#include "dlgres.h"
#include "dlgutil.h"
#include "resource.h"
#include "tnsettings.h"
#include "viewcmds.h"

#include <platform/win32.h>
#include <tvtoolbox.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr int kHistoryMaximum = 4000;

bool FolderExists(const std::string& folder) {
    const DWORD a = ::GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so the directory test alone would accept a missing
    // path.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

// Without its trailing backslash, except a drive root ("C:\") and "\".
std::string WithoutBackslash(std::string folder) {
    // A drive root keeps its backslash because "C:" alone means the current folder of that drive,
    // not its root.
    const bool root = (folder.size() == 3 && folder[1] == ':') || folder == "\\";
    if (!root && !folder.empty() && folder.back() == '\\') folder.pop_back();
    return folder;
}

std::string Environment(const char* name) {
    char value[MAX_PATH] = "";
    const DWORD n = ::GetEnvironmentVariableA(name, value, sizeof value);
    // The result is the length without the terminator, 0 when the variable is unset, or the size
    // needed when the buffer is too small. Only a value that fitted is used.
    return n > 0 && n < sizeof value ? value : "";
}

// The box's size rounded down to tens, 10 for 1 to 10.
int RoundedSize(long n) {
    // Examples: 0 and below give 0, 7 gives 10, 37 gives 30.
    if (n <= 0) return 0;
    if (n <= 10) return 10;
    return static_cast<int>(n / 10 * 10);
}

INT_PTR CALLBACK HistoryDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier are turned
    // away by the test before the switch.
    auto* record = reinterpret_cast<PREFHIST_RECORD*>(::GetWindowLongPtrA(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        record = reinterpret_cast<PREFHIST_RECORD*>(lParam);
        // Changes the record at once, so the lowered size remains even after Cancel.
        if (record->sizeK > kHistoryMaximum) record->sizeK = kHistoryMaximum;
        const bool maximum = record->sizeK == kHistoryMaximum;
        ::SendDlgItemMessageA(dialog, IDC_HIS_SIZE, EM_LIMITTEXT, 5, 0);
        DLG_SetNumberRange(dialog, IDC_HIS_SIZE, 0, kHistoryMaximum, 10);
        DLG_SetNumber(dialog, IDC_HIS_SIZE, record->sizeK);
        DLG_Check(dialog, IDC_HIS_MAXIMUM, maximum);
        DLG_Enable(dialog, IDC_HIS_SIZE, !maximum);
        std::string folder = record->folder;
        // A stored folder that no longer exists is replaced by TEMP, or else TMP, in the field
        // only. The record keeps its folder until OK.
        if (!FolderExists(WithoutBackslash(folder))) {
            folder = Environment("TEMP");
            if (folder.empty()) folder = Environment("TMP");
        }
        ::SendDlgItemMessageA(dialog, IDC_HIS_DIR, EM_LIMITTEXT, 64, 0);
        ::SetDlgItemTextA(dialog, IDC_HIS_DIR, WithBackslash(folder).c_str());
        return TRUE;
    }
    if (message != WM_COMMAND || !record) return FALSE;
    switch (LOWORD(wParam)) {
    case IDC_HIS_MAXIMUM:
        DLG_Enable(dialog, IDC_HIS_SIZE, !DLG_IsChecked(dialog, IDC_HIS_MAXIMUM));
        // Runs for ticking and unticking alike, so a size typed earlier is replaced by 4000 either
        // way.
        DLG_SetNumber(dialog, IDC_HIS_SIZE, kHistoryMaximum);
        return TRUE;
    case IDC_HIS_BROWSE: {
        const std::string start = WithoutBackslash(DLG_GetText(dialog, IDC_HIS_DIR, 64));
        char chosen[MAX_PATH] = "";
        if (TV_GetDirectoryEx(dialog, start.c_str(), chosen, sizeof chosen, 0) && chosen[0]) {
            ::SetDlgItemTextA(dialog, IDC_HIS_DIR, WithBackslash(chosen).c_str());
            ::SendMessageA(dialog, DM_SETDEFID, IDOK, 0);
            HWND field = ::GetDlgItem(dialog, IDC_HIS_DIR);
            ::SetFocus(field);
            ::SendMessageA(field, EM_SETSEL, 0, -1);
        }
        return TRUE;
    }
    case IDOK: {
        int size = kHistoryMaximum;
        if (!DLG_IsChecked(dialog, IDC_HIS_MAXIMUM)) {
            const std::string text = DLG_GetText(dialog, IDC_HIS_SIZE, 4);
            size = RoundedSize(std::strtol(text.c_str(), nullptr, 10));
        }
        const std::string folder = WithoutBackslash(DLG_GetText(dialog, IDC_HIS_DIR, 64));
        // With a missing folder the dialog stays open and the record is untouched, because both
        // fields are written only after this test.
        if (!FolderExists(folder)) {
            char text[400];
            wsprintfA(text, "%s...\n%s", folder.c_str(), "Directory not exist.");
            ::MessageBoxA(dialog, text, DLG_String(IDS_HISTORY_TITLE).c_str(), MB_OK | MB_ICONEXCLAMATION);
            return TRUE;
        }
        record->sizeK = size;
        lstrcpynA(record->folder, folder.c_str(), sizeof record->folder);
        ::EndDialog(dialog, IDOK);
        return TRUE;
    }
    case IDCANCEL: {
        // Cancel also writes the record: the folder loses its trailing backslash, "C:\LOGS\"
        // becoming "C:\LOGS".
        const std::string folder = WithoutBackslash(record->folder);
        lstrcpynA(record->folder, folder.c_str(), sizeof record->folder);
        ::EndDialog(dialog, 0);
        return TRUE;
    }
    case IDC_HIS_HELP: DLG_Help(dialog, 11); return TRUE;
    default: return FALSE;
    }
}

}  // namespace

namespace {
INT_PTR RunHistory(HWND owner, PREFHIST_RECORD* record) {
    return ::DialogBoxParamA(DLG_Module(owner), MAKEINTRESOURCE(IDD_HISTORY), owner, HistoryDlgProc,
                             reinterpret_cast<LPARAM>(record));
}
}  // namespace

int PREFHIST_DoHistoryDialog(HWND owner, PREFHIST_RECORD* record) {
    if (!record) return 0;
    // The dialog's result is dropped, so the caller gets 1 after OK and Cancel alike.
    RunHistory(owner, record);
    return 1;
}

int MAINFRM_RunHistoryDialog(HWND window, int* size, std::string* folder) {
    if (!size || !folder) return IDCANCEL;
    PREFHIST_RECORD record{};
    record.sizeK = *size;
    lstrcpynA(record.folder, folder->c_str(), sizeof record.folder);
    const INT_PTR r = RunHistory(window, &record);
    // Covers Cancel as well as a dialog that could not be opened; size and folder then keep their
    // old values.
    if (r != IDOK) return IDCANCEL;
    *size = record.sizeK;
    *folder = record.folder;
    return IDOK;
}

// ---- Buffer sizes -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBufferSizeDlg, CDialog)
    ON_BN_CLICKED(IDC_BUF_HELP, OnHelp)
END_MESSAGE_MAP()

CBufferSizeDlg::CBufferSizeDlg(CWnd* parent) : CDialog(IDD_BUFFER_SIZE, parent) {}

// Runs in both directions, filling the controls and reading them back. Each range check directly
// follows the exchange of its own field, so a refusal concerns that field.
void CBufferSizeDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BUF_RX, m_nRxSize);
    DDV_MinMaxInt(pDX, m_nRxSize, 1, 2048);
    DDX_Text(pDX, IDC_BUF_TX, m_nTxSize);
    DDV_MinMaxInt(pDX, m_nTxSize, 1, 2048);
    DDX_Check(pDX, IDC_BUF_NVT, m_bNvt);
}

BOOL CBufferSizeDlg::OnInitDialog() {
    // The base call comes first, as it fills the controls from the members.
    CDialog::OnInitDialog();
    DLG_SetNumberRange(m_hWnd, IDC_BUF_TX, 1, 2048);
    DLG_SetNumberRange(m_hWnd, IDC_BUF_RX, 1, 2048);
    DLG_SetNumber(m_hWnd, IDC_BUF_TX, m_nTxSize);
    DLG_SetNumber(m_hWnd, IDC_BUF_RX, m_nRxSize);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_BUF_RX));
    // FALSE tells the system that the focus has already been set here; TRUE would move it to the
    // first control.
    return FALSE;
}

void CBufferSizeDlg::OnHelp() { DLG_Help(m_hWnd, 53); }

int MAINFRM_RunBufferSizeDialog(HWND window, int* transmit, int* receive, int* nvt) {
    if (!transmit || !receive || !nvt) return IDCANCEL;
    CBufferSizeDlg dialog(window ? CWnd::FromHandle(window) : nullptr);
    dialog.m_nTxSize = *transmit;
    dialog.m_nRxSize = *receive;
    // Any non-zero value ticks the box, and an accepted dialog returns exactly 1 or 0: a 5 left
    // ticked comes back as 1.
    dialog.m_bNvt = *nvt ? TRUE : FALSE;
    if (dialog.DoModal() != IDOK) return IDCANCEL;
    *transmit = dialog.m_nTxSize;
    *receive = dialog.m_nRxSize;
    *nvt = dialog.m_bNvt ? 1 : 0;
    return IDOK;
}
