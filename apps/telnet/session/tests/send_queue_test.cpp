// Text the connection cannot take at once waits in order and arrives whole:
// a peer that stops reading fills every buffer on the way, then reads.
#include "testframe.h"

#include "sessionpeers.h"

namespace {

class SendQueue : public FrameTest {};

// The connection is up as soon as TN_Connect returns, so the test can send at once without pumping
// for it.
TEST_F(SendQueue, MegabyteInKilobytePiecesArrivesWholeAfterThePeerStalled) {
    peers::StallingPeer peer;
    ASSERT_TRUE(peer.Start());
    UseConfigFile("TELNET.CFG", "[Connection]\r\nWSAAsyncConnection=no\r\n");
    SetInt(TNSET_CONNECTIONTYPE, 1);
    SetText(TNSET_HOST, "127.0.0.1");
    SetInt(TNSET_PORT, peer.port());
    const int vt100 = EMU_VT100;
    PORTING_SetSetting(TNSET_EMULATION, &vt100);
    PREFERIO_SetOption(TNOPT_CONNECTNOW);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Connected());

    std::string sent;
    sent.reserve(1 << 20);
    for (int piece = 0; piece < 1024; ++piece) {
        std::string text(1024, '\0');
        // Each piece starts 7 letters further on than the one before: piece 0 with 'a', piece 1
        // with 'h'. Neighbouring pieces therefore differ, and swapped ones show in the final
        // comparison.
        for (int i = 0; i < 1024; ++i) text[static_cast<size_t>(i)] = static_cast<char>('a' + (piece * 7 + i) % 26);
        // Every piece must be accepted in full even once the peer has stalled; what the socket
        // cannot take has to wait in the queue.
        ASSERT_EQ(TN_SendToHost(window, reinterpret_cast<const BYTE*>(text.data()), 1024), 1024) << piece;
        sent += text;
        drive.Idle();
    }
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_SENDBLOCKED), 1u) << "a stalled peer blocks the sends";
    EXPECT_GT(TN_SendQueueSize(), 0u);

    peer.Go();
    // Waits for the number of letters first; the comparison after it then checks content and
    // order.
    ASSERT_TRUE(Pump([&] { return peer.Letters() >= sent.size(); }, 60)) << peer.Letters();
    EXPECT_EQ(peer.Received(), sent);
    EXPECT_EQ(TN_SendQueueSize(), 0u);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_SENDBLOCKED), 0u);
}

}  // namespace
