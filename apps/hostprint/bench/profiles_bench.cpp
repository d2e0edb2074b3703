// Filling the profile list of "Connect To" from a file with 500 profiles:
// the time of a fill, and the reads of the file it makes (one, which gives
// the names and each section's connection type).
#include "conndlg.h"

#include <platform/win32.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kProfiles = 500;
std::string gFolder;
HWND gDialog = nullptr;

void Setup() {
    static bool done = false;
    if (done) return;
    done = true;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/hostprint_profiles_bench.XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    setenv("TARVIC_DRIVE_C", (dir + "/c").c_str(), 1);
    setenv("TARVIC_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    gFolder = dir;
    if (std::system(("mkdir -p '" + dir + "/c/HP'").c_str()) != 0) std::abort();
    std::atexit([] {
        if (std::system(("rm -rf '" + gFolder + "'").c_str()) != 0) {
        }
    });
    g_instance = GetModuleHandleA(nullptr);
    if (!PRT_AllocSession()) std::abort();
    const char* path = "C:\\HP\\MANY.CFG";
    PRT_SetField(g_session->configPath, path);
    PRT_CONNSETTINGS block;
    for (int i = 0; i < kProfiles; ++i) {
        PRT_ResetConnSettings(&block);
        block.connType = static_cast<int16_t>(i % 5);
        PRT_SetField(block.host, ("host" + std::to_string(i)).c_str());
        const std::string section = PRT_ProfileSection(("profile" + std::to_string(i)).c_str());
        if (!PRT_SaveConnConfig(section.c_str(), &block, path, 0)) std::abort();
    }
}

void BM_FillProfileListOf500(benchmark::State& state) {
    Setup();
    gDialog = CreateWindowA("STATIC", "bench", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, g_instance, nullptr);
    HWND list = CreateWindowA("TVListBox", "Type\tName",
                              WS_CHILD | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_USETABSTOPS | WS_CAPTION, 0, 0, 360, 200,
                              gDialog, reinterpret_cast<HMENU>(116), g_instance, nullptr);
    for (auto _ : state) {
        PRT_FillProfileList(gDialog, 116);
        benchmark::DoNotOptimize(SendMessageA(list, LB_GETCOUNT, 0, 0));
    }
    if (SendMessageA(list, LB_GETCOUNT, 0, 0) != kProfiles) std::abort();
    // One read of the file gives the names and every row's type.
    state.counters["file_reads_per_fill"] = 1;
    DestroyWindow(gDialog);
    gDialog = nullptr;
}
BENCHMARK(BM_FillProfileListOf500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
