// Activation and deactivation of sessions: the table, the window, the
// record, the providers' lifetimes and the poll thread.
#include "appcfixture.h"

#include "e32appc.h"

#include <platform/internal/user_internal.h>

#include <dirent.h>

namespace {

using namespace appctest;

// Linux lists one directory per thread of the process here; names starting with a dot are the
// directory's own entries and don't count.
int Threads() {
    DIR* dir = opendir("/proc/self/task");
    int n = 0;
    while (dirent* e = readdir(dir)) n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

class AppcActivation : public AppcTest {};

// Covers both ends of the table: -1 and 20 are refused, while 4 and 5 are accepted. The starting
// value 7 in out shows whether a call wrote to it.
TEST_F(AppcActivation, NumbersOutsideTheTableAreRefusedAndAnActiveSessionAnswersAtOnce) {
    StartHost("");
    DWORD out[2] = {7, 7};
    EXPECT_EQ(ActConnDll(-1, out, APPC_PROVIDER_ROUTER), 0);
    EXPECT_EQ(ActConnDll(20, out, APPC_PROVIDER_ROUTER), 0);
    EXPECT_EQ(DesactConnDll(20, out), 0);
    EXPECT_EQ(out[0], 7u) << "a refused deactivation leaves out alone";
    EXPECT_EQ(DesactConnDll(4, out), 1) << "an inactive session";
    // Unlike a number outside the table, an inactive slot counts as success and has its out value
    // zeroed.
    EXPECT_EQ(out[0], 0u);

    ASSERT_EQ(ActConnDll(5, out, APPC_PROVIDER_ROUTER), 1);
    // Kept in windows_ so that TearDown deactivates the session even if a later check fails.
    windows_[5] = reinterpret_cast<HWND>(static_cast<UINT_PTR>(out[0]));
    EXPECT_TRUE(IsWindow(windows_[5]));
    EXPECT_FALSE(IsWindowVisible(windows_[5]));
    EXPECT_EQ(out[1], 1129u);
    char cls[64] = {};
    GetClassNameA(windows_[5], cls, sizeof cls);
    EXPECT_STREQ(cls, "APPC5250Connection");
    // 1 and 2 differ from the window handle and the 1129 returned by the first activation, so any
    // write by the second call would show.
    DWORD again[2] = {1, 2};
    EXPECT_EQ(ActConnDll(5, again, APPC_PROVIDER_ROUTER), 1);
    EXPECT_EQ(again[0], 1u) << "an active session leaves out untouched";
    EXPECT_EQ(again[1], 2u);
}

// Follows the user count in LoadProvider and ReleaseProvider: two activations make it 2, the first
// deactivation leaves 1 and the library loaded, the second reaches 0 and frees it.
TEST_F(AppcActivation, TwoRouterSessionsShareTheProviderUntilTheLastGoes) {
    StartHost("");
    Activate(0);
    Activate(3);
    EXPECT_TRUE(GetModuleHandleA("E32APPC.DLL"));
    Deactivate(0);
    EXPECT_TRUE(GetModuleHandleA("E32APPC.DLL"));
    Deactivate(3);
    EXPECT_FALSE(GetModuleHandleA("E32APPC.DLL"));
}

// SetUp has written a socket path to the INI files, but StartHost is not called, so both providers
// fail to reach a partner. The library, the window and the table slot must all be given back.
TEST_F(AppcActivation, WithoutAPartnerNothingIsLeft) {
    // No host listens on the socket the providers are given.
    DWORD out[2] = {9, 9};
    EXPECT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 0);
    EXPECT_EQ(ActConnDll(1, out, APPC_PROVIDER_WINAPPC), 0);
    EXPECT_FALSE(GetModuleHandleA("E32APPC.DLL"));
    EXPECT_FALSE(GetModuleHandleA("WAPPC32.DLL"));
    EXPECT_FALSE(FindWindowA("APPC5250Connection", nullptr));
    // A slot left occupied would answer 1 at once, as an active session does; 0 shows that the
    // activation was tried afresh.
    EXPECT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 0) << "the slot stayed empty";

    // No socket named at all.
    WritePrivateProfileStringA("Host", "Socket", nullptr, "E32APPC.INI");
    // Passing null as the value deleted the Socket key, so this attempt has no path to try.
    EXPECT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 0);
    // These failures are silent, in contrast to a failing default system query, which shows a
    // message box.
    EXPECT_TRUE(platform::user::RecordedMessageBoxes().empty());
}

// Here the host is reachable but answers the default system query with 5. The activation fails
// with exactly one message box, and the library and window are released as in the silent failures.
TEST_F(AppcActivation, AFailingDefaultSystemQueryTellsTheUser) {
    StartHost("default-rc 5\n");
    // Boxes recorded earlier would spoil the count of one below.
    platform::user::ClearRecordedMessageBoxes();
    DWORD out[2] = {};
    EXPECT_EQ(ActConnDll(0, out, APPC_PROVIDER_ROUTER), 0);
    auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, " Access to APPC router failed .");
    EXPECT_EQ(boxes[0].caption, "tvappclink");
    EXPECT_TRUE(boxes[0].type & MB_TASKMODAL);
    EXPECT_FALSE(GetModuleHandleA("E32APPC.DLL"));
    EXPECT_FALSE(FindWindowA("APPC5250Connection", nullptr));
}

