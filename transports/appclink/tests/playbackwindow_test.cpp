// Play back from the Log mode dialog: a session traced to disk against the
// scripted partner, disconnected when the user agrees, its trace file loaded
// and played into the data-stream stand-in by Next, Animate and fast mode on
// the simulated clock, and ended by Close, by request 7 and by the
// session's end. And the window trace chosen in the same dialog.
#include "../trace.h"
#include "appcfixture.h"

#include <logframe.h>

#include <platform/testing/controls.h>
#include <platform/testing/driver.h>

namespace {

using namespace appctest;

// Control ids of the Play Back window, used both with GetDlgItem and as the id in WM_COMMAND. They
// must match the window's own: with a wrong id GetDlgItem finds no control, IsWindowEnabled then
// answers no, and a check that a button is greyed would pass for the wrong reason.
constexpr int kNext = 106, kFast = 107, kAnimate = 108, kClose = 109, kList = 111;

// The session record holds window handles as 32-bit DWORDs. Going through UINT_PTR widens the
// value with zeros before it becomes a pointer, and a stored 0 comes out as a null handle.
HWND AsWindow(DWORD value) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(value)); }
bool On(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != 0; }
std::string TextOf(HWND window, int id) { return platform::testing::WindowText(GetDlgItem(window, id)); }

// Splits at CR LF and drops the line ends. "a\r\nb" gives "a" and "b"; a line end that closes the
// text adds no empty last line, while an empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find("\r\n", at);
        // The last line may lack its line end. Taking the text's size as the end puts `at` two
        // past it, which stops the loop.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Four received packets (DATA, DATACOMPLETE, DATA, RECEIVEDSEND), then one sent.
constexpr char kScript[] =
    "allocate\ndata C1C2C3C4 what=0\ndata C5 what=1\ndata C6C7 what=0\ndata D1D2 what=6\nexpect-data F1F2\n";

