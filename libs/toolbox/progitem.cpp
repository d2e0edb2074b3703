// The program-item dialog: group, description and command line of an item
// that Program Manager is then asked to create.
#include "toolbox_ids.h"
#include "toolbox_internal.h"

#include <platform/shellicon.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Lets the user edit a program item in a dialog, then asks Program Manager to create its group and
// add the item. TV_CmdStrInterface fills g_item with defaults before the dialog opens, the dialog
// procedures update it as the user works, and the requests are built from it after OK. A nested
// dialog picks the icon, writing file and index into the same g_item. Its GDI objects and icon
// handles live in g_icons and must be released before the list is filled again.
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
    // Follows the selected row of the icon list; DrawIconItem sets it while painting.
    int iconIndex = 0;
    // Owned here: PaintItemIcon destroys it before extracting the next one, and TV_CmdStrInterface
    // destroys the last.
    HICON shownIcon = nullptr;
    HINSTANCE ownerModule = nullptr;
    std::vector<std::string> groups;
};
ProgItem g_item;

// The Change Icon dialog's drawing objects and the list's item size.
struct IconList {
    // ChangeIcon sets this before the dialog exists, because the list can ask for its item size
    // while it is being created.
    int itemHeight = 0;
    int itemWidth = 0;
    HBRUSH windowBrush = nullptr;
    HBRUSH highlightBrush = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    // The bitmap the memory DC started with, which has to be selected back before ours can be
    // deleted.
    HGDIOBJ previousBitmap = nullptr;
    // These handles are owned here; the list rows merely refer to them through their item data.
    std::vector<HICON> icons;
};
IconList g_icons;

// The common library's open-file request, bound by name for the call.
using GetOpenFileNameFn = BOOL (*)(HWND, LPSTR, int, LPCSTR, HINSTANCE, WORD, WORD, WORD);

// The buffer limits the result to 259 characters, and so limits what the dialog fields pass on to
// g_item.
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
    // TV_pmGetTopicInfo copies up to 4096 bytes and is given no size, so the buffer must not be
    // smaller. The extra zero byte ends the text when a reply fills it all.
    std::vector<char> topic(kTopicSize + 1, '\0');
    // The call also returns 1 when the conversation opened but no data came; the zeroed buffer
    // then yields no groups.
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

int IconCount(const std::string& file) {
    // With index -1 ExtractIconA returns the number of icons in place of a handle, so a file with
    // five icons gives 5 and there is nothing to destroy.
    return static_cast<int>(reinterpret_cast<UINT_PTR>(ExtractIconA(g_item.ownerModule, file.c_str(), UINT(-1))));
}

// Clears the handles after freeing them, so a repeated call finds nulls and does nothing.
// ChangeIcon relies on this when it calls once more after the dialog has already released its
// list.
void ReleaseIconList() {
    if (g_icons.memory) {
        // A bitmap cannot be deleted while it is selected into a DC, so the original goes back
        // first.
        if (g_icons.previousBitmap) SelectObject(g_icons.memory, g_icons.previousBitmap);
        DeleteDC(g_icons.memory);
    }
    if (g_icons.bitmap) DeleteObject(g_icons.bitmap);
    if (g_icons.windowBrush) DeleteObject(g_icons.windowBrush);
    if (g_icons.highlightBrush) DeleteObject(g_icons.highlightBrush);
    for (HICON icon : g_icons.icons)
        if (icon) DestroyIcon(icon);
    // The item size outlives the handles because FillIconList needs it to build a bitmap for the
    // next file after Browse.
    const int height = g_icons.itemHeight, width = g_icons.itemWidth;
    g_icons = IconList{};
    g_icons.itemHeight = height;
    g_icons.itemWidth = width;
}

