// The Telnet program's configuration file and recorded files: any bytes read
// as settings, option bits, the window rectangle, connection profiles and
// lines without a crash. Built a second time as telnet_settings_write
// (TV_FUZZ_WRITE_BACK), where the settings read are written back and must
// read again the same: every write rewrites the file, so that target runs
// far fewer inputs a second and is kept apart from the readers.
#include "alias.h"
#include "fileio.h"
#include "fuzz_drive.h"
#include "porting.h"
#include "preferio.h"
#include "tnhost.h"
#include "tvcode.h"

#include <platform/profile.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The profile cache trusts the stamp of files older than a second only, so
// that two versions written within one clock tick are never taken for each
// other; a younger file is read again at each check (each batch of reads)
// to compare its bytes. Every input is a new file, so the fuzz binary runs
// the wall clock two seconds ahead: the cache stamps each version it parses,
// and still never serves a stale one, since every input and every rewrite
// of the file is a new inode, and the harness drops the cached file after
// each input.
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock, struct timespec* time) {
    using Real = int (*)(clockid_t, struct timespec*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "clock_gettime"));
    const int result = real(clock, time);
    if (result == 0 && clock == CLOCK_REALTIME) time->tv_sec += 2;
    return result;
}

namespace {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

constexpr const char* kFile = "C:\\FUZZ.CFG";

// Every question is answered yes, so foreign and damaged files are read and
// rewritten too; a restored window must land on the screen. The input's file
// always exists, and nothing else on drive C or in the program's folder
// changes while the target runs, so each other file is looked for once (a
// look-up of a missing name reads its whole folder).
class FuzzHost : public TnHost {
public:
    bool TV_FileExists(const char* path) override {
        if (path && std::strcmp(path, kFile) == 0) return true;
        return Remembered(files_, path, [&] { return TnHost::TV_FileExists(path); });
    }
    bool TV_IsFileExistsEx(const char* name) override {
        return Remembered(programFiles_, name, [&] { return TnHost::TV_IsFileExistsEx(name); });
    }
    int MessageBox(HWND, const char*, const char*, UINT) override { return IDYES; }
    void GetScreenSize(int* width, int* height) override {
        *width = kScreenWidth;
        *height = kScreenHeight;
    }
    void MoveWindow(HWND, int x, int y, int width, int height) override {
        if (x < 0 || y < 0 || width <= 0 || height <= 0 || width > kScreenWidth - x || height > kScreenHeight - y)
            std::abort();
    }

private:
    using Answers = std::map<std::string, bool, std::less<>>;
    template <class Ask>
    static bool Remembered(Answers& answers, const char* name, Ask ask) {
        const std::string_view key = name ? name : "";
        if (const auto it = answers.find(key); it != answers.end()) return it->second;
        const bool answer = ask();
        answers.emplace(key, answer);
        return answer;
    }
    Answers files_;
    Answers programFiles_;
};

std::string gFolder;
std::string gFile;

std::string gNewFile;

// Each input is a new file (a new inode), written beside and renamed over
// the last one.
void WriteInput(const std::uint8_t* data, std::size_t size) {
    const int fd = open(gNewFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    if (std::rename(gNewFile.c_str(), gFile.c_str()) != 0) std::abort();
}

void UseFile() {
    PORTING_ResetStore();
    PORTING_InitAppName(nullptr);
    std::strcpy(PORTING_Record().configFile, kFile);
}

void ReadEverything() {
    PREFERIO_ReadSettings(nullptr);
    PREFERIO_ReadBarSettings(nullptr, nullptr);
    PREFERIO_ReadOptionBits();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gFolder = tvfuzz::MakeDriveC("fuzz_telnet_settings");
    gFile = gFolder + "/FUZZ.CFG";
    gNewFile = gFile + ".new";
    static FuzzHost host;
    TN_SetHost(&host);
    return 0;
}

namespace {

void RunInput(const std::uint8_t* data, std::size_t size);

}  // namespace

// The profile cache's copy of this input's file is dropped when the input
// ends (the next input's file is a new one, which the cache never takes for
// this), so an input frees what it allocated: otherwise libFuzzer takes
// every input for a possible leak and runs it again under the leak checker.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RunInput(data, size);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, kFile);
    return 0;
}

namespace {

void RunInput(const std::uint8_t* data, std::size_t size) {
    WriteInput(data, size);
    UseFile();
    PREFERIO_CheckConfigFile(nullptr, nullptr);
    ReadEverything();
    PREFERIO_RestoreWindowRect(nullptr);
    (void)tv_code(1, PORTING_SettingText(TNSET_PASSWORD));

    // One buffer for every input: the list read into it always ends in two
    // zeros, so it needs no clearing.
    static std::vector<char> names(32640);
    {
        // The lists and their profiles are read as one act.
        platform::kernel::ProfileReadBatch batch;
        for (const char* section : {"Hosts", "Serial_Hosts", "Hosts_Rlogin"}) {
            names[0] = names[1] = '\0';
            PREFERIO_GetProfileString(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()));
            const int type = section[0] == 'S' ? ALIAS_SERIAL : std::strlen(section) > 5 ? ALIAS_RLOGIN : ALIAS_TELNET;
            for (const char* p = names.data(); *p; p += std::strlen(p) + 1) {
                ALIAS_PROFILE profile{};
                ALIAS_ReadProfile(p, &profile, type);
            }
        }
    }

    FILEIO_READER reader;
    if (FILEIO_Open(kFile, &reader)) {
        char line[129];
        int lines = 0;
        while (FILEIO_ReadLine(&reader, line, sizeof line) && ++lines < 100000) {
        }
        FILEIO_Close(&reader);
    }

#ifdef TV_FUZZ_WRITE_BACK
    // What was read, written and read again is what was read.
    TNSETTINGS read{};
    PORTING_GetSettingsSnapshot(&read);
    if (!PREFERIO_WriteSettings(nullptr)) return;
    UseFile();
    ReadEverything();
    TNSETTINGS again{};
    PORTING_GetSettingsSnapshot(&again);
    if (std::memcmp(&read, &again, sizeof read) != 0) std::abort();

    // A connection profile written back reads the same (its password as
    // read, already scrambled).
    for (const char* section : {"Hosts", "Serial_Hosts", "Hosts_Rlogin"}) {
        names[0] = names[1] = '\0';
        PREFERIO_GetProfileString(section, nullptr, "", names.data(), static_cast<DWORD>(names.size()));
        const int type = section[0] == 'S' ? ALIAS_SERIAL : std::strlen(section) > 5 ? ALIAS_RLOGIN : ALIAS_TELNET;
        int tried = 0;
        for (const char* p = names.data(); *p && tried < 2; p += std::strlen(p) + 1, ++tried) {
            ALIAS_PROFILE profile{};
            if (!ALIAS_ReadProfile(p, &profile, type) || !ALIAS_WriteProfile(nullptr, &profile, type, 0)) continue;
            ALIAS_PROFILE back{};
            if (!ALIAS_ReadProfile(profile.name, &back, type) || std::memcmp(&profile, &back, sizeof back) != 0)
                std::abort();
        }
    }
#endif
}

}  // namespace
