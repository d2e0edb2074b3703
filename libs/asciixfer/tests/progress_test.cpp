// The transfer idle routine and the progress window, headless.
#include <tvasciixfer.h>

#include <connapi/connapi.h>

#include <platform/internal/gdi_support.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// The text passes through a 128-byte buffer, so anything longer comes back cut to 127 characters,
// and an item without text gives an empty string.
std::string Item(HWND w, int id) {
    char text[128] = {};
    GetDlgItemTextA(w, id, text, sizeof text);
    return text;
}

// Builds by hand what a transfer sets up (connection, progress window, instance and port), so that
// the tests can call the idle routines directly with no engine running.
class AftProgress : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CONNStartup(&wsa), 1);
        parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        ASSERT_TRUE(parent);
        h = AFT_Create(parent);
        // The window gets the instance's own Progress block, so a test can change h->Progress and
        // pass it to FTW_UpdateProgress. The handle goes into ProgressWindow just as ShowProgress
        // in transfer.cpp stores it.
        window = FTW_ShowDlg(parent, GetModuleHandleA("TVASCIIXFER.DLL"), h->Progress);
        ASSERT_TRUE(window);
        h->ProgressWindow = window;
        // The idle routines are handed only a status or a port, so Owner is what ties them to this
        // instance.
        port.Owner = h;
        // The idle routine reports a connection that is gone as an abort;
        // a connection that never connects still counts as there.
        CONNConnectionDataNoSocket b{};
        CONNInitConnectionData(2, &b);
        // A failed connect is not reported here. The tests that need the connection check
        // CONNIsValidID themselves before they go on.
        if (CONNConnect(2, &b) == 1) h->ConnectionId = b.id;
    }
    void TearDown() override {
        // The window closes before the instance goes, because it was opened on that instance's
        // Progress block.
        FTW_CloseDlg(window);
        AFT_Destroy(h);
        DestroyWindow(parent);
        CONNShutdown(&wsa);
    }
    // Names are picked by remainder: file 1 is a.bin, 2 is b.bin and 3 is c.bin. The status points
    // into the fixture for its name and port, so it must not outlive the test.
    XFER_STATUS Status(int file, int64_t bytes, int64_t size, int errors = 0) {
        XFER_STATUS s{};
        s.Port = &port;
        s.FileName = names[file % 3];
        s.FileNumber = file;
        s.Bytes = bytes;
        s.Size = size;
        s.ErrorCount = errors;
        s.Sending = 1;
        return s;
    }
    HANDLE wsa = nullptr;
    HWND parent = nullptr, window = nullptr;
    AFT_INSTANCE* h = nullptr;
    XFER_PORT port{};
    const char* names[3] = {"c.bin", "a.bin", "b.bin"};
};

TEST_F(AftProgress, EachFileOfABatchStartsItsOwnCounts) {
    ASSERT_TRUE(CONNIsValidID(h->ConnectionId)) << "the fixture made no connection to stand for the run";
    // File numbers start at 1, so the leading 0 is only a filler that lets the number serve as
    // index.
    const int64_t sizes[] = {0, 1000, 2000, 3000};
    for (int file = 1; file <= 3; ++file) {
        // The file before ended with two errors, so the "0" expected below shows that the count
        // starts again with the new file number.
        XFER_STATUS s = Status(file, 10, sizes[file], 0);
        AFT_xfer_idle_function(&s);
        EXPECT_EQ(Item(window, 110), names[file % 3]);
        EXPECT_EQ(Item(window, 113), std::to_string(sizes[file]));
        EXPECT_EQ(Item(window, 111), "0");
        EXPECT_EQ(Item(window, 112), "Sending");
        s = Status(file, 500, sizes[file], 2);
        AFT_xfer_idle_function(&s);
        EXPECT_EQ(Item(window, 111), "2");
        EXPECT_EQ(h->ErrorCount, 2);
        EXPECT_EQ(s.Status, 0);
    }
}

TEST_F(AftProgress, PercentStaysSaneForHugeFilesAndOverruns) {
    ASSERT_TRUE(CONNIsValidID(h->ConnectionId)) << "the fixture made no connection to stand for the run";
    // 3 GiB is 3221225472 bytes, more than a signed 32-bit integer holds, so the share and the
    // size text both need 64-bit arithmetic.
    const int64_t three = 3LL * 1024 * 1024 * 1024;
    XFER_STATUS s = Status(1, three / 2, three);
    AFT_xfer_idle_function(&s);
    EXPECT_EQ(h->Progress->Percent, 50);
    EXPECT_EQ(Item(window, 113), std::to_string(three));
    s = Status(1, three + 5, three);
    AFT_xfer_idle_function(&s);
    EXPECT_EQ(h->Progress->Percent, 100);
}

