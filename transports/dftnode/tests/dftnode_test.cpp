// The node program: its command line, its dialog, and the program itself as
// a process of its own, started the way its starter starts it, with the test
// reading and writing the node mapping as the node library would.
#include "dftnode.h"

#include <tvtest/program.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- command line ----

TEST(NodeCommandLine, SwitchesAndTheSlotNumber) {
    struct Case {
        const char* line;
        BOOL started, debug;
        long slot;
        BOOL valid;
    } cases[] = {
        {"-* 2", TRUE, FALSE, 2, TRUE},
        {"-D -* 3", TRUE, TRUE, 3, TRUE},
        {"-d-*4", TRUE, TRUE, 4, TRUE},
        {"3 -*", FALSE, FALSE, 3, TRUE},  // the number ends the reading
        {"", FALSE, FALSE, 0, TRUE},
        {"   ", FALSE, FALSE, 0, TRUE},
        {"-*", TRUE, FALSE, 0, TRUE},
        {"-* 7", TRUE, FALSE, 7, FALSE},
        {"-x -* 1", TRUE, FALSE, 1, TRUE},
        {"-* 2 -D", TRUE, FALSE, 2, TRUE},
        {"-* +4", TRUE, FALSE, 4, TRUE},
        {"-* -5", TRUE, FALSE, 0, TRUE},    // "-5" is a switch, ignored
        {"-* x9", TRUE, FALSE, 0, TRUE},    // no number reads as 0
        {"\t-*\t1", TRUE, FALSE, 1, TRUE},
        {"-", FALSE, FALSE, 0, TRUE},
        {"-* 99999999999999999999999", TRUE, FALSE, 1000000, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        NODE_CMDLINE args;
        args.slot = 99;
        EXPECT_EQ(NODE_ParseCmdLine(c.line, &args), c.started);
        EXPECT_EQ(args.started, c.started);
        EXPECT_EQ(args.debug, c.debug);
        EXPECT_GE(args.slot, c.slot);
        if (c.slot < 1000000) {
            EXPECT_EQ(args.slot, c.slot);
        }
        EXPECT_EQ(NODE_SlotValid(args.slot), c.valid);
    }
    NODE_CMDLINE args;
    EXPECT_FALSE(NODE_ParseCmdLine(nullptr, &args));
}

// ---- the dialog, in this process ----

int CountItems(HMENU menu, std::vector<UINT>* ids) {
    int n = 0;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            n += CountItems(sub, ids);
        } else if (UINT id = GetMenuItemID(menu, i); id != 0 && id != static_cast<UINT>(-1)) {
            ids->push_back(id);
            ++n;
        }
    }
    return n;
}

TEST(NodeDialog, HiddenWithItsFixedTextsAndAMenuWhoseCommandsDoNothing) {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), "SNA_NODE_DLG", nullptr, MainDlgProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(IsWindowVisible(dialog));
    char text[64] = "";
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, "SNA Node");
    std::string statics;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        GetWindowTextA(child, text, sizeof text);
        statics += std::string(text) + "|";
    }
    EXPECT_EQ(statics,
              "Connection Type:|Coax DFT|Remote Host Address:|420000000000|I/O Address:|02D0|RAM Frame:|CE00|"
              "Exchange ID:|017|00001|Service Access Point:|04|LAN Adapter:|0|");
    HMENU menu = GetMenu(dialog);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    CountItems(menu, &ids);
    EXPECT_EQ(ids, (std::vector<UINT>{500, 501, 502, 503}));
    for (UINT id : ids) SendMessageA(dialog, WM_COMMAND, id, 0);
    EXPECT_TRUE(IsWindow(dialog));
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(dialog));
    // Its end asks the loop to end with code 0.
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
}

// ---- the program ----

constexpr int kWaitMs = 20000;

WORD Load16(const WORD* field) { return __atomic_load_n(field, __ATOMIC_SEQ_CST); }
DWORD Load32(const DWORD* field) { return __atomic_load_n(field, __ATOMIC_SEQ_CST); }

