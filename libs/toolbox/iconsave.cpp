// Saving a configuration file under a new name, with a check box that goes
// on to make a program item for it.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <platform/commdlg.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTextSize = 260;

// Whether the create-icon box was checked when the name was accepted.
bool g_createIcon = false;

std::string String(UINT id) {
    char text[kTextSize] = "";
    LoadStringA(tvtoolbox::Module(), id, text, sizeof text);
    return text;
}

UINT_PTR CALLBACK TVIcon_SaveHook(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetDlgItemTextA(dialog, chx1, String(IDS_ICON_CHECKBOX).c_str());
        return 1;
    }
    // The box as it stands when the name is accepted decides; the dialog's
    // own edits of its fields after OK must not clear it.
    static const UINT fileOk = RegisterWindowMessageA(FILEOKSTRINGA);
    if (msg == fileOk) g_createIcon = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED;
    if (msg == WM_COMMAND) {
        WORD id = LOWORD(wParam);
        if (id == IDOK || id == chx1 || id == lst1) g_createIcon = IsDlgButtonChecked(dialog, chx1) == BST_CHECKED;
    }
    return 0;
}

}  // namespace

// The platform's file dialogs have the classic layout only, so the classic
// form with the relabelled read-only box is the one used.
int WINAPI TV_DlgIcon(HWND owner, LPCSTR commandFormat, LPCSTR description, DWORD extraOptions, LPSTR path,
                      int size) {
    if (!path || size <= 0) return 0;
    g_createIcon = false;
    std::string current = path;
    size_t backslash = current.rfind('\\');
    std::string name = backslash == std::string::npos ? current : current.substr(backslash + 1);
    size_t separator = current.find_last_of("\\/");
    std::string folder = separator == std::string::npos ? current
                         : separator == 0                ? std::string()
                                                         : current.substr(0, separator);

    std::string filter = String(IDS_ICON_FILTER);
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.push_back('\0');

    std::vector<char> file(static_cast<size_t>(std::min(size, kTextSize)) + 1, '\0');
    lstrcpynA(file.data(), name.c_str(), static_cast<int>(file.size()));
    char fileTitle[kTextSize] = "";
    std::string title = String(IDS_ICON_SAVE_TITLE);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.hInstance = tvtoolbox::Module();
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title.c_str();
    ofn.lpstrDefExt = "cfg";
    ofn.Flags = extraOptions | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK;
    ofn.lpfnHook = TVIcon_SaveHook;
    if (!GetSaveFileNameA(&ofn)) return 0;

    const std::string chosen = file.data();
    char arguments[kTextSize + 1] = "";
    if (commandFormat) {
        // The one %s takes the chosen path; the format is not handed to a
        // printf of any kind.
        std::string filled;
        const char* mark = std::strstr(commandFormat, "%s");
        filled = mark ? std::string(commandFormat, static_cast<size_t>(mark - commandFormat)) + chosen + (mark + 2)
                      : std::string(commandFormat);
        lstrcpynA(arguments, filled.c_str(), kTextSize + 1);
    }
    int result = g_createIcon ? TV_CmdStrInterface(owner, nullptr, description, nullptr, arguments, nullptr) : 1;
    g_createIcon = false;

    std::memset(path, 0, static_cast<size_t>(size));
    if (chosen.size() >= static_cast<size_t>(size)) _TVERR_Partial(1, "SRC\\ICONDLG", 208);
    lstrcpynA(path, chosen.c_str(), size);
    return result;
}