TEST_F(AftProgress, TimesShowMinutesAndSeconds) {
    // 125 seconds are 2 * 60 + 5, and the seconds are not padded: "2:5", not "2:05".
    FTW_SetMinSec(window, 125, 116);
    EXPECT_EQ(Item(window, 116), "2:5");
    // 25 % after 60 s leaves three minutes.
    h->Progress->Percent = 25;
    // Moving the start back stands in for a minute of waiting: 60 s for 25 % makes 240 s in all,
    // of which 180 s are left.
    h->Progress->StartTime = static_cast<int64_t>(std::time(nullptr)) - 60;
    FTW_UpdateProgress(window, h->Progress);
    EXPECT_EQ(Item(window, 117), "3:0");
    EXPECT_EQ(Item(window, 115), "25");
    // 0 % leaves the estimate as it was.
    h->Progress->Percent = 0;
    FTW_UpdateProgress(window, h->Progress);
    EXPECT_EQ(Item(window, 117), "3:0");
}

TEST_F(AftProgress, TheBarShowsTheShareInBlue) {
    h->Progress->Percent = 50;
    // No message loop runs here, so the pending paint is forced now.
    UpdateWindow(window);
    FTW_UpdateProgress(window, h->Progress);
    HWND bar = GetDlgItem(window, 104);
    platform::gdi::Pixels bar50;
    ASSERT_TRUE(platform::gdi::WindowPixels(bar, bar50));
    ASSERT_GT(bar50.width, 10);
    const int y = bar50.height / 2;
    // At 50 % the edge is in the middle, so the points at a quarter and three quarters lie clear
    // of it: in a bar 200 wide, x = 50 is filled and x = 150 is not. Blue as 0x0000FF means red is
    // in the high byte, the reverse of a COLORREF.
    EXPECT_EQ(bar50.data[static_cast<size_t>(y * bar50.width + bar50.width / 4)], 0x0000FFu);
    EXPECT_EQ(bar50.data[static_cast<size_t>(y * bar50.width + bar50.width * 3 / 4)], 0xFFFFFFu);
    platform::gdi::Pixels whole;
    ASSERT_TRUE(platform::gdi::WindowPixels(window, whole));
    EXPECT_TRUE(platform::gdi::WritePng(whole, tvtest::SandboxDir() + "/progress.png"));
}

TEST_F(AftProgress, AbortButtonRaisesTheAbort) {
    // SendMessageA returns only after the window has handled the command, so the flag can be
    // checked at once.
    SendMessageA(window, WM_COMMAND, 105, 0);
    EXPECT_EQ(Item(window, 112), "Aborting");
    EXPECT_EQ(h->AbortFlag, 1);
    // The same flag comes back in two ways: as the return value of the port routine and in the
    // Status field from the transfer routine.
    EXPECT_EQ(AFT_port_idle_function(&port), AFT_STATUS_ABORTED);
    XFER_STATUS s = Status(1, 0, 0);
    AFT_xfer_idle_function(&s);
    EXPECT_EQ(s.Status, AFT_STATUS_ABORTED);
}

TEST(AftProgressNoParent, RunsWithoutAWindow) {
    AFT_INSTANCE* h = AFT_Create(nullptr);
    EXPECT_EQ(FTW_ShowDlg(nullptr, nullptr, h->Progress), nullptr);
    XFER_PORT port{};
    port.Owner = h;
    XFER_STATUS s{};
    s.Port = &port;
    s.FileNumber = 1;
    s.Bytes = 5;
    AFT_xfer_idle_function(&s);  // no connection: reported as gone
    EXPECT_EQ(s.Status, AFT_STATUS_ABORTED);
    // The lost connection was reported in the status alone. The abort flag is still clear, so the
    // port routine has nothing to report.
    EXPECT_EQ(AFT_port_idle_function(&port), 0);
    // A port without an owner has no instance to ask and must answer 0.
    XFER_PORT orphan{};
    EXPECT_EQ(AFT_port_idle_function(&orphan), 0);
    // The stop routine is given only the Progress block, yet it has to reach the flag of the
    // instance that block belongs to.
    AFT_xfer_stop_routine(h->Progress);
    EXPECT_EQ(h->AbortFlag, 1);
    AFT_Destroy(h);
}

}  // namespace