// The node mapping as the node library sees it from another process.
class Mapping {
public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (view_) UnmapViewOfFile(view_);
        if (handle_) CloseHandle(handle_);
    }
    // Made by the test, before any node runs.
    bool Create(DWORD size = sizeof(NODE_SHARED_MEMORY)) {
        handle_ = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, NODE_MAPPING_NAME);
        if (handle_) view_ = static_cast<BYTE*>(MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, size));
        size_ = size;
        return view_ != nullptr;
    }
    // The one a node made.
    bool Open() {
        handle_ = OpenFileMapping(FILE_MAP_WRITE, FALSE, NODE_MAPPING_NAME);
        if (handle_) view_ = static_cast<BYTE*>(MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, 0));
        size_ = sizeof(NODE_SHARED_MEMORY);
        return view_ != nullptr;
    }
    NODE_SHARED_MEMORY* operator->() { return reinterpret_cast<NODE_SHARED_MEMORY*>(view_); }
    NODE_SLOT& Slot(int n) { return (*this)->slots[n]; }
    // Every byte a pattern, except the in-use words (so request 102 may end a
    // node) and the state words (so a node that never ran reads as ended).
    void FillPattern() {
        std::memset(view_, 0xA5, size_);
        if (size_ < sizeof(NODE_SHARED_MEMORY)) return;
        for (NODE_SLOT& slot : (*this)->slots) {
            slot.state = NODE_STATE_ENDED;
            for (NODE_SESSION_ENTRY& entry : slot.sessions) entry.inUse = 0;
        }
    }
    std::vector<BYTE> Bytes() const { return std::vector<BYTE>(view_, view_ + size_); }

private:
    HANDLE handle_ = nullptr;
    BYTE* view_ = nullptr;
    DWORD size_ = 0;
};

// The starter's completion event, manual-reset so a test can ask later
// whether it was set.
struct Starter {
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, NODE_COMPLETION_EVENT);
    ~Starter() { CloseHandle(event); }
    bool Released(DWORD ms = kWaitMs) { return WaitForSingleObject(event, ms) == WAIT_OBJECT_0; }
};

bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

HWND Window(NODE_SLOT& slot) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(Load32(&slot.window))); }

struct NodeProgram : ::testing::Test {
    void SetUp() override {
        WritePrivateProfileStringA("Log", "File", "C:\\NODEDS.LOG", "TVNODEDS.INI");
    }
    static std::string Log() { return tvtest::ReadHostFile(tvtest::DriveC() + "/NODEDS.LOG"); }
    static bool Running(Mapping& mapping, int slot) {
        return WaitFor([&] { return Load16(&mapping.Slot(slot).state) == NODE_STATE_RUNNING; });
    }
    // "-* 2" as a starter runs it: released once the node is ready, the
    // mapping is the one the node made.
    static void StartOnSlot2(tvtest::ProgramProcess& node, Starter& starter, Mapping& mapping) {
        ASSERT_TRUE(node.Start({"-*", "2"}));
        ASSERT_TRUE(starter.Released());
        ASSERT_TRUE(mapping.Open());
        ASSERT_TRUE(Running(mapping, 2));
    }
    // Request 102 with no session in use: the node ends, exit code 0.
    static void End(tvtest::ProgramProcess& node, Mapping& mapping, int slot) {
        SendMessageA(Window(mapping.Slot(slot)), NODE_REQUEST_MESSAGE, NODE_REQUEST_END, 0);
        EXPECT_EQ(node.WaitExit(), 0);
        EXPECT_EQ(Load16(&mapping.Slot(slot).state), NODE_STATE_ENDED);
    }
};

