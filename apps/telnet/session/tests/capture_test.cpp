// The capture file: screen lines or every received byte, appended to a file
// opened for each write; and the received-data path that feeds it.
#include "testframe.h"

#include "tncapture.h"

#include <random>

#include <sys/stat.h>

namespace {

// A connection whose Read hands out a prepared stream in chunks.
std::string& Stream() {
    // The connection's functions are plain function pointers with no room for test data, so the
    // stream and its position live in statics. A test that reads must set both.
    static std::string s;
    return s;
}
size_t& StreamPos() {
    static size_t p;
    return p;
}
// Each call refills the receive buffer from its start, so anything left unread there would be
// lost. A full buffer of 4096 bytes takes 256 calls for a megabyte; at the end of the stream the
// call returns 0.
int StreamRead(HWND, TNCONNECTION* c) {
    TNRECEIVEBUFFER* r = c->receive;
    r->readPos = 0;
    // The smaller of the two sizes keeps the last, partial chunk inside the stream.
    const size_t n = std::min<size_t>(r->capacity, Stream().size() - StreamPos());
    std::memcpy(r->data, Stream().data() + StreamPos(), n);
    StreamPos() += n;
    r->fill = static_cast<DWORD>(n);
    return static_cast<int>(n);
}
// Output is dropped but reported as sent in full, since the count is left as it came.
int StreamWrite(HWND, TNCONNECTION*, const BYTE*, int*) { return 1; }
// Clearing the pointer means that a second call, such as the one in TearDown, hands on null and
// not a buffer already freed.
int StreamFree(HWND, TNCONNECTION* c, int) {
    TN_FreeReceiveBuffer(c->receive);
    c->receive = nullptr;
    return 1;
}

// There is no real connection here: the connected bit is set by hand, because screen lines are not
// written without it. Tests that need received or sent data hang the member stream into the
// session themselves.
class Capture : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        // The emulator takes its kind from the setting, so it is rebuilt after the setting is
        // made.
        EMINIT_RecreateEmulator();
        ASSERT_TRUE(TNEMU_Exists());
        TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
        // The path under which the test sees the file that the session knows as C:\TEST\out.cap.
        file = tvtest::DriveC() + "/TEST/out.cap";
        tvtest::WriteHostFile(tvtest::DriveC() + "/TEST/.folder", "");
    }
    void TearDown() override {
        // The descriptor is a member of the fixture, so the session must let go of it before the
        // base class tears the session down.
        if (session->connection == &stream) session->connection = nullptr;
        // The receive buffer came from the session's heap and is given back while that session
        // still exists.
        StreamFree(window, &stream, 0);
        TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED | TNS_CAPTUREALL | TNS_CAPTURETEXT);
        FrameTest::TearDown();
    }
    // The text goes straight to the emulator and never passes through a connection's Read.
    void Feed(const std::string& text) { TNEMU_FeedChunk(reinterpret_cast<const BYTE*>(text.data()), static_cast<int>(text.size())); }
    std::string Captured() { return tvtest::ReadHostFile(file); }

    TNCONNECTION stream{};
    std::string file;
};

TEST_F(Capture, AppendKeepsTheFileAndNoAppendEmptiesIt) {
    tvtest::WriteHostFile(file, "old\r\n");
    // The bit is set by hand because SessionLog is called directly here; TN_CaptureControl, which
    // the other tests use, sets it itself.
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CAPTURETEXT);
    ASSERT_EQ(TNOTHERS_SessionLog(window, 0, 0, "C:\\TEST\\out.cap", 1), 1);
    EXPECT_EQ(Captured(), "old\r\n");
    Feed("first line");
    // The first call opened the file; this form writes one screen row, here row 0. The blanks
    // after the text are left out and a line end is added.
    EXPECT_EQ(TNOTHERS_SessionLog(window, 1, 0, nullptr, 0), 1);
    EXPECT_EQ(Captured(), "old\r\nfirst line\r\n");
    ASSERT_EQ(TNOTHERS_SessionLog(window, 0, 0, "C:\\TEST\\out.cap", 0), 1);
    EXPECT_EQ(Captured(), "") << "append off: the file starts empty";
}