// Expects g_icons to hold no live handles, since it overwrites them without freeing. The item size
// must be known by now as well, because the off-screen bitmap is created with it.
void FillIconList(HWND dialog) {
    HWND list = GetDlgItem(dialog, IDC_ICON_LIST);
    const int count = IconCount(g_item.iconFile);
    g_icons.windowBrush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    g_icons.highlightBrush = CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    // After Browse the old rows still refer to icons already destroyed, so they go before new ones
    // arrive.
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(list);
    g_icons.memory = CreateCompatibleDC(dc);
    g_icons.bitmap = CreateCompatibleBitmap(dc, g_icons.itemWidth, g_icons.itemHeight);
    ReleaseDC(list, dc);
    g_icons.previousBitmap = SelectObject(g_icons.memory, g_icons.bitmap);
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    for (int i = 0; i < count; ++i) {
        HICON icon = ExtractIconA(g_item.ownerModule, g_item.iconFile.c_str(), static_cast<UINT>(i));
        g_icons.icons.push_back(icon);
        const LRESULT row = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(icon));
        // DrawIconItem reads the handle from the item data and takes the row number as the icon
        // index, so rows must stay in extraction order.
        if (row >= 0) SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(icon));
    }
    SetCursor(previous);
}

// Composes a row in the shared off-screen bitmap and copies it to the list in one step. Besides
// drawing, it records the selection.
void DrawIconItem(HWND dialog, const DRAWITEMSTRUCT* item) {
    // An itemID of -1 means the list is empty. For a focus change the rectangle alone is enough:
    // it is drawn by XOR, so a second call removes it.
    if (item->itemID == static_cast<UINT>(-1) || item->itemAction == ODA_FOCUS || (item->itemState & ODS_GRAYED)) {
        DrawFocusRect(item->hDC, &item->rcItem);
        return;
    }
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    // The dialog handles no selection message, so this line is how a choice reaches g_item.
    if (selected) g_item.iconIndex = static_cast<int>(item->itemID);
    HDC memory = g_icons.memory;
    // A draw request that arrives after ReleaseIconList has neither a bitmap nor valid icons to
    // work with.
    if (!memory) return;
    const RECT whole{0, 0, g_icons.itemWidth, g_icons.itemHeight};
    FillRect(memory, &whole, selected ? g_icons.highlightBrush : g_icons.windowBrush);
    SetTextColor(memory, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkColor(memory, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    int fontHeight = 0;
    HWND list = GetDlgItem(dialog, IDC_ICON_LIST);
    if (HDC dc = GetDC(list)) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(list, WM_GETFONT, 0, 0));
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc, &metrics);
        fontHeight = metrics.tmHeight;
        if (previous) SelectObject(dc, previous);
        ReleaseDC(list, dc);
    }
    HICON icon = reinterpret_cast<HICON>(item->itemData);
    // In a list 200 wide, a 32-pixel icon starts at x = 84; with a font height of 16 it sits 4
    // pixels down.
    if (icon) DrawIcon(memory, (g_icons.itemWidth - GetSystemMetrics(SM_CXICON)) / 2, fontHeight / 4, icon);
    BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, item->rcItem.right - item->rcItem.left,
           item->rcItem.bottom - item->rcItem.top, memory, 0, 0, SRCCOPY);
}

// Browse...: another program's icons; one without any ends the dialog.
void BrowseForIcons(HWND dialog) {
    char file[kTextSize] = "*.exe";
    bool chosen = false;
    tvtoolbox::WithLibraryFunction<GetOpenFileNameFn>(
        TVLIBID_CORE32, FALSE, "TVGetOpenFileName", [&](GetOpenFileNameFn open) {
            chosen = open(dialog, file, sizeof file, "*.exe", tvtoolbox::Module(), IDS_ICON_BROWSE_TITLE,
                          IDS_ICON_BROWSE_EXTENSION, IDS_ICON_BROWSE_FILTER) != FALSE;
        });
    // Cancelling, or picking the current file again in whatever letter case, leaves the list as it
    // is.
    if (!chosen || !file[0] || lstrcmpiA(file, g_item.iconFile.c_str()) == 0) return;
    // The count is checked before anything is released, so g_item.iconFile changes just for a file
    // that has icons.
    if (IconCount(file) > 0) {
        g_item.iconFile = file;
        // Releasing must come between the change of file and the refill, as FillIconList would
        // otherwise overwrite live handles.
        ReleaseIconList();
        FillIconList(dialog);
        return;
    }
    MessageBoxA(dialog, "The application contains no icons !", "Warning", MB_OK | MB_ICONEXCLAMATION);
    ReleaseIconList();
    EndDialog(dialog, 0);
}

