// Client sessions against a real vsftpd on loopback: login, commands and
// their replies, listings both ways.
#include "vsftpd_fixture.h"

#include <filesystem>
#include <fstream>

namespace ftptest {
namespace {

// The same mark is handed from wait to wait, so each one looks on from where the last stopped.
// That is what lets the 250 and the 550, both under FTPC_CWD, be told apart.
TEST_F(VsftpdTest, CommandsGetTheirRepliesUnderTheirIndex) {
    int s = LoggedIn();
    char greeting[128];
    EXPECT_GT(TVFTPGreeting(s, greeting), 0);
    EXPECT_STREQ(greeting, "(vsFTPd 3.0.3)\r\n");
    ASSERT_EQ(TVFTPPrintDir(s), 0);
    EXPECT_EQ(WaitFor(FTPC_PWD, &mark), 257);
    EXPECT_NE(Reply(s).find("ftproot"), std::string::npos) << Reply(s);
    ASSERT_EQ(TVFTPChangeDir(s, "sub"), 0);
    EXPECT_EQ(WaitFor(FTPC_CWD, &mark), 250);
    ASSERT_EQ(TVFTPChangeDir(s, "missing"), 0);
    EXPECT_EQ(WaitFor(FTPC_CWD, &mark), 550);
    // The failed change left the session in "sub", so going up has somewhere to go.
    ASSERT_EQ(TVFTPChangeDirUp(s), 0);
    EXPECT_EQ(WaitFor(FTPC_CDUP, &mark), 250);
    // A multi-line reply is told once.
    ASSERT_EQ(TVFTPHelp(s, nullptr), 0);
    EXPECT_EQ(WaitFor(FTPC_HELP, &mark), 214);
    EXPECT_EQ(CountOf(s, FTPC_HELP), 1);
    EXPECT_EQ(TVFTPQuote(s, "SYST"), 0);
    EXPECT_EQ(WaitFor(FTPC_QUOTE, &mark), 215);
    // Every sent line was told sent.
    EXPECT_GE(CountOf(s, FTPEV_CMDSENT), 8);
}

TEST_F(VsftpdTest, ArgumentsThatWouldBreakTheLineAreRefusedAndNothingIsSent) {
    int s = LoggedIn();
    EXPECT_EQ(TVFTPDelete(s, "x\r\nDELE hello.txt"), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPChangeDir(s, "a\nb"), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPQuote(s, "NOOP\rDELE hello.txt"), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPQuote(s, ""), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPQuote(s, nullptr), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPRetrieve(s, std::string(600, 'a').c_str()), FTPERR_ARGUMENT);
    // 35 is the index the greeting is reported under, so it names no command to send.
    EXPECT_EQ(TVFTPSendCommand(s, 35, "x"), FTPERR_ARGUMENT);
    // Replies come in order, so by the time this one is answered the server would have logged a
    // DELE sent earlier.
    ASSERT_EQ(TVFTPNoop(s), 0);
    EXPECT_EQ(WaitFor(FTPC_NOOP, &mark), 200);
    EXPECT_TRUE(std::filesystem::exists(root + "/hello.txt"));
    EXPECT_EQ(server.Log().find("DELE"), std::string::npos);
}

TEST_F(VsftpdTest, ListingsComeActiveAndPassive) {
    int s = LoggedIn();
    // Six numbers of up to three digits and five commas make 23 characters, plus the terminator.
    char port[24];
    ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
    ASSERT_EQ(TVFTPPort(s, port), 0);
    EXPECT_EQ(WaitFor(FTPC_PORT, &mark), 200);
    ASSERT_EQ(TVFTPList(s, nullptr), 0);
    EXPECT_EQ(WaitFinal(FTPC_LIST, &mark), 226);
    ASSERT_GT(TVFTPGetListSize(s), 0);
    // The text is copied because the pointer is only good until the unlock.
    std::string listing = TVFTPDataLock(s);
    TVFTPDataUnlock(s);
    EXPECT_NE(listing.find("hello.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find("sub"), std::string::npos);

    ASSERT_EQ(TVFTPPassive(s), 0);
    EXPECT_EQ(WaitFor(FTPC_PASV, &mark), 227);
    // The first listing must be gone before the second starts, or its "hello.txt" could satisfy
    // the checks below.
    EXPECT_EQ(TVFTPGetListSize(s), 0);
    ASSERT_EQ(TVFTPNameList(s, nullptr), 0);
    EXPECT_EQ(WaitFinal(FTPC_NLST, &mark), 226);
    listing = TVFTPDataLock(s);
    TVFTPDataUnlock(s);
    EXPECT_NE(listing.find("hello.txt\r\n"), std::string::npos) << listing;
}

TEST_F(VsftpdTest, FreedAndForeignHandlesGiveMinusThree) {
    int s = LoggedIn();
    // The test closes the session itself, so the fixture is told to let go of it first.
    Forget(s);
    EXPECT_EQ(TVFTPClose(s), 0);
    EXPECT_EQ(TVFTPClose(s), FTPERR_HANDLE);
    EXPECT_EQ(TVFTPNoop(s), FTPERR_HANDLE);
    EXPECT_EQ(TVFTPReply(s, nullptr), FTPERR_HANDLE);
    // A positive number fails because it is not in the session list, and -5 already fails the sign
    // check.
    EXPECT_EQ(TVFTPNoop(0x7654321), FTPERR_HANDLE);
    EXPECT_EQ(TVFTPNoop(-5), FTPERR_HANDLE);
}

}  // namespace
}  // namespace ftptest
