// The 3270 printer's configuration file with 200 connection profiles:
// loading it, saving it (every key a rewrite of the whole file, under its
// lock), and converting an old file whose 200 "Hosts" names become
// profile sections.
#include "benchsetup.h"

#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr int kProfiles = 200;
std::string gFolder;

// The printer's bench set-up, with cleared settings and a fixed Windows
// version.
void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    gFolder = PrinterBenchSetup("hostprint_bench");
    std::memset(&g_settings, 0, sizeof g_settings);
    PRT_SetWindowsVersionForTest(4 * 256, 2);
}

// A current file: the program's sections and 200 profiles as the program
// writes them.
const char* CurrentFile() {
    static const char* path = nullptr;
    if (path) return path;
    Setup();
    path = "C:\\HP\\PROFILES.CFG";
    PRT_DefaultConfig();
    if (!PRT_SaveConfig(path)) std::abort();
    PRT_CONNSETTINGS block;
    for (int i = 0; i < kProfiles; ++i) {
        PRT_ResetConnSettings(&block);
        PRT_SetField(block.host, ("host" + std::to_string(i) + ".example").c_str());
        PRT_SetField(block.deviceName, ("PRT" + std::to_string(i)).c_str());
        block.port = static_cast<uint16_t>(2300 + i);
        const std::string section = "_Alias_ profile" + std::to_string(i);
        if (!PRT_SaveConnConfig(section.c_str(), &block, path, 0)) std::abort();
    }
    return path;
}

void BM_LoadWith200Profiles(benchmark::State& state) {
    const char* path = CurrentFile();
    for (auto _ : state) {
        PRT_SetField(g_session->configPath, path);
        benchmark::DoNotOptimize(PRT_LoadConfig());
    }
}
BENCHMARK(BM_LoadWith200Profiles)->Unit(benchmark::kMillisecond);

void BM_SaveWith200Profiles(benchmark::State& state) {
    const char* path = CurrentFile();
    PRT_SetField(g_session->configPath, path);
    PRT_LoadConfig();
    for (auto _ : state) benchmark::DoNotOptimize(PRT_SaveConfig(path));
}
BENCHMARK(BM_SaveWith200Profiles)->Unit(benchmark::kMillisecond);

// A file older than format 470: its 200 "Hosts" names become profiles,
// then the section goes.
void BM_ConvertOld200Profiles(benchmark::State& state) {
    Setup();
    std::string text = "[Version]\nProduct=HOSTPRINT\n[Connection]\nConnection Type=term3270\n"
                       "TCPIP Config=oldhost,3270,DEV1,,1\n[Hosts]\n";
    for (int i = 0; i < kProfiles; ++i)
        text += "profile" + std::to_string(i) + "= 0,host" + std::to_string(i) + ",23,,,0\n";
    const std::string host = gFolder + "/c/HP/OLD.CFG";
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(host, std::ios::trunc) << text;
        PRT_SetField(g_session->configPath, "C:\\HP\\OLD.CFG");
        state.ResumeTiming();
        benchmark::DoNotOptimize(PRT_LoadConfig());
    }
}
BENCHMARK(BM_ConvertOld200Profiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
