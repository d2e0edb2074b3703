// The log options kept in a profile file beside the program's configuration.
#include "logwindow.h"

#include <cstring>

namespace {
// Reads and writes a TVLogOptions as the LOG section of a profile file, whose name is derived from
// the one the caller gives.
constexpr char kSection[] = "LOG";
}

// Without an extension ".LOG" is added, an extension starting with CFG in either case is replaced,
// and others are kept: "A" and "a.cfg" give "A.LOG" and "a.LOG", "A.INI" stays. A dot before the
// last separator belongs to a folder, so "x.y\A" gives "x.y\A.LOG".
std::string CORE_LogProfileName(const std::string& fileName) {
    const size_t lastPart = fileName.find_last_of("\\/:");
    const size_t dot = fileName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (lastPart == std::string::npos || dot > lastPart);
    if (!hasExtension) return fileName + ".LOG";
    const std::string extension = fileName.substr(dot + 1);
    if (extension.size() >= 3 && _strnicmp(extension.c_str(), "CFG", 3) == 0) return fileName.substr(0, dot) + ".LOG";
    return fileName;
}

// Without a file name, a read succeeds with logging to the window only, and a write fails.
BOOL TVLogPrivateProfile(LPCSTR fileName, TVLogOptions* options, BOOL read) {
    if (!options) return FALSE;
    const bool named = fileName && fileName[0];
    const std::string file = named ? CORE_LogProfileName(fileName) : std::string();
    if (read) {
        *options = TVLogOptions{};
        if (!named) {
            options->logToWindow = 1;
            return TRUE;
        }
        options->logToWindow = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "Log to Window", 1, file.c_str()));
        options->logToFile = static_cast<int32_t>(GetPrivateProfileIntA(kSection, "Log to File", 0, file.c_str()));
        GetPrivateProfileStringA(kSection, "Log File", "", options->fileName, sizeof options->fileName, file.c_str());
        // Seven digits, six commas and the terminator take 14 bytes.
        char list[20] = "";
        GetPrivateProfileStringA(kSection, "Log Options", "1,1,1,1,1,1,1", list, sizeof list, file.c_str());
        const char* p = list;
        // A short list such as "1,0" sets the first two options and leaves the rest as reset
        // above.
        for (int i = 0; i < 7 && *p; ++i) {
            options->options[i] = TVatol(p);
            p = std::strchr(p, ',');
            if (!p) break;
            ++p;
        }
        return TRUE;
    }
    if (!named) return FALSE;
    WritePrivateProfileStringA(kSection, "Log to Window", options->logToWindow ? "1" : "0", file.c_str());
    WritePrivateProfileStringA(kSection, "Log to File", options->logToFile ? "1" : "0", file.c_str());
    // One byte longer than the field and zeroed, so a name that fills the field is still
    // terminated.
    char name[sizeof options->fileName + 1] = "";
    std::memcpy(name, options->fileName, sizeof options->fileName);
    WritePrivateProfileStringA(kSection, "Log File", name, file.c_str());
    std::string list;
    for (int i = 0; i < 7; ++i) {
        if (i) list += ',';
        // Any non-zero option is written as 1.
        list += options->options[i] ? '1' : '0';
    }
    return WritePrivateProfileStringA(kSection, "Log Options", list.c_str(), file.c_str());
}