TEST_F(NodeProgram, AStarterIsReleasedAndTheNodeServesItsSlotUntilItsSessionsAreFree) {
    Starter starter;
    tvtest::ProgramProcess node(DFTNODE_PROGRAM);
    Mapping mapping;
    ASSERT_NO_FATAL_FAILURE(StartOnSlot2(node, starter, mapping));
    EXPECT_EQ(Load32(&mapping->debugFlag), 0u);

    HWND dialog = Window(mapping.Slot(2));
    ASSERT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    char title[32] = "";
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ(title, "SNA Node");
    // The library got the view after the window was written, and the node
    // made the mapping, so every other slot is zero.
    char window[16];
    std::snprintf(window, sizeof window, "0x%08X", static_cast<unsigned>(Load32(&mapping.Slot(2).window)));
    EXPECT_EQ(Log(), std::string("NDSSetMemFile slot 2 window ") + window + "\r\n");
    for (int n : {0, 1, 3, 4}) {
        EXPECT_EQ(Load32(&mapping.Slot(n).window), 0u);
        EXPECT_EQ(Load16(&mapping.Slot(n).state), 0u);
    }

    // Any request but 102 goes to the library; its answer lands at slot + 4.
    SendMessageA(dialog, NODE_REQUEST_MESSAGE, 200, 0x00050007);
    EXPECT_EQ(Load32(&mapping.Slot(2).result), 200u * 65536u + 5u);
    SendMessageA(dialog, NODE_REQUEST_MESSAGE, 103, 0x12345678);
    EXPECT_EQ(Load32(&mapping.Slot(2).result), 103u * 65536u + 0x1234u);
    EXPECT_NE(Log().find("NDSDispDSCall slot 2 code 200 value 0x00050007 high 5 result 0x00C80005\r\n"
                         "NDSDispDSCall slot 2 code 103 value 0x12345678 high 4660 result 0x00671234\r\n"),
              std::string::npos)
        << Log();

    // Entry 5 in use: 102 leaves the node running; the next request is still
    // served.
    mapping.Slot(2).sessions[5].inUse = 1;
    SendMessageA(dialog, NODE_REQUEST_MESSAGE, NODE_REQUEST_END, 0);
    SendMessageA(dialog, NODE_REQUEST_MESSAGE, 104, 0x00090000);
    EXPECT_EQ(Load32(&mapping.Slot(2).result), 104u * 65536u + 9u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(node.WaitExit(0), -1);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(Load16(&mapping.Slot(2).state), NODE_STATE_RUNNING);

    // Freed, the same request ends it; the mapping stays while we hold it.
    mapping.Slot(2).sessions[5].inUse = 0;
    End(node, mapping, 2);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(Load32(&mapping.Slot(2).result), 104u * 65536u + 9u);
}

TEST_F(NodeProgram, ASecondNodeLeavesTheFirstNodesSlotAsItWas) {
    Starter starter;
    tvtest::ProgramProcess first(DFTNODE_PROGRAM);
    Mapping mapping;
    ASSERT_NO_FATAL_FAILURE(StartOnSlot2(first, starter, mapping));
    HWND firstWindow = Window(mapping.Slot(2));
    SendMessageA(firstWindow, NODE_REQUEST_MESSAGE, 200, 0x00050007);
    mapping.Slot(2).sessions[255].inUse = 7;
    std::memset(mapping.Slot(2).sessions[0].library1, 0x5A, sizeof mapping.Slot(2).sessions[0].library1);
    const std::vector<BYTE> slot2(reinterpret_cast<BYTE*>(&mapping.Slot(2)),
                                  reinterpret_cast<BYTE*>(&mapping.Slot(3)));

    ResetEvent(starter.event);
    tvtest::ProgramProcess second(DFTNODE_PROGRAM);
    ASSERT_TRUE(second.Start({"-D", "-*", "3"}));
    ASSERT_TRUE(Running(mapping, 3));
    EXPECT_EQ(Load32(&mapping->debugFlag), 1u);  // the one that attached last
    EXPECT_FALSE(starter.Released(0));
    EXPECT_NE(Window(mapping.Slot(3)), firstWindow);
    EXPECT_TRUE(std::memcmp(slot2.data(), &mapping.Slot(2), slot2.size()) == 0);
    EXPECT_NE(Log().find("NDSSetMemFile slot 3"), std::string::npos);

    // Closed from outside, it ends the same way; the first runs on.
    PostMessageA(Window(mapping.Slot(3)), WM_CLOSE, 0, 0);
    EXPECT_EQ(second.WaitExit(), 0);
    EXPECT_EQ(Load16(&mapping.Slot(3).state), NODE_STATE_ENDED);
    EXPECT_EQ(Load16(&mapping.Slot(2).state), NODE_STATE_RUNNING);
    mapping.Slot(2).sessions[255].inUse = 0;
    End(first, mapping, 2);
}

// Started with a mapping that already exists: which slot runs, whether the
// starter hears of it, and that the node writes its own state and window
// and the debug flag and nothing else.
TEST_F(NodeProgram, CommandLinesAsAStarterGivesThem) {
    struct Case {
        std::vector<std::string> args;
        int slot;  // -1: ends at once, mapping untouched
        bool debug;
    } cases[] = {
        {{"-D", "-*", "3"}, 3, true},
        {{"3", "-*"}, -1, false},
        {{}, -1, false},
        {{"-*", "7"}, -1, false},
        {{"-*", "123456789012345678901234567890"}, -1, false},
        {{"-x", "-*", "1"}, 1, false},
        {{"-*4"}, 4, false},
    };
    Mapping mapping;
    ASSERT_TRUE(mapping.Create());
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        mapping.FillPattern();
        const std::vector<BYTE> before = mapping.Bytes();
        Starter starter;
        tvtest::ProgramProcess node(DFTNODE_PROGRAM);
        ASSERT_TRUE(node.Start(c.args));
        if (c.slot < 0) {
            EXPECT_EQ(node.WaitExit(), 0);
            EXPECT_FALSE(starter.Released(0));
            EXPECT_TRUE(mapping.Bytes() == before);
            continue;
        }
        ASSERT_TRUE(Running(mapping, c.slot));
        EXPECT_EQ(starter.Released(c.debug ? 0 : kWaitMs), !c.debug);
        EXPECT_EQ(Load32(&mapping->debugFlag), c.debug ? 1u : 0u);
        End(node, mapping, c.slot);
        // Only the slot's state (now 0 again), its window and the flag moved.
        std::vector<BYTE> after = mapping.Bytes();
        EXPECT_NE(Load32(&mapping.Slot(c.slot).window), 0xA5A5A5A5u);
        const size_t window = offsetof(NODE_SHARED_MEMORY, slots) + sizeof(NODE_SLOT) * c.slot + 12;
        std::memcpy(after.data() + window, before.data() + window, 4);
        std::memcpy(after.data(), before.data(), 4);
        EXPECT_TRUE(after == before);
    }
}

