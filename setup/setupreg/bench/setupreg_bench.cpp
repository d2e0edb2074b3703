// One registration and one unregistration of 10 scripts of 100 STORE
// actions: 1000 values written and deleted, each change a rewrite of the
// machine hive. Runs in a folder of its own: drive C, the registry and the
// scripts beside a copy of the library.
#include <platform/com.h>
#include <platform/win32.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The string is never destroyed, so RemoveFolder can still read it at exit, whatever order statics
// are torn down in.
std::string& Folder() {
    static std::string* folder = new std::string;
    return *folder;
}

// The error_code form keeps a failed removal from throwing out of an exit handler.
void RemoveFolder() {
    std::error_code ec;
    if (!Folder().empty()) std::filesystem::remove_all(Folder(), ec);
}

struct Install {
    HRESULT (*registerServer)() = nullptr;
    HRESULT (*unregisterServer)() = nullptr;
};

// The setup runs once, on the first call; the benchmark library may call the function again with
// other iteration counts and then reuses the loaded module. Any failure to make the folder or load
// the module leaves both pointers null, which the caller checks.
const Install& Prepared() {
    static const Install* install = [] {
        char name[] = "/tmp/bench-setupreg-XXXXXX";
        if (!mkdtemp(name)) return new Install;
        const std::string folder = name;
        Folder() = folder;
        std::atexit(RemoveFolder);
        setenv("TARVIC_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
        setenv("TARVIC_DRIVE_C", (folder + "/c").c_str(), 1);
        std::filesystem::create_directories(folder + "/registry");
        std::filesystem::create_directories(folder + "/c");
        // The library looks for its scripts in the folder of its own module file, so the copy must
        // lie beside them.
        std::filesystem::copy_file(TVSETUPREG_FILE, folder + "/libtvsetupreg.so");
        for (int script = 0; script < 10; ++script) {
            std::ofstream out(folder + "/vgsetup" + std::to_string(script) + ".vgs");
            for (int n = 1; n <= 100; ++n) {
                char section[32];
                // Numbers start at 1 and have no gap, because registration stops at the first
                // missing section.
                std::snprintf(section, sizeof section, "[ACTION_%03d]", n);
                // REG_DWORD text is read as hexadecimal, so n = 100 stores 0x100, which is 256.
                out << section << "\r\nTYPE=STORE\r\nKEY=Software\\Bench\\Script" << script
                    << "\r\nVALUE NAME=Value" << n << "\r\nVALUE TYPE=REG_DWORD\r\nVALUE=" << n << "\r\n";
            }
        }
        std::string path = "Z:" + folder + "/libtvsetupreg.so";
        for (char& c : path) c = c == '/' ? '\\' : c;
        auto* i = new Install;
        if (HMODULE module = LoadLibraryA(path.c_str())) {
            i->registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
            i->unregisterServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllUnregisterServer"));
        }
        return i;
    }();
    return *install;
}

void BM_RegisterAndUnregister1000Stores(benchmark::State& state) {
    const Install& install = Prepared();
    if (!install.registerServer || !install.unregisterServer) {
        state.SkipWithError("tvsetupreg did not load");
        return;
    }
    for (auto _ : state) {
        // The unregistration removes the values again, so the next iteration has the same 1000 to
        // write.
        if (install.registerServer() != S_OK || install.unregisterServer() != S_OK) {
            state.SkipWithError("a registration failed");
            return;
        }
    }
    // One item is one STORE action, written and undone: 10 scripts times 100.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_RegisterAndUnregister1000Stores)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
