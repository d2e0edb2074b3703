// A session traced to disk from its start through the session window,
// against the scripted partner over each provider, and its trace file
// played back into the data-stream library.
#include "../trace.h"
#include "appcfixture.h"

#include <platform/internal/user_internal.h>

namespace {

using namespace appctest;
using appchost::EventKind;

// The data-stream side's window: it is told 2950 or 2951.
std::vector<UINT> g_told;
// Notes the two trace answers in the order they arrive and still hands every message to the
// default procedure.
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APPC_LOGSTARTED || message == WM_APPC_LOGFAILED) g_told.push_back(message);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The class is registered once per process through the static, because the test runs once for each
// provider and a second registration of the same name would fail.
HWND NewParent() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ParentProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TraceSessionParent";
        return RegisterClassA(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExA(0, "TraceSessionParent", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

class TracedSession : public AppcTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        AppcTest::SetUp();
        // The list is global and would otherwise carry over the messages of the previous
        // provider's run.
        g_told.clear();
        // Answers each message box with OK and keeps its text, so a refusal can be checked without
        // a user. The policy holds `this`, so TearDown has to remove it before the fixture goes
        // away.
        platform::user::SetMessageBoxPolicy([this](const platform::user::MessageBoxRecord& box) {
            boxes.push_back(box.text);
            return IDOK;
        });
    }
    void TearDown() override {
        // The base goes first, so that anything it still raises or posts while closing finds the
        // box policy and the parent window in place.
        AppcTest::TearDown();
        platform::user::SetMessageBoxPolicy(nullptr);
        if (parent) DestroyWindow(parent);
    }
    bool Router() const { return GetParam() == APPC_PROVIDER_ROUTER; }
    void StartTrace(const std::string& path) {
        // The path is captured by value because the closure is kept with the queued request and
        // can outlive the caller's string. It must be shorter than `logPath`: the zeroed rest of
        // the array is what ends the string.
        tvds5250sim::QueueRequestWith(0, APPC_REQ_TRACE_START, [path](APPC_SESSION* r) {
            std::memset(r->logPath, 0, sizeof r->logPath);
            std::memcpy(r->logPath, path.data(), path.size());
        });
        PostMessageA(windows_[0], WM_APPC_REQUEST, 0, 0);
    }
    HWND parent = nullptr;
    std::vector<std::string> boxes;
};

