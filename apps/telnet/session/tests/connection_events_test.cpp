// The state machine against a scripted connection library: the events of
// the connection message in the orders a real library cannot be made to
// produce on demand, the wait for a call, and the connection manager's
// handshake.
#include "testframe.h"

#include <platform/sync.h>

#include <cstring>
#include <set>

namespace {

// The scripted library: connections succeed, asynchronously unless told
// otherwise; every call that matters is counted.
struct FakeConn {
    // When false, FGetCaps fails and the session connects synchronously, so a test has to choose
    // before it calls TN_Connect.
    bool async = true;
    // The ids that count as live; FIsValid, FStatus and both write functions judge an id by this
    // set.
    std::set<WORD> open;
    // Ids in the order they were closed, kept so that a test can tell which one was closed and
    // that it was closed once.
    std::vector<WORD> disconnected;
    int startups = 0;
    int shutdowns = 0;
    int errors = 0;
    // Ids given out by FConnect start at 3 and count up; the listener and the accepted call use
    // the fixed 7 and 8.
    WORD nextId = 3;
    // What came through the ordinary write, kept apart from the secret write so that a test can
    // prove which way some text left.
    std::string written;
    std::string secret;
    // Makes both write functions refuse data, as a connection with no room would.
    bool full = false;
    // Handed back unchanged by FState; a test sets it and then sends the negotiation event.
    DWORD telnetState = 0;
};
// The exports are plain functions without a context argument, so they share this one object; SetUp
// replaces it with a fresh one for each test.
FakeConn& Fake() {
    static FakeConn f;
    return f;
}

// The handle only has to be non-null; nothing here looks behind it.
int WINAPI FStartup(HANDLE* h) {
    ++Fake().startups;
    *h = reinterpret_cast<HANDLE>(1);
    return 1;
}
int WINAPI FShutdown(HANDLE* h) {
    ++Fake().shutdowns;
    *h = nullptr;
    return 1;
}
// Failing leaves the caller's value untouched and is how the fake says that it has no asynchronous
// connect.
int WINAPI FGetCaps(HANDLE*, int, DWORD* caps) {
    if (!Fake().async) return 0;
    *caps = 0x10;
    return 1;
}
int WINAPI FInit(DWORD, void* block) {
    std::memset(block, 0, sizeof(CONNConnectionData));
    return 1;
}
// Ids are WORDs although the parameter is wider, so the upper half is dropped before the lookup.
int WINAPI FIsValid(DWORD id) { return Fake().open.count(static_cast<WORD>(id)) ? 1 : 0; }
int WINAPI FInvalid() { return 0; }
// The id becomes live either way, but an asynchronous connect does not put it in the block. The
// test then takes the id from the open set, 3 for the first connect, and delivers it with
// CONN_NOTIFY_CONNECTED as the library would.
int WINAPI FConnect(DWORD, void* block) {
    auto* b = static_cast<CONNConnectionData*>(block);
    const WORD id = Fake().nextId++;
    Fake().open.insert(id);
    if (!(b->socketFlags & CONNS_ASYNC_CONNECT)) b->id = id;
    return 1;
}
// The text keeps its %s, so the caller receives a pattern and not a finished message. An id that
// is not open gives state 0 and a failure.
int WINAPI FStatus(DWORD id, char* buffer, int size, DWORD* state) {
    if (buffer && size > 0) lstrcpynA(buffer, "Connected to %s", size);
    if (state) *state = FIsValid(id) ? CONN_STATE_READY : 0;
    return FIsValid(id);
}
// The id is recorded before it is zeroed, since the caller's variable no longer holds it
// afterwards.
int WINAPI FDisconnect(WORD* id) {
    Fake().disconnected.push_back(*id);
    Fake().open.erase(*id);
    *id = 0;
    return 1;
}
// Success with a length of 0 means the connection is up but has nothing to read.
int WINAPI FRead(DWORD, void*, int* length) {
    *length = 0;
    return 1;
}
int WINAPI FWrite(DWORD id, const void* data, int* length) {
    if (!FIsValid(id)) return 0;
    // Only a write that carries data is refused; a write of length 0 still succeeds when full. The
    // length set to 0 tells the caller that none of it was taken, so it must keep all of it.
    if (Fake().full && *length > 0) {
        *length = 0;
        return 0;
    }
    if (data) Fake().written.append(static_cast<const char*>(data), static_cast<size_t>(*length));
    return 1;
}
// The same rules as FWrite, but the bytes go to their own string.
int WINAPI FWriteSecret(DWORD id, const void* data, int* length) {
    if (!FIsValid(id)) return 0;
    if (Fake().full && *length > 0) {
        *length = 0;
        return 0;
    }
    if (data) Fake().secret.append(static_cast<const char*>(data), static_cast<size_t>(*length));
    return 1;
}
// The listener's id is fixed and differs from the accepted call's 8, so the tests can see which of
// the two was closed.
int WINAPI FListen(CONNConnectionData* block) {
    block->id = 7;
    Fake().open.insert(7);
    return 1;
}
int WINAPI FAccept(CONNConnectionData* block) {
    block->id = 8;
    Fake().open.insert(8);
    return 1;
}
int WINAPI FError(HWND, DWORD) {
    ++Fake().errors;
    return 1;
}
int WINAPI FGetErrorStr(DWORD, char* buffer, int size) {
    lstrcpynA(buffer, "Unable to connect to host", size);
    return 1;
}
int WINAPI FZero1(DWORD) { return 0; }
// One function serves both setting and clearing a flag, as the two exports have the same
// signature.
int WINAPI FFlag(DWORD, WORD) { return 1; }
int WINAPI FCmd(DWORD, BYTE, BYTE, DWORD*) { return 0; }
int WINAPI FCommand(DWORD, BYTE, BYTE) { return 0; }
int WINAPI FBinary(DWORD, int, int) { return 0; }
DWORD WINAPI FState(DWORD) { return Fake().telnetState; }
int WINAPI FReadUrgent(DWORD, BYTE*) { return 0; }

// The session finds the library's functions by name, so this table is what makes the fake
// reachable. A name that is not in it is reported as not found.
const std::map<std::string, void*>& FakeExports() {
    static const std::map<std::string, void*> exports = {
        {"CONNStatus", reinterpret_cast<void*>(FStatus)},
        {"CONNError", reinterpret_cast<void*>(FError)},
        {"CONNShutdown", reinterpret_cast<void*>(FShutdown)},
        {"CONNTelnetCmdAYT", reinterpret_cast<void*>(FZero1)},
        {"CONNIsValidID", reinterpret_cast<void*>(FIsValid)},
        {"CONNInitConnectionData", reinterpret_cast<void*>(FInit)},
        {"CONNTelnetState", reinterpret_cast<void*>(FState)},
        {"CONNStartup", reinterpret_cast<void*>(FStartup)},
        {"CONNGetCaps", reinterpret_cast<void*>(FGetCaps)},
        {"CONNRead", reinterpret_cast<void*>(FRead)},
        {"CONNSetFlag", reinterpret_cast<void*>(FFlag)},
        {"CONNTCPAccept", reinterpret_cast<void*>(FAccept)},
        {"CONNClearFlag", reinterpret_cast<void*>(FFlag)},
        {"CONNConnect", reinterpret_cast<void*>(FConnect)},
        {"CONNTCPListen", reinterpret_cast<void*>(FListen)},
        {"CONNDisconnect", reinterpret_cast<void*>(FDisconnect)},
        {"CONNTelnetCmdBreak", reinterpret_cast<void*>(FZero1)},
        {"CONNTelnetCmdTransmitBinary", reinterpret_cast<void*>(FBinary)},
        {"CONNGetErrorStr", reinterpret_cast<void*>(FGetErrorStr)},
        {"CONNWrite", reinterpret_cast<void*>(FWrite)},
        {"CONNWriteSecret", reinterpret_cast<void*>(FWriteSecret)},
        {"CONNInvalidID", reinterpret_cast<void*>(FInvalid)},
        {"CONNTelnetCmdCommand", reinterpret_cast<void*>(FCommand)},
        {"CONNTelnetCmdCmd", reinterpret_cast<void*>(FCmd)},
        {"CONNTelnetCmdWindowSize", reinterpret_cast<void*>(FZero1)},
        {"CONNReadUrgent", reinterpret_cast<void*>(FReadUrgent)},
    };
    return exports;
}

// A made-up handle that is only compared and never used as a module.
HMODULE const kFakeModule = reinterpret_cast<HMODULE>(static_cast<DWORD_PTR>(0x5151));

// Only the connection library is replaced; other libraries, and lookups in them, go on to
// TestHost.
class FakeConnHost : public TestHost {
public:
    HMODULE TVLoadLibraryById(int id, DWORD* error) override {
        if (id == TVLIBID_CONNAPI) return kFakeModule;
        return TestHost::TVLoadLibraryById(id, error);
    }
    void* GetProcAddress(HMODULE module, const char* name) override {
        if (module != kFakeModule) return TestHost::GetProcAddress(module, name);
        auto it = FakeExports().find(name);
        // An unknown name answers null, as the real GetProcAddress does.
        return it == FakeExports().end() ? nullptr : it->second;
    }
    void FreeLibrary(HMODULE module) override {
        // TestHost never loaded the fake module, so it must not be asked to free it.
        if (module != kFakeModule) TestHost::FreeLibrary(module);
    }
};

// A connection-manager client: a window that keeps what it is posted.
struct Posted {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};
// A window procedure has no fixture to store into, so the log is a static, which SetUp empties.
std::vector<Posted>& ClientLog() {
    static std::vector<Posted> log;
    return log;
}
// Only the two connection manager messages are kept, in the order they arrive; others get the
// default treatment.
LRESULT CALLBACK ClientProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CMGR_STATE || msg == WM_CMGR_INFO) {
        ClientLog().push_back({msg, wParam, lParam});
        return 0;
    }
    return DefWindowProcA(window, msg, wParam, lParam);
}

