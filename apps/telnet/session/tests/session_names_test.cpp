// The short-name server for real: the session registers under the name it
// wants or the next free one, and finds its name by its window.
#include "testframe.h"

#include "tnsessnames.h"

#include <platform/kernel.h>

#include <tvsessnames.h>

#include <unistd.h>

#include <cstring>

namespace {

int RegisterInOtherProcess() {
    HMODULE module = LoadLibraryA("tvsessnames.dll");
    if (!module) return 10;
    auto init = reinterpret_cast<PFN_SNS_DllInit>(GetProcAddress(module, "SNS_DllInit"));
    auto set = reinterpret_cast<PFN_SNS_DllSetSession>(GetProcAddress(module, "SNS_DllSetSession"));
    SNS_HANDLE handle = nullptr;
    if (!init || !set || init(&handle) != 1) return 11;
    SNS_SESSION record{};
    record.kind = SNS_KIND_TELNET;
    std::memcpy(record.shortName, "AA", 3);
    set(&record, handle);
    return record.status == 1 && std::strcmp(record.shortName, "AB") == 0 ? 0 : 12;
}

class SessionNames : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The library keeps process-wide tables that it does not free when
        // it is unloaded; one reference held for the process keeps them
        // reachable, so the session's own release is what is checked.
        static HMODULE kept = LoadLibraryA("tvsessnames.dll");
        ASSERT_NE(kept, nullptr);
    }
    void TearDown() override {
        TN_ReleaseSessionNameServer();
        FrameTest::TearDown();
    }
};

TEST_F(SessionNames, TwoSessionsWantingAaGetAaAndAb) {
    ASSERT_EQ(TN_BindSessionNameServer(), 1);
    EXPECT_EQ(TN_BindSessionNameServer(), 1) << "bound once";
    char name[80] = "";
    EXPECT_EQ(TN_RegisterSessionName(window, name), 0);
    EXPECT_STREQ(name, "AA") << "an empty wish is AA";
    const char* found = ATAPISNAMEGetName(window);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "AA");

    // Another process's session wanting AA gets the next free name.
    // The child leaves at once: what it inherited of this process (the
    // server's handle) is this process's to free.
    const int child = tvtest::RunInChild([]() -> int { _exit(RegisterInOtherProcess()); });
    EXPECT_EQ(child, 0);
}

TEST_F(SessionNames, WithoutTheServerNothingRegisters) {
    char name[80] = "AA";
    EXPECT_EQ(TN_RegisterSessionName(window, name), 2) << "not bound: refused";
    EXPECT_STREQ(ATAPISNAMEGetName(window), "") << "no name held for the window";
}

}  // namespace

namespace {

class DataTaps : public FrameTest {};

TEST_F(DataTaps, WaitsSeeTheReceivedDataOfTheirWindowOnly) {
    const int id = ATAPIWaitCreate(window);
    ASSERT_GT(id, 0);
    ASSERT_EQ(ATAPIWaitAddLine(id, "ready>", 0), ATAPI_ERR_HANDLE)
        << "no tap holds the wait yet";
    ASSERT_EQ(ATAPITelnetDataRegister(window, window, 0, 0, 0, id), 0);
    ASSERT_EQ(ATAPIWaitAddLine(id, "ready>", 0), 0);
    ASSERT_EQ(ATAPIWaitAddLine(id, "error", 0), 0);
    EXPECT_EQ(ATAPIWaitForText(id), -1);
    ATAPIIncomingData(reinterpret_cast<HWND>(static_cast<DWORD_PTR>(0x77)), "error", 5);
    EXPECT_EQ(ATAPIWaitForText(id), -1) << "another window's data";
    ATAPIIncomingData(window, "system rea", 10);
    ATAPIIncomingData(window, "dy> ", 4);
    EXPECT_EQ(ATAPIWaitForText(id), 0) << "the first text, across two chunks";
    char part[4];
    int count = 0;
    EXPECT_EQ(ATAPITelnetDataGetInternal(window, part, 3, &count, 1), -1) << "more remains";
    EXPECT_EQ(std::string(part, 3), "dy>");
    EXPECT_EQ(ATAPITelnetDataGetInternal(window, part, 3, &count, 1), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(ATAPIWaitEnd(id), 0);
    EXPECT_EQ(ATAPIWaitForText(id), -3);
    EXPECT_EQ(ATAPITelnetDataUnregister(window, id), 0);
}

}  // namespace
