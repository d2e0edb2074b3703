// The About box every program shows: its own name and version, the versions
// of the libraries it names and of the network stack, with a full report for
// the clipboard.
#include "core32_internal.h"

#include <platform/module.h>
#include <platform/winsock.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills and runs one About dialog template in two ways: TVAboutDlg reads names and versions from
// the modules' version resources, while TV_AboutDialog shows pairs its caller supplies. Each puts
// its arguments in a request on its own stack and passes the address to WM_INITDIALOG, which holds
// because DialogBoxParamA returns only after the dialog has ended. The text gathers in a Report:
// the short form goes to the visible list, the full form to the control that the copy button
// reads. Both dialog procedures share the same button handling.
constexpr int kAboutDialog = 999;
constexpr int kIcon = 200;
constexpr int kName = 100;
constexpr int kVersion = 102;
constexpr int kLegal = 202;
constexpr int kView = 204;
constexpr int kReport = 103;
constexpr int kTrademarks = 205;
constexpr int kCopy = 300;
constexpr int kMore = 301;

constexpr UINT IDS_MORE = 990;
constexpr UINT IDS_COLLAPSE = 991;
constexpr UINT IDS_MAKER = 992;
constexpr UINT IDS_VERSION_ERROR = 8000;

// The version list's fields, as wide as the lines the stack gives.
constexpr size_t kListName = 19;
constexpr size_t kListVersion = 59;

constexpr const char* kItems[] = {"FileVersion",      "ProductVersion",   "CompanyName", "FileDescription",
                                  "ProductName",      "LegalCopyright",   "OriginalFilename",
                                  "Build Date",       "Build Location",   "Build Name"};

// Gives an empty string for a missing file, a file without version data and a missing item alike,
// so callers test only for empty.
std::string VersionItem(const std::string& file, const char* item) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0) return {};
    std::string block(size, '\0');
    if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data())) return {};
    // Only the U.S. English, code page 1252 string block is searched. A file with its texts under
    // another language counts as having none.
    const std::string query = std::string("\\StringFileInfo\\040904E4\\") + item;
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), &text, &length) || !text || length == 0) return {};
    // Stops at the terminator, or at the reported length if there is none.
    return std::string(static_cast<const char*>(text), strnlen(static_cast<const char*>(text), length));
}

// A null module gives the path of the running program's executable, which Open relies on when the
// dialog has no owner.
std::string ModuleFile(HMODULE module) {
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    return path;
}

struct AboutRequest {
    HICON icon;
    std::vector<std::string> modules;
};

// Text for both forms goes through Both; text for the full form alone is appended to it directly
// between those calls, so the order of the calls sets the columns of a line.
struct Report {
    std::string view;
    std::string full;
    std::string trademarks;
    void Both(const std::string& text) {
        view += text;
        full += text;
    }
};

void ModuleLine(Report& report, const std::string& name) {
    std::string shown = VersionItem(name, "OriginalFilename");
    if (shown.empty()) shown = name;
    std::string product = VersionItem(name, "ProductVersion");
    std::string fileVersion;
    // A file without a product version still gets its line, with the error text in the version
    // column and no file version.
    if (product.empty()) product = CORE_String(IDS_VERSION_ERROR);
    else fileVersion = VersionItem(name, "FileVersion");
    const std::string marks = VersionItem(name, "LegalTrademarks");
    if (!marks.empty()) report.trademarks += marks + "\r\n";
    report.Both(shown + "\t" + product);
    // The file version is added only where it differs: product 2.0 and file 2.0.1 show 2.0 in the
    // view, and both numbers in the full report.
    if (!fileVersion.empty() && fileVersion != product) report.full += "\t" + fileVersion;
    report.Both("\r\n");
}

}  // namespace

