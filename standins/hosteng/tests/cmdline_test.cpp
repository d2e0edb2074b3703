/*
 * Runs a table of command lines through ParseCommandLine and compares the configuration file, host
 * and port that come back, printing the line itself when a case fails.
 */
#include "engine.h"

#include <gtest/gtest.h>

namespace {

TEST(EngineCommandLine, WordsTheEngineTakes) {
    struct Case {
        const char* line;
        const char* file;
        const char* host;
        int port;
    };
    // A port that is too large or not a number comes back as 0 and the host is kept: "host 99999"
    // gives "host" and 0.
    const Case cases[] = {
        {"", "", "", 0},
        {"-f x.cfg", "x.cfg", "", 0},
        {"-fx.cfg", "x.cfg", "", 0},
        {"-xOCX32 -f C:\\cfg\\my-ini.cfg", "C:\\cfg\\my-ini.cfg", "", 0},
        {"-f \"C:\\Program Files\\a b.cfg\" host.example 2323", "C:\\Program Files\\a b.cfg", "host.example", 2323},
        {"127.0.0.1 3270", "", "127.0.0.1", 3270},
        {"-i 127.0.0.1", "", "127.0.0.1", 0},
        {"host 99999", "", "host", 0},
        {"host notaport", "", "host", 0},
        {"-f", "", "", 0},
        {"  \"quoted host\"  ", "", "quoted host", 0},
    };
    for (const Case& c : cases) {
        const hosteng::CommandLine l = hosteng::ParseCommandLine(c.line);
        EXPECT_EQ(l.configFile, c.file) << c.line;
        EXPECT_EQ(l.host, c.host) << c.line;
        EXPECT_EQ(l.port, c.port) << c.line;
    }
    // A null line is accepted and gives an empty host.
    EXPECT_TRUE(hosteng::ParseCommandLine(nullptr).host.empty());
}

}  // namespace