// Fixture for the dialog tests. The usual order is TracedSession for a trace file and live
// reference calls, ChoosePlayBack to get through the dialogs, then Press on the window found
// through the session record. Message boxes are answered from `answer` and collected in `boxes`,
// so a test can check which questions were asked as well as what followed.
class PlayBackTest : public AppcTest {
protected:
    void SetUp() override {
        AppcTest::SetUp();
        drive.AnswerMessageBoxes([this](const platform::user::MessageBoxRecord& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    // The answering function stays in place while the base class ends its sessions, so a box
    // raised then still gets an answer. It has to be removed afterwards because it captures this
    // fixture, which is about to be destroyed.
    void TearDown() override {
        AppcTest::TearDown();
        drive.AnswerMessageBoxes(nullptr);
    }
    // Looks the record up anew at each call. It can be null until the session has had its first
    // request, which is why the waits test R() itself before they read a field.
    APPC_SESSION* R() { return tvds5250sim::Record(0); }
    // A session connected with the trace on disk in C:\R.LOG, its four
    // packets received and one sent.
    void TracedSession() {
        StartHost(kScript);
        Activate(0);
        // One request has two uses, told apart by logPath: with a path in it the disk trace starts
        // there without a dialog, and with an empty one, as ChoosePlayBack queues it, the Log mode
        // dialog opens.
        tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) {
            std::memset(r->logPath, 0, sizeof r->logPath);
            std::strcpy(r->logPath, "C:\\R.LOG");
        });
        PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
        // The trace has to be on before Connect, otherwise the allocation and the first packets
        // would be missing from the file that is played later.
        ASSERT_TRUE(Pump([&] { return R() && R()->traceDisk == 1; }));
        Connect(0);
        ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 4; }));
        // The script's last data line carries what=6, which passes the turn to this side. Sending
        // before the state has changed would be out of turn.
        ASSERT_TRUE(Pump([&] { return R()->convState == APPC_STATE_SEND; }));
        Send(0, {0xF1, 0xF2}, false);
        // Waits until the partner has seen the send, so that the packet belongs to the finished
        // session before a test goes on to disconnect it.
        ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
            return CountEvents(e, appchost::EventKind::Send) == 1;
        }));
        // Kept as the reference the played packets are compared with. It is filled last: a failed
        // ASSERT above leaves just this function, not the test, and `live` then stays empty, which
        // the caller can check.
        live = tvds5250sim::CallsOf("ProcessLuLuData");
    }
    // The Log mode dialog with Play Back, the whole interval, and `file` in
    // the "Load Play Back File" dialog (none: the dialog is not expected).
    void ChoosePlayBack(const char* file) {
        // The answers are scheduled before the request is posted, at 10, 100 and 200 ms of the
        // simulated clock, in the order in which the dialogs appear. Each step acts on whatever
        // window is active at its time, so a dialog added or dropped in between would receive the
        // wrong answer.
        drive.Later(10, [this] {
            HWND d = GetActiveWindow();
            ASSERT_NE(d, nullptr);
            drive.Click(GetDlgItem(d, 105), {2, 2});
            drive.Click(GetDlgItem(d, IDOK), {2, 2});
        });
        drive.Later(100, [this] {
            HWND d = GetActiveWindow();
            ASSERT_NE(d, nullptr);
            intervalCaption = platform::testing::WindowText(d);
            drive.Click(GetDlgItem(d, IDOK), {2, 2});
        });
        // A null `file` schedules no third step, so a file dialog that appeared against
        // expectation would go unanswered. An empty name cancels the dialog, and any other name is
        // typed in and confirmed.
        if (file) {
            drive.Later(200, [this, file] {
                HWND d = GetActiveWindow();
                ASSERT_NE(d, nullptr);
                openTitle = platform::testing::WindowText(d);
                if (!*file) {
                    // Posted and not sent, so the dialog closes from its own message loop after
                    // this step has returned.
                    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
                    return;
                }
                SetDlgItemTextA(d, edt1, file);
                PostMessageA(d, WM_COMMAND, IDOK, 0);
            });
        }
        // Counts how often the trace request has been fetched, taken from the simulator's log of
        // ProcessGetStatus calls. It does not touch the session record, so it also works when the
        // session ends while a dialog is open.
        auto asked = [] {
            int n = 0;
            for (const auto& c : tvds5250sim::CallsOf("ProcessGetStatus")) n += c.request == APPC_REQ_TRACE_START;
            return n;
        };
        // A test may have started a trace with the same request already, as TracedSession does, so
        // the wait looks for growth over this count and not for a fixed number.
        const int before = asked();
        tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) { r->logPath[0] = '\0'; });
        PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
        // Both halves are needed. Before the request is fetched no dialog is open either, so
        // waiting for a closed dialog alone would succeed at once, before anything had happened.
        ASSERT_TRUE(drive.Until([&] { return asked() > before && !appclink::trace::DialogOpen(); }, 5000));
        drive.Idle();
    }
    // Includes the packets of the live session, so tests take the count before they play and
    // compare differences.
    std::size_t Handed() { return tvds5250sim::CallsOf("ProcessLuLuData").size(); }
    // At least one packet must have been handed on before this is called, since back() of an empty
    // list is undefined.
    tvds5250sim::Call LastHanded() { return tvds5250sim::CallsOf("ProcessLuLuData").back(); }
    // Sends the command straight to the window with notification code 0, the code of a button
    // click. The button itself is not involved, so a press gets through even when it is greyed;
    // whether it is enabled has to be checked separately with On.
    void Press(HWND window, int id) {
        SendMessageA(window, WM_COMMAND, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
        drive.Idle();
    }
    // `first` is an index into the log of all simulator calls, not of the status calls. Callers
    // note Calls().size() just before an action, and so get the statuses that action caused; with
    // nothing logged since, the result is empty.
    std::vector<int> StatusesFrom(std::size_t first) {
        std::vector<int> out;
        const Calls calls = tvds5250sim::Calls();
        for (std::size_t i = first; i < calls.size(); ++i)
            if (calls[i].function == "ProcessStatus") out.push_back(calls[i].code);
        return out;
    }

    platform::testing::Driver drive;
    std::vector<platform::user::MessageBoxRecord> boxes;
    // Read at the moment a box appears, so a test can change it at any time before the dialogs
    // run.
    int answer = IDOK;
    Calls live;
    // Set by the scheduled steps of ChoosePlayBack. Both stay empty if their dialog step never
    // ran, so comparing them also proves that the dialog came up.
    std::string intervalCaption, openTitle;
};

