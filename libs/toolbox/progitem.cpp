// The program-item dialog: group, description and command line of an item
// that Program Manager is then asked to create.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTextSize = 260;
constexpr int kMaxGroups = 100;
constexpr int kGroupNameSize = 80;
constexpr int kTopicSize = 4096;

// One item dialog at a time in a process, as the callers use it.
struct ProgItem {
    std::string group;
    std::string commandLine;
    std::string iconFile;
    std::string description;
    std::string workingDirectory;
    int iconIndex = 0;
    std::vector<std::string> groups;
};
ProgItem g_item;

std::string Text(HWND dialog, int id) {
    char text[kTextSize] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::string String(UINT id) {
    char text[kTextSize] = "";
    LoadStringA(tvtoolbox::Module(), id, text, sizeof text);
    return text;
}

// Program Manager's "GROUPS" item: one name per "\r\n"; a last name
// without it is not counted.
void ReadGroups() {
    g_item.groups.clear();
    std::vector<char> topic(kTopicSize + 1, '\0');
    if (!TV_pmGetTopicInfo("GROUPS", topic.data())) return;
    const char* p = topic.data();
    while (g_item.groups.size() < kMaxGroups) {
        const char* end = std::strstr(p, "\r\n");
        if (!end) break;
        std::string name(p, static_cast<size_t>(end - p));
        if (name.size() > kGroupNameSize - 1) name.resize(kGroupNameSize - 1);
        g_item.groups.push_back(name);
        p = end + 2;
    }
}

INT_PTR CALLBACK ItemDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDlgItemTextA(dialog, IDC_ITEM_DESCRIPTION, g_item.description.c_str());
        SetDlgItemTextA(dialog, IDC_ITEM_COMMAND, g_item.commandLine.c_str());
        for (int id : {IDC_ITEM_GROUP, IDC_ITEM_DESCRIPTION, IDC_ITEM_COMMAND})
            EnableWindow(GetDlgItem(dialog, id), TRUE);
        ReadGroups();
        for (const std::string& name : g_item.groups)
            if (!name.empty())
                SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        SetDlgItemTextA(dialog, IDC_ITEM_GROUP, g_item.group.c_str());
        SetFocus(GetDlgItem(dialog, IDC_ITEM_GROUP));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_ITEM_GROUP:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                LRESULT index = SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETCURSEL, 0, 0);
                char name[kTextSize] = "";
                if (index != CB_ERR &&
                    SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) <
                        kTextSize) {
                    SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(name));
                    g_item.group = name;
                    SetDlgItemTextA(dialog, IDC_ITEM_GROUP, name);
                }
            } else if (HIWORD(wParam) == CBN_EDITCHANGE) {
                g_item.group = Text(dialog, IDC_ITEM_GROUP);
            }
            return TRUE;
        case IDC_ITEM_DESCRIPTION:
            g_item.description = Text(dialog, IDC_ITEM_DESCRIPTION);
            return TRUE;
        case IDC_ITEM_COMMAND:
            g_item.commandLine = Text(dialog, IDC_ITEM_COMMAND);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

std::string OrDefault(LPCSTR given, const std::string& fallback) { return given && *given ? given : fallback; }

}  // namespace

// Returns 1 only when Program Manager took at least one of the two
// requests; when neither reached it the user is told and the result is 0.
int WINAPI TV_CmdStrInterface(HWND owner, LPCSTR group, LPCSTR description, LPCSTR iconFile, LPCSTR arguments,
                              LPCSTR workingDirectory) {
    HINSTANCE module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE));
    char modulePath[kTextSize] = "";
    GetModuleFileNameA(module, modulePath, sizeof modulePath);
    std::string path = modulePath;
    size_t slash = path.find_last_of("\\/");
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);

    g_item = ProgItem{};
    g_item.group = OrDefault(group, String(IDS_ITEM_DEFAULT_GROUP));
    g_item.description = OrDefault(description, fileName);
    g_item.iconFile = OrDefault(iconFile, path);
    g_item.commandLine = path + " " + (arguments ? arguments : "");
    g_item.workingDirectory = OrDefault(workingDirectory, folder);

    INT_PTR result = DialogBoxParamA(tvtoolbox::Module(), IDD_PROGITEM, owner, ItemDlgProc, 0);
    if (result != 1) return result > 0 ? static_cast<int>(result) : 0;
    int created = TV_pmCreateGroup(g_item.group.c_str(), "");
    int added = TV_pmAddItem(g_item.commandLine.c_str(), g_item.description.c_str(), g_item.iconFile.c_str(),
                             static_cast<WORD>(g_item.iconIndex), -1, -1, 0);
    if (!created && !added) {
        MessageBoxA(owner, String(IDS_ITEM_NOT_CREATED).c_str(), String(IDS_ITEM_TITLE).c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}
