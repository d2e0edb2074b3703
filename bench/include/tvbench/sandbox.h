// A benchmark's own drive C and registry: a fresh folder under $TMPDIR (or
// /tmp) named after the benchmark, removed when the program ends, so a run
// never reads or writes the user's. Made on the first call; later calls
// give the same folder.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tvbench {

inline const std::string& Sandbox(const char* name) {
    static std::string folder;
    if (!folder.empty()) return folder;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
    if (!mkdtemp(dir.data())) std::abort();
    setenv("TARVIC_DRIVE_C", (dir + "/c").c_str(), 1);
    setenv("TARVIC_REGISTRY_DIR", (dir + "/reg").c_str(), 1);
    folder = dir;
    std::atexit([] {
        if (std::system(("rm -rf '" + folder + "'").c_str()) != 0) {
        }
    });
    return folder;
}

}  // namespace tvbench
