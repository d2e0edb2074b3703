// Port detection against the modem simulator on a pseudo-terminal.
#include <tvdiag.h>

#include <modemsim.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Runs the port diagnosis against a simulated modem and checks the returned count and the port
// records. Environment variables choose the device behind each port, and setenv outlasts a test,
// so both tests set all four ports.
TEST(Diagnose, FindsTheModemAtItsSpeedAndSkipsAbsentPorts) {
    tvmodemsim::Script script;
    script.speed = 9600;
    const char* tmp = std::getenv("TMPDIR");
    tvmodemsim::Modem modem(script, std::string(tmp ? tmp : "/tmp") + "/diag.lines");
    setenv("TARVIC_COM1", "", 1);
    setenv("TARVIC_COM2", modem.device().c_str(), 1);
    setenv("TARVIC_COM2_LINES", modem.linesPath().c_str(), 1);
    // A path that cannot be opened must count as absent, just like an empty setting.
    setenv("TARVIC_COM3", "/nonexistent/tty", 1);
    setenv("TARVIC_COM4", "", 1);
    TVDIAG_PORT ports[TVDIAG_PORT_COUNT];
    // The nonzero fill proves that records of absent ports are cleared, not merely left alone.
    std::memset(ports, 0xee, sizeof ports);
    EXPECT_EQ(TVDiagnoseSerialPorts(nullptr, ports, 0), 1);
    EXPECT_EQ(ports[0].Present, 0);
    EXPECT_EQ(ports[0].Speed, 0u);
    EXPECT_EQ(ports[1].Present, 1);
    EXPECT_EQ(ports[1].Speed, 9600u);
    EXPECT_EQ(ports[2].Present, 0);
    EXPECT_EQ(ports[3].Present, 0);
    // The modem heard the faster tries only as noise.
    EXPECT_TRUE(modem.WaitLog("noise at 115200", 100));
    EXPECT_TRUE(modem.WaitLog("got AT", 100));
}

TEST(Diagnose, APortWithoutAModemIsPresentWithNoSpeed) {
    tvmodemsim::Script script;
    script.speed = 1;  // a speed nobody tries: never answers
    const char* tmp = std::getenv("TMPDIR");
    tvmodemsim::Modem modem(script, std::string(tmp ? tmp : "/tmp") + "/diag2.lines");
    setenv("TARVIC_COM1", modem.device().c_str(), 1);
    setenv("TARVIC_COM1_LINES", modem.linesPath().c_str(), 1);
    for (const char* v : {"TARVIC_COM2", "TARVIC_COM3", "TARVIC_COM4"}) setenv(v, "", 1);
    TVDIAG_PORT ports[TVDIAG_PORT_COUNT] = {};
    EXPECT_EQ(TVDiagnoseSerialPorts(nullptr, ports, 0), 1);
    EXPECT_EQ(ports[0].Present, 1);
    // Presence depends on opening the device alone; with no "OK" at any speed tried, the speed
    // stays 0.
    EXPECT_EQ(ports[0].Speed, 0u);
}

}  // namespace