// The session runs unchanged on top of the fake library. A test calls TN_OnConnectionMessage in
// place of the library's notification and uses drive.Idle() to let messages the session posted to
// itself take effect.
class ConnectionEvents : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Fake() = FakeConn{};
        ClientLog().clear();
        // The library is loaded through the host, so the fake host must be in place before a test
        // connects.
        TN_SetHost(&fake);
        SetInt(TNSET_CONNECTIONTYPE, 1);
        SetText(TNSET_HOST, "10.1.2.3");
        SetInt(TNSET_PORT, 23);
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
    }
    // The client window outlives the session's teardown, so the session never holds a handle to a
    // window already destroyed.
    void TearDown() override {
        FrameTest::TearDown();
        if (client) DestroyWindow(client);
    }
    HWND MakeClient() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = "SessionTestClient";
        RegisterClassA(&wc);
        client = CreateWindowExA(0, "SessionTestClient", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        return client;
    }
    bool Pending() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTPENDING) == 1; }

    FakeConnHost fake;
    HWND client = nullptr;
};

TEST_F(ConnectionEvents, FailedAsynchronousConnectPostsAbortWhichFreesTheDescriptorOnce) {
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Pending());
    EXPECT_TRUE(FileMenuHas(IDM_ABORT));
    // An id of 0 reports that the connect failed. The clean-up is posted and not done on the spot,
    // so the checks come after Idle.
    TN_OnConnectionMessage(window, CONN_NOTIFY_CONNECTED, 0);
    drive.Idle();
    EXPECT_EQ(session->connection, nullptr);
    EXPECT_FALSE(Pending());
    EXPECT_EQ(Fake().shutdowns, 1);
    EXPECT_EQ(TN_ConnectFailure(), -1);
    EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
    // A second Abort finds nothing left to free.
    SendMessageA(window, WM_COMMAND, IDM_ABORT, 0);
    // The count is still 1: the second Abort did not shut the library down again.
    EXPECT_EQ(Fake().shutdowns, 1);
}

