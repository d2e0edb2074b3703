// The directory chooser: the classic open-file dialog with its file column
// hidden and the folder column moved into its place; a dummy file name lets
// OK through and is cut off the returned path.
#include "toolbox_internal.h"

#include <platform/commdlg.h>

#include <cstring>

namespace {

constexpr char kDummyName[] = "B.V";
constexpr int kPathSize = 512;
constexpr int kFoldersLabel = 0xFFFF;

void HideFileColumn(HWND dialog) {
    for (int id : {stc3, edt1, lst1, stc2, cmb1, pshHelp}) {
        HWND c = GetDlgItem(dialog, id);
        ShowWindow(c, SW_HIDE);
        EnableWindow(c, FALSE);
    }
}

// Moves the folder column over the hidden file column and narrows the dialog.
void MoveFolderColumn(HWND dialog) {
    RECT nameLabel{}, foldersLabel{}, box{};
    GetWindowRect(GetDlgItem(dialog, stc3), &nameLabel);
    GetWindowRect(GetDlgItem(dialog, kFoldersLabel), &foldersLabel);
    GetWindowRect(dialog, &box);
    const int frame = GetSystemMetrics(SM_CXDLGFRAME);
    const int across = foldersLabel.left - nameLabel.left + 2 * frame;
    const int down = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYBORDER);
    HideFileColumn(dialog);
    for (int id : {kFoldersLabel, stc1, lst2, stc4, cmb2, IDOK, IDCANCEL}) {
        HWND c = GetDlgItem(dialog, id);
        if (!c) continue;
        RECT r;
        GetWindowRect(c, &r);
        SetWindowPos(c, nullptr, r.left - box.left - across, r.top - box.top - down, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetWindowPos(dialog, nullptr, 0, 0, box.right - box.left - across, box.bottom - box.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog, SW_RESTORE);
}

UINT_PTR CALLBACK TVDir_HookProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        MoveFolderColumn(dialog);
        return 1;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // On the folder or drive list OK opens what is highlighted there.
        HWND focus = GetFocus();
        if (focus != GetDlgItem(dialog, lst2) && focus != GetDlgItem(dialog, cmb2) &&
            !IsChild(GetDlgItem(dialog, cmb2), focus))
            EndDialog(dialog, 1);
    }
    return 0;
}

}  // namespace

LPSTR WINAPI TV_GetDirectory(LPSTR path, HWND owner) {
    if (!path) return nullptr;
    char file[kPathSize] = "";
    std::strcpy(file, kDummyName);
    char initial[kPathSize] = "";
    lstrcpynA(initial, path, kPathSize);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = initial;
    ofn.lpstrTitle = "Directory";
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK;
    ofn.lpfnHook = TVDir_HookProc;
    if (!GetOpenFileNameA(&ofn)) return nullptr;
    // The separator before the dummy name goes too: a drive root comes back
    // as the drive letter and colon.
    if (ofn.nFileOffset > 0 && ofn.nFileOffset <= std::strlen(file)) file[ofn.nFileOffset - 1] = '\0';
    std::memset(path, 0, std::strlen(path));
    std::strcpy(path, file);
    return path;
}
