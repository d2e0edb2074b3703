// The engine calls through a recording engine table: which engine, which
// file, which option list, and what the run does around it.
#include <tvasciixfer.h>

#include <platform/win32.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What one engine call received. The fixed values are the numeric arguments that just the two
// Ascii engines take before the option list; for the others they stay empty. The line speed is
// filled in by the BPlus entry alone.
struct Call {
    std::string engine;
    std::string file;
    std::vector<int32_t> fixed;
    std::vector<int32_t> options;
    DWORD baudAfter = 0;
    char parityAfter = 0;
};

// The table entries are plain function pointers, so their lambdas can capture nothing and have to
// leave their records in globals.
std::vector<Call> gCalls;
int gOpened = 0;
XFER_PORT gPort;

// Copies a list up to its closing 0 and puts that 0 back, so the expected lists can be written out
// in full. An option that is off must be a nonzero filler, because a 0 in the middle would end the
// list early.
std::vector<int32_t> List(const int32_t* o) {
    std::vector<int32_t> v;
    for (; *o; ++o) v.push_back(*o);
    v.push_back(0);
    return v;
}

// Returns 7 so that the tests can see the engine's own result come back through the run call. A
// null file name is recorded as an empty text, since a std::string cannot be built from null.
int Record(const char* engine, const char* file, const int32_t* o, std::vector<int32_t> fixed = {}) {
    gCalls.push_back({engine, file ? file : "", std::move(fixed), List(o)});
    return 7;
}

// Stores the requested settings in the port itself, where a test can read them back after the run.
int SetLine(XFER_PORT* p, DWORD baud, char parity, int bits, int stop) {
    p->Baud = baud;
    p->Parity = parity;
    p->DataBits = bits;
    p->StopBits = stop;
    return 1;
}

