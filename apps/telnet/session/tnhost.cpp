// The default services of the session layer, over the floor's files,
// modules and windows.
// The view's colour tables and fonts here are the plain forms that the
// settings file needs until the terminal view brings its own.
#include "tnhost.h"

#include "tvpref.h"

#include <platform/errors.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/module.h>
#include <platform/user.h>
#include <kernel/hostpath.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A null or empty path gives an empty string, which TV_CreatePrivateFile treats as failure before
// it reaches open().
std::string Host(const char* path) { return path && *path ? platform::kernel::HostPath(path) : std::string(); }

// A colour table entry: both parts unset until a file or the user sets them.
constexpr DWORD kUnset = 0xFFFFFFFF;
struct ColorEntry {
    DWORD foreground = kUnset;
    DWORD background = kUnset;
};
struct ColorTable {
    ColorEntry entries[32];
};
// One pair of tables for each index that TableIndex returns. They are file-level, so TnHost
// objects that keep the default colour methods share them.
ColorTable gActive[3], gDefaults[3];

// A class other than the two tested falls back to table 0, so the result is always a valid index
// into gActive and gDefaults.
int TableIndex(DWORD colourClass) {
    if (colourClass == 0x40) return 1;
    if (colourClass == EMUMASK_ANSIFAMILY) return 2;
    return 0;
}

// Reads a hexadecimal colour and ignores text after the digits. Without a digit the target is left
// alone; "FFFFFFFF" is stored, but reported as false because it equals kUnset.
bool ParseColour(const char* text, DWORD* colour) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text) return false;
    *colour = static_cast<DWORD>(value);
    return *colour != kUnset;
}

// The program's own folder, in the Windows form.
std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    const auto slash = folder.find_last_of("\\/");
    // The cut falls before the last separator, so "C:\APP\X.EXE" gives "C:\APP" and the caller has
    // to add its own backslash.
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

TnHost gDefaultHost;
// Null stands for gDefaultHost. TN_Host and TN_SetHost are the two places that translate between
// them.
std::atomic<TnHost*> gHost{nullptr};

}  // namespace

TnHost::~TnHost() = default;

int TnHost::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
}

void TnHost::GetScreenSize(int* width, int* height) {
    *width = GetSystemMetrics(SM_CXSCREEN);
    *height = GetSystemMetrics(SM_CYSCREEN);
}

void TnHost::MoveWindow(HWND window, int x, int y, int width, int height) {
    // The :: is needed to reach the Windows function, since a plain call would find this member.
    // TRUE asks for a repaint after the move.
    if (window) ::MoveWindow(window, x, y, width, height, TRUE);
}

bool TnHost::GetRestoredWindowRect(HWND window, RECT* rect) {
    WINDOWPLACEMENT placement{};
    // Windows requires the length to be filled in before GetWindowPlacement is called. On failure
    // the caller's rect stays untouched.
    placement.length = sizeof placement;
    if (!window || !GetWindowPlacement(window, &placement)) return false;
    *rect = placement.rcNormalPosition;
    return true;
}

bool TnHost::TV_FileExists(const char* path) {
    const DWORD attributes = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    // A folder of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool TnHost::TV_IsWritable(const char* path) {
    const DWORD attributes = path && *path ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    // Only the attributes are examined and nothing is opened. A missing file counts as not
    // writable.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
}