TEST_F(PlayBackTest, ATracedSessionIsDisconnectedAndItsReceivedPacketsPlayedInOrder) {
    TracedSession();
    ASSERT_EQ(live.size(), 4u);
    // Noted after the connect, so that the connect's own status calls stay out of the order
    // checked below.
    const std::size_t before = tvds5250sim::Calls().size();
    ChoosePlayBack("C:\\R.LOG");
    EXPECT_EQ(intervalCaption, "Packets Interval");
    EXPECT_EQ(openTitle, "Load Play Back File");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Are you sure you want to disconnect from host ?");
    EXPECT_EQ(boxes[0].caption, "term5250");
    ASSERT_EQ(R()->playback, 1);
    HWND play = AsWindow(R()->traceWindow);
    ASSERT_TRUE(IsWindow(play));
    EXPECT_EQ(platform::testing::WindowText(play), "Play Back");
    EXPECT_TRUE(IsWindowVisible(play));
    EXPECT_NE(R()->playbackFile, 0u);
    EXPECT_EQ(R()->traceDisk, 0) << "play back excludes the traces";
    EXPECT_EQ(R()->convState, APPC_STATE_RESET);
    // The partner's side confirms that the conversation was really ended, beyond the state shown
    // in the local record.
    EXPECT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, appchost::EventKind::Deallocate) == 1;
    }));
    // Disconnected (152), then the data-stream side starts again (151, indication 10).
    const Calls calls = tvds5250sim::Calls();
    std::vector<std::string> order;
    for (std::size_t i = before; i < calls.size(); ++i) {
        if (calls[i].function == "ProcessStatus") order.push_back(std::to_string(calls[i].code));
        if (calls[i].function == "ProcessDataInit") order.push_back("init");
        if (calls[i].function == "ProcessStatus" && calls[i].code == APPC_ST_CONNECTED) {
            EXPECT_EQ(calls[i].indication, 10);
            EXPECT_EQ(calls[i].reason, 0);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"152", "init", "151"}));
    EXPECT_EQ(R()->lastRequest, 0);
    // The packets of the traced session had raised this counter; the play back begins with it at
    // 0.
    EXPECT_EQ(R()->serial, 0);
    EXPECT_TRUE(On(play, kNext));
    EXPECT_TRUE(On(play, kAnimate));
    EXPECT_TRUE(On(play, kFast));

    // Next hands one received packet at a time, as it came, with the data
    // code of the "What" line before it; sent packets are only listed.
    const std::size_t start = Handed();
    // The script's what values 0, 1, 0 and 6 were traced by name in the "What" lines and come back
    // as the codes 2, 3, 2 and 7.
    const int codes[] = {2, 3, 2, 7};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Press(play, kNext);
        ASSERT_EQ(Handed(), start + i + 1);
        const tvds5250sim::Call c = LastHanded();
        EXPECT_EQ(c.data, live[i].data);
        EXPECT_EQ(c.length, live[i].length);
        EXPECT_EQ(c.code, codes[i]);
        EXPECT_EQ(R()->receiveLength, live[i].length);
        EXPECT_EQ(R()->replayWord, 0u);
    }
    const std::vector<std::string> listed = platform::testing::ListItems(GetDlgItem(play, kList));
    EXPECT_TRUE(std::any_of(listed.begin(), listed.end(), [](const std::string& l) {
        return l.rfind("recv(socket: 0, len: 4, time: ", 0) == 0;
    }));
    for (const std::string& l : listed) EXPECT_LE(l.size(), appclink::trace::kLineWidth);
    // The sent packet ends the file: listed, nothing handed, and the next
    // step starts from the first packet again.
    Press(play, kNext);
    EXPECT_EQ(Handed(), start + 4);
    const std::vector<std::string> after = platform::testing::ListItems(GetDlgItem(play, kList));
    const auto sent = std::find_if(after.begin(), after.end(), [](const std::string& l) {
        return l.rfind("send(socket: 0, len: 2, time: ", 0) == 0;
    });
    ASSERT_NE(sent, after.end());
    // The dump is expected in the item after the header, so that item must exist before sent[1] is
    // read.
    ASSERT_NE(sent + 1, after.end());
    EXPECT_EQ(sent[1].substr(0, 6), "F1 F2 ");
    Press(play, kNext);
    // Four packets and a step that reached the end came before, so the fifth packet handed on is
    // the first one of the file again.
    ASSERT_EQ(Handed(), start + 5);
    EXPECT_EQ(LastHanded().data, live[0].data);

    // Animate: one packet a tick of the 1-second timer.
    Press(play, kAnimate);
    EXPECT_EQ(TextOf(play, kAnimate), "&Still");
    EXPECT_FALSE(On(play, kNext));
    EXPECT_FALSE(On(play, kFast));
    // One second of simulated time is one tick. Animate goes on where Next stopped: Next had
    // handed live[0], so this tick hands live[1].
    drive.Advance(1000);
    EXPECT_EQ(Handed(), start + 6);
    EXPECT_EQ(LastHanded().data, live[1].data);
    // The same button ends the mode it started. Its caption goes back and the other buttons are
    // enabled again.
    Press(play, kAnimate);
    EXPECT_EQ(TextOf(play, kAnimate), "&Animate");
    EXPECT_TRUE(On(play, kNext));
    drive.Advance(1000);
    EXPECT_EQ(Handed(), start + 6) << "still: the timer hands nothing";

    // Fast mode: three a tick, from the first packet after the end.
    Press(play, kNext);  // live[2]
    Press(play, kNext);  // live[3]
    Press(play, kNext);  // the end
    EXPECT_EQ(Handed(), start + 8);
    Press(play, kFast);
    EXPECT_EQ(TextOf(play, kFast), "&Pause");
    EXPECT_FALSE(On(play, kNext));
    EXPECT_FALSE(On(play, kAnimate));
    // The end was just reached, so the tick starts over and hands live[0], live[1] and live[2] in
    // one go: the count goes from start + 8 to start + 11, and the last packet is live[2].
    drive.Advance(1000);
    ASSERT_EQ(Handed(), start + 11);
    EXPECT_EQ(LastHanded().data, live[2].data);
    Press(play, kFast);
    EXPECT_EQ(TextOf(play, kFast), "&>>");
    EXPECT_TRUE(On(play, kNext));

    // Close: status 152, the window and the file gone, play back off.
    const std::size_t closing = tvds5250sim::Calls().size();
    Press(play, kClose);
    EXPECT_FALSE(IsWindow(play));
    EXPECT_EQ(StatusesFrom(closing), std::vector<int>{APPC_ST_DISCONNECTED});
    EXPECT_EQ(R()->playback, 0);
    EXPECT_EQ(R()->traceWindow, 0u);
    EXPECT_EQ(R()->playbackFile, 0u);
    EXPECT_EQ(R()->lastRequest, R()->request);

    // Again, not connected now: no question; request 7 ends it with 146.
    ChoosePlayBack("C:\\R.LOG");
    // Still the one box from the first play back: that one had already disconnected the session,
    // so there is nothing to ask about.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(R()->playback, 1);
    play = AsWindow(R()->traceWindow);
    const std::size_t requested = tvds5250sim::Calls().size();
    Request(0, APPC_REQ_DISCONNECT);
    // The request is taken up while messages are pumped, so the test waits for the window to go
    // before it reads the statuses.
    ASSERT_TRUE(drive.Until([&] { return !IsWindow(play); }, 2000));
    EXPECT_EQ(StatusesFrom(requested), std::vector<int>{146});
    EXPECT_EQ(R()->playback, 0);
    EXPECT_EQ(R()->lastRequest, APPC_REQ_DISCONNECT);

    // Command 113 itself ends it with 146 too.
    ChoosePlayBack("C:\\R.LOG");
    ASSERT_EQ(R()->playback, 1);
    play = AsWindow(R()->traceWindow);
    const std::size_t commanded = tvds5250sim::Calls().size();
    // SendMessageA returns after the window has handled the command, so the results can be checked
    // without a wait.
    SendMessageA(play, WM_COMMAND, 113, 0);
    EXPECT_FALSE(IsWindow(play));
    EXPECT_EQ(StatusesFrom(commanded), std::vector<int>{146});
    EXPECT_EQ(R()->playback, 0);

    // And the session's end ends a play back first, with 146.
    ChoosePlayBack("C:\\R.LOG");
    ASSERT_EQ(R()->playback, 1);
    play = AsWindow(R()->traceWindow);
    const std::size_t ending = tvds5250sim::Calls().size();
    DWORD out = 1;
    EXPECT_EQ(DesactConnDll(0, &out), 1);
    // The session was ended directly and not with the fixture's Deactivate, so the test clears the
    // fixture's window slot itself. From here on the checks use the window handle and the call
    // log, and no longer the record.
    windows_[0] = nullptr;
    EXPECT_FALSE(IsWindow(play));
    const std::vector<int> statuses = StatusesFrom(ending);
    ASSERT_FALSE(statuses.empty());
    // Further statuses may follow from ending the session itself; what matters is that the play
    // back's 146 comes first.
    EXPECT_EQ(statuses[0], 146);
    tvds5250sim::Forget(0);
}