// The entries are matched to the fields of AFT_ENGINES by position. Many share one signature, so
// two swapped entries would still compile and would show up only as a wrong engine name in the
// tests.
constexpr AFT_ENGINES kRecording = {
    [](void*) -> XFER_PORT* {
        ++gOpened;
        return &gPort;
    },
    [](XFER_PORT_IDLE_ROUTINE) {},
    [](XFER_FILE_OPEN_ROUTINE) {},
    [](XFER_PORT*, const char*, char*, int) { return 0; },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, int lead, int strip, int delay,
       const int32_t* o) { return Record("AsciiSend", f, o, {lead, strip, delay}); },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, int lead, int strip, const int32_t* o) {
        return Record("AsciiReceive", f, o, {lead, strip});
    },
    [](XFER_PORT*, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        int r = Record("BPlus", nullptr, o);
        // Record has just appended this call, so back() is its entry. Taking the speed here, while
        // the engine runs, shows that the line was changed before the engine started.
        gCalls.back().baudAfter = gPort.Baud;
        return r;
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("KermitSend", f, o);
    },
    [](XFER_PORT*, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("KermitReceive", nullptr, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("XmodemSend", f, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("XmodemReceive", f, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("Xmodem1KSend", f, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("Xmodem1KReceive", f, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("YmodemSend", f, o);
    },
    [](XFER_PORT*, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("YmodemReceive", nullptr, o);
    },
    [](XFER_PORT*, const char* f, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("ZmodemSend", f, o);
    },
    [](XFER_PORT*, XFER_MESSAGE_ROUTINE, XFER_IDLE_ROUTINE, const int32_t* o) {
        return Record("ZmodemReceive", nullptr, o);
    },
};

// Every test gets the recording table, an empty call list, a cleared port and a new handle with
// all paths filled in. The table is global, so TearDown passes null to take the recording one out
// again.
class AftEngines : public ::testing::Test {
protected:
    void SetUp() override {
        AFT_SetEngines(&kRecording);
        gCalls.clear();
        // Clearing the port drops the owner left by the previous handle, which no longer exists.
        // It wipes the SetLine hook as well, so the hook has to be set after it.
        gPort = {};
        gPort.SetLine = SetLine;
        h = AFT_Create(nullptr);
        AFT_ReadConfig(h, "", 1);
        for (AFT_PROTOCOL_BLOCK* b : h->Blocks) {
            std::strcpy(b->SFile, "/data/out.bin");
            std::strcpy(b->RFile, "/data/in");
        }
        h->Port = &gPort;  // a caller's port: the id names no socket connection
    }
    void TearDown() override {
        AFT_Destroy(h);
        AFT_SetEngines(nullptr);
    }
    AFT_INSTANCE* h = nullptr;
};

constexpr int32_t N = XFEROPT_NONE;

// One run: set changes the handle before the call, and engine, options and fixed are what the
// recording must then show. The options include the closing 0.
struct Case {
    const char* name;
    bool send;
    int protocol;
    std::function<void(AFT_INSTANCE*)> set;
    const char* engine;
    std::vector<int32_t> options;
    std::vector<int32_t> fixed;
};

// An option that is off keeps its place as N: Zmodem send has N in the third slot until
// UseFullPathName puts 1005 there. The value after 1007 is 27 by default and becomes 3 once
// AbortKey is set. An overwrite method out of range, such as 9, also turns into N instead of
// stopping the run.
TEST_F(AftEngines, OptionListsOfEveryProtocol) {
    const Case cases[] = {
        {"zmodem send defaults", true, 6, [](AFT_INSTANCE*) {}, "ZmodemSend", {1007, 27, N, N, 1019, 1017, 0}, {}},
        {"zmodem send abort key", true, 6,
         [](AFT_INSTANCE* x) {
             x->AbortKey = 1;
             x->Zmodem.OverwriteMethod = 5;
             x->Zmodem.UseFullPathName = 1;
         },
         "ZmodemSend", {1007, 3, 1005, N, 1021, 1017, 0}, {}},
        {"zmodem send bad overwrite", true, 6, [](AFT_INSTANCE* x) { x->Zmodem.OverwriteMethod = 9; }, "ZmodemSend",
         {1007, 27, N, N, N, 1017, 0}, {}},
        {"zmodem receive", false, 6,
         [](AFT_INSTANCE* x) {
             x->Zmodem.CrashRecovery = 1;
             x->Zmodem.BlockBeforeWrite = 1;
         },
         "ZmodemReceive", {1007, 27, N, 1015, 1014, 0}, {}},
        {"ascii receive default timeout", false, 0, [](AFT_INSTANCE*) {}, "AsciiReceive", {1007, 27, 1012, 10000, 0},
         {0, 0}},
        {"ascii receive timeout", false, 0,
         [](AFT_INSTANCE* x) {
             x->Ascii.TimeOut = 2500;
             x->Ascii.StripLF = 1;
         },
         "AsciiReceive", {1007, 27, 1012, 2500, 0}, {0, 1}},
        {"ascii send", true, 0,
         [](AFT_INSTANCE* x) {
             x->Ascii.IncludeSubDirs = 1;
             x->Ascii.LineDelay = 30;
         },
         "AsciiSend", {1007, 27, 1009, 0}, {0, 0, 30}},
        {"xmodem additive", true, 3, [](AFT_INSTANCE* x) { x->Xmodem.AdditiveChecksum = 1; }, "XmodemSend",
         {1007, 27, 1008, 0}, {}},
        {"xmodem-1k g", true, 4, [](AFT_INSTANCE* x) { x->Xmodem1k.UseOption_G = 1; }, "Xmodem1KSend",
         {1007, 27, 1011, 0}, {}},
        {"kermit text and prefix", true, 2, [](AFT_INSTANCE* x) { x->Kermit.IsTextMode = 1; }, "KermitSend",
         {1007, 27, 1003, 1002, N, N, N, 0}, {}},
        {"kermit receive", false, 2, [](AFT_INSTANCE* x) { x->Kermit.DisableRLE = 1; }, "KermitReceive",
         {1007, 27, N, 1004, N, 0}, {}},
        {"ymodem send", true, 5, [](AFT_INSTANCE* x) { x->Ymodem.IncludeSubDirs = 1; }, "YmodemSend",
         {1007, 27, N, N, 1009, 0}, {}},
        {"ymodem receive", false, 5, [](AFT_INSTANCE* x) { x->Ymodem.UseFullPathName = 1; }, "YmodemReceive",
         {1007, 27, N, 1005, 0}, {}},
        {"bplus send", true, 1, [](AFT_INSTANCE* x) { x->Bplus.SendFileInfo = 1; }, "BPlus", {1007, 27, N, N, 1025, 0},
         {}},
        {"bplus receive", false, 1, [](AFT_INSTANCE* x) { x->Bplus.UseFullPath = 1; }, "BPlus",
         {1007, 27, N, N, N, 1005, 0}, {}},
    };
    for (const Case& c : cases) {
        gCalls.clear();
        AFT_INSTANCE* x = h;
        x->AbortKey = 0;
        c.set(x);
        (c.send ? x->SProtocol : x->RProtocol) = c.protocol;
        int r = c.send ? AFT_SendFiles(x, 0) : AFT_ReceiveFiles(x, 0);
        EXPECT_EQ(r, 7) << c.name;
        // Fatal, because the checks below index the first call. It also shows that one run starts
        // exactly one engine.
        ASSERT_EQ(gCalls.size(), 1u) << c.name;
        EXPECT_EQ(gCalls[0].engine, c.engine) << c.name;
        EXPECT_EQ(gCalls[0].options, c.options) << c.name;
        EXPECT_EQ(gCalls[0].fixed, c.fixed) << c.name;
        EXPECT_EQ(x->Protocol, c.protocol) << c.name;
        // The handle records the direction as 0 for sending and 1 for receiving.
        EXPECT_EQ(x->Direction, c.send ? 0 : 1) << c.name;
        EXPECT_EQ(x->TransferRing, nullptr) << c.name;
        EXPECT_EQ(x->Port, &gPort) << c.name;  // the caller's port stays
        EXPECT_EQ(gPort.Owner, x) << c.name;
        // A new handle for each case keeps the options set by one from showing up in the next
        // list. The pair must stay in this order, and the last SetUp leaves a live handle for the
        // TearDown that the test framework calls at the end.
        TearDown();
        SetUp();
    }
}

// The port starts at 38400, so the 9600 seen by the engine must come from the run itself. The same
// speed is found afterwards, which shows that the old settings are not put back.
TEST_F(AftEngines, BPlusReceiveLeavesTheLineAtSevenEvenOne) {
    h->RProtocol = 1;
    gPort.Baud = 38400;
    EXPECT_EQ(AFT_ReceiveFiles(h, 0), 7);
    EXPECT_EQ(gCalls[0].baudAfter, 9600u);
    EXPECT_EQ(gPort.Baud, 9600u);
    EXPECT_EQ(gPort.Parity, 'E');
    EXPECT_EQ(gPort.DataBits, 7);
    EXPECT_EQ(gPort.StopBits, 1);
}

// The loaded default for SProtocol is 6, so the 2 found after the call, and the Kermit engine, can
// come only from Protocol.
TEST_F(AftEngines, ResetRunsTheProtocolInProtocol) {
    h->Protocol = 2;
    EXPECT_EQ(AFT_SendFiles_Short(h, 0, 1), 7);
    EXPECT_EQ(h->SProtocol, 2);
    EXPECT_EQ(gCalls[0].engine, "KermitSend");
}

TEST_F(AftEngines, RefusedRuns) {
    h->Zmodem.SFile[0] = 0;
    EXPECT_EQ(AFT_SendFiles(h, 0), -1);
    // Protocols run from 0 to 6, so 9 lies above the range and the -1 further down lies below it.
    // Both are refused before an engine is reached.
    h->SProtocol = 9;
    EXPECT_EQ(AFT_SendFiles(h, 0), -1);
    h->RProtocol = -1;
    EXPECT_EQ(AFT_ReceiveFiles(h, 0), -1);
    h->RProtocol = 3;
    // Xmodem receive needs a file name of its own, so an empty receive path is refused here.
    h->Xmodem.RFile[0] = 0;
    EXPECT_EQ(AFT_ReceiveFiles(h, 0), -1);
    EXPECT_TRUE(gCalls.empty());
    h->Port = nullptr;
    h->SProtocol = 6;
    EXPECT_EQ(AFT_SendFiles(h, 0), -1);
}

}  // namespace
