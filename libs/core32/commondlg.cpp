// The suite's one way to ask for a file name, a font and a printer set-up:
// the system's common dialogs with the suite's defaults (configuration
// files), centred, and one report for real failures (a cancel is silent).
#include "commondlg.h"

#include <algorithm>
#include <cstring>

namespace {

// The text block of one call holds four parts of this size: the file name,
// the title, the initial folder and the filter.
constexpr int kPart = 256;
constexpr int kExtension = 6;  // a default extension of at most 5 characters
constexpr int kFontsCaption = 81;
// Windows NT builds before this one have no Explorer-style file dialogs.
constexpr DWORD kFirstExplorerBuild = 1234;
constexpr char kPrinterKey[] = "Printer";

// A zero-filled shareable global block, locked while the call uses it and
// freed when the call ends.
class WorkBlock {
public:
    explicit WorkBlock(SIZE_T size) : handle_(GlobalAlloc(GHND | GMEM_SHARE, size)) {
        if (handle_) data_ = static_cast<char*>(GlobalLock(handle_));
    }
    ~WorkBlock() {
        if (!handle_) return;
        if (data_) GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;
    char* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL handle_ = nullptr;
    char* data_ = nullptr;
};

// The caller's string when a module and an id are both given, else the
// library's own.
void LoadText(HINSTANCE module, UINT id, UINT libraryId, char* buffer, int size) {
    buffer[0] = '\0';
    if (module && id) LoadStringA(module, id, buffer, size);
    else LoadStringA(CORE_Instance(), libraryId, buffer, size);
}

void CopyBounded(char* to, const std::string& from, int size) {
    const size_t n = std::min(from.size(), static_cast<size_t>(size - 1));
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

DWORD BuildNumber() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return GetVersionExA(&version) ? version.dwBuildNumber & 0xFFFF : 0;
}

// The window a hook centres: in the Explorer look the hook gets a child of
// the dialog, and it is the dialog that belongs in the middle.
HWND TopLevel(HWND window) {
    while (window && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD)) {
        HWND parent = GetParent(window);
        if (!parent) break;
        window = parent;
    }
    return window;
}

BOOL RunWithHook(LPOPENFILENAMEA record, bool save) {
    TVEnufResources(2, 2, 2, TRUE, nullptr, 0);
    if (!record) return FALSE;
    record->Flags |= OFN_ENABLEHOOK;
    record->lpfnHook = FileCommonDlgHook;
    if (!(save ? GetSaveFileNameA(record) : GetOpenFileNameA(record))) {
        TVCDErrReport(nullptr);
        return FALSE;
    }
    return TRUE;
}

}  // namespace

CoreInitialPath CORE_SplitInitialPath(LPCSTR path) {
    CoreInitialPath split;
    const char* slash = path ? TVstrrchr(path, '\\') : nullptr;
    if (!slash) return split;
    split.name = slash + 1;
    split.folder.assign(path, static_cast<size_t>(slash - path));
    // "C:" alone is the drive's current folder; the root is meant.
    if (split.folder.size() == 2 && split.folder[1] != '\\') split.folder += '\\';
    return split;
}

void CORE_MakeFilterList(char* text) {
    if (!text || !*text) return;
    // The separator is the last character; a double-byte character never is
    // one, and its second byte is never taken for one.
    const char* last = text;
    for (const char* p = text; *p; p = CORE_CharNext(p)) last = p;
    if (CORE_CharNext(last) != last + 1) return;
    const char separator = *last;
    for (char* p = text; *p;) {
        char* next = CORE_CharNext(p);
        if (next == p + 1 && *p == separator) *p = '\0';
        p = next;
    }
}

bool CORE_ExplorerLook(WORD os, DWORD build) {
    if (os == 2) return false;  // Windows 3.x with the 32-bit extension
    if (os == 1 && build < kFirstExplorerBuild) return false;
    return true;
}

BOOL CORE_GetFileName(CoreFileDialog kind, HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module,
                      UINT titleId, UINT extensionId, UINT filterId) {
    const bool open = kind == CoreFileDialog::Open;
    TVEnufResources(2, 2, 2, TRUE, module, titleId);
    WorkBlock recordBlock(sizeof(OPENFILENAMEA));
    WorkBlock textBlock(4 * kPart);
    if (!recordBlock || !textBlock) return FALSE;
    char* file = textBlock.data();
    char* title = file + kPart;
    char* folder = title + kPart;
    char* filter = folder + kPart;
    char extension[kExtension] = "";

    const CoreInitialPath split = CORE_SplitInitialPath(initial);
    CopyBounded(file, split.name, kPart);
    CopyBounded(folder, split.folder, kPart);
    LoadText(module, titleId, open ? IDS_CORE_OPEN_TITLE : IDS_CORE_SAVE_TITLE, title, kPart);
    LoadText(module, extensionId, IDS_CORE_CFG_EXTENSION, extension, kExtension);
    LoadText(module, filterId, IDS_CORE_CFG_FILTER, filter, kPart);
    CORE_MakeFilterList(filter);

    auto& record = *reinterpret_cast<OPENFILENAMEA*>(recordBlock.data());
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.lpstrFilter = filter[0] ? filter : nullptr;
    record.nFilterIndex = 1;
    record.lpstrFile = file;
    record.nMaxFile = kPart;
    record.lpstrInitialDir = folder[0] ? folder : nullptr;
    record.lpstrTitle = title[0] ? title : nullptr;
    record.lpstrDefExt = extension[0] ? extension : nullptr;
    record.lpfnHook = FileCommonDlgHook;
    record.Flags = OFN_ENABLEHOOK | OFN_HIDEREADONLY;
    if (open) record.Flags |= OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    if (kind == CoreFileDialog::Save) record.Flags |= OFN_OVERWRITEPROMPT;
    if (CORE_ExplorerLook(TVGetOS(), BuildNumber())) record.Flags |= OFN_EXPLORER;

    if (!(open ? GetOpenFileNameA(&record) : GetSaveFileNameA(&record))) {
        TVCDErrReport(nullptr);
        return FALSE;
    }
    const size_t length = std::strlen(file);
    if (!result || size <= 0 || length >= static_cast<size_t>(size)) return FALSE;
    std::memcpy(result, file, length + 1);
    return TRUE;
}