TEST_F(PlayBackTest, CancellingTheDisconnectQuestionLeavesTheSessionConnected) {
    TracedSession();
    // Set after the traced session is up, so that the refusal applies to the disconnect question
    // alone. With it no file dialog may appear, hence the null file below.
    answer = IDCANCEL;
    const std::size_t before = tvds5250sim::Calls().size();
    ChoosePlayBack(nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(R()->playback, 0);
    EXPECT_EQ(R()->traceWindow, 0u);
    EXPECT_EQ(R()->playbackFile, 0u);
    EXPECT_EQ(R()->lastRequest, APPC_REQ_CONN_ACTIVE);
    EXPECT_NE(R()->convState, APPC_STATE_RESET);
    EXPECT_TRUE(StatusesFrom(before).empty());
    // Counted over the whole test: the live connection makes no such call, so one here would mean
    // that the data-stream side had been restarted for a play back.
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessDataInit").size(), 0u);
}

// Connected but without the send turn, the disconnect cannot end the
// conversation at once: status 16 says so, and the play back starts.
TEST_F(PlayBackTest, ADisconnectThatMustWaitForTheTurnIsStatus16) {
    // The script sends one packet and never gives the turn, which leaves this side in the receive
    // state asserted below.
    StartHost("allocate\ndata C1C2 what=1\n");
    Activate(0);
    tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) {
        std::memset(r->logPath, 0, sizeof r->logPath);
        std::strcpy(r->logPath, "C:\\T.LOG");
    });
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    ASSERT_TRUE(Pump([&] { return R() && R()->traceDisk == 1; }));
    Connect(0);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    ASSERT_EQ(R()->convState, APPC_STATE_RECEIVE);
    const std::size_t before = tvds5250sim::Calls().size();
    ChoosePlayBack("C:\\T.LOG");
    ASSERT_EQ(boxes.size(), 1u);
    std::vector<int> statuses = StatusesFrom(before);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses[0], 16);
    // Status 16 does not stop the play back: the connected status that starts it follows while the
    // conversation is still open.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), APPC_ST_CONNECTED), statuses.end());
    EXPECT_EQ(R()->playback, 1);
    // The conversation ends once the partner gives the turn (the polls go on).
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, appchost::EventKind::Deallocate) == 1;
    }));
    // Collects the statuses afresh at each poll, because 152 arrives later, once the delayed
    // deallocation is through.
    ASSERT_TRUE(Pump([&] {
        statuses = StatusesFrom(before);
        return std::find(statuses.begin(), statuses.end(), APPC_ST_DISCONNECTED) != statuses.end();
    }));
    Press(AsWindow(R()->traceWindow), kNext);
    EXPECT_EQ(LastHanded().data, (std::vector<std::uint8_t>{0xC1, 0xC2}));
}