// A text of "file name<TAB>version<CR><LF>" lines, each written as a line of
// the report with the file's own version texts where it has them. The list
// ends at the end of the text, at a line without a tab, or at a tab that no
// line end follows. Fields longer than their width are cut to it.
void CORE_AboutVersionList(const std::string& list, std::string& view, std::string& full) {
    size_t at = 0;
    while (at < list.size()) {
        const size_t tab = list.find('\t', at);
        const size_t lineEnd = list.find("\r\n", at);
        // A line end before the next tab means that the current line has no tab, so the tab found
        // belongs to a later line.
        if (tab == std::string::npos || (lineEnd != std::string::npos && lineEnd < tab)) break;
        const size_t end = list.find("\r\n", tab);
        if (end == std::string::npos) break;
        // The cut name is also the one used for the version lookup below, so a name of more than
        // 19 characters is looked up in its shortened form.
        std::string name = list.substr(at, std::min(tab - at, kListName));
        std::string version = list.substr(tab + 1, std::min(end - tab - 1, kListVersion));
        std::string fileVersion;
        const std::string original = VersionItem(name, "OriginalFilename");
        const std::string product = VersionItem(name, "ProductVersion");
        // The list's own version stands when the file gives no product version; the file version
        // then stays empty and adds no third column.
        if (!product.empty()) {
            version = product;
            fileVersion = VersionItem(name, "FileVersion");
        }
        if (!original.empty()) name = original;
        const std::string line = name + "\t" + version;
        view += line;
        full += line;
        if (!fileVersion.empty() && fileVersion != version) full += "\t" + fileVersion;
        view += "\r\n";
        full += "\r\n";
        // Steps over the two line-end characters. With "A.DLL<TAB>1.0" as the first line, the tab
        // is at 5, the line end at 9, and the next line starts at 11.
        at = end + 2;
    }
}

namespace {

// The maker's stack describes itself with a title line and a second line
// before its version list.
std::string AfterTitleLines(const std::string& description) {
    // The text comes back unchanged if it has fewer than two line ends or nothing after the
    // second.
    const size_t first = description.find("\r\n");
    if (first == std::string::npos) return description;
    const size_t second = description.find("\r\n", first + 2);
    if (second == std::string::npos || second + 2 >= description.size()) return description;
    return description.substr(second + 2);
}

// A WinSock library of its own beside the programs answers first; without
// one, the floor's sockets layer is the WinSock in use.
void WinSockLines(Report& report) {
    // Keeps the system from showing an error box when the library is missing; the previous mode is
    // restored as soon as the load has been tried.
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE winsock = LoadLibraryA("WSOCK32.DLL");
    SetErrorMode(old);
    using Startup = int (*)(WORD, LPWSADATA);
    using Cleanup = int (*)();
    // Both pointers are replaced together when a library loads, so startup and cleanup come from
    // the same implementation. A library that lacks the startup function adds no line.
    Startup startup = &WSAStartup;
    Cleanup cleanup = &WSACleanup;
    if (winsock) {
        startup = reinterpret_cast<Startup>(GetProcAddress(winsock, "WSAStartup"));
        cleanup = reinterpret_cast<Cleanup>(GetProcAddress(winsock, "WSACleanup"));
    }
    WSADATA data{};
    // Asks for version 1.1 and falls back to 1.0. The second call runs only if the first failed,
    // so one cleanup balances whichever succeeded.
    if (startup && (startup(MAKEWORD(1, 1), &data) == 0 || startup(MAKEWORD(1, 0), &data) == 0)) {
        data.szDescription[sizeof data.szDescription - 1] = '\0';
        const std::string description = data.szDescription;
        const std::string maker = CORE_String(IDS_MAKER);
        // The empty check is needed because a comparison over zero characters would match every
        // description.
        if (!maker.empty() && _strnicmp(description.c_str(), maker.c_str(), maker.size()) == 0) {
            CORE_AboutVersionList(AfterTitleLines(description), report.view, report.full);
        } else {
            report.Both(description + "\r\n");
        }
        if (cleanup) cleanup();
    }
    // Must come after cleanup, whose code may lie in this library.
    if (winsock) FreeLibrary(winsock);
}

void StackLines(Report& report) {
    const UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE stack = LoadLibraryA("TVIPCORE.DLL");
    SetErrorMode(old);
    if (!stack) return;
    using VersionString = const char* (*)();
    if (auto versions = reinterpret_cast<VersionString>(GetProcAddress(stack, "versionString"))) {
        const char* text = versions();
        // The text is copied and used before the library is freed, since the pointer may lead into
        // its memory.
        if (text) CORE_AboutVersionList(std::string(text), report.view, report.full);
    }
    FreeLibrary(stack);
}

void Open(HWND dialog, const AboutRequest& request) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    HICON icon = request.icon;
    // Without an icon from the caller the owner's class icon is used; with neither, the icon
    // control is left as it is.
    if (!icon && owner) icon = reinterpret_cast<HICON>(GetClassLongPtrA(owner, GCLP_HICON));
    if (icon) SendDlgItemMessageA(dialog, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);