// The trace is started before the connection so that the allocation is in the file too. The calls
// made live are then kept as the reference against which the played back file is compared.
TEST_P(TracedSession, VerbsAndDataGoToTheFileAndPlayBackHandsOnTheSameData) {
    // The turn comes with data (what 6): an entry without data has no packet
    // in the file, so play back has nothing to hand on for it.
    StartHost("allocate\ndata C1C2C3C4 what=1\ndata D1D2 what=6\nexpect-data F1F2\n");
    Activate(0, GetParam());
    parent = NewParent();
    // The parent is set before the trace starts, so that the answer has a window to go to.
    SetParentWnd(0, parent);
    StartTrace("C:\\S.LOG");
    ASSERT_TRUE(Pump([] { return !g_told.empty(); }));
    EXPECT_EQ(g_told, std::vector<UINT>{WM_APPC_LOGSTARTED});
    // Again while on: refused with its box.
    StartTrace("C:\\S.LOG");
    ASSERT_TRUE(Pump([] { return g_told.size() == 2; }));
    EXPECT_EQ(g_told[1], static_cast<UINT>(WM_APPC_LOGFAILED));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Log is already opened .\r\nPlease close Log first.");

    Connect(0, Router() ? Display : WinAppcDisplay);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 2; }));
    // Sending needs the turn, which comes with the second packet, so the test waits for the send
    // state first.
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->convState == APPC_STATE_SEND; }));
    Send(0, {0xF1, 0xF2}, false);
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) { return CountEvents(e, EventKind::Send) == 1; }));
    EXPECT_TRUE(host_->Failures().empty());
    // Taken before the Reset below, ahead of the playback that records its own calls.
    const auto live = tvds5250sim::CallsOf("ProcessLuLuData");

    // Requests 9 and 10 switch the disk trace off and on.
    Request(0, APPC_REQ_TRACE_OFF);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->traceDisk == 0; }));
    Request(0, APPC_REQ_TRACE_ON);
    ASSERT_TRUE(Pump([] { return tvds5250sim::Record(0)->traceDisk == 1; }));

    // Read after the trace was switched off and on, so the checks below also show that switching
    // it on again keeps the earlier records.
    const std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/S.LOG");
    EXPECT_EQ(file.size() % appclink::trace::kRecordSize, 0u);
    const char* expected[] = {"; Current date is (mm/dd/yy): ",
                              "; APPC Routine       : Allocate",
                              "; APPC Routine       : PrepareToReceive",
                              "; APPC Routine       : ReceiveImmediate",
                              "; What               : DATACOMPLETE",
                              "recv(socket: 0, len: 4, time: ",
                              "C1 C2 C3 C4 ",
                              "; What               : RECEIVEDSEND",
                              "recv(socket: 0, len: 2, time: ",
                              "D1 D2 ",
                              "; APPC Routine       : SendData",
                              "; Flag RTS           : No",
                              "send(socket: 0, len: 2, time: ",
                              "F1 F2 "};
    // Each search starts where the last match began, so the lines must appear in this order,
    // though others may stand between them.
    std::size_t at = 0;
    for (const char* line : expected) {
        const std::size_t found = file.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << file;
        at = found;
    }
    if (Router()) EXPECT_NE(file.find("; System Name        : HOSTA"), std::string::npos);
    else EXPECT_NE(file.find("; APPC Routine       : TP_STARTED"), std::string::npos);
    // Neither the password nor its code page 037 form is ever written.
    EXPECT_EQ(file.find("SECRET9"), std::string::npos);
    // Dumps print bytes as hex pairs with spaces between, so this is how SECRET9 would look in a
    // packet.
    EXPECT_EQ(file.find("E2 C5 C3 D9 C5 E3 F9"), std::string::npos);

    // Played back, the received packets reach the data-stream side as they came.
    tvds5250sim::Reset();
    HANDLE handle = CreateFileA("C:\\S.LOG", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    appclink::trace::Reader reader(handle);
    auto r = std::make_unique<APPC_SESSION>();
    std::memset(r.get(), 0, sizeof *r);
    // Zeroing left this pointer null; it has to point at the record's own buffer before the first
    // step.
    r->receiveAddress = r->receiveBuffer;
    std::vector<std::string> listed;
    appclink::trace::StepSink listing;
    listing.context = &listed;
    // The sink takes a plain function pointer, so the lambda captures nothing and reaches `listed`
    // through the context pointer.
    listing.list = [](void* c, const std::string& line) { static_cast<std::vector<std::string>*>(c)->push_back(line); };
    // Counts only steps that handed on data; the loop ends at the first other result. Two received
    // packets must give two steps, with the sent packet adding none.
    int steps = 0;
    while (appclink::trace::PlayStep(reader, *r, 60000, listing) == appclink::trace::StepResult::Handed) ++steps;
    CloseHandle(handle);
    const auto played = tvds5250sim::CallsOf("ProcessLuLuData");
    // Stops the test on a mismatch, because the loop below indexes both lists with the same `i`.
    ASSERT_EQ(played.size(), live.size());
    EXPECT_EQ(steps, static_cast<int>(live.size()));
    for (std::size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(played[i].data, live[i].data);
        EXPECT_EQ(played[i].length, live[i].length);
    }
    // The code handed on is not the script's `what` number: what=1 arrives as 3 and what=6 as 7.
    EXPECT_EQ(played[0].code, 3);  // DATACOMPLETE
    EXPECT_EQ(played[1].code, 7);  // RECEIVEDSEND
    bool sentListed = false;
    // The sent packet is only listed, not handed on: it appears here while the count of played
    // calls stays equal to the live receives.
    for (const std::string& line : listed) sentListed |= line.rfind("send(socket: 0, len: 2", 0) == 0;
    EXPECT_TRUE(sentListed);
}

// The last argument names the two runs Router and WinAppc in place of their index.
INSTANTIATE_TEST_SUITE_P(Providers, TracedSession, ::testing::Values(APPC_PROVIDER_ROUTER, APPC_PROVIDER_WINAPPC),
                         [](const auto& info) { return info.param == APPC_PROVIDER_ROUTER ? "Router" : "WinAppc"; });

}  // namespace
