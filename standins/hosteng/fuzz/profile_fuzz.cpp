// The 3270 and 5250 engines' session profile and command line as anyone may
// have written them: the input is the profile file, a NUL, then the command
// line. The command line is split into its words, the file loaded into an
// engine, its profiles and colours listed and loaded, and the whole saved
// and loaded again.
#include "displayinterface.h"
#include "engine.h"

#include <platform/win32.h>

#include "fuzz_drive.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

TV_EXTERN_C hosteng::DisplayInterface* GetDisplayInterface(HWND host);
TV_EXTERN_C void ClearDisplayInterface(int zero, hosteng::DisplayInterface* display);

namespace {

void WriteWhole(const char* path, const char* data, std::size_t size) {
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) std::abort();
    DWORD written = 0;
    WriteFile(f, data, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(f);
}

void Walk(hosteng::DisplayInterface* display) {
    std::vector<hosteng::ProfileEntry> profiles(300);
    const int n = display->GetProfiles(profiles.data(), static_cast<int>(profiles.size()));
    for (int i = 0; i < n && i < static_cast<int>(profiles.size()); ++i) {
        hosteng::ConnectionRecord record{};
        profiles[static_cast<std::size_t>(i)].name[sizeof profiles[0].name - 1] = '\0';
        display->LoadProfile(profiles[static_cast<std::size_t>(i)].name, &record);
    }
    std::vector<hosteng::ColorEntry> colors(static_cast<std::size_t>(std::max(display->GetColorCount(), 0)) + 1);
    display->GetColors(colors.data(), static_cast<int>(colors.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tvfuzz::MakeDriveC("fuzz-hosteng");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::size_t fileSize = nul ? static_cast<std::size_t>(nul - bytes) : size;
    const std::string commandLine = nul ? std::string(nul + 1, bytes + size) : std::string();
    const hosteng::CommandLine words = hosteng::ParseCommandLine(commandLine.c_str());
    if (words.port < 0 || words.port > 65535) std::abort();

    WriteWhole("C:\\SESSION.CFG", bytes, fileSize);
    hosteng::DisplayInterface* display = GetDisplayInterface(nullptr);
    if (!display) return 0;
    display->LoadConfiguration("C:\\SESSION.CFG");
    Walk(display);
    if (display->SaveConfigurationAs("C:\\SAVED.CFG")) {
        display->LoadConfiguration("C:\\SAVED.CFG");
        Walk(display);
    }
    ClearDisplayInterface(0, display);
    return 0;
}