TEST_F(PlayBackTest, ACancelledFileDialogLeavesPlayBackOff) {
    StartHost("allocate\n");
    Activate(0);
    Request(0, 0);
    // Activated but not connected. The record has to exist, since the checks below read it through
    // R().
    ASSERT_TRUE(Pump([&] { return R() != nullptr; }));
    ChoosePlayBack("");
    EXPECT_EQ(openTitle, "Load Play Back File");
    EXPECT_TRUE(boxes.empty()) << "not connected: nothing asked";
    EXPECT_EQ(R()->playback, 0);
    EXPECT_EQ(R()->playbackFile, 0u);
    EXPECT_EQ(R()->traceWindow, 0u);
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessDataInit").size(), 0u);
}

// Nothing to play: a file without packets greys the buttons at once; one
// with sent packets only, at the first step that finds nothing to hand on.
TEST_F(PlayBackTest, AFileWithNothingToPlayGreysItsButtons) {
    StartHost("allocate\n");
    Activate(0);
    Request(0, 0);
    ASSERT_TRUE(Pump([&] { return R() != nullptr; }));
    using appclink::trace::Record;
    struct Case {
        const char* name;
        std::string text;
        bool atStart;  // greyed when the window opens
    } cases[] = {
        {"C:\\COMMENTS.LOG", Record("; only a comment"), true},
        {"C:\\SENT.LOG", Record("; sent only") + Record("send(socket: 0, len: 2, time: 01:02:03, serial #: 1)") + Record("F1 F2"),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Skips the three characters "C:\" and writes the file into the host folder that stands
        // for drive C.
        tvtest::WriteHostFile(tvtest::DriveC() + "/" + std::string(c.name + 3), c.text);
        ChoosePlayBack(c.name);
        ASSERT_EQ(R()->playback, 1);
        HWND play = AsWindow(R()->traceWindow);
        HWND list = GetDlgItem(play, kList);
        // A fixed-pitch font keeps the hex and text columns of the dump lines aligned.
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(list, WM_GETFONT, 0, 0)),
                  static_cast<HFONT>(GetStockObject(SYSTEM_FIXED_FONT)));
        // A listed line has 66 characters, the 68 of a record without its line end. At 6 pixels
        // each the list must scroll over at least 396 pixels to show it whole.
        EXPECT_GE(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0), 66 * 6);
        EXPECT_EQ(On(play, kNext), !c.atStart);
        if (!c.atStart) {
            Press(play, kNext);
            // The comment, the packet's header and its one dump line make three items.
            EXPECT_EQ(platform::testing::ListItems(list).size(), 3u) << "the sent packet was listed";
        }
        for (int id : {kNext, kFast, kAnimate}) EXPECT_FALSE(On(play, id)) << id;
        // The count covers the whole test, so in the second case it also shows that the ticks run
        // for the first file handed nothing on.
        EXPECT_EQ(tvds5250sim::CallsOf("ProcessLuLuData").size(), 0u);
        drive.Advance(3000);
        Press(play, kClose);
        EXPECT_EQ(R()->playback, 0);
    }
}