TEST_F(NodeProgram, WithoutAStarterItEndsAtOnce) {
    Mapping mapping;
    ASSERT_TRUE(mapping.Create());
    tvtest::ProgramProcess node(DFTNODE_PROGRAM);
    ASSERT_TRUE(node.Start({"-*", "1"}));
    EXPECT_EQ(node.WaitExit(), 0);
    EXPECT_EQ(Load16(&mapping.Slot(1).state), NODE_STATE_ENDED);
    EXPECT_NE(Load32(&mapping.Slot(1).window), 0u);
    EXPECT_NE(Log().find("NDSSetMemFile slot 1"), std::string::npos);
}

// A name that is no mapping of the node's size: the node ends, tells no
// starter it is ready and leaves what is there alone.
TEST_F(NodeProgram, AMappingThatCannotBeMadeOrMappedEndsTheNode) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "a smaller mapping of that name" : "a mutex of that name");
        Mapping small;
        HANDLE mutex = nullptr;
        std::vector<BYTE> before;
        if (kind == 0) {
            ASSERT_TRUE(small.Create(4096));
            small.FillPattern();
            before = small.Bytes();
        } else {
            mutex = CreateMutex(nullptr, FALSE, NODE_MAPPING_NAME);
            ASSERT_NE(mutex, nullptr);
        }
        Starter starter;
        tvtest::ProgramProcess node(DFTNODE_PROGRAM);
        ASSERT_TRUE(node.Start({"-*", "2"}));
        EXPECT_EQ(node.WaitExit(), 0);
        EXPECT_FALSE(starter.Released(0));
        if (kind == 0) {
            EXPECT_TRUE(small.Bytes() == before);
        }
        if (mutex) CloseHandle(mutex);
        EXPECT_EQ(Log().find("NDSSetMemFile"), std::string::npos);
    }
}

}  // namespace