// What the host showed may hold what the user typed in view: a capture file
// the program makes, by either kind of capture, is its user's alone.
TEST_F(Capture, TheFilesItMakesAreTheUsersAlone) {
    struct Case {
        const char* name;
        bool allData;
        int append;
    };
    const Case cases[] = {{"screen lines", false, 0}, {"screen lines, appended", false, 1}, {"all data", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions are given when a file is created, so the file of the previous case has to go
        // first.
        std::remove(file.c_str());
        ASSERT_EQ(TN_CaptureControl(window, c.allData ? 1 : 0, 1, "C:\\TEST\\out.cap", c.append), 1);
        Feed("shown\r\n");
        struct stat st{};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The same call again ends the capture, which leaves the next case free to start its own.
        ASSERT_EQ(TN_CaptureControl(window, c.allData ? 1 : 0, 1), 1);
    }
}

TEST_F(Capture, StoppingTextCaptureWritesTheCursorRowOnceMore) {
    ASSERT_EQ(TN_CaptureControl(window, 0, 1, "C:\\TEST\\out.cap", 0), 1);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CAPTURETEXT), 1u);
    // The answer is 1 even though nothing was started, so the flag on the next line is the real
    // check.
    EXPECT_EQ(TN_CaptureControl(window, 1, 0), 1) << "the other kind is refused quietly";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CAPTUREALL), 0u);
    Feed("row at stop");
    ASSERT_EQ(TN_CaptureControl(window, 0, 1), 1) << "a request stops without asking";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CAPTURETEXT), 0u);
    // No line end was fed, so the row had not been written while the capture ran; stopping it
    // wrote the row, once.
    EXPECT_EQ(Captured(), "row at stop\r\n");
    EXPECT_STREQ(TNOTHERS_GetCaptureFileName(), "");
    EXPECT_EQ(TNOTHERS_SessionLog(window, 1, 0, nullptr, 0), 0) << "no capture bit: nothing is done";
}

TEST_F(Capture, RowsBeyondThePageAreTheLastRow) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CAPTURETEXT);
    ASSERT_EQ(TNOTHERS_SessionLog(window, 0, 0, "C:\\TEST\\out.cap", 0), 1);
    // The sequence counts rows from 1, so this is row 23 for SessionLog, the last of the page.
    Feed("\x1b[24;1Hbottom");
    // Both 200 and -1 end up at row 23, so the same text is written twice.
    EXPECT_EQ(TNOTHERS_SessionLog(window, 1, 200, nullptr, 0), 1);
    EXPECT_EQ(TNOTHERS_SessionLog(window, 1, -1, nullptr, 0), 1);
    EXPECT_EQ(Captured(), "bottom\r\nbottom\r\n");
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED);
    EXPECT_EQ(TNOTHERS_SessionLog(window, 1, 0, nullptr, 0), 1) << "not connected: nothing written, still done";
    EXPECT_EQ(Captured(), "bottom\r\nbottom\r\n");
}

TEST_F(Capture, AllDataCaptureOfAMegabyteIsByteIdentical) {
    // A fixed seed gives the same bytes on every run. Random bytes include control characters,
    // which any treatment as text would alter.
    std::mt19937 random(7);
    Stream().assign(1 << 20, '\0');
    for (char& c : Stream()) c = static_cast<char>(random());
    StreamPos() = 0;
    stream.size = sizeof stream;
    stream.type = TNCT_TELNET;
    stream.Read = StreamRead;
    stream.Write = StreamWrite;
    stream.Free = StreamFree;
    DWORD size = 4096;
    // The buffer comes from the session's heap, and it must exist before the session gets the
    // connection, because StreamRead writes into it.
    stream.receive = TN_AllocReceiveBuffer(session->heap, &size, 4096);
    ASSERT_NE(stream.receive, nullptr);
    session->connection = &stream;
    // Capture starts before the first read, otherwise the first chunk would be missing from the
    // file.
    ASSERT_EQ(TN_CaptureControl(window, 1, 1, "C:\\TEST\\out.cap", 0), 1);
    while (StreamPos() < Stream().size()) ASSERT_EQ(TN_OnIdleWork(window), 1);
    EXPECT_EQ(TN_OnIdleWork(window), 0) << "nothing more to read";
    const std::string captured = Captured();
    EXPECT_EQ(captured.size(), Stream().size());
    // The plain comparison keeps a mismatch from printing two megabytes of binary data.
    EXPECT_TRUE(captured == Stream()) << "the raw bytes, before the emulator";
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_READING), 0u);
}

TEST_F(Capture, AnswerbackIsSentAsItStands) {
    PORTING_SetSetting(TNSET_ANSWERBACK, "<CR>~%abc");
    std::string sent;
    // A lambda can become a plain function pointer only if it captures nothing, so it reaches the
    // local string through a static. The pointer is good only while this test runs.
    static std::string* target;
    target = &sent;
    stream.size = sizeof stream;
    stream.type = TNCT_TELNET;
    stream.Write = [](HWND, TNCONNECTION*, const BYTE* data, int* count) {
        if (data) target->append(reinterpret_cast<const char*>(data), static_cast<size_t>(*count));
        return 1;
    };
    stream.Free = StreamFree;
    // The answer is written through the session's connection, so that must be in place before the
    // ENQ arrives.
    session->connection = &stream;
    Feed("\x05");  // ENQ
    EXPECT_EQ(sent, "<CR>~%abc") << "a host-programmed answerback runs no key macro";
}

}  // namespace
