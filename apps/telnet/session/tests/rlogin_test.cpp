// An rlogin session against an RFC 1282 server on 127.0.0.2:513: the start
// string from a reserved port, the window size asked by urgent data, and
// every in-band byte kept as data.
#include "testframe.h"

#include "sessionpeers.h"

#include <unistd.h>

namespace {

class Rlogin : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "the rlogin port 513 and a reserved source port need root";
        if (!server.Start(std::string("A\x80" "B", 3)))
            GTEST_SKIP() << "127.0.0.2:513 is not free for the test server";
        UseConfigFile("TELNET.CFG", "[TELNET]\r\n");
        SetInt(TNSET_CONNECTIONTYPE, 4);
        TNRLOGINBLOCK rlogin{};
        lstrcpynA(rlogin.host, "127.0.0.2", sizeof rlogin.host);
        lstrcpynA(rlogin.localUser, "alice", sizeof rlogin.localUser);
        rlogin.emulation = EMU_VT100;
        rlogin.port = 2000;  // never the port connected to
        PORTING_SetSetting(TNSET_RLOGIN, &rlogin);
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
    }
    peers::RloginServer server;
};

TEST_F(Rlogin, StartStringWindowSizeByUrgentDataAndInBandBytesKept) {
    const std::string capture = tvtest::DriveC() + "/TEST/all.cap";
    ASSERT_EQ(TN_CaptureControl(window, 1, 1, "C:\\TEST\\all.cap", 0), 1);
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Pump([&] { return Connected(); }));
    ASSERT_TRUE(Pump([&] { return server.Done() && tvtest::ReadHostFile(capture).size() >= 4; }))
        << tvtest::ReadHostFile(capture).size() << " start " << server.StartString().size() << " window "
        << server.WindowMessage().size() << " done " << server.Done();
    EXPECT_TRUE(server.FromReservedPort());
    EXPECT_EQ(server.StartString(), std::string("\0alice\0alice\0vt100/9600\0", 24));
    const std::string expectedSize("\xFF\xFFss\x00\x18\x00\x50\x02\x80\x01\x80", 12);
    EXPECT_EQ(server.WindowMessage(), expectedSize) << "rows 24, columns 80, 640 by 384 pixels";
    // The server's NUL answer and then all three bytes, 0x80 among them.
    EXPECT_EQ(tvtest::ReadHostFile(capture), std::string("\0A\x80" "B", 4));
    // Once asked, a resize is told without asking again.
    const std::string wide = "\x1b[?3h";
    TNEMU_FeedChunk(reinterpret_cast<const BYTE*>(wide.data()), static_cast<int>(wide.size()));
    TN_SendWindowSize(window);
    ASSERT_TRUE(Pump([&] { return server.LaterWindowMessage().size() == 12; }));
    EXPECT_EQ(server.LaterWindowMessage(), std::string("\xFF\xFFss\x00\x18\x00\x84\x02\x80\x01\x80", 12));
    EXPECT_EQ(PopupText(3), "Sessio&n");
    EXPECT_EQ(Items(Popup(3)), (std::vector<UINT>{292, 402}));
}

}  // namespace
