// The default services of the session layer. Files are reached through the
// floor's path mapping; libraries are loaded from the program's folder.
// The view's colour tables and fonts here are the plain forms that the
// settings file needs until the terminal view brings its own.
#include "tnhost.h"

#include "tvpref.h"

#include <platform/errors.h>
#include <platform/kernel.h>
#include <kernel/hostpath.h>

#include <dlfcn.h>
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
ColorTable gActive[3], gDefaults[3];

int TableIndex(DWORD colourClass) {
    if (colourClass == 0x40) return 1;
    if (colourClass == EMUMASK_ANSIFAMILY) return 2;
    return 0;
}

bool ParseColour(const char* text, DWORD* colour) {
    if (!text || !*text) return false;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text) return false;
    *colour = static_cast<DWORD>(value);
    return *colour != kUnset;
}

std::string ProgramFolder() {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// File names of the libraries the session layer loads by id.
struct LibraryName {
    int id;
    const char* name;
};
constexpr LibraryName kLibraryNames[] = {
    {1, "TVASCIIXFER.DLL"}, {16, "TVXFERPROTO.DLL"}, {18, "TVCONNAPI.DLL"}, {21, "TVKEYCFG.DLL"},
    {30, "TVDIAG.DLL"},     {33, "TVMODEM.DLL"},     {35, "TVRECORDER.DLL"},
};

std::string SharedObjectName(const char* dllName) {
    std::string base(dllName);
    if (const auto dot = base.rfind('.'); dot != std::string::npos) base.resize(dot);
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "lib" + base + ".so";
}

TnHost gDefaultHost;
std::atomic<TnHost*> gHost{nullptr};

}  // namespace

TnHost::~TnHost() = default;

int TnHost::MessageBox(HWND, const char* text, const char* caption, UINT type) {
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "") + "\n";
    OutputDebugStringA(line.c_str());
    return (type & 0xF) == MB_YESNO ? IDNO : IDOK;
}

void TnHost::GetScreenSize(int* width, int* height) {
    *width = 1024;
    *height = 768;
}

void TnHost::MoveWindow(HWND, int, int, int, int) {}

bool TnHost::GetRestoredWindowRect(HWND, RECT*) { return false; }

bool TnHost::TV_FileExists(const char* path) {
    const std::string host = Host(path);
    struct stat st {};
    return !host.empty() && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TnHost::TV_IsWritable(const char* path) {
    const std::string host = Host(path);
    struct stat st {};
    if (host.empty() || stat(host.c_str(), &st) != 0) return false;
    return access(host.c_str(), W_OK) == 0 && (st.st_mode & 0222) != 0;
}

bool TnHost::TV_CreatePrivateFile(const char* path) {
    const std::string host = Host(path);
    if (host.empty()) return false;
    const int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool TnHost::TV_IsFileExistsEx(const char* name) {
    const std::string path = ProgramFolder() + "/" + name;
    return access(path.c_str(), F_OK) == 0;
}

HFILE TnHost::TV_OpenFileRead(const char* path) {
    const std::string host = Host(path);
    if (host.empty()) return HFILE_ERROR;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? HFILE_ERROR : fd;
}

int TnHost::TV_ReadFile(HFILE file, void* buffer, int count) {
    const ssize_t n = read(file, buffer, static_cast<size_t>(count));
    return n < 0 ? -1 : static_cast<int>(n);
}

LONG TnHost::TV_FileSeek(HFILE file, LONG offset, int origin) {
    const off_t at = lseek(file, offset, origin);
    return at < 0 ? -1 : static_cast<LONG>(at);
}

void TnHost::TV_CloseFile(HFILE file) {
    if (file != HFILE_ERROR) close(file);
}

void TnHost::TVCfgGetName(const char*, const char*, const char* defaultName, char* path, int size) {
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
    for (int i = 0; i < 3; ++i) gActive[i] = gDefaults[i];
}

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
    target = base;
    ParseColour(foreground, &target.foreground);
    ParseColour(background, &target.background);
}

int TnHost::TNCOLORS_FormatColorPair(void* active, int entry, char* buffer) {
    if (entry < 0 || entry >= 32) return 0;
    const auto& e = static_cast<ColorTable*>(active)->entries[entry];
    if (e.foreground == kUnset && e.background == kUnset) return 0;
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

void TnHost::TVLBAddString(HWND, int, int, const char*) {}

int TnHost::TVLBRowCount(HWND) { return 0; }

void TnHost::TVLBResort(HWND, int) {}

int TnHost::TVLBGetSelection(HWND) { return -1; }

int TnHost::TVLBGetCellData(HWND, int, int, char*) { return 0; }

int TnHost::TVGetLibraryNameById(int id, char* buffer, int size) {
    for (const auto& entry : kLibraryNames) {
        if (entry.id == id) {
            lstrcpynA(buffer, entry.name, size);
            return lstrlenA(buffer);
        }
    }
    if (size > 0) *buffer = '\0';
    return 0;
}

HMODULE TnHost::TVLoadLibraryById(int id, DWORD* error) {
    char name[80];
    if (!TVGetLibraryNameById(id, name, sizeof name)) {
        if (error) *error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    const std::string file = ProgramFolder() + "/" + SharedObjectName(name);
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        if (error) *error = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    if (error) *error = 0;
    return reinterpret_cast<HMODULE>(module);
}

void* TnHost::GetProcAddress(HMODULE module, const char* name) {
    return module ? dlsym(reinterpret_cast<void*>(module), name) : nullptr;
}

void TnHost::FreeLibrary(HMODULE module) {
    if (module) dlclose(reinterpret_cast<void*>(module));
}

TnHost& TN_Host() {
    TnHost* host = gHost.load();
    return host ? *host : gDefaultHost;
}

TnHost* TN_SetHost(TnHost* host) {
    TnHost* previous = gHost.exchange(host);
    return previous ? previous : &gDefaultHost;
}
