// The trace dialogs run headless: the log modes, the packet interval, and a
// trace start without a path that ends in the disk trace's file.
#include "../trace.h"
#include "appcfixture.h"

#include <platform/testing/controls.h>
#include <platform/testing/driver.h>

namespace {

using namespace appctest;
using namespace appclink::trace;
using platform::testing::CheckState;

// An id that the dialog lacks also gives false: GetDlgItem returns null for it, and
// IsWindowEnabled answers 0 for a null window.
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != 0; }
void ClickItem(platform::testing::Driver& drive, HWND dialog, int id) { drive.Click(GetDlgItem(dialog, id), {2, 2}); }

struct TraceDialogs : ::testing::Test {
    platform::testing::Driver drive;
    // Runs `act` on the dialog that the call opens.
    void With(const std::function<void(HWND)>& act) {
        // The closure holds its own copy of `act`, because With returns, and the caller's
        // temporary function ends, before the dialog exists. With therefore has to be called ahead
        // of the modal call whose dialog it drives.
        drive.Later(10, [act] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }
};

TEST_F(TraceDialogs, LogModesShowTheFlagsAndPlayBackExcludesBothLogs) {
    ModeChoice choice{true, false, false};
    std::string caption;
    // These checks run while ChooseModes below is still waiting for its dialog, so the locals
    // captured by reference are alive.
    With([&](HWND d) {
        caption = platform::testing::WindowText(d);
        EXPECT_EQ(CheckState(GetDlgItem(d, 101)), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(CheckState(GetDlgItem(d, 102)), static_cast<UINT>(BST_UNCHECKED));
        ClickItem(drive, d, 102);  // the window log on
        EXPECT_EQ(CheckState(GetDlgItem(d, 102)), static_cast<UINT>(BST_CHECKED));
        ClickItem(drive, d, 105);  // play back clears and disables both
        EXPECT_EQ(CheckState(GetDlgItem(d, 101)), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_EQ(CheckState(GetDlgItem(d, 102)), static_cast<UINT>(BST_UNCHECKED));
        EXPECT_FALSE(Enabled(d, 101));
        EXPECT_FALSE(Enabled(d, 102));
        ClickItem(drive, d, 101);  // disabled: nothing changes
        EXPECT_EQ(CheckState(GetDlgItem(d, 101)), static_cast<UINT>(BST_UNCHECKED));
        ClickItem(drive, d, 105);  // cleared again: the disk log comes back,
        EXPECT_TRUE(Enabled(d, 101));
        EXPECT_FALSE(Enabled(d, 102)) << "another session traces to the window";
        // Play back is ticked again before OK, so the stored choice is play back alone, although
        // the disk log was set when the dialog opened.
        ClickItem(drive, d, 105);
        ClickItem(drive, d, IDOK);
    });
    ASSERT_TRUE(ChooseModes(nullptr, choice, true, true, false));
    EXPECT_EQ(caption, "Log mode");
    EXPECT_TRUE(choice.playback);
    EXPECT_FALSE(choice.disk);
    EXPECT_FALSE(choice.window);

    // Play back elsewhere and a window trace of another session: both boxes
    // are disabled; Cancel keeps the choice as it was.
    ModeChoice kept{false, false, false};
    With([&](HWND d) {
        EXPECT_FALSE(Enabled(d, 105));
        EXPECT_FALSE(Enabled(d, 102));
        // Box 101 is clicked first so that Cancel has a change to discard; without it `kept.disk`
        // would stay false whichever button closed the dialog.
        ClickItem(drive, d, 101);
        ClickItem(drive, d, IDCANCEL);
    });
    EXPECT_FALSE(ChooseModes(nullptr, kept, false, false, false));
    EXPECT_FALSE(kept.disk);
}

TEST_F(TraceDialogs, PacketIntervalAllBlockAndNumbersThatAreNone) {
    struct Case {
        const char* name;
        int button;  // 201 All, 202 Block
        const char* from;
        const char* to;
        int answer;  // IDOK or IDCANCEL
        // The expected return value. It is false both for a rejected number, which leaves 0 to
        // 9999 in the record, and for Cancel, which leaves 7 to 8, so only the range tells the two
        // apart.
        bool on;
        // The bounds are 16 bits wide: 70000 is expected to stop at 0xFFFF (65535), not to wrap to
        // 70000 - 65536 = 4464.
        WORD first, last;
    } cases[] = {
        {"all", 201, nullptr, nullptr, IDOK, true, 0, 60000},
        {"block", 202, "5", "20", IDOK, true, 5, 20},
        {"empty to", 202, "5", "", IDOK, false, 0, 9999},
        {"not a number", 202, "x", "20", IDOK, false, 0, 9999},
        {"beyond 16 bits", 202, "1", "70000", IDOK, true, 1, 0xFFFF},
        {"cancel", 202, "1", "2", IDCANCEL, false, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        APPC_SESSION r{};
        // No case but Cancel expects 7 or 8, so these values show both that the edit fields are
        // filled from the record and that Cancel leaves it alone.
        r.playFirst = 7;
        r.playLast = 8;
        std::string caption, from, to;
        // Both start with the failing value, so the checks after the call also fail if the
        // callback never ran.
        bool blockOffAtStart = false, allChecked = false;
        With([&](HWND d) {
            caption = platform::testing::WindowText(d);
            from = platform::testing::WindowText(GetDlgItem(d, 103));
            to = platform::testing::WindowText(GetDlgItem(d, 104));
            allChecked = CheckState(GetDlgItem(d, 201)) == BST_CHECKED;
            // Sampled before the button click, since choosing Block enables the fields.
            blockOffAtStart = !Enabled(d, 103) && !Enabled(d, 104) && !Enabled(d, 203) && !Enabled(d, 204);
            ClickItem(drive, d, c.button);
            EXPECT_EQ(Enabled(d, 103), c.button == 202);
            // A null pointer leaves the text that the dialog put there. In the "all" case the
            // fields still hold 7 and 8, yet the result is 0 to 60000, so it does not come from
            // them.
            if (c.from) SetDlgItemTextA(d, 103, c.from);
            if (c.to) SetDlgItemTextA(d, 104, c.to);
            ClickItem(drive, d, c.answer);
        });
        EXPECT_EQ(ChooseInterval(nullptr, r), c.on);
        EXPECT_EQ(caption, "Packets Interval");
        EXPECT_EQ(from, "7");
        EXPECT_EQ(to, "8");
        EXPECT_TRUE(allChecked);
        EXPECT_TRUE(blockOffAtStart);
        EXPECT_EQ(r.playFirst, c.first);
        EXPECT_EQ(r.playLast, c.last);
    }
}

class TraceModesOfASession : public AppcTest {};

TEST_F(TraceModesOfASession, ADiskTraceChosenInTheDialogsGoesToTheSavedFile) {
    StartHost("allocate\n");
    Activate(0);
    platform::testing::Driver drive;
    std::string title;
    // Answers the first dialog, the log modes: ticks the disk log and presses OK.
    drive.Later(10, [&] {
        HWND d = GetActiveWindow();
        ASSERT_NE(d, nullptr);
        drive.Click(GetDlgItem(d, 101), {2, 2});
        drive.Click(GetDlgItem(d, IDOK), {2, 2});
    });
    // Both callbacks find their dialog as the active window, so this one has to fire after the
    // first dialog has closed and the file dialog has opened; hence the much longer delay.
    drive.Later(500, [&] {
        HWND d = GetActiveWindow();
        ASSERT_NE(d, nullptr);
        title = platform::testing::WindowText(d);
        SetDlgItemTextA(d, edt1, "C:\\MODES");  // the default extension is added
        // Posted, not sent, so that this callback returns before the dialog handles OK and closes.
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) { r->logPath[0] = '\0'; });
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    // The record may not be known yet on the first polls, so it is tested for null before its flag
    // is read.
    ASSERT_TRUE(drive.Until([] { return tvds5250sim::Record(0) && tvds5250sim::Record(0)->traceDisk == 1; }, 5000));
    EXPECT_EQ(title, "Save Debug File");
    EXPECT_STREQ(tvds5250sim::Record(0)->tracePath, "C:\\MODES.log");
    const std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/MODES.log");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(file.rfind("; Current date is (mm/dd/yy): ", 0), 0u) << file;
    Deactivate(0);
}

}  // namespace
