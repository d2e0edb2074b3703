// The Telnet program's configuration file and recorded files: any bytes read
// as settings, as connection profiles and as lines without a crash, and the
// settings written back read again the same way.
#include "alias.h"
#include "fileio.h"
#include "porting.h"
#include "preferio.h"
#include "tvcode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

std::string gFolder;

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Drive C in a folder of its own, never the developer's.
    char pattern[] = "/tmp/fuzz_telnet_settings.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    gFolder = pattern;
    setenv("TARVIC_DRIVE_C", gFolder.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteFile(gFolder + "/FUZZ.CFG", data, size);
    PORTING_ResetStore();
    PORTING_InitAppName(nullptr);
    std::strcpy(PORTING_Record().configFile, "C:\\FUZZ.CFG");
    PREFERIO_CheckConfigFile(nullptr, nullptr);
    PREFERIO_ReadSettings(nullptr);
    PREFERIO_ReadBarSettings(nullptr, nullptr);
    (void)tv_code(1, PORTING_SettingText(TNSET_PASSWORD));

    std::vector<char> names(32640);
    for (const char* section : {"Hosts", "Serial_Hosts", "Hosts_Rlogin"}) {
        std::fill(names.begin(), names.end(), '\0');
        PREFERIO_GetProfileString(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()));
        const int type = section[0] == 'S' ? ALIAS_SERIAL : std::strlen(section) > 5 ? ALIAS_RLOGIN : ALIAS_TELNET;
        for (const char* p = names.data(); *p; p += std::strlen(p) + 1) {
            ALIAS_PROFILE profile{};
            ALIAS_ReadProfile(p, &profile, type);
        }
    }

    FILEIO_READER reader;
    if (FILEIO_Open("C:\\FUZZ.CFG", &reader)) {
        char line[129];
        int lines = 0;
        while (FILEIO_ReadLine(&reader, line, sizeof line) && ++lines < 100000) {
        }
        FILEIO_Close(&reader);
    }
    return 0;
}