TEST_F(ConnectionEvents, CompletionAfterAnAbortIsIgnored) {
    ASSERT_EQ(TN_Connect(window, 0), 1);
    // The block was given no id while the connect is pending, so the only live one is taken from
    // the fake.
    const WORD id = *Fake().open.begin();
    TN_Hangup(window);
    EXPECT_EQ(session->connection, nullptr);
    // The completion was already under way when the user hung up, so it arrives with a good id but
    // no descriptor to belong to. It must not bring the connection back.
    TN_OnConnectionMessage(window, CONN_NOTIFY_CONNECTED, id);
    drive.Idle();
    EXPECT_FALSE(Connected());
    EXPECT_EQ(session->connection, nullptr);
    EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
}

TEST_F(ConnectionEvents, CompletionWithAnIdConnects) {
    ASSERT_EQ(TN_Connect(window, 0), 1);
    const WORD id = *Fake().open.begin();
    // The started event alone does not finish the connect; the connected event after it delivers
    // the id that the session takes over.
    TN_OnConnectionMessage(window, CONN_NOTIFY_STARTED, id);
    TN_OnConnectionMessage(window, CONN_NOTIFY_CONNECTED, id);
    EXPECT_TRUE(Connected());
    EXPECT_FALSE(Pending());
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    EXPECT_EQ(TN_ConnectionId(), id);
    EXPECT_TRUE(TNEMU_Exists());
}