// The names keep the case they were chosen with: on a case-sensitive file
// system a lower-cased name is another file.
BOOL TVGetOpenFileName(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module, WORD titleId,
                       WORD extensionId, WORD filterId) {
    return CORE_GetFileName(CoreFileDialog::Open, owner, result, size, initial, module, titleId, extensionId,
                            filterId);
}

BOOL TVGetSaveFileName(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module, WORD titleId,
                       WORD extensionId, WORD filterId) {
    return CORE_GetFileName(CoreFileDialog::Save, owner, result, size, initial, module, titleId, extensionId,
                            filterId);
}

BOOL TVGetOpenFileName2(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module, WORD titleId,
                        WORD extensionId, WORD filterId) {
    return TVGetOpenFileName(owner, result, size, initial, module, titleId, extensionId, filterId);
}

BOOL TVGetSaveFileName2(HWND owner, LPSTR result, int size, LPCSTR initial, HINSTANCE module, WORD titleId,
                        WORD extensionId, WORD filterId) {
    return TVGetSaveFileName(owner, result, size, initial, module, titleId, extensionId, filterId);
}

BOOL TVGetOpenFileNameWrapper(LPOPENFILENAMEA record) { return RunWithHook(record, false); }

BOOL TVGetSaveFileNameWrapper(LPOPENFILENAMEA record) { return RunWithHook(record, true); }

// No separate library gives the controls a 3-D look here; the hook puts the
// dialog in the middle.
UINT_PTR CALLBACK FileCommonDlgHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return 0;
    TVCenterWindow(TopLevel(dialog), nullptr);
    return 1;
}

UINT_PTR CALLBACK FontCommonDlgHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg != WM_INITDIALOG) return 0;
    char caption[kFontsCaption] = "";
    LoadStringA(CORE_Instance(), IDS_CORE_FONTS_TITLE, caption, sizeof caption);
    SetWindowTextA(dialog, caption);
    TVCenterWindow(dialog, nullptr);
    return 1;
}

BOOL TVChooseFont(HWND owner, LPCHOOSEFONTA record) {
    TVEnufResources(2, 2, 2, TRUE, CORE_Instance(), IDS_CORE_FONTS_TITLE);
    if (!record) return FALSE;
    // The caller's hook is not called during the dialog, but the record
    // goes back as it came, so that it can still be used on its own.
    const LPCFHOOKPROC callerHook = record->lpfnHook;
    const DWORD callerHookFlag = record->Flags & CF_ENABLEHOOK;
    record->lStructSize = sizeof *record;
    record->hInstance = CORE_Instance();
    record->Flags |= CF_ENABLEHOOK;
    record->lpfnHook = FontCommonDlgHook;
    if (!IsWindow(record->hwndOwner)) record->hwndOwner = owner;
    const BOOL chosen = ChooseFontA(record);
    record->lpfnHook = callerHook;
    record->Flags = (record->Flags & ~static_cast<DWORD>(CF_ENABLEHOOK)) | callerHookFlag;
    if (!chosen) {
        TVCDErrReport(nullptr);
        return FALSE;
    }
    return TRUE;
}

BOOL TVPrintSetup(HWND owner) {
    WorkBlock block(sizeof(PRINTDLGA));
    if (!block) return FALSE;
    auto& record = *reinterpret_cast<PRINTDLGA*>(block.data());
    record.lStructSize = sizeof record;
    record.hwndOwner = owner;
    record.Flags = PD_PRINTSETUP;
    const BOOL result = PrintDlgA(&record);
    // Nothing the dialog chose is kept, so the blocks it made go too.
    if (record.hDevMode) GlobalFree(record.hDevMode);
    if (record.hDevNames) GlobalFree(record.hDevNames);
    return result;
}

namespace {

std::string DefaultPrinter() {
    PRINTDLGA record{};
    record.lStructSize = sizeof record;
    record.Flags = PD_RETURNDEFAULT;
    std::string name;
    if (!PrintDlgA(&record)) return name;
    if (record.hDevNames) {
        const SIZE_T size = GlobalSize(record.hDevNames);
        if (const auto* names = static_cast<const char*>(GlobalLock(record.hDevNames))) {
            const WORD at = reinterpret_cast<const DEVNAMES*>(names)->wDeviceOffset;
            if (at < size) name.assign(names + at, strnlen(names + at, size - at));
            GlobalUnlock(record.hDevNames);
        }
        GlobalFree(record.hDevNames);
    }
    if (record.hDevMode) GlobalFree(record.hDevMode);
    return name;
}

}  // namespace

int TVGetPrivateProfilePrintSetup(LPCSTR profile, LPVOID, BOOL read) {
    char section[kPart] = "";
    LoadStringA(CORE_Instance(), IDS_CORE_PROFILE_SECTION, section, sizeof section);
    if (read) {
        char printer[kPart] = "";
        return static_cast<int>(GetPrivateProfileStringA(section, kPrinterKey, "", printer, sizeof printer, profile));
    }
    return WritePrivateProfileStringA(section, kPrinterKey, DefaultPrinter().c_str(), profile);
}