INT_PTR CALLBACK ChangeIconDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlID != IDC_ICON_LIST) return FALSE;
        // A width of 0 means not measured yet; ChangeIcon resets it for each dialog.
        if (g_icons.itemWidth == 0) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, IDC_ICON_LIST), &r);
            g_icons.itemWidth = r.right - r.left;
        }
        measure->itemHeight = static_cast<UINT>(g_icons.itemHeight);
        measure->itemWidth = static_cast<UINT>(g_icons.itemWidth);
        return TRUE;
    }
    case WM_INITDIALOG:
        // Covers the case where no measure request has set the width so far; FillIconList needs it
        // for the bitmap.
        if (g_icons.itemWidth == 0) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, IDC_ICON_LIST), &r);
            g_icons.itemWidth = r.right - r.left;
        }
        FillIconList(dialog);
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != IDC_ICON_LIST) return FALSE;
        DrawIconItem(dialog, reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // Releasing first leaves the memory DC null, so DrawIconItem copies nothing for rows
            // drawn while the dialog closes.
            ReleaseIconList();
            EndDialog(dialog, 1);
            if (HWND owner = GetParent(dialog)) InvalidateRect(owner, nullptr, TRUE);
            return TRUE;
        }
        case IDCANCEL:
            ReleaseIconList();
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_ICON_BROWSE:
            if (HIWORD(wParam) == BN_CLICKED) BrowseForIcons(dialog);
            return TRUE;
        default: return FALSE;
        }
    case WM_CLOSE:
        ReleaseIconList();
        EndDialog(dialog, 0);
        return TRUE;
    default: return FALSE;
    }
}

// The chosen icon, centred across "Icon..." and midway down between that
// button and the command-line field.
void PaintItemIcon(HWND dialog) {
    PAINTSTRUCT ps;
    // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT,
    // even when there is no icon to show.
    HDC dc = BeginPaint(dialog, &ps);
    RECT button{}, field{};
    GetWindowRect(GetDlgItem(dialog, IDC_ITEM_ICON), &button);
    GetWindowRect(GetDlgItem(dialog, IDC_ITEM_COMMAND), &field);
    // GetWindowRect gives screen coordinates while drawing uses client ones; each RECT is
    // converted as two points.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&button), 2);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&field), 2);
    // A button from 200 to 280 has its centre at 240, so a 32-pixel icon starts at x = 224.
    const int x = (button.left + button.right) / 2 - GetSystemMetrics(SM_CXICON) / 2;
    const int y = (button.bottom + field.bottom) / 2 - GetSystemMetrics(SM_CYICON) / 2;
    // The icon is extracted anew on each paint, so the previous handle must go or every repaint
    // would leak one.
    if (g_item.shownIcon) DestroyIcon(g_item.shownIcon);
    g_item.shownIcon =
        ExtractIconA(g_item.ownerModule, g_item.iconFile.c_str(), static_cast<UINT>(g_item.iconIndex));
    if (g_item.shownIcon) DrawIcon(dc, x, y, g_item.shownIcon);
    EndPaint(dialog, &ps);
}

void ChangeIcon(HWND dialog) {
    HDC dc = GetDC(dialog);
    HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(dialog, dc);
    // Starting from an empty IconList sets the width to 0, so the dialog measures its list again.
    g_icons = IconList{};
    // Leaves one and a half text lines around the icon: with a 32-pixel icon and a font height of
    // 16, 32 + 24 = 56.
    g_icons.itemHeight = GetSystemMetrics(SM_CYICON) + metrics.tmHeight * 3 / 2;
    DialogBoxParamA(tvtoolbox::Module(), IDD_CHANGEICON, dialog, ChangeIconDlgProc, 0);
    ReleaseIconList();
    // Repainting makes PaintItemIcon extract the icon from the current file and index.
    InvalidateRect(dialog, nullptr, TRUE);
    UpdateWindow(dialog);
}