    Report report;
    // The module that created the owner window is taken as the program to describe.
    HINSTANCE ownerModule = owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : nullptr;
    const std::string program = ModuleFile(ownerModule);
    const std::string description = VersionItem(program, "FileDescription");
    const std::string product = VersionItem(program, "ProductVersion");
    // The error text appears only if both items are missing. With just one of them present, the
    // other field is left blank.
    if (description.empty() && product.empty()) {
        SetDlgItemTextA(dialog, kName, CORE_String(IDS_VERSION_ERROR).c_str());
        SetDlgItemTextA(dialog, kVersion, CORE_String(IDS_VERSION_ERROR).c_str());
    } else {
        char caption[80] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        SetWindowTextA(dialog, (std::string(caption) + " " + description).c_str());
        SetDlgItemTextA(dialog, kName, description.c_str());
        SetDlgItemTextA(dialog, kVersion, product.c_str());
        report.full += description + "\t" + product + "\t";
        const std::string marks = VersionItem(program, "LegalTrademarks");
        if (!marks.empty()) report.trademarks += marks + "\r\n";
        const std::string fileVersion = VersionItem(program, "FileVersion");
        if (fileVersion != product) report.full += fileVersion;
        report.full += "\r\n";
    }
    SetDlgItemTextA(dialog, kLegal, VersionItem(ModuleFile(CORE_Instance()), kItems[5]).c_str());

    bool winsock = false, stack = false;
    for (const std::string& name : request.modules) {
        // WINSOCK.DLL and TVIPCORE.DLL only set flags here, so their lines come after the other
        // modules whatever their place in the list. TVCORE.DLL is dropped, and the TVCORE32.DLL
        // line is added below in any case.
        if (lstrcmpiA(name.c_str(), "WINSOCK.DLL") == 0) winsock = true;
        else if (lstrcmpiA(name.c_str(), "TVIPCORE.DLL") == 0) stack = true;
        else if (lstrcmpiA(name.c_str(), "TVCORE.DLL") != 0) ModuleLine(report, name);
    }
    ModuleLine(report, "TVCORE32.DLL");
    // WinSock takes precedence: if both were named, the stack's own list is not read.
    if (winsock) WinSockLines(report);
    else if (stack) StackLines(report);

