// emu-replay's --text output is what later checks compare against: keep it
// exactly rows as lines, trailing blanks removed, then "cursor ROW COL".
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include <tvtest/sandbox.h>

namespace {

// emu-replay is built beside the test executable.
std::string ReplayPath() {
    char self[4096];
    // readlink adds no terminating zero, so the path is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "./emu-replay";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + "emu-replay";
}

// Standard error is merged into the returned text, so messages can be matched too. *status gets
// pclose's raw wait status, and stays as the caller set it when popen fails.
std::string RunReplay(const std::string& args, int* status) {
    std::string out;
    FILE* p = popen((ReplayPath() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(EmuReplay, TextIsTheReceivedRowsAndTheCursor) {
    const std::string file = tvtest::SandboxDir() + "/input.bin";
    // ESC ( 0 selects line-drawing glyphs, yet the text must keep the received letters qx. Twelve
    // characters on ten columns wrap after 9, so AB lands on row 3 and leaves the cursor at column
    // 2, both counted from 0.
    tvtest::WriteHostFile(file, "ab  \r\n\033(0qx\033(B\r\n0123456789AB");
    int status = -1;
    const std::string out = RunReplay("--rows 4 --cols 10 --text " + file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "ab\nqx\n0123456789\nAB\ncursor 3 2\n");
}

TEST(EmuReplay, NamesOfEmulationsNotBuiltAreReported) {
    int status = -1;
    const std::string out = RunReplay("--type VT220 /dev/null", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("VT220 is not built yet"), std::string::npos) << out;
    // This run overwrites status, so the check below is about the zero row count.
    EXPECT_NE(RunReplay("--rows 0 /dev/null", &status).find("--rows"), std::string::npos);
    EXPECT_NE(status, 0);
}

}  // namespace