// The session ended while its file was being chosen: no play back starts.
TEST_F(PlayBackTest, ASessionEndedDuringTheDialogsGetsNoPlayBack) {
    StartHost("allocate\n");
    Activate(0);
    Request(0, 0);
    ASSERT_TRUE(Pump([&] { return R() != nullptr; }));
    // The file holds a received packet and could be played, so a refusal can come from the ended
    // session and not from an empty file.
    tvtest::WriteHostFile(tvtest::DriveC() + "/E.LOG", appclink::trace::Record("recv(socket: 0, len: 1, time: 01:02:03, serial #: 1)") +
                                                      appclink::trace::Record("C1"));
    // At 150 ms this falls between the interval dialog's answer at 100 and the file's at 200, so
    // the session ends while the file dialog is waiting.
    drive.Later(150, [this] {
        DWORD out = 1;
        EXPECT_EQ(DesactConnDll(0, &out), 1);
        windows_[0] = nullptr;
    });
    ChoosePlayBack("C:\\E.LOG");
    tvds5250sim::Forget(0);
    EXPECT_EQ(openTitle, "Load Play Back File");
    // Searched by title, because the record that would have held the window's handle belongs to
    // the ended session.
    EXPECT_EQ(FindWindowA(nullptr, "Play Back"), nullptr);
    EXPECT_EQ(tvds5250sim::CallsOf("ProcessDataInit").size(), 0u);
}

