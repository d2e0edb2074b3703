// A vsftpd of the test's own with a private folder, and a session logged
// in command by command.
#pragma once

#include "fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ftptest {

class VsftpdTest : public FtpTest {
protected:
    virtual std::vector<std::string> Extra() const { return {}; }

    void SetUp() override {
        FtpTest::SetUp();
        root = tvtest::DriveC() + "/ftproot";
        std::filesystem::create_directories(root + "/sub");
        tvtest::WriteHostFile(root + "/hello.txt", "hello\r\n");
        ASSERT_TRUE(server.Start(root, Extra()));
    }

    // A session logged in command by command.
    int LoggedIn() {
        int s = Open(server.port());
        EXPECT_GT(s, 0);
        std::size_t at = 0;
        EXPECT_EQ(WaitFor(FTPEV_CONNECTED, &at), 220);
        EXPECT_EQ(TVFTPUsername(s, "anonymous"), 0);
        EXPECT_EQ(WaitFor(FTPC_USER, &at), 331);
        EXPECT_EQ(TVFTPPassword(s, "test@"), 0);
        EXPECT_EQ(WaitFor(FTPC_PASS, &at), 230);
        mark = at;
        return s;
    }

    std::string root;
    Vsftpd server;
    std::size_t mark = 0;
};

}  // namespace ftptest
