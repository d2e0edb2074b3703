// TVMODEM.INI as anyone may have written it, and what a modem answers: the
// input is the file, a NUL, then the answers. The modem library reads each
// string of a port into buffers of every size the Telnet program uses, and
// the answers are matched against them as the dialler waits for them.
#include <tvmodem.h>
#include <tvtoolbox.h>

#include <platform/win32.h>

#include "fuzz_drive.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string g_profile;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tvfuzz::MakeDriveC("fuzz-modem");
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    g_profile = std::string(windows) + "\\" + TVMODEM_PROFILE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::size_t fileSize = nul ? static_cast<std::size_t>(nul - bytes) : size;
    {
        HANDLE f = CreateFileA(g_profile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return 0;
        DWORD written = 0;
        WriteFile(f, bytes, static_cast<DWORD>(fileSize), &written, nullptr);
        CloseHandle(f);
    }
    const std::string answers = nul ? std::string(nul + 1, bytes + size) : std::string();
    std::vector<unsigned char> modem(TVMODEM_RECORD_SIZE);
    // The port of the file's first COM section, as the dialler asks for the
    // port the user set up.
    int port = 1;
    const std::string file(bytes, fileSize);
    if (const std::size_t com = file.find("COM"); com != std::string::npos && com + 3 < file.size() &&
                                                  file[com + 3] >= '1' && file[com + 3] <= '9')
        port = file[com + 3] - '0';
    TVModemInitModemStruct(port, modem.data(), port);
    static const int kParameters[] = {258, 259, 260, 261, 265, 268, 269, 271, 273, 262, 999};
    static const int kSizes[] = {1, 2, 16, 80, 128};
    std::vector<std::string> strings;
    for (int parameter : kParameters) {
        for (int room : kSizes) {
            std::vector<char> buffer(static_cast<std::size_t>(room) + 8, '#');
            const int n = TVModemGetCurModemParam(modem.data(), parameter, buffer.data(), room);
            // The text and its terminator fit in the room given.
            if (n < 0 || n >= room || buffer[static_cast<std::size_t>(n)] != '\0') std::abort();
            for (std::size_t i = static_cast<std::size_t>(room); i < buffer.size(); ++i)
                if (buffer[i] != '#') std::abort();
            if (room == 80) strings.emplace_back(buffer.data());
        }
    }
    // The dialler's wait: the connect and failure strings against the answers.
    const WORD wait = TVWaitDataCreate();
    if (wait) {
        for (const std::string& s : strings)
            if (!s.empty()) TVWaitDataAddLine(wait, s.c_str(), static_cast<int>(s.size()));
        for (std::size_t at = 0; at < answers.size(); at += 7) {
            const std::string piece = answers.substr(at, 7);
            TVWaitDataSend(wait, piece.data(), static_cast<int>(piece.size()));
            TVWaitDataCheckText(wait);
        }
        TVWaitDataDestroy(wait);
    }
    return 0;
}