TEST_F(PlayBackTest, TheWindowTraceChosenInTheDialogShowsTheLinesTheFileHolds) {
    StartHost(kScript);
    Activate(0);
    drive.Later(10, [this] {
        HWND d = GetActiveWindow();
        ASSERT_NE(d, nullptr);
        // Two options are clicked, and both traces are on afterwards: a trace window is open and
        // traceDisk is 1.
        drive.Click(GetDlgItem(d, 102), {2, 2});
        drive.Click(GetDlgItem(d, 101), {2, 2});
        drive.Click(GetDlgItem(d, IDOK), {2, 2});
    });
    drive.Later(200, [this] {
        HWND d = GetActiveWindow();
        ASSERT_NE(d, nullptr);
        SetDlgItemTextA(d, edt1, "C:\\W.LOG");
        PostMessageA(d, WM_COMMAND, IDOK, 0);
    });
    tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [](APPC_SESSION* r) { r->logPath[0] = '\0'; });
    PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    ASSERT_TRUE(drive.Until([this] { return R() && R()->traceWindow != 0 && !appclink::trace::DialogOpen(); }, 5000));
    HWND window = appclink::trace::TraceWindow();
    ASSERT_EQ(AsWindow(R()->traceWindow), window);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(R()->traceDisk, 1);

    Connect(0);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 4; }));
    ASSERT_TRUE(Pump([&] { return R()->convState == APPC_STATE_SEND; }));
    Send(0, {0xF1, 0xF2}, false);
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, appchost::EventKind::Send) == 1;
    }));
    drive.Idle();
    // Each got its own module report; from the first verb on the lines are the same.
    auto fromFirstVerb = [](const std::string& text) {
        std::vector<std::string> lines = Lines(text);
        auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("; APPC Routine", 0) == 0; });
        // Each verb entry opens with a "; " line of its own above the routine line. The test
        // against begin() keeps an iterator at the first line from being moved before it.
        if (first != lines.begin()) --first;  // its "; " line
        return std::vector<std::string>(first, lines.end());
    };
    HWND edit = GetDlgItem(window, logwnd::kText);
    // GetWindowTextA needs room for the closing zero, which the reported length leaves out. The
    // second resize cuts the string to the characters really copied.
    std::string shown(static_cast<std::size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    shown.resize(static_cast<std::size_t>(GetWindowTextA(edit, shown.data(), static_cast<int>(shown.size()))));
    const std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/W.LOG");
    EXPECT_EQ(shown.rfind("; Current date is (mm/dd/yy): ", 0), 0u);
    EXPECT_EQ(file.rfind("; Current date is (mm/dd/yy): ", 0), 0u);
    const auto windowLines = fromFirstVerb(shown), fileLines = fromFirstVerb(file);
    // Guards the comparison that follows: two empty or nearly empty lists would be equal too.
    EXPECT_GT(windowLines.size(), 20u);
    EXPECT_EQ(windowLines, fileLines);

    // Stop: the window trace ends, the disk trace goes on.
    SendMessageA(window, WM_COMMAND, logwnd::kStop, 0);
    // Stopping clears the window's half of the state alone; the next lines check that the file is
    // still being written.
    EXPECT_EQ(R()->traceWindowOn, 0);
    EXPECT_EQ(R()->traceWindow, 0u);
    EXPECT_EQ(R()->traceDisk, 1);
}

}  // namespace
