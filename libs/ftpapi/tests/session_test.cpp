// Sessions that never get to a server, the task window's own answers and
// the small accessors.
#include "fixture.h"

namespace ftptest {
namespace {

using SessionTest = FtpTest;

// In each case the open or login call itself succeeds and returns a positive session number; the
// failure arrives later as one negative event. A plain open fails under FTPEV_CONNECTED, a login
// under FTPSEQ_LOGIN.
TEST_F(SessionTest, FailedLookupOrConnectIsToldAndFreesTheSession) {
    struct {
        const char* host;
        bool login;
        int code;
    } cases[] = {
        {"nohost.invalid", false, FTPEV_CONNECTED},
        {"nohost.invalid", true, FTPSEQ_LOGIN},
        {"127.0.0.1", false, FTPEV_CONNECTED},  // nothing listens on the port
        {"127.0.0.1", true, FTPSEQ_LOGIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.login ? " login" : ""));
        Events().clear();
        int port = FreePort();
        int s = c.login ? TVFTPLogin(owner, kOwnerMsg, c.host, port, "u", "p")
                        : TVFTPOpenSender(owner, kOwnerMsg, c.host, port);
        ASSERT_GT(s, 0);
        // Searching from zero is right here because the event list was emptied at the top of the
        // loop.
        std::size_t at = 0;
        EXPECT_LT(WaitFor(c.code, &at), 0);
        EXPECT_EQ(Events().size(), 1u);
        EXPECT_EQ(TVFTPClose(s), FTPERR_HANDLE) << "the session is gone";
    }
}

TEST_F(SessionTest, TaskWindowAndAccessors) {
    FreePort();
    int s = Open(FreePort());
    ASSERT_GT(s, 0);
    HWND task = FindWindowA("TarvicFTPTaskClass", nullptr);
    ASSERT_TRUE(task);
    EXPECT_EQ(SendMessageA(task, WM_QUERYENDSESSION, 0, 0), 1);
    char version[64];
    EXPECT_GT(TVFTPGetVersion(version, sizeof version), 0);
    // Filled beforehand, so the empty text checked below must have been written by the call.
    char peer[16] = "x";
    EXPECT_EQ(TVFTPPeerAddress(s, peer), 0);
    EXPECT_STREQ(peer, "") << "client sessions have no peer text";
    EXPECT_EQ(TVFTPSetType(s, "A N"), 0);
    EXPECT_EQ(TVFTPSetType(s, "i"), 0);
    EXPECT_EQ(TVFTPSetType(s, "E"), FTPERR_TYPE);
    EXPECT_EQ(TVFTPDataLock(s), nullptr);
    EXPECT_EQ(TVFTPGetListSize(s), 0);
    // Notifications for a window that is gone are dropped.
    DestroyWindow(owner);
    // The handle is dead after DestroyWindow, so the shared member must not keep it.
    owner = nullptr;
    // The condition never holds, so Pump runs to its limit and any late notification gets its
    // chance to be delivered.
    Pump([] { return false; }, 1);
}

TEST_F(SessionTest, ReceiverPortsAreOneListenerEach) {
    int port = FreePortPair();
    ASSERT_EQ(TVFTPOpenReceiver(owner, kOwnerMsg, port), 0);
    // The port is still held by the first receiver; after the one close below, a second close is
    // refused with the same code.
    EXPECT_EQ(TVFTPOpenReceiver(owner, kOwnerMsg, port), FTPERR_LISTEN);
    EXPECT_EQ(TVFTPCloseReceiver(port), 0);
    EXPECT_EQ(TVFTPCloseReceiver(port), FTPERR_LISTEN);
}

}  // namespace
}  // namespace ftptest
