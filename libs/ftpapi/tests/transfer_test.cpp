// Files moved against vsftpd, byte for byte, command by command and through
// the one-call operations.
#include "vsftpd_fixture.h"

#include <filesystem>
#include <random>

namespace ftptest {
namespace {

// The same size and seed give the same bytes on every run. Four bytes are written per step, so a
// size that is no multiple of four ends in zeros: for n = 10, bytes 0 to 7 are random and 8 and 9
// stay zero.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (std::size_t i = 0; i + 4 <= n; i += 4) {
        uint32_t v = gen();
        std::memcpy(&s[i], &v, 4);
    }
    return s;
}

// Adds a local folder, reached as C:\local by the library and through `local` by the host-side
// file helpers. The helpers share `mark`, the place in the event list from which the next wait
// searches.
class TransferTest : public VsftpdTest {
protected:
    void SetUp() override {
        VsftpdTest::SetUp();
        local = tvtest::DriveC() + "/local";
        std::filesystem::create_directories(local);
    }

    // A failed ASSERT here leaves only this helper; the test that called it goes on.
    void Binary(int s) {
        ASSERT_EQ(TVFTPSetType(s, "I"), 0);
        ASSERT_EQ(TVFTPType(s, "I"), 0);
        ASSERT_EQ(WaitFor(FTPC_TYPE, &mark), 200);
    }

    // TVFTPOpenPort fills in the text that TVFTPPort then sends, so the two can't change places.
    // Call this before the transfer command that is to use the port.
    void Active(int s) {
        char port[24];
        ASSERT_EQ(TVFTPOpenPort(s, 0, port), 0);
        ASSERT_EQ(TVFTPPort(s, port), 0);
        ASSERT_EQ(WaitFor(FTPC_PORT, &mark), 200);
    }

    // Events of the session since `from` other than progress.
    std::vector<Event> NotProgress(int s, std::size_t from) const {
        // Copies keep their order, so a test can compare the whole list and catch an extra event
        // as well as a missing one.
        std::vector<Event> out;
        for (std::size_t i = from; i < Events().size(); ++i)
            if (Events()[i].session == s && Events()[i].code != FTPEV_PROGRESS) out.push_back(Events()[i]);
        return out;
    }

    // Uses EXPECT because googletest's ASSERT macros need a function returning void. The number
    // returned may therefore belong to a login that failed.
    int LoginOneCall(const char* password = "me@") {
        // Starting at the present end of the list keeps an earlier login's event from being taken
        // for this one.
        std::size_t at = Events().size();
        int s = TVFTPLogin(owner, kOwnerMsg, "127.0.0.1", server.port(), "anonymous", password);
        EXPECT_GT(s, 0);
        if (s > 0) open.push_back(s);
        EXPECT_EQ(WaitFor(FTPSEQ_LOGIN, &at), 230);
        mark = at;
        return s;
    }

    std::string local;
};

// 50u << 20 is 52,428,800 bytes. The download goes over an active connection and the upload over a
// passive one. The upload sends the file just downloaded, so its comparison also depends on the
// first half.
TEST_F(TransferTest, FiftyMegabytesBothWaysByteForByte) {
    const std::string big = RandomBytes(50u << 20, 7);
    tvtest::WriteHostFile(root + "/big.bin", big);
    int s = LoggedIn();
    Binary(s);
    Active(s);
    ASSERT_EQ(TVFTPRetrieve(s, "big.bin"), 0);
    ASSERT_EQ(TVFTPRecvFile(s, "C:\\local\\big.bin", FALSE), 0);
    // WaitFinal goes past the preliminary 150, which WaitFor would return first.
    ASSERT_EQ(WaitFinal(FTPC_RETR, &mark, 120), 226);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print both 50 MB strings.
    EXPECT_TRUE(tvtest::ReadHostFile(local + "/big.bin") == big);

    ASSERT_EQ(TVFTPPassive(s), 0);
    ASSERT_EQ(WaitFor(FTPC_PASV, &mark), 227);
    ASSERT_EQ(TVFTPStore(s, "up.bin"), 0);
    ASSERT_EQ(WaitFor(FTPC_STOR, &mark), 150);
    ASSERT_EQ(TVFTPSendFile(s, "C:\\local\\big.bin"), 0);
    ASSERT_EQ(WaitFinal(FTPC_STOR, &mark, 120), 226);
    EXPECT_TRUE(tvtest::ReadHostFile(root + "/up.bin") == big);
}

