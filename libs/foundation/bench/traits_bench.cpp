// A thousand managed traits: creating them (each reads its entry), the
// manager's write-back (each writes itself to the file) and writing the
// whole cache to the file, on a private drive T.
#include <foundation/traits.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a thousand integer traits being created, written back and written out as a cache, against
// a settings file in a temporary folder that stands for drive T. Env must run before the first
// trait is made, since it sets up the drive and the profile name. The folder lasts until the
// static Setup is destroyed at exit.
constexpr int kTraits = 1000;
constexpr char kFile[] = "T:\\TRAITS.CFG";

// Makes Write and WriteBack callable from the benchmark functions.
class BenchManager : public TraitManager {
public:
    using TraitManager::Write;
    using TraitManager::WriteBack;
};

struct Setup {
    Setup() {
        char dir[] = "/tmp/traitsbenchXXXXXX";
        // mkdtemp puts the real name into dir, which is why it is a writable array. On failure
        // folder stays empty and the destructor removes nothing.
        if (::mkdtemp(dir) != nullptr) {
            folder = dir;
            ::setenv("TARVIC_DRIVE_T", dir, 1);
        }
        app.m_pszProfileName = kFile;
    }
    ~Setup() {
        // The error code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
    CWinApp app{"TraitsBench"};
};

Setup& Env() {
    static Setup setup;
    return setup;
}

std::vector<std::unique_ptr<TraitInt>> MakeTraits() {
    std::vector<std::unique_ptr<TraitInt>> traits;
    traits.reserve(kTraits);
    for (int i = 0; i < kTraits; ++i) {
        auto t = std::make_unique<TraitInt>(i);
        std::string entry = "Entry" + std::to_string(i);
        // Even and odd numbers go to two sections, 500 entries each.
        t->Create(i % 2 ? "Odd" : "Even", entry.c_str(), 1);
        traits.push_back(std::move(t));
    }
    return traits;
}

void BM_Create(benchmark::State& state) {
    Env();
    BenchManager manager;
    for (auto _ : state) {
        auto traits = MakeTraits();
        // The traits' own writes are kept out of the creation time.
        state.PauseTiming();
        traits.clear();  // each writes itself on the way out
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTraits);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);

void BM_WriteBack(benchmark::State& state) {
    Env();
    BenchManager manager;
    // Declared after the manager, so the traits are destroyed first, while it still exists.
    auto traits = MakeTraits();
    for (auto _ : state) manager.WriteBack();
    state.SetItemsProcessed(state.iterations() * kTraits);
}
BENCHMARK(BM_WriteBack)->Unit(benchmark::kMillisecond);

void BM_WriteCache(benchmark::State& state) {
    Env();
    BenchManager manager;
    auto traits = MakeTraits();
    for (auto _ : state) manager.Write();
    state.SetItemsProcessed(state.iterations() * kTraits);
}
BENCHMARK(BM_WriteCache)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