INT_PTR CALLBACK ItemDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_PAINT:
        PaintItemIcon(dialog);
        return TRUE;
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
            // Nothing is collected here because the field notifications below have kept g_item up
            // to date.
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_ITEM_GROUP:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                // CBN_SELCHANGE arrives before the edit part shows the new choice, so the name is
                // taken from the list and then put into the field.
                LRESULT index = SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETCURSEL, 0, 0);
                char name[kTextSize] = "";
                // CB_GETLBTEXT takes no buffer size, so the length is checked first; a name of 260
                // characters or more is ignored.
                if (index != CB_ERR &&
                    SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) <
                        kTextSize) {
                    SendDlgItemMessageA(dialog, IDC_ITEM_GROUP, CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(name));
                    g_item.group = name;
                    SetDlgItemTextA(dialog, IDC_ITEM_GROUP, name);
                }
            } else if (HIWORD(wParam) == CBN_EDITCHANGE) {
                // By the time of CBN_EDITCHANGE the field already holds the typed text, so it can
                // be read directly.
                g_item.group = Text(dialog, IDC_ITEM_GROUP);
            }
            return TRUE;
        case IDC_ITEM_DESCRIPTION:
            // The notification code is not checked, so focus changes copy the text too, which does
            // no more than store the same value again.
            g_item.description = Text(dialog, IDC_ITEM_DESCRIPTION);
            return TRUE;
        case IDC_ITEM_COMMAND:
            g_item.commandLine = Text(dialog, IDC_ITEM_COMMAND);
            return TRUE;
        case IDC_ITEM_ICON:
            if (HIWORD(wParam) == BN_CLICKED) ChangeIcon(dialog);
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

// Null and empty both count as not given.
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
    // "C:\Apps\tool.exe" splits into the file name "tool.exe" and the folder "C:\Apps", which
    // serve as defaults below.
    size_t slash = path.find_last_of("\\/");
    std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);

    // Starts afresh so that no group list or icon index is carried over from the previous dialog;
    // ownerModule must be set after it.
    g_item = ProgItem{};
    g_item.ownerModule = module;
    g_item.group = OrDefault(group, String(IDS_ITEM_DEFAULT_GROUP));
    g_item.description = OrDefault(description, fileName);
    g_item.iconFile = OrDefault(iconFile, path);
    g_item.commandLine = path + " " + (arguments ? arguments : "");
    g_item.workingDirectory = OrDefault(workingDirectory, folder);

    INT_PTR result = DialogBoxParamA(tvtoolbox::Module(), IDD_PROGITEM, owner, ItemDlgProc, 0);
    if (g_item.shownIcon) DestroyIcon(g_item.shownIcon);
    g_item.shownIcon = nullptr;
    // DialogBoxParamA returns -1 when the dialog cannot be created; that is reported as 0, the
    // same as Cancel.
    if (result != 1) return result > 0 ? static_cast<int>(result) : 0;
    // The group comes first because Program Manager adds an item to its active group, and
    // CreateGroup activates one that already exists.
    int created = TV_pmCreateGroup(g_item.group.c_str(), "");
    // TV_pmAddItem ignores its last three arguments, so -1, -1 and 0 have no effect on the command
    // sent.
    int added = TV_pmAddItem(g_item.commandLine.c_str(), g_item.description.c_str(), g_item.iconFile.c_str(),
                             static_cast<WORD>(g_item.iconIndex), -1, -1, 0);
    if (!created && !added) {
        MessageBoxA(owner, String(IDS_ITEM_NOT_CREATED).c_str(), String(IDS_ITEM_TITLE).c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}
