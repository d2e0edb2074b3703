// Waits and data taps against test terminals in this process.
#include "testterminal.h"

#include <tvipc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using atapitest::TestTerminal;

namespace {

constexpr UINT kNotify = WM_USER + 70;

struct Read {
    int answer, count;
    std::string bytes;
};
// The window procedure gets no pointer to the test, so settings and results pass through these
// globals. A test that depends on them has to reset them before it feeds data.
std::vector<Read> g_reads;
int g_notices = 0;
int g_readSize = 10;
// Picks which of the two read functions the procedure calls.
bool g_readInside = false;

LRESULT CALLBACK ClientProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kNotify) {
        ++g_notices;
        // Reads a chunk piece by piece. The -1 that says more bytes remain has the same value as
        // ATAPI_ERR_ARGUMENT, so that answer continues the loop and another one ends it. The limit
        // of 10 stops it if the answer really is an error.
        for (int i = 0; i < 10; ++i) {
            char buffer[64] = {};
            int count = -1;
            const int r = g_readInside ? ATAPITelnetDataGetInternal(h, buffer, g_readSize, &count, 1)
                                       : ATAPITelnetDataGet(h, buffer, g_readSize, &count);
            // `count` starts at -1 and may be left so; without the lower bound it would turn into
            // a huge length.
            g_reads.push_back({r, count, std::string(buffer, static_cast<std::size_t>(std::max(count, 0)))});
            if (r != ATAPI_ERR_ARGUMENT) break;
        }
        return 0;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// The class is registered once, but each call makes a new window, which the test destroys.
HWND Client() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = "AtapiTestClient";
        wc.hInstance = GetModuleHandleA(nullptr);
        return RegisterClassA(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExA(0, "AtapiTestClient", "client", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Makes a wait in the usual order: the handle first, since registering the tap takes it, then the
// targets. Their order matters, because ATAPIWaitForText answers with a target's index.
int Wait(TestTerminal& terminal, HWND client, std::initializer_list<const char*> targets) {
    const int h = ATAPIWaitCreate(terminal.window());
    EXPECT_GT(h, 0);
    EXPECT_EQ(ATAPITelnetDataRegister(terminal.window(), client, 0, 0, 0, h), 0);
    for (const char* t : targets) EXPECT_EQ(ATAPIWaitAddLine(h, t, 0), 0) << t;
    return h;
}

TEST(Waits, TargetArrivesInOneChunkOrSplit) {
    TestTerminal terminal;
    HWND client = Client();
    const int h = Wait(terminal, client, {"login:", "Password:"});
    EXPECT_TRUE(terminal.tapOn) << "registering switches the terminal's tap on";
    EXPECT_EQ(ATAPIWaitForText(h), -1);
    // The target is cut in two: "log" ends this chunk and "in: " starts the next. The wait has to
    // keep the tail of what it saw to match across the border.
    terminal.Receive("Welcome\r\nlog");
    EXPECT_EQ(ATAPIWaitForText(h), -1);
    terminal.Receive("in: ");
    EXPECT_EQ(ATAPIWaitForText(h), 0);
    EXPECT_EQ(ATAPIWaitForText(h), -1) << "the wait looks again";
    terminal.Receive("Password:");
    // "Password:" was added second, hence index 1.
    EXPECT_EQ(ATAPIWaitForText(h), 1);

    EXPECT_EQ(ATAPIWaitEnd(h), 0);
    // The number of requests is noted to show that the library itself refuses an ended handle,
    // without asking the terminal again.
    const std::size_t sent = terminal.requests.size();
    EXPECT_EQ(ATAPIWaitEnd(h), ATAPI_ERR_HANDLE);
    EXPECT_EQ(terminal.requests.size(), sent) << "a second end sends nothing";
    EXPECT_EQ(ATAPIWaitForText(h), ATAPI_ERR_HANDLE);
    // Ending the wait leaves the tap record in place, so it can still be removed, but just once.
    EXPECT_EQ(ATAPITelnetDataUnregister(client, h), 0);
    EXPECT_EQ(ATAPITelnetDataUnregister(client, h), ATAPI_ERR_ARGUMENT);
    DestroyWindow(client);
}

TEST(Waits, HandlesAreUniqueAlsoBeforeRegistration) {
    for (bool registerFirst : {true, false}) {
        TestTerminal one("AA"), two("AB");
        // Both terminals are made to hand out the same id, so the library has to tell them apart
        // by giving the second another handle.
        one.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 1);
        two.Answer(WM_ATAPI_REQUEST, ATAPI_REQ_WAITCREATE, 1);
        HWND client = Client();
        const int first = ATAPIWaitCreate(one.window());
        EXPECT_EQ(first, 1);
        if (registerFirst) {
            ASSERT_EQ(ATAPITelnetDataRegister(one.window(), client, 0, 0, 0, first), 0);
        }
        const int second = ATAPIWaitCreate(two.window());
        // The counter goes on from the first round.
        EXPECT_EQ(second, registerFirst ? 3002 : 3003) << registerFirst;
        // In the second round this is the first registration of the two, so the clash had to be
        // noticed when the handles were made and not from the tap table.
        EXPECT_EQ(ATAPITelnetDataRegister(two.window(), client, 0, 0, 0, second), 0);
        if (!registerFirst) {
            ASSERT_EQ(ATAPITelnetDataRegister(one.window(), client, 0, 0, 0, first), 0);
        }
        EXPECT_EQ(ATAPITelnetDataRegister(one.window(), client, 0, 0, 0, first), ATAPI_ERR_ARGUMENT)
            << "a handle once per tap";
        // The cleanup matters to the next round, which expects handle 1 to be free again.
        ATAPIWaitEnd(first);
        ATAPIWaitEnd(second);
        ATAPITelnetDataUnregister(client, first);
        ATAPITelnetDataUnregister(client, second);
        DestroyWindow(client);
    }
}

TEST(Waits, MarkersStripNulsForThatTerminalOnlyAndLeaveTheCallersBytes) {
    TestTerminal stripped("AA"), plain("AB");
    HWND client = Client();
    const int a = Wait(stripped, client, {"login:"});
    const int b = Wait(plain, client, {"login:"});
    // A marker answers 1 where a target answers 0, and takes no index: "login:" is still found as
    // 0 below.
    EXPECT_EQ(ATAPIWaitAddLine(a, ATAPI_MARK_STARTNOZERO, 0), 1);
    // Seven bytes with a NUL after "lo". The length is passed explicitly throughout, since a plain
    // C string would end there.
    static const char chunk[] = "lo\0gin:";
    stripped.Receive(std::string(chunk, 7));
    plain.Receive(std::string(chunk, 7));
    EXPECT_EQ(ATAPIWaitForText(a), 0);
    EXPECT_EQ(ATAPIWaitForText(b), -1);
    // A literal fed straight to the wait is not written to.
    EXPECT_EQ(ATAPIWaitSendData(a, chunk, 7), 0);
    EXPECT_EQ(ATAPIWaitForText(a), 0);
    EXPECT_EQ(std::string(chunk, 7), std::string("lo\0gin:", 7));

    // Once the marker is revoked, the same chunk no longer matches, because the NUL again splits
    // the word.
    EXPECT_EQ(ATAPIWaitAddLine(a, ATAPI_MARK_STOPNOZERO, 0), 1);
    stripped.Receive(std::string(chunk, 7));
    EXPECT_EQ(ATAPIWaitForText(a), -1);
    DestroyWindow(client);
}

// Three taps on one terminal, with the one between the others removed; the records around the gap
// must both still be served.
TEST(Taps, RemovingTheMiddleTapKeepsTheLaterOnesFed) {
    TestTerminal terminal;
    HWND clients[3] = {Client(), Client(), Client()};
    int handles[3];
    for (int i = 0; i < 3; ++i) handles[i] = Wait(terminal, clients[i], {"ready"});
    ASSERT_EQ(ATAPITelnetDataUnregister(clients[1], handles[1]), 0);
    terminal.Receive("ready");
    EXPECT_EQ(ATAPIWaitForText(handles[0]), 0);
    // The wait was not ended, yet its handle is gone: unregistering the tap is enough to make it
    // unknown.
    EXPECT_EQ(ATAPIWaitForText(handles[1]), ATAPI_ERR_HANDLE);
    EXPECT_EQ(ATAPIWaitForText(handles[2]), 0);
    for (HWND c : clients) DestroyWindow(c);
}

TEST(Taps, NotificationsReadTheChunkInPiecesAndANulFirstChunkCounts) {
    for (bool inside : {false, true}) {
        TestTerminal terminal;
        HWND client = Client();
        const int h = Wait(terminal, client, {"x"});
        // A second tap beside the wait's: it has a message to be notified with and -1 in place of
        // a wait handle.
        ASSERT_EQ(ATAPITelnetDataRegister(terminal.window(), client, kNotify, 7, 0, -1), 0);
        g_reads.clear();
        g_notices = 0;
        g_readInside = inside;
        g_readSize = 10;
        const std::string chunk = "0123456789abcdefghijKLMNO";
        terminal.Receive(chunk);
        // 25 bytes read 10 at a time take three reads of 10, 10 and 5. The first two answer -1 for
        // more to come, the last 0.
        ASSERT_EQ(g_reads.size(), 3u) << inside;
        EXPECT_EQ(g_reads[0].answer, -1);
        EXPECT_EQ(g_reads[0].bytes, "0123456789");
        EXPECT_EQ(g_reads[1].answer, -1);
        EXPECT_EQ(g_reads[1].bytes, "abcdefghij");
        EXPECT_EQ(g_reads[2].answer, 0);
        EXPECT_EQ(g_reads[2].bytes, "KLMNO");

        g_reads.clear();
        terminal.Receive(std::string("\0x", 2));
        // One notice per chunk: the counter was not reset with the reads, so this is the second.
        EXPECT_EQ(g_notices, 2);
        EXPECT_EQ(ATAPIWaitForText(h), 0) << "a chunk starting with NUL reaches waits";

        // Unregistering with -1 only silences the tap.
        ASSERT_EQ(ATAPITelnetDataUnregister(client, -1), 0);
        terminal.Receive("more");
        EXPECT_EQ(g_notices, 2);
        DestroyWindow(client);
    }
}

TEST(Taps, UndeliveredReadsAndBadWindows) {
    HWND client = Client();
    char buffer[16];
    // An arbitrary start value that shows whether a failed read writes to the count.
    int count = 77;
    EXPECT_EQ(ATAPITelnetDataGet(client, buffer, 10, &count), ATAPI_ERR_WINDOW) << "no tap of this client";
    {
        TestTerminal terminal;
        ASSERT_EQ(ATAPITelnetDataRegister(terminal.window(), client, kNotify, 0, 0, -1), 0);
        // The tap record still names the terminal, but its window no longer takes requests, so the
        // read fails in delivery and not in the lookup.
        UnRegisterClient(terminal.window());
        EXPECT_EQ(ATAPITelnetDataGet(client, buffer, 10, &count), ATAPI_ERR_UNDELIVERED);
        EXPECT_EQ(count, 77);
    }
    EXPECT_EQ(ATAPITelnetDataGet(client, nullptr, 10, &count), ATAPI_ERR_ARGUMENT);
    EXPECT_EQ(ATAPITelnetDataRegister(nullptr, client, 0, 0, 0, -1), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIWaitCreate(nullptr), ATAPI_ERR_WINDOW);
    EXPECT_EQ(ATAPIIncomingData(client, nullptr, 5), 0);
    DestroyWindow(client);
}

// A record is dropped once both its client and its terminal window are gone. The test fills the
// table and takes away one side at a time to show that neither alone makes room.
TEST(Taps, AFullTableTakesNewRecordsOnceDeadOnesLeave) {
    TestTerminal live("AA");
    HWND late = Client();
    std::vector<HWND> clients;
    {
        TestTerminal doomed("AB");
        for (int i = 0; i < ATAPI_MAX_TAPS; ++i) {
            clients.push_back(Client());
            ASSERT_EQ(ATAPITelnetDataRegister(doomed.window(), clients.back(), kNotify, 0, 0, -1), 0) << i;
        }
        EXPECT_EQ(ATAPITelnetDataRegister(live.window(), late, kNotify, 0, 0, -1), ATAPI_ERR_ARGUMENT);
        DestroyWindow(clients[0]);
        EXPECT_EQ(ATAPITelnetDataRegister(live.window(), late, kNotify, 0, 0, -1), ATAPI_ERR_ARGUMENT)
            << "its terminal still lives";
    }
    // The doomed terminal has just been destroyed at the end of the block. Of its records, the
    // first alone has lost its client too, so one place is free and `late` takes it.
    EXPECT_EQ(ATAPITelnetDataRegister(live.window(), late, kNotify, 0, 0, -1), 0)
        << "the record whose windows are both gone left";
    HWND another = Client();
    // The other records still have living clients, so the table is full again until those windows
    // are destroyed below.
    EXPECT_EQ(ATAPITelnetDataRegister(live.window(), another, kNotify, 0, 0, -1), ATAPI_ERR_ARGUMENT);
    for (HWND c : clients) DestroyWindow(c);
    EXPECT_EQ(ATAPITelnetDataRegister(live.window(), another, kNotify, 0, 0, -1), 0);
    DestroyWindow(another);
    DestroyWindow(late);
}

}  // namespace