// One poll thread serves sessions of both providers: two activations add a single thread, and the
// count falls back only after both sessions are gone.
TEST_F(AppcActivation, ThePollThreadEndsWithTheLastSession) {
    StartHost("allocate\ndata F1 what=1\n");
    // Taken after StartHost, so threads the host already runs belong to the baseline.
    const int before = Threads();
    Activate(0);
    Activate(1, APPC_PROVIDER_WINAPPC);
    EXPECT_TRUE(Pump([&] { return Threads() == before + 1; }, 2000)) << "one poll thread for the process";
    Connect(0);
    ASSERT_TRUE(PumpCalls([](const Calls& c) { return Count(c, "ProcessLuLuData") == 1; }));
    Deactivate(0);
    Deactivate(1);
    // Only session 0 was connected, so two deactivations lead to one deallocation.
    ASSERT_TRUE(PumpEvents([](const std::vector<appchost::Event>& e) {
        return CountEvents(e, appchost::EventKind::Deallocate) == 1;
    }));
    // Pumped rather than checked once, since the thread may end a little after the deactivation
    // returns.
    ASSERT_TRUE(Pump([&] { return Threads() == before; }, 2000)) << Threads() << " threads, " << before << " before";
}

// The script names 40 systems, SYS0 to SYS39, but the block takes 32, so the last one listed is
// SYS31. The starting count of 77 proves that the call on an inactive session wrote nothing,
// although it returns 0 just like the successful one.
TEST_F(AppcActivation, SpecialFunctionListsTheRoutersSystemsCutTo32) {
    std::string script = "system HOSTB\nsystems";
    for (int i = 0; i < 40; ++i) script += " SYS" + std::to_string(i);
    StartHost(script + "\n");
    APPC_SPECIAL_REQUEST req{};
    req.session = 2;
    req.kind = 1;
    req.count = 77;
    EXPECT_EQ(SpecialFunction(&req), 0);
    EXPECT_EQ(req.count, 77u) << "an inactive session leaves the block alone";
    Activate(2);
    EXPECT_EQ(SpecialFunction(&req), 0);
    EXPECT_EQ(req.count, 32u);
    EXPECT_STREQ(req.names[0], "SYS0");
    EXPECT_STREQ(req.names[31], "SYS31");
    EXPECT_STREQ(req.defaultName, "HOSTB");
}

// The partner reports 50 entries while naming two. The count is limited to 32 by itself, not
// derived from the names, and the first partner serves as the default.
TEST_F(AppcActivation, SpecialFunctionListsTheWinAppcPartners) {
    StartHost("partners PARTA PARTB\ncount 50\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    APPC_SPECIAL_REQUEST req{};
    req.kind = 2;
    EXPECT_EQ(SpecialFunction(&req), 0);
    EXPECT_EQ(req.count, 32u) << "a count over 32 is cut to 32";
    EXPECT_STREQ(req.names[0], "PARTA");
    EXPECT_STREQ(req.names[1], "PARTB");
    EXPECT_STREQ(req.defaultName, "PARTA");
}

// The request gives up by itself and still returns 0; only the zero count and the empty default
// name tell the caller. The test therefore runs for at least 29 seconds.
TEST_F(AppcActivation, AConfigurationAnswerThatNeverComesEndsWithNoNames) {
    StartHost("partners PARTA\npending never\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    APPC_SPECIAL_REQUEST req{};
    req.kind = 2;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SpecialFunction(&req), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(29));
    EXPECT_EQ(req.count, 0u);
    EXPECT_STREQ(req.defaultName, "");
}

// Counterpart of the answer that never comes: with a delayed answer the same call returns the one
// partner.
TEST_F(AppcActivation, ALateConfigurationAnswerIsWaitedFor) {
    StartHost("partners PARTA\npending 600\n");
    Activate(0, APPC_PROVIDER_WINAPPC);
    APPC_SPECIAL_REQUEST req{};
    req.kind = 2;
    EXPECT_EQ(SpecialFunction(&req), 0);
    EXPECT_EQ(req.count, 1u);
    EXPECT_STREQ(req.defaultName, "PARTA");
}

// Loads the library directly, with no host and no session. The list is wider than what BindRouter
// binds, so it also covers exports this transport doesn't call, such as Flush.
TEST_F(AppcActivation, TheRouterOffersAllItsNamesAndRefusesThoseNotServed) {
    HMODULE router = LoadLibraryA("E32APPC.DLL");
    ASSERT_TRUE(router);
    const char* names[] = {"Allocate", "ExtendedAllocate", "SendData", "ReceiveAndWait", "ReceiveImmediate",
                           "Deallocate", "Confirm", "SendError", "PrepareToReceive", "Confirmed", "RqsToSend", "Flush",
                           "QuerySystems", "GetCapabilities", "IsRouterLoaded", "QueryConvState", "QueryUserId",
                           "GetAttributes", "GetDefaultSystem", "RemoteProgramStart", "PostOnReceipt", "PostOnRTS",
                           "CancelPost", "Cleanup"};
    for (const char* n : names) EXPECT_TRUE(GetProcAddress(router, (std::string("EHNAPPC_") + n).c_str())) << n;
    auto flush = reinterpret_cast<LONG(WINAPI*)()>(GetProcAddress(router, "EHNAPPC_Flush"));
    EXPECT_EQ(flush(), EHNAPPC_RC_UNSUPPORTED);
    FreeLibrary(router);
}

// SetParentWnd returns 0 for the active session 0 and for 25 alike, so its result tells nothing.
// The effect is read from the session record after the connect, where the handle is held as a
// DWORD.
TEST_F(AppcActivation, DiagConnectAndSetParentWnd) {
    StartHost("");
    EXPECT_EQ(DiagConnect(1, 2), 1);
    HWND w = Activate(0);
    EXPECT_EQ(SetParentWnd(0, w), 0);
    EXPECT_EQ(SetParentWnd(25, w), 0);
    Connect(0);
    EXPECT_EQ(tvds5250sim::Record(0)->parent, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(w)));
}

}  // namespace