// The steps build on each other and must keep their order: got.bin is downloaded and then uploaded
// as put.bin, tail.bin is appended to put.bin, and hello.txt is then appended to tail.bin before
// it is renamed.
TEST_F(TransferTest, OneCallOperationsTellOnlyProgressAndTheirOutcome) {
    const std::string data = RandomBytes(300000, 3);
    tvtest::WriteHostFile(root + "/data.bin", data);
    tvtest::WriteHostFile(local + "/tail.bin", "tail");
    int s = LoginOneCall();
    Binary(s);
    std::size_t from = Events().size();
    ASSERT_EQ(TVFTPGetFile(s, "data.bin", "C:\\local\\got.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_GET, &mark), 226);
    EXPECT_TRUE(tvtest::ReadHostFile(local + "/got.bin") == data);
    // The whole list must be this one event, so a reply to any single command inside the sequence
    // would fail the test.
    EXPECT_EQ(NotProgress(s, from), (std::vector<Event>{{s, FTPSEQ_GET, 226}}));
    EXPECT_GT(CountOf(s, FTPEV_PROGRESS), 0);

    from = Events().size();
    ASSERT_EQ(TVFTPPutFile(s, "C:\\local\\got.bin", "put.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_PUT, &mark), 226);
    EXPECT_TRUE(tvtest::ReadHostFile(root + "/put.bin") == data);
    EXPECT_EQ(NotProgress(s, from), (std::vector<Event>{{s, FTPSEQ_PUT, 226}}));

    ASSERT_EQ(TVFTPPutFileAppend(s, "C:\\local\\tail.bin", "put.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_APPEND, &mark), 226);
    EXPECT_TRUE(tvtest::ReadHostFile(root + "/put.bin") == data + "tail");

    ASSERT_EQ(TVFTPGetFileAppend(s, "hello.txt", "C:\\local\\tail.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_GETAPPEND, &mark), 226);
    EXPECT_EQ(tvtest::ReadHostFile(local + "/tail.bin"), "tailhello\r\n");

    // The test isn't told the name under which the file is stored, so it counts the folder's
    // entries before and after.
    auto before = std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator());
    ASSERT_EQ(TVFTPPutFileUnique(s, "C:\\local\\tail.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_PUTUNIQUE, &mark), 226);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root), std::filesystem::directory_iterator()),
              before + 1);

    ASSERT_EQ(TVFTPRenameFile(s, "hello.txt", "renamed.txt"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_RENAME, &mark), 250);
    // The first rename took hello.txt away, so the same source name now gets 550.
    ASSERT_EQ(TVFTPRenameFile(s, "hello.txt", "again.txt"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_RENAME, &mark), 550);
    EXPECT_TRUE(std::filesystem::exists(root + "/renamed.txt"));

    ASSERT_EQ(TVFTPGetList(s, nullptr), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_LIST, &mark), 226);
    // The text is copied before the unlock, so the search below doesn't depend on the locked data.
    std::string listing = TVFTPDataLock(s);
    TVFTPDataUnlock(s);
    EXPECT_NE(listing.find("renamed.txt"), std::string::npos);

    // Errors end a sequence too.
    ASSERT_EQ(TVFTPGetFile(s, "missing.bin", "C:\\local\\missing.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_GET, &mark), 550);
    // absent.bin was never created, so the sequence ends with the library's own file error in
    // place of a server reply.
    ASSERT_EQ(TVFTPPutFile(s, "C:\\local\\absent.bin", "x.bin"), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_PUT, &mark), FTPERR_FILE);
    // The server's answers to the abandoned STOR and its ABOR come late.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    Pump([&] { return std::chrono::steady_clock::now() > end; });
    // Skips whatever came in during the pause, so the next wait sees only events from here on.
    mark = Events().size();
    ASSERT_EQ(TVFTPNoop(s), 0);
    EXPECT_EQ(WaitFor(FTPC_NOOP, &mark), 200) << "the session goes on after the abandoned upload";
}

// With no local name, hello.txt must land in the current directory, without the "sub/../" part.
// The server resolves that part through the sub folder the fixture makes.
TEST_F(TransferTest, DownloadWithoutLocalNameTakesTheRemoteFileNamePart) {
    int s = LoginOneCall();
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\local"));
    ASSERT_EQ(TVFTPGetFile(s, "sub/../hello.txt", nullptr), 0);
    EXPECT_EQ(WaitFor(FTPSEQ_GET, &mark), 226);
    EXPECT_EQ(tvtest::ReadHostFile(local + "/hello.txt"), "hello\r\n");
}

// The other logins pass a numeric address; this one passes a name that has to be looked up first.
TEST_F(TransferTest, LookedUpHostLogsIn) {
    std::size_t at = Events().size();
    int s = TVFTPLogin(owner, kOwnerMsg, "localhost", server.port(), "anonymous", "me@");
    ASSERT_GT(s, 0);
    open.push_back(s);
    EXPECT_EQ(WaitFor(FTPSEQ_LOGIN, &at), 230);
}

TEST_F(TransferTest, AbortDuringRetrieveIsAnsweredUnderTheRetrieve) {
    // 64 MB, so that the transfer is still likely to be running when the abort goes out.
    tvtest::WriteHostFile(root + "/big.bin", RandomBytes(64u << 20, 5));
    int s = LoggedIn();
    Binary(s);
    Active(s);
    ASSERT_EQ(TVFTPRetrieve(s, "big.bin"), 0);
    ASSERT_EQ(TVFTPRecvFile(s, "C:\\local\\part.bin", FALSE), 0);
    // The abort must not go out before the server has begun the transfer, which its 150 shows.
    ASSERT_EQ(WaitFor(FTPC_RETR, &mark), 150);
    ASSERT_EQ(TVFTPAbort(s), 0);
    int final = WaitFinal(FTPC_RETR, &mark);
    // Under heavy load vsftpd now and then answers the urgent ABOR with 500;
    // what this shows is that its answer comes under the retrieve.
    EXPECT_TRUE(final == 226 || final == 426 || final == 225 || final == 500) << final << "\n" << Reply(s);
    EXPECT_EQ(CountOf(s, FTPC_ABOR), 0);
    // vsftpd's log is written by another of its processes, a moment later.
    EXPECT_TRUE(Pump([&] { return server.Log().find("\"ABOR\"") != std::string::npos; }, 10)) << server.Log();
}

// SetUp passes these lines to the server when it starts. With this one vsftpd answers an anonymous
// USER with 230 at once and asks for no password.
class QuietLoginTest : public TransferTest {
    std::vector<std::string> Extra() const override { return {"no_anon_password=YES"}; }
};

// LoginOneCall checks the 230 itself; what is left to show is that the password handed to it was
// never sent.
TEST_F(QuietLoginTest, LoginEndsAtUsersTwoThirtyAndNoPasswordGoesOut) {
    LoginOneCall("secret@");
    EXPECT_EQ(server.Log().find("PASS"), std::string::npos) << server.Log();
}

class MvsBannerTest : public TransferTest {
    std::vector<std::string> Extra() const override { return {"ftpd_banner=IBM MVS V1R13 at test"}; }
};

TEST_F(MvsBannerTest, GreetingNamingTheHostSetsTheDialect) {
    int s = LoggedIn();
    char greeting[128];
    TVFTPGreeting(s, greeting);
    // The greeting keeps its line end but not the 220 code in front.
    EXPECT_STREQ(greeting, "IBM MVS V1R13 at test\r\n");
    // Text uploads drop the file's final end-of-file mark only.
    tvtest::WriteHostFile(local + "/mvs.txt", std::string("a\x1A" "b\x1A", 4));
    ASSERT_EQ(TVFTPPassive(s), 0);
    ASSERT_EQ(WaitFor(FTPC_PASV, &mark), 227);
    ASSERT_EQ(TVFTPStore(s, "mvs.txt"), 0);
    ASSERT_EQ(TVFTPSendFile(s, "C:\\local\\mvs.txt"), 0);
    ASSERT_EQ(WaitFinal(FTPC_STOR, &mark), 226);
    // Of the bytes 61 1A 62 1A only the last is dropped; the inner 1A stays. The literal is split
    // because "\x1Ab" would read the b as another hex digit.
    EXPECT_EQ(tvtest::ReadHostFile(root + "/mvs.txt"), std::string("a\x1A" "b", 3));
}

}  // namespace
}  // namespace ftptest