TEST_F(ConnectionEvents, AnEmulationNotBuiltYetRunsOnTheVt100Emulator) {
    const int vt320 = EMU_VT320;
    PORTING_SetSetting(TNSET_EMULATION, &vt320);
    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    EXPECT_TRUE(TNEMU_Exists()) << "the screen is never missing while connected";
}

TEST_F(ConnectionEvents, DataDuringATransferMarksTheTransferAndPostsNoRead) {
    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    ASSERT_TRUE(Connected());
    // Connecting may leave messages in the queue; they are handled first so that the peek below
    // sees only what the data event posts.
    drive.Idle();
    TN_SessionFlags(nullptr, TNSF_SET, TNS_TRANSFER);
    TN_TransferDataReady() = 0;
    TN_OnConnectionMessage(window, CONN_NOTIFY_DATA, TN_ConnectionId());
    MSG msg;
    // The peek is limited to the one message and leaves it in the queue, so it only observes.
    EXPECT_FALSE(PeekMessageA(&msg, window, WM_TN_IDLEWORK, WM_TN_IDLEWORK, PM_NOREMOVE));
    EXPECT_EQ(TN_TransferDataReady(), 1);
    TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_TRANSFER);
    // The same event without the transfer bit takes the other path: it posts the idle work and
    // marks data as waiting.
    TN_OnConnectionMessage(window, CONN_NOTIFY_DATA, TN_ConnectionId());
    EXPECT_TRUE(PeekMessageA(&msg, window, WM_TN_IDLEWORK, WM_TN_IDLEWORK, PM_NOREMOVE));
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_DATAWAITING), 1u);
}

TEST_F(ConnectionEvents, CallerAtTheListenerIsAcceptedAndTheListenerClosed) {
    SetInt(TNSET_PORT, 2323);
    TN_ListenForConnection(window);
    ASSERT_NE(session->connection, nullptr);
    EXPECT_EQ(session->listening, 1);
    // The event carries the listener's id, 7; accepting it yields 8, which becomes the session's
    // connection.
    TN_OnConnectionMessage(window, CONN_NOTIFY_CALLER, 7);
    EXPECT_TRUE(Connected());
    EXPECT_EQ(TN_ConnectionId(), 8);
    // The listener is closed by a posted message, so it is still open until the queue has run.
    drive.Idle();  // the posted "stop listening"
    EXPECT_EQ(session->listening, 0);
    EXPECT_EQ(Fake().disconnected, (std::vector<WORD>{7}));
    EXPECT_TRUE(Fake().open.count(8));
}

TEST_F(ConnectionEvents, ConnectionManagerHearsTheStateAndTheConnectTime) {
    HWND c = MakeClient();
    // The answer is an atom holding the reply text. The test reads the text and then deletes the
    // atom, which is the receiver's duty.
    ATOM atom = static_cast<ATOM>(TN_OnClientAttach(window, c, 5));
    char text[256] = "";
    GlobalGetAtomName(atom, text, sizeof text);
    EXPECT_EQ(std::string(text).rfind("CMGR:#Telnet#", 0), 0u) << text;
    GlobalDeleteAtom(atom);
    drive.Idle();
    ASSERT_EQ(ClientLog().size(), 1u) << "idle: the state alone";
    EXPECT_EQ(ClientLog()[0].msg, WM_CMGR_STATE);
    EXPECT_EQ(ClientLog()[0].wParam, 0u);
    // The number given at the attach, 5, comes back in the high word, which makes 327680 with a
    // low word of 0.
    EXPECT_EQ(ClientLog()[0].lParam, 5 << 16);

    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    drive.Idle();
    // Messages posted while connecting are dropped, so the two counted below come from the second
    // attach alone.
    ClientLog().clear();
    GlobalDeleteAtom(static_cast<ATOM>(TN_OnClientAttach(window, c, 5)));
    drive.Idle();
    ASSERT_EQ(ClientLog().size(), 2u);
    EXPECT_EQ(ClientLog()[0].wParam, 2u);
    EXPECT_EQ(ClientLog()[1].msg, WM_CMGR_INFO);
    // Here the attach number is the plain wParam, whereas the state message carries it in the high
    // word of its lParam.
    EXPECT_EQ(ClientLog()[1].wParam, 5u);
    EXPECT_EQ(static_cast<DWORD>(ClientLog()[1].lParam), TN_ConnectTime());
}