// The floor's file creation knows no owner-only mode, so this one step goes
// to the host directly, through the floor's own path mapping.
bool TnHost::TV_CreatePrivateFile(const char* path) {
    const std::string host = Host(path);
    if (host.empty()) return false;
    // With neither O_EXCL nor O_TRUNC an existing file opens successfully and keeps its contents
    // and its mode; 0600 applies only to a file created here. O_NOFOLLOW makes the call fail when
    // the last path component is a symbolic link.
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool TnHost::TV_IsFileExistsEx(const char* name) {
    const std::string path = ProgramFolder() + "\\" + name;
    // This goes through the virtual TV_FileExists, so a host that replaces that method changes
    // this answer too.
    return TV_FileExists(path.c_str());
}

HFILE TnHost::TV_OpenFileRead(const char* path) { return path && *path ? _lopen(path, OF_READ) : HFILE_ERROR; }

int TnHost::TV_ReadFile(HFILE file, void* buffer, int count) {
    const UINT n = _lread(file, buffer, static_cast<UINT>(count));
    // _lread reports failure as HFILE_ERROR in an unsigned result, which becomes -1 here; 0 still
    // means end of file.
    return n == static_cast<UINT>(HFILE_ERROR) ? -1 : static_cast<int>(n);
}

LONG TnHost::TV_FileSeek(HFILE file, LONG offset, int origin) { return _llseek(file, offset, origin); }

void TnHost::TV_CloseFile(HFILE file) {
    // The result of a failed TV_OpenFileRead can be passed in without a check.
    if (file != HFILE_ERROR) _lclose(file);
}

void TnHost::TVCfgGetName(const char*, const char*, const char* defaultName, char* path, int size) {
    // The module and value names play no part in the default. A path longer than size is cut and
    // still terminated.
    std::snprintf(path, static_cast<size_t>(size), "C:\\TARVIC\\%s", defaultName);
}

void TnHost::TVCfgWriteName(const char*, const char*) {}

int TnHost::TVEnableHourglass(HWND) { return 0; }

void TnHost::TVDisableHourglass(HWND, int) {}

bool TnHost::TNCFG_AskFileName(HWND, char*, int) { return false; }

void TnHost::TNFONT_GetDefaultFont(TNLOGFONT* font) {
    *font = TNLOGFONT{};
    font->lfHeight = 16;
    font->lfWeight = 400;
    font->lfPitchAndFamily = 49;
    std::strcpy(font->lfFaceName, "Courier New");
}

void TnHost::TNFONT_ParseFontText(TNLOGFONT* font, const char* text) { TVPREF_Str2LogFont(text, font); }

void TnHost::TNFONT_FormatFontText(const TNLOGFONT* font, char* buffer80) { TVPREF_LogFont2Str(buffer80, font); }

const TNLOGFONT* TnHost::TNFONT_CurrentViewFont() { return nullptr; }

void TnHost::TNCOLORS_ResetTables() {
    // Whole tables are copied by value, so an entry that is unset in the defaults becomes unset in
    // the active table as well.
    for (int i = 0; i < 3; ++i) gActive[i] = gDefaults[i];
}

// The pointers lead to static tables: the caller must not free them, and hands them back as they
// are to the parse and format methods.
void TnHost::TNCOLORS_SelectTables(DWORD colourClass, void** active, void** defaults) {
    const int index = TableIndex(colourClass);
    *active = &gActive[index];
    *defaults = &gDefaults[index];
}

void TnHost::TNCOLORS_ParseColorPair(void* active, void* defaults, int entry, const char* foreground,
                                     const char* background) {
    if (entry < 0 || entry >= 32) return;
    auto& target = static_cast<ColorTable*>(active)->entries[entry];
    const auto& base = static_cast<ColorTable*>(defaults)->entries[entry];
    // The default pair goes in first, so a part whose text is missing or has no hex digits keeps
    // its default. With "FF0000" and a null background, only the foreground changes.
    target = base;
    ParseColour(foreground, &target.foreground);
    ParseColour(background, &target.background);
}

int TnHost::TNCOLORS_FormatColorPair(void* active, int entry, char* buffer) {
    if (entry < 0 || entry >= 32) return 0;
    const auto& e = static_cast<ColorTable*>(active)->entries[entry];
    // Only a wholly unset pair is left out. If one part is set, the other is written as FFFFFFFF,
    // which ParseColour stores back as unset.
    if (e.foreground == kUnset && e.background == kUnset) return 0;
    // The text takes 8 + 2 + 8 characters and a terminator, so the buffer needs at least 19 bytes.
    std::snprintf(buffer, 40, "%08X, %08X", e.foreground, e.background);
    return 1;
}

void TnHost::PSMGR_SetSplitHistory(int) {}

int TnHost::BPButtonPadIsFlag(HWND, int) { return 0; }

void TnHost::BPInitTables(HWND, void*) {}

void TnHost::BPGetConfiguration(HWND, const char*, const char*, int, int) {}

void TnHost::KEYBOARD_LoadMapFile(HWND) {}

void* TnHost::KEYBOARD_MapRecord() { return nullptr; }

void TnHost::PREFSRL_SaveDefaultSerialParams(HWND, const TNSERIALBLOCK*) {}

int TnHost::PREFSRL_DoAsyncSettings(HWND, int, TNSERIALBLOCK*, TNDIALBLOCK*) { return 0; }

int TnHost::PREFSRL_LoadDefaultSerialParams(HWND) { return 0; }

int TnHost::PREFSRL_DetectSerialPort(HWND) { return 0; }

void TnHost::TVLBEmpty(HWND list) {
    if (list != nullptr) SendMessageA(list, LB_RESETCONTENT, 0, 0);
}

void TnHost::TVLBSetProfileColumns(HWND) {}

void TnHost::TVLBAddString(HWND, int, int, const char*) {}

int TnHost::TVLBRowCount(HWND) { return 0; }

void TnHost::TVLBResort(HWND, int) {}

// Rows count from 0, so -1 means that nothing is selected.
int TnHost::TVLBGetSelection(HWND) { return -1; }

int TnHost::TVLBGetCellData(HWND, int, int, char*) { return 0; }

void* TnHost::GetProcAddress(HMODULE module, const char* name) {
    return module ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
}

void TnHost::FreeLibrary(HMODULE module) {
    if (module) ::FreeLibrary(module);
}

TnHost& TN_Host() {
    TnHost* host = gHost.load();
    return host ? *host : gDefaultHost;
}

// The result is never null, so a caller can keep it and pass it back later to undo the change. The
// host is not owned here and must outlive its use.
TnHost* TN_SetHost(TnHost* host) {
    TnHost* previous = gHost.exchange(host);
    return previous ? previous : &gDefaultHost;
}
