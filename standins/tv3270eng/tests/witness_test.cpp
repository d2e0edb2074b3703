// A scripted 3270 client as a witness of tools/tnhost and of the engine: on
// the same script both show the same rows and send the host the same record.
#include "enginefixture.h"

namespace hosttest {
using EngineTest = EngineTestOf<hosteng::DataBlock3270>;
}

#include <fstream>

namespace hosttest {
namespace {

// What the witness saw and sent. It stays empty if the host does not start, which the test catches
// by asking for 24 rows.
struct Witness {
    std::vector<std::string> rows;
    std::string record;
    std::string deviceType;
};

// Runs the witness client against a fresh tnhost: reads the sign-on screen,
// types "alice" and Enter.
Witness RunWitness(bool tn3270e) {
    Witness w;
    TnHost host;
    if (!host.Start(TNHOST, "3270", "")) return w;
    const std::string base = host.LogPath() + ".s3270";
    // The N: prefix makes s3270 go without TN3270E. The script is closed at the end of the
    // statement, before the client reads it as its input.
    std::ofstream(base + ".in") << "Connect(" << (tn3270e ? "" : "N:") << "127.0.0.1:" << host.Port() << ")\n"
                                << "Wait(10,InputField)\nAscii()\nString(\"alice\")\nEnter()\nWait(10,Unlock)\nQuit()\n";
    pid_t pid = SpawnPeer({"s3270", "-model", "3278-2"}, base + ".out", base + ".in");
    WaitPeer(pid, 20000);
    StopPeer(pid);
    std::ifstream out(base + ".out");
    std::string line;
    // s3270 puts "data: " before each screen row; those six characters are cut off, and rows after
    // the 24th are ignored.
    while (std::getline(out, line))
        if (line.rfind("data: ", 0) == 0 && w.rows.size() < 24) w.rows.push_back(line.substr(6));
    // The log is written by another process, so the record may show up late. This waits at most
    // 100 * 50 ms, or 5 seconds.
    for (int i = 0; i < 100 && host.LogAfter("record ").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    w.record = host.LogAfter("record ");
    w.deviceType = host.LogAfter("DEVICE-TYPE ");
    return w;
}

class WitnessTest : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!OnPath("s3270")) GTEST_SKIP() << "s3270 is not installed (tools/setup)";
    }
};

TEST_P(WitnessTest, SameRowsAndSameRecordAsTheWitness) {
    const bool tn3270e = GetParam();
    const Witness witness = RunWitness(tn3270e);
    ASSERT_EQ(witness.rows.size(), 24u);

    ASSERT_TRUE(host.Start(TNHOST, "3270", ""));
    OpenEngine();
    if (HasFatalFailure()) return;
    // The empty last argument asks for no LU name, as the witness does, so the device type has no
    // CONNECT part.
    Connect(host.Port(), tn3270e, 2, "");
    ASSERT_TRUE(Pump([&] { return Screen().find("USERID ===>") != std::string::npos; })) << Screen();
    EXPECT_EQ(Rows(), witness.rows);
    drive.Type("alice");
    drive.Key(VK_RETURN);
    // Waits for any record rather than for "expect ok", so that a wrong one is still compared with
    // the witness's.
    ASSERT_TRUE(Pump([&] { return !host.LogAfter("record ").empty(); })) << host.LogPath();
    EXPECT_EQ(host.LogAfter("record "), witness.record);
    EXPECT_EQ(host.LogAfter("DEVICE-TYPE "), witness.deviceType);
    if (tn3270e) EXPECT_EQ(witness.deviceType, "IBM-3278-2-E");
    else EXPECT_EQ(witness.deviceType, "");
}

// Bool() yields false and true: one run over plain TN3270, one over TN3270E.
INSTANTIATE_TEST_SUITE_P(Tn3270eOrNot, WitnessTest, ::testing::Bool());

}  // namespace
}  // namespace hosttest
