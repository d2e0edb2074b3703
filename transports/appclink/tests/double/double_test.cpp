// What no partner of the stand-ins would answer, from a router driven by
// the test: lengths beyond the receive buffer, counts beyond the names'
// room.
#include "tvappclink.h"
#include "tvds5250sim.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class AppcRouter : public ::testing::Test {
protected:
    void SetUp() override {
        tvds5250sim::Reset();
        HMODULE router = LoadLibraryA("E32APPC.DLL");
        ASSERT_TRUE(router);
        queue_ = reinterpret_cast<decltype(queue_)>(GetProcAddress(router, "DoubleQueue"));
        ASSERT_TRUE(queue_);
        FreeLibrary(router);
        DWORD out[2] = {};
        ASSERT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 1);
        window_ = reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0]));
    }
    void TearDown() override {
        DWORD out = 0;
        DesactConnDll(0, &out);
    }
    // A connect whose allocation and prepare-to-receive succeed.
    void Connect() {
        queue_(0, 0, 0, 0, 0);
        queue_(0, 0, 0, 0, 0);
        tvds5250sim::QueueRequestWith(0, APPC_REQ_CONNECT, [](APPC_SESSION* r) {
            r->kind = 2;
            std::strcpy(r->routerSystem, "HOSTA");
            std::strcpy(r->routerDevice, "DSP01");
        });
        WndProc(window_, WM_APPC_REQUEST, 0, 0);
        ASSERT_EQ(tvds5250sim::Record(0)->convState, APPC_STATE_RECEIVE);
    }
    void (*queue_)(LONG, BYTE, BYTE, WORD, DWORD) = nullptr;
    HWND window_ = nullptr;
};

TEST_F(AppcRouter, AReceiveLongerThanTheBufferBreaksTheConversation) {
    Connect();
    queue_(0, 1, 0, 9000, 0);
    // The poll of the session's timer id, as the poll thread makes it.
    for (int i = 0; i < 50 && tvds5250sim::CallsOf("ProcessStatus").empty(); ++i) {
        WndProc(window_, WM_TIMER, 10, 0);
        Sleep(1);
    }
    auto status = tvds5250sim::CallsOf("ProcessStatus");
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].code, APPC_ST_DISCONNECTED);
    EXPECT_TRUE(tvds5250sim::CallsOf("ProcessLuLuData").empty()) << "nothing past the buffer is handed on";
    EXPECT_EQ(tvds5250sim::Record(0)->convState, APPC_STATE_RESET);
}

TEST_F(AppcRouter, ACountOfSystemsBeyond32IsCut) {
    queue_(0, 0, 0, 0, 200);
    APPC_SPECIAL_REQUEST request{};
    request.kind = 1;
    EXPECT_EQ(SpecialFunction(&request), 0);
    EXPECT_EQ(request.count, 32u);
    EXPECT_STREQ(request.names[31], "SYSTEMNAM") << "cut to 9 characters and ended";
    EXPECT_STREQ(request.defaultName, "FUZZ");
}

}  // namespace
