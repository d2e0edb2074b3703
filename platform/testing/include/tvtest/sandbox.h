// What every test of the suite shares: a private sandbox folder that stands
// in for the user's data, configuration and runtime folders, and a way to
// run a piece of a test in a second process.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace tvtest {

// The sandbox of this test process: created before the first test runs,
// removed when the process ends (kept when TV_KEEP_SANDBOX is set).
const std::string& SandboxDir();

// Host folder that drive C: maps to inside the sandbox.
std::string DriveC();

// Runs `body` in a forked child and returns its exit code (or 128 + signal
// when it died). The child never returns into the test framework.
int RunInChild(const std::function<int()>& body);

// Starts this test executable again as a second process with this process's
// environment (so the same sandbox and namespace) plus `extraEnv`
// ("NAME=value" entries, which replace variables of the same name); the
// program tells itself apart by those variables. Returns the child's pid, or
// -1 when it could not be started.
pid_t StartSelf(const std::vector<std::string>& extraEnv);

// Writes `text` to the host file `path`, creating folders on the way.
void WriteHostFile(const std::string& path, const std::string& text);

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

// Writes to `hostPath` a copy of the installed font file `installed` whose
// family `family` is renamed `renamed` (the same length), so that only a
// private registration of the copy can find it. False when the font is
// not installed.
bool WriteRenamedFont(const std::string& installed, const std::string& family, const std::string& renamed,
                      const std::string& hostPath);

}  // namespace tvtest
