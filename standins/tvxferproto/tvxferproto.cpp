// The routines the engines share (the serial ports are serial.cpp's).
#include "internal.h"

#include <tvasciixfer.h>

#include <cctype>
#include <cstring>

namespace {
// Works out where a received file is stored: the sender's name is reduced to a relative one and
// joined to the port's receive folder in AFT_file_open_routine. Beside that it holds two
// callbacks, null until their setters run, and reads option lists into a form that can be searched
// by code.
XFER_PORT_IDLE_ROUTINE gPortIdle = nullptr;
XFER_FILE_OPEN_ROUTINE gFileOpen = nullptr;
}  // namespace

namespace xferproto {

AFT_INSTANCE* Owner(XFER_PORT* port) { return port ? static_cast<AFT_INSTANCE*>(port->Owner) : nullptr; }
XFER_PORT_IDLE_ROUTINE PortIdle() { return gPortIdle; }
XFER_FILE_OPEN_ROUTINE FileOpen() { return gFileOpen; }

// An empty result means there is no instance or no folder set. The strnlen bounds allow for a
// field filled to its end without a terminator.
std::string ReceiveFolder(XFER_PORT* port) {
    AFT_INSTANCE* h = Owner(port);
    if (!h) return {};
    // A B+ receive leaves FileName as it was (another run's file): its
    // folder is the B+ block's own.
    if (h->Protocol == AFT_PROTO_BPLUS && h->Direction == 1) {
        if (h->Bplus.RFile[0]) return std::string(h->Bplus.RFile, strnlen(h->Bplus.RFile, sizeof h->Bplus.RFile));
        return std::string(h->Directory, strnlen(h->Directory, sizeof h->Directory));
    }
    if (h->FileName && h->FileName[0]) return std::string(h->FileName, strnlen(h->FileName, AFT_FILENAME_SIZE));
    return std::string(h->Directory, strnlen(h->Directory, sizeof h->Directory));
}

namespace {
// Loops because prefixes can be stacked: "C:D:x" becomes "D:x", then "x". The cast matters, as
// isalpha is undefined for negative char values.
void StripDrives(std::string& part) {
    while (part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]))) part.erase(0, 2);
}
}  // namespace

// "C:\a\.\b.txt" gives "a/b.txt" with keepFolders and "b.txt" without. An empty result means the
// name is refused.
std::string SafeRelativeName(const std::string& senderName, bool keepFolders) {
    std::string name = senderName;
    for (char& c : name)
        if (c == '\\') c = '/';
    std::vector<std::string> parts;
    size_t start = 0;
    // With <=, an empty name or a trailing slash gets one last pass whose empty part is dropped.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        // Drive prefixes ("C:", "C:D:x", "./C:/x") say nothing about where
        // the file goes here: none starts the name that is kept.
        if (parts.empty() || !keepFolders) StripDrives(part);
        // One ".." refuses the whole name, even where only the last part would be kept. It is
        // tested after stripping, so a leading "C:.." is caught too.
        if (part == "..") return {};
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (parts.empty()) return {};
    if (!keepFolders) return parts.back();
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += '/';
        out += p;
    }
    return out;
}

Options::Options(const int32_t* list) {
    for (const int32_t* p = list; p && *p; ++p) {
        codes.push_back(*p);
        // The value is taken only when nonzero, so ++p cannot step over the list's terminator.
        if ((*p == XFEROPT_ABORT_KEY || *p == XFEROPT_TIMEOUT) && p[1]) codes.push_back(*++p);
    }
}

bool Options::Has(int32_t code) const {
    for (size_t i = 0; i < codes.size(); ++i) {
        if (codes[i] == code) return true;
        // Skips the value, which could otherwise be mistaken for an equal code.
        if (codes[i] == XFEROPT_ABORT_KEY || codes[i] == XFEROPT_TIMEOUT) ++i;
    }
    return false;
}

int32_t Options::ValueOf(int32_t code, int32_t fallback) const {
    // A code stored last has no value after it, so the fallback is returned.
    for (size_t i = 0; i + 1 < codes.size(); ++i) {
        if (codes[i] == code) return codes[i + 1];
        if (codes[i] == XFEROPT_ABORT_KEY || codes[i] == XFEROPT_TIMEOUT) ++i;
    }
    return fallback;
}

}  // namespace xferproto

void SetPortIdleFunctionPtr(XFER_PORT_IDLE_ROUTINE routine) { gPortIdle = routine; }

void SetXferFileOpenFunctionPtr(XFER_FILE_OPEN_ROUTINE routine) { gFileOpen = routine; }

// Returns 1 with path filled, or 0 with path untouched.
int AFT_file_open_routine(XFER_PORT* port, const char* senderName, char* path, int size) {
    if (!path || size <= 0 || !senderName) return 0;
    std::string folder = xferproto::ReceiveFolder(port);
    if (folder.empty()) return 0;
    AFT_INSTANCE* h = xferproto::Owner(port);
    bool keepFolders = false;
    if (h && h->Protocol >= 0 && h->Protocol < AFT_PROTO_COUNT) {
        switch (h->Protocol) {
        case AFT_PROTO_BPLUS: keepFolders = h->Bplus.UseFullPath; break;
        case AFT_PROTO_KERMIT: keepFolders = h->Kermit.UseFullPathName; break;
        case AFT_PROTO_YMODEM: keepFolders = h->Ymodem.UseFullPathName; break;
        case AFT_PROTO_ZMODEM: keepFolders = h->Zmodem.UseFullPathName; break;
        default: break;
        }
    }
    std::string name = xferproto::SafeRelativeName(senderName, keepFolders);
    if (name.empty()) return 0;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    std::string full = folder + name;
    // Counts the terminator: "/in/a.txt" is 9 characters and needs a size of 10.
    if (full.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 1;
}
