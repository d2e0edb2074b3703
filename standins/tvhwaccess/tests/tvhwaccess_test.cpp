/*
 * Drives the simulated adapter through the exported port and mapping calls, and checks the answers
 * through the mapped window and the tvhwsim calls. A typical run is Reset, map, write 0xFF and
 * then 0x83 to bring the link up, read status bit 0 to learn of an event, clear the bit, and
 * acknowledge with an attention. Later tests name a host socket in the state file, so that a
 * scripted host on a second thread supplies the events. Tests that map at the default port need a
 * state file that holds no other port or address, because a mismatch silences the registers.
 */
#include "tvhwaccess.h"
#include "tvhwsim.h"

#include <gtest/gtest.h>

namespace {

TEST(HwAccess, ParamsDefaultThenKeptInTheStateFile) {
    tvhwsim::Reset();
    TVHW_PARAMS p{};
    ASSERT_EQ(VavaZizavGetParams(&p), 0);
    EXPECT_EQ(p.ioPort, TVHW_DEFAULT_PORT);
    EXPECT_EQ(p.memAddress, TVHW_DEFAULT_MEMORY);
    EXPECT_EQ(p.param3, 0u);
    const TVHW_PARAMS set{0x310, 0xD0000, 7};
    ASSERT_EQ(VavaZizavSetParams(&set), 0);
    // Asks the file itself, so a value kept only in memory would not pass.
    EXPECT_EQ(GetPrivateProfileIntA("Adapter", "IoPort", 0, "TVHWACCESS.INI"), 0x310u);
    tvhwsim::Reset();  // reads the file again
    ASSERT_EQ(VavaZizavGetParams(&p), 0);
    EXPECT_EQ(p.ioPort, 0x310u);
    EXPECT_EQ(p.memAddress, 0xD0000u);
    EXPECT_EQ(p.param3, 7u);
    EXPECT_EQ(VavaZizavGetParams(nullptr), 1);
    EXPECT_EQ(VavaZizavSetParams(nullptr), 1);
    EXPECT_EQ(VavaZizavInstall(), 0);
    EXPECT_EQ(VavaZizavUnInstall(), 0);
}

TEST(HwAccess, TheAdapterAnswersOnlyAtItsPortAndAddress) {
    tvhwsim::Reset();
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    ASSERT_EQ(VavaZizavMapMemory(&here, &w), 0);
    ASSERT_NE(w, nullptr);
    VavaZizavOutput(TVHW_DEFAULT_PORT + 7, 0xCE);
    EXPECT_EQ(VavaZizavInput(TVHW_DEFAULT_PORT + 7), 0xCE);
    // 0x307 lies outside 0x2D0 to 0x2D7, so the read gives 0xFF, as on an empty bus.
    EXPECT_EQ(VavaZizavInput(0x300 + 7), 0xFF);
    TVHW_MAPREQ elsewhere{TVHW_DEFAULT_PORT, 0xD0000};
    // Mapping at another address still succeeds; the mismatch shows only in the ports, which now
    // read 0xFF.
    ASSERT_EQ(VavaZizavMapMemory(&elsewhere, &w), 0);
    EXPECT_EQ(VavaZizavInput(TVHW_DEFAULT_PORT + 7), 0xFF);
    VavaZizavUnMapMemory();
    EXPECT_FALSE(tvhwsim::Mapped());
    EXPECT_EQ(VavaZizavMapMemory(nullptr, &w), 1);
}

TEST(HwAccess, OneEventAtATimeEachAfterTheLastAcknowledgement) {
    tvhwsim::Reset();
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    ASSERT_EQ(VavaZizavMapMemory(&here, &w), 0);
    auto* win = static_cast<std::uint8_t*>(w);
    const DWORD base = TVHW_DEFAULT_PORT;
    VavaZizavOutput(base, 0xFF);
    VavaZizavOutput(base + 4, 0x83);  // run after reset: link up
    // Link up is already posted by the run, so this status event stays in the queue until the
    // acknowledgement below.
    tvhwsim::QueueLtStatus(2, 0xF6);
    EXPECT_EQ(VavaZizavInput(base) & 1, 1);
    EXPECT_EQ(win[0x44], 2);
    EXPECT_EQ(win[0x46], 16);
    // Clearing the status bit does not acknowledge the event: it stays posted and holds back the
    // next one.
    VavaZizavOutput(base, 1);
    EXPECT_EQ(VavaZizavInput(base) & 1, 0) << "the next waits for the acknowledgement";
    win[0x02] = 4;
    win[0x01] = 1;
    // The flag at 0x01 has no effect until this attention, which clears it and posts the waiting
    // event in the same call.
    VavaZizavOutput(base + 4, 0x93);
    EXPECT_EQ(win[0x01], 0);
    EXPECT_EQ(VavaZizavInput(base) & 1, 1);
    EXPECT_EQ(win[0x44], 6);
    EXPECT_EQ(win[0x46], 0xF6);
    VavaZizavUnMapMemory();
}

}  // namespace

#include "snahost.h"
#include "tvtest/sandbox.h"

#include <thread>