    HWND view = GetDlgItem(dialog, kView);
    SendMessageA(view, EM_SETREADONLY, TRUE, 0);
    // With a single value the edit control repeats the stop at that interval, measured in dialog
    // units rather than pixels.
    const int tab = 68;
    SendMessageA(view, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    SetWindowTextA(view, report.view.c_str());
    report.full += "\r\n\r\n";
    SetDlgItemTextA(dialog, kReport, report.full.c_str());
    SendDlgItemMessageA(dialog, kTrademarks, EM_SETREADONLY, TRUE, 0);
    SetDlgItemTextA(dialog, kTrademarks, report.trademarks.c_str());
    // The button reveals the trademarks, so it is of use only when some were found.
    EnableWindow(GetDlgItem(dialog, kMore), !report.trademarks.empty());
    TVCenterWindow(dialog, owner);
    SetFocus(GetDlgItem(dialog, IDOK));
}

RECT ScreenRect(HWND window) {
    RECT rc{};
    GetWindowRect(window, &rc);
    return rc;
}

void MoreOrCollapse(HWND dialog) {
    const RECT box = ScreenRect(GetDlgItem(dialog, kTrademarks));
    const RECT copy = ScreenRect(GetDlgItem(dialog, kCopy));
    const RECT window = ScreenRect(dialog);
    // The old and new bottom edges add up to a fixed sum, so the same formula opens and closes the
    // box without a stored state. With the copy button ending at 200 and the trademarks from 210
    // to 260, the sum is 480: a bottom of 210 becomes 270, and 270 becomes 210 again. The open box
    // keeps the same 10 below the trademarks as lies above them.
    const int bottom = 2 * box.top + box.bottom - copy.bottom - window.bottom;
    SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, bottom - window.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Growth means that the trademarks have come into view. The control is disabled while
    // collapsed so that the keyboard cannot reach it out of sight.
    const bool shown = bottom > window.bottom;
    SetDlgItemTextA(dialog, kMore, CORE_String(shown ? IDS_COLLAPSE : IDS_MORE).c_str());
    EnableWindow(GetDlgItem(dialog, kTrademarks), shown);
}

void CopyReport(HWND dialog) {
    HWND report = GetDlgItem(dialog, kReport);
    const int length = GetWindowTextLengthA(report);
    // The clipboard requires a movable block; the extra byte is for the terminator.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length) + 1);
    if (!block) return;
    char* text = static_cast<char*>(GlobalLock(block));
    GetWindowTextA(report, text, length + 1);
    GlobalUnlock(block);
    // The block still belongs to this function here, so it has to be freed on the way out.
    if (!OpenClipboard(dialog)) {
        GlobalFree(block);
        return;
    }
    EmptyClipboard();
    // On success the system owns the block and it must not be freed; only a failed call leaves it
    // to this function.
    if (!SetClipboardData(CF_TEXT, block)) GlobalFree(block);
    CloseClipboard();
}

// The pairs array ends at an entry with a null name. The first pair names the program, and the
// later ones become lines of the list.
struct PairsRequest {
    int iconId;
    const TVABOUTPAIR* pairs;
    const char* extra;
};

// The older box: the caller names the program and every library itself.
void OpenWithPairs(HWND dialog, const PairsRequest& request) {
    HWND owner = GetWindow(dialog, GW_OWNER);
    HINSTANCE ownerModule = owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)) : nullptr;
    if (request.iconId) {
        if (HICON icon = LoadIconA(ownerModule, MAKEINTRESOURCE(request.iconId)))
            SendDlgItemMessageA(dialog, kIcon, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    Report report;
    const TVABOUTPAIR* pair = request.pairs;
    // With no pairs, or an empty array, the caption, name and version keep their template texts.
    if (pair && pair->name) {
        char caption[80] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        SetWindowTextA(dialog, (std::string(caption) + " " + pair->name).c_str());
        SetDlgItemTextA(dialog, kName, pair->name);
        SetDlgItemTextA(dialog, kVersion, pair->version ? pair->version : "");
        // The increment at the start steps past the program's own pair. A null version gives an
        // empty column.
        for (++pair; pair->name; ++pair)
            report.Both(std::string(pair->name) + "\t" + (pair->version ? pair->version : "") + "\r\n");
    }
    SetDlgItemTextA(dialog, kLegal, VersionItem(ModuleFile(CORE_Instance()), kItems[5]).c_str());
    const std::string self = ModuleFile(CORE_Instance());
    report.Both(VersionItem(self, "OriginalFilename") + "\t" + VersionItem(self, "ProductVersion") + "\r\n");
    if (request.extra) {
        const std::string extra = request.extra;
        const std::string maker = CORE_String(IDS_MAKER);
        // Text that starts with the maker's name loses its two title lines, and other text goes in
        // whole. Unlike in the newer box, the lines are not checked against the files' version
        // data.
        report.Both(!maker.empty() && _strnicmp(extra.c_str(), maker.c_str(), maker.size()) == 0 ? AfterTitleLines(extra)
                                                                                                : extra);
    }
    const int tab = 68;
    HWND view = GetDlgItem(dialog, kView);
    SendMessageA(view, EM_SETREADONLY, TRUE, 0);
    SendMessageA(view, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    SendDlgItemMessageA(dialog, kReport, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
    SetWindowTextA(view, report.view.c_str());
    SetDlgItemTextA(dialog, kReport, report.full.c_str());
    SendDlgItemMessageA(dialog, kTrademarks, EM_SETREADONLY, TRUE, 0);
    // This form gathers no trademarks, so there is nothing to expand.
    EnableWindow(GetDlgItem(dialog, kMore), FALSE);
    TVCenterWindow(dialog, owner);
    SetFocus(GetDlgItem(dialog, IDOK));
}

INT_PTR Buttons(HWND dialog, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDOK:
    case IDCANCEL:
        // OK and Cancel end the dialog with the same result, so callers cannot tell them apart.
        EndDialog(dialog, 1);
        return TRUE;
    case kCopy:
        CopyReport(dialog);
        return TRUE;
    case kMore:
        MoreOrCollapse(dialog);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

// Items run from 1 to 10: 1 is FileVersion and 6 is LegalCopyright. An unknown item or an empty
// text returns FALSE and leaves the buffer untouched; a text that is too long is cut to size - 1
// characters and terminated.
BOOL TVVerQueryText(LPCSTR moduleName, int item, LPSTR buffer, int size) {
    if (!moduleName || !buffer || size <= 0) return FALSE;
    if (item < 1 || item > static_cast<int>(std::size(kItems))) return FALSE;
    const std::string text = VersionItem(moduleName, kItems[item - 1]);
    if (text.empty()) return FALSE;
    lstrcpynA(buffer, text.c_str(), size);
    return TRUE;
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        Open(dialog, *reinterpret_cast<const AboutRequest*>(lParam));
        // FALSE keeps the dialog manager from moving the focus that Open has just set on the OK
        // button.
        return FALSE;
    case WM_COMMAND:
        return Buttons(dialog, wParam);
    default:
        return FALSE;
    }
}

// The names after the icon must be char pointers ended by a null char pointer, because the reading
// loop has no other way to stop. The result is 0 only if the resource check fails; a dialog that
// could not be shown still gives 1.
int TVAboutDlg(HWND owner, HICON icon, ...) {
    if (!TVEnufResources(1, 1, 1, TRUE, nullptr, 0)) return 0;
    AboutRequest request{icon, {}};
    va_list names;
    va_start(names, icon);
    while (const char* name = va_arg(names, const char*)) request.modules.emplace_back(name);
    va_end(names);
    DialogBoxParamA(CORE_Instance(), MAKEINTRESOURCE(kAboutDialog), owner, AboutDlgProc,
                    reinterpret_cast<LPARAM>(&request));
    return 1;
}

INT_PTR CALLBACK ABOUT_DlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        OpenWithPairs(dialog, *reinterpret_cast<const PairsRequest*>(lParam));
        // As in the other procedure, the focus has already been set.
        return FALSE;
    case WM_COMMAND:
        return Buttons(dialog, wParam);
    default:
        return FALSE;
    }
}

INT_PTR TV_AboutDialog(HWND owner, int iconId, const TVABOUTPAIR* pairs, LPCSTR extra) {
    if (!TVEnufResources(1, 1, 1, TRUE, nullptr, 0)) return 0;
    PairsRequest request{iconId, pairs, extra};
    // The dialog's result is passed on: 1 after a button closes it, and 0 or -1 if it could not be
    // created.
    return DialogBoxParamA(CORE_Instance(), MAKEINTRESOURCE(kAboutDialog), owner, ABOUT_DlgProc,
                           reinterpret_cast<LPARAM>(&request));
}