TEST_F(ConnectionEvents, NegotiationThatEchoesLeavesNvtModeAndOffersLineMode) {
    // The option is set before the connect, as the menu checked right after it already has the NVT
    // item.
    PREFERIO_SetOption(TNOPT_SUPNVT);
    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    EXPECT_EQ(Items(Popup(3)), (std::vector<UINT>{290, 291, 292, 298, 400, 402})) << "NVT support: the NVT item";
    Fake().telnetState = 0;
    TN_OnConnectionMessage(window, CONN_NOTIFY_NEGOTIATION, TN_ConnectionId());
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE), 1u) << "no remote echo: NVT line mode";
    Fake().telnetState = 0x2;  // the host echoes
    // The event itself carries no state: the session asks the library again, so changing the
    // fake's value and repeating the event is enough.
    TN_OnConnectionMessage(window, CONN_NOTIFY_NEGOTIATION, TN_ConnectionId());
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE), 0u);
    // Item 401 has taken the place of 298, and the rest of the menu is unchanged.
    EXPECT_EQ(Items(Popup(3)), (std::vector<UINT>{290, 291, 292, 401, 400, 402}));
    char text[40] = "";
    GetMenuStringA(Popup(3), 401, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "&Line Mode");
}

TEST_F(ConnectionEvents, SecondConnectWhileConnectedIsRefused) {
    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    TNCONNECTION* first = session->connection;
    EXPECT_EQ(TN_Connect(window, 0), 0);
    EXPECT_EQ(session->connection, first);
    // Still one startup, so the refusal came before the library was touched.
    EXPECT_EQ(Fake().startups, 1);
}

TEST_F(ConnectionEvents, StoppedWaitWithoutACallerFreesItsDescriptor) {
    TN_ListenForConnection(window);
    ASSERT_NE(session->connection, nullptr);
    // Stopping is called directly here, so its effects can be checked without running the queue.
    TN_StopListening(window);
    EXPECT_EQ(session->connection, nullptr);
    EXPECT_EQ(Fake().shutdowns, 1);
    EXPECT_EQ(Fake().disconnected, (std::vector<WORD>{7}));
}

TEST_F(ConnectionEvents, QueuedPasswordStillLeavesByTheSecretWrite) {
    Fake().async = false;
    ASSERT_EQ(TN_Connect(window, 0), 1);
    Fake().full = true;
    const std::string user = "tester\r\n";
    // The library takes nothing, yet the full length is returned: the bytes wait in the session's
    // queue, and the caller must not send them again.
    EXPECT_EQ(TN_SendToHost(window, reinterpret_cast<const BYTE*>(user.data()), static_cast<int>(user.size())),
              static_cast<int>(user.size()));
    EXPECT_EQ(TN_SendSecret(window, "s3cret\r\n", 8), 8);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_SENDBLOCKED), 1u);
    // Eight bytes of user name and eight of password, line ends included, make 16.
    EXPECT_EQ(TN_SendQueueSize(), 16u);
    Fake().full = false;
    // The poll empties the queue now that there is room. Each piece must leave by the write it was
    // queued for, or the password would show up in the ordinary string.
    TN_PollConnection(window);
    EXPECT_EQ(Fake().written, user) << "in order, and only the user in the clear";
    EXPECT_EQ(Fake().secret, "s3cret\r\n");
    EXPECT_EQ(TN_SendQueueSize(), 0u);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_SENDBLOCKED), 0u);
}

TEST_F(ConnectionEvents, EmptyHostOpensNothing) {
    SetText(TNSET_HOST, "");
    EXPECT_EQ(TN_Connect(window, 0), 0);
    EXPECT_EQ(session->connection, nullptr);
    // No startup was counted, so the host is checked before the library is started and there is
    // nothing to shut down.
    EXPECT_EQ(Fake().startups, 0);
    EXPECT_EQ(TN_ConnectFailure(), -1);
    EXPECT_TRUE(FileMenuHas(IDM_CONNECT));
}

}  // namespace