namespace {

// Acknowledges the posted event (code 4) as the data link would.
void Ack(std::uint8_t* win) {
    win[0x02] = 4;
    win[0x01] = 1;
    VavaZizavOutput(TVHW_DEFAULT_PORT + 4, 0x93);
}

TEST(HwAccess, AHostOnTheSocketSendsFramesAndEventsAndTakesWhatIsSent) {
    const std::string path = tvtest::SandboxDir() + "/hw.sock";
    ASSERT_TRUE(WritePrivateProfileStringA("Adapter", "HostSocket", path.c_str(), "TVHWACCESS.INI"));
    tvhwsim::Reset();
    const std::string script =
        "link up 00 00 02 03 FF 05 06\n"
        "send 02 flag=40 2C 00 02 00 00 01 03 80 00 7D\n"
        "lt status 03 F2\n"
        "check 02 05 21\n"
        "expect 02 2C 00 00 02 ?? ?? *\n";
    volatile bool ready = false;
    snahost::Outcome outcome;
    std::thread host([&] { outcome = snahost::Serve(path, script, "", 5000, &ready); });
    // Waits up to a second for the host to listen; mapping connects to the socket and fails if
    // nobody is there.
    for (int i = 0; i < 200 && !ready; ++i) Sleep(5);
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    ASSERT_EQ(VavaZizavMapMemory(&here, &w), 0);
    auto* win = static_cast<std::uint8_t*>(w);
    const DWORD base = TVHW_DEFAULT_PORT;
    VavaZizavOutput(base, 0xFF);
    VavaZizavOutput(base + 4, 0x83);
    struct Want {
        std::uint8_t code, lt, qualifier;
    };
    // Link up comes first, then the script's events in their order. Code 2 appears twice, and the
    // qualifier tells link up (16) from the check (2).
    const Want events[] = {{2, 0, 16}, {3, 2, 0}, {6, 3, 0xF2}, {2, 0, 2}};
    for (const auto& e : events) {
        SCOPED_TRACE(int(e.code));
        bool posted = false;
        for (int i = 0; i < 400 && !posted; ++i) {
            // Reading the status register is also what fetches the host's messages, so this loop
            // moves the script along as well as waiting for it.
            posted = (VavaZizavInput(base) & 1) != 0;
            if (!posted) Sleep(5);
        }
        ASSERT_TRUE(posted);
        EXPECT_EQ(win[0x44], e.code);
        EXPECT_EQ(win[0x42], e.lt);
        if (e.code == 3) {
            const std::uint16_t p = static_cast<std::uint16_t>(win[0x40] << 8 | win[0x41]);
            // The script sends 10 data bytes and the length counts the 4-byte header too, which
            // gives 14; the last data byte is therefore at p + 4 + 9.
            EXPECT_EQ(win[p] << 8 | win[p + 1], 14);
            EXPECT_EQ(win[p + 2], 0x40);
            EXPECT_EQ(win[p + 4 + 9], 0x7D);
        } else if (e.code == 2 && e.qualifier != 16) {
            EXPECT_EQ(win[0x46], 2);
            EXPECT_EQ(win[0x47], 0x05);
            EXPECT_EQ(win[0x48], 0x21);
        } else {
            EXPECT_EQ(win[0x46], e.qualifier);
        }
        VavaZizavOutput(base, 1);
        Ack(win);
    }
    // A send: request to send for LT 02, the grant, the frame at P taken.
    win[0x07] = 0x22;
    win[0x06] = 0x02;
    // The LT and the request must be in the window before the attention, which reads them all at
    // once. Nothing is posted by now, so the grant (code 8) appears immediately.
    win[0x00] = 1;
    VavaZizavOutput(base + 4, 0x93);
    ASSERT_EQ(VavaZizavInput(base) & 1, 1);
    ASSERT_EQ(win[0x44], 8);
    const std::uint8_t unit[] = {0x2C, 0x00, 0x00, 0x02, 0x00, 0x01, 0x03, 0x80, 0x00, 0x7D};
    win[0x50] = 0;
    // 10 data bytes and the 4-byte header make 14. The frame is taken only with 0xC0 in its third
    // byte.
    win[0x51] = sizeof unit + 4;
    win[0x52] = 0xC0;
    win[0x53] = 0;
    std::memcpy(win + 0x54, unit, sizeof unit);
    VavaZizavOutput(base, 1);
    // Acknowledging the grant is what makes the adapter take the frame and pass it to the host.
    Ack(win);
    // The outcome is written by the host thread, so it may be read only after the join.
    host.join();
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.received, 1);
    VavaZizavUnMapMemory();
}

TEST(HwAccess, ANamedHostThatIsNotThereFailsTheMapping) {
    const std::string path = tvtest::SandboxDir() + "/nobody.sock";
    ASSERT_TRUE(WritePrivateProfileStringA("Adapter", "HostSocket", path.c_str(), "TVHWACCESS.INI"));
    tvhwsim::Reset();
    void* w = nullptr;
    TVHW_MAPREQ here{TVHW_DEFAULT_PORT, TVHW_DEFAULT_MEMORY};
    // Nothing listens at this path, so the connection fails and the mapping reports it.
    EXPECT_EQ(VavaZizavMapMemory(&here, &w), 1);
}

}  // namespace
