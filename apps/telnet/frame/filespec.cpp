// The file name request of the capture and log commands.
#include "filespec.h"

#include "session_calls.h"
#include "tnapp.h"

#include <platform/commdlg.h>
#include <platform/win32.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Registered by FILESPEC_GetFileName on the first request; zero until then.
UINT gFileNameOk = 0;
// The running request's record, through which the hooks reach its lCustData and Flags; null while
// no dialog runs.
OPENFILENAMEA* gRecord = nullptr;
// Serves two ways: it holds the check box's label when the dialog opens, then TakeState overwrites
// it with "1" or "0".
char gLabel[64];

// Loads at most size characters; the extra one is for the terminator. A string that is not found
// gives an empty result.
std::string Str(UINT id, int size) {
    std::string text(static_cast<size_t>(size) + 1, '\0');
    const int n = ::LoadStringA(TNAPP_GetInstance(), id, text.data(), size + 1);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// The box's state into the label buffer; a checked box appends, so the
// chosen file is not asked about as one to replace.
void TakeState(HWND dialog) {
    // A zero lCustData means the caller gave no label, so there is no state to take and the flags
    // stay as they were.
    if (gRecord == nullptr || gRecord->lCustData == 0) return;
    const UINT state = ::IsDlgButtonChecked(dialog, static_cast<int>(IDC_FILESPEC_CHECK));
    std::snprintf(gLabel, sizeof gLabel, "%u", state == BST_CHECKED ? 1u : 0u);
    if (state == BST_CHECKED) {
        gRecord->Flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
    } else {
        gRecord->Flags |= OFN_OVERWRITEPROMPT;
    }
}

// Index just past the last slash of either kind, or 0 for a bare name: "C:\logs\a.log" gives 8.
size_t NameStart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

// For "C:\a..b\x..log" the search starts at the name and returns "C:\a..b\x."; "x.y..log" comes
// back whole because its first dot stands alone.
std::string FILESPEC_CutDoubledDot(const std::string& path) {
    const size_t name = NameStart(path);
    const size_t dot = path.find('.', name);
    if (dot != std::string::npos && dot + 1 < path.size() && path[dot + 1] == '.') return path.substr(0, dot + 1);
    return path;
}

UINT_PTR CALLBACK FileOpenHookProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        if (gRecord != nullptr && gRecord->lCustData != 0) {
            ::SetDlgItemTextA(window, static_cast<int>(IDC_FILESPEC_CHECK), gLabel);
        }
        return 1;
    case WM_COMMAND:
        // This hook does not look for the registered file-OK message, so it takes the state on the
        // OK button as well.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDC_FILESPEC_CHECK) TakeState(window);
        return 0;
    default: return 0;
    }
}

UINT_PTR CALLBACK FILESPEC_FileDlgHookProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        if (gRecord != nullptr && gRecord->lCustData != 0) {
            ::SetDlgItemTextA(window, static_cast<int>(IDC_FILESPEC_CHECK), gLabel);
        }
        return 1;
    }
    // The box's state decides the question at once, before the dialog asks
    // whether to replace the file.
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_FILESPEC_CHECK) TakeState(window);
    // The zero test keeps WM_NULL from matching an id that was not registered.
    if (message != 0 && message == gFileNameOk) {
        TakeState(window);
        ::SetWindowLongPtrA(window, DWLP_MSGRESULT, 0);
        // A zero result lets the dialog accept the name and close.
        return 0;
    }
    (void)lParam;
    return 0;
}

int FILESPEC_GetFileName(HWND owner, char* path, UINT titleId, UINT extensionId, int, const char* label,
                         int* checked) {
    if (path == nullptr) return 0;
    if (gFileNameOk == 0) gFileNameOk = ::RegisterWindowMessageA(FILEOKSTRINGA);
    const std::string initial = path;
    std::string folder, name;
    if (!initial.empty()) {
        const size_t start = NameStart(initial);
        // Splits "C:\logs\a.log" into folder "C:\logs" and name "a.log".
        folder = start > 0 ? initial.substr(0, start - 1) : "";
        name = initial.substr(start);
    }
    const std::string title = Str(titleId, 127);
    const std::string extension = Str(extensionId, 31);
    std::string filter = Str(extensionId + 1, 255);
    for (char& c : filter)
        if (c == '@') c = '\0';
    // The filter list must end in two zeros: this one and the terminator c_str() adds.
    filter += '\0';
    char file[260] = "";
    lstrcpynA(file, name.c_str(), sizeof file);
    char fileTitle[260] = "";
    OPENFILENAMEA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.hInstance = TNAPP_GetInstance();
    record.lpstrFilter = filter.c_str();
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = sizeof file;
    record.lpstrFileTitle = fileTitle;
    record.nMaxFileTitle = sizeof fileTitle;
    record.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    record.lpstrTitle = title.c_str();
    // The dialog puts in the dot itself, so ".log" is passed as "log".
    record.lpstrDefExt = !extension.empty() && extension[0] == '.' ? extension.c_str() + 1 : extension.c_str();
    if (label != nullptr) {
        lstrcpynA(gLabel, label, sizeof gLabel);
        record.lCustData = reinterpret_cast<LPARAM>(gLabel);
    }
    record.Flags = OFN_EXPLORER | OFN_ENABLETEMPLATE | OFN_ENABLEHOOK | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    record.lpTemplateName = "IconDlg95";
    record.lpfnHook = FILESPEC_FileDlgHookProc;
    // Saved and put back, so a request made while another is open leaves the outer one its record.
    OPENFILENAMEA* outer = gRecord;
    gRecord = &record;
    const BOOL chosen = ::GetSaveFileNameA(&record);
    gRecord = outer;
    if (!chosen) return 0;
    lstrcpynA(path, FILESPEC_CutDoubledDot(file).c_str(), 260);
    if (label != nullptr && checked != nullptr) *checked = std::atoi(gLabel);
    return 1;
}
