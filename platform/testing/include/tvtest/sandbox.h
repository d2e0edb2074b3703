// What every test of the suite shares: a private sandbox folder that stands
// in for the user's data, configuration and runtime folders, and a way to
// run a piece of a test in a second process.
#pragma once

#include <functional>
#include <string>

namespace tvtest {

// The sandbox of this test process: created before the first test runs,
// removed when the process ends (kept when TV_KEEP_SANDBOX is set).
const std::string& SandboxDir();

// Host folder that drive C: maps to inside the sandbox.
std::string DriveC();

// Runs `body` in a forked child and returns its exit code (or 128 + signal
// when it died). The child never returns into the test framework.
int RunInChild(const std::function<int()>& body);

// Writes `text` to the host file `path`, creating folders on the way.
void WriteHostFile(const std::string& path, const std::string& text);

// Reads a whole host file; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);

}  // namespace tvtest
