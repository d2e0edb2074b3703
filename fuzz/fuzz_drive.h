// Drive C of a fuzz target: a folder of its own, never the developer's, in
// memory where there is a memory file system (every profile rewrite is
// synced to disk), removed when the target ends.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tvfuzz {

inline std::string MakeDriveC(const char* name) {
    struct stat st;
    std::string pattern = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm/" : "/tmp/";
    pattern += name;
    pattern += ".XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    setenv("TARVIC_DRIVE_C", pattern.c_str(), 1);
    static std::string folder;
    folder = pattern;
    std::atexit([] {
        const std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0) {
        }
    });
    return pattern;
}

}  // namespace tvfuzz
