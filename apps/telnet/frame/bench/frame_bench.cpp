// The frame's own costs: one refresh of every command's enable and check
// rule, and the CPU a quiet telnet process uses while it waits.
#include "../commands.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Every rule of the table with a fixed state: the rules themselves.
void BM_CommandRules(benchmark::State& state) {
    int count = 0;
    const UINT* ids = MAINFRM_CommandIds(&count);
    MAINFRM_UPDATEINPUT in;
    in.state = 0x10;
    in.emulator = true;
    in.historyLines = 10;
    for (auto _ : state) {
        int enabled = 0;
        for (int i = 0; i < count; ++i) enabled += MAINFRM_CommandState(ids[i], in).enabled ? 1 : 0;
        benchmark::DoNotOptimize(enabled);
    }
    state.counters["commands"] = count;
}
BENCHMARK(BM_CommandRules);

// One refresh pass as the frame makes it: the live state read once per
// command, as each update handler does.
void BM_CommandUpdatePass(benchmark::State& state) {
    int count = 0;
    const UINT* ids = MAINFRM_CommandIds(&count);
    for (auto _ : state) {
        int enabled = 0;
        for (int i = 0; i < count; ++i) enabled += MAINFRM_CommandState(ids[i], MAINFRM_GatherUpdateInput()).enabled;
        benchmark::DoNotOptimize(enabled);
    }
}
BENCHMARK(BM_CommandUpdatePass);

// A telnet process without a session for ten seconds, headless, in a
// folder of its own; the CPU seconds it used.
void BM_QuietProcessCpu(benchmark::State& state) {
    for (auto _ : state) {
        char dir[] = "/tmp/tvbench-XXXXXX";
        if (::mkdtemp(dir) == nullptr) {
            state.SkipWithError("no folder");
            return;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            const std::string base = dir;
            setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
            setenv("XDG_RUNTIME_DIR", base.c_str(), 1);
            setenv("HOME", base.c_str(), 1);
            setenv("TARVIC_PRESENTER", "off", 1);
            execl(TN_TELNET_PROGRAM, TN_TELNET_PROGRAM, static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string field;
        long ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i) {
            if (i == 14 || i == 15) ticks += std::atol(field.c_str());
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::system((std::string("rm -rf ") + dir).c_str());
        state.counters["cpu_seconds"] = static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
}
BENCHMARK(BM_QuietProcessCpu)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
