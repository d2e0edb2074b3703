// The connection windows against real peers on loopback: socat as echo
// server, sender and client, and telnetd for the Telnet layer.
#include "socatpeer.h"
#include "widgets.h"

#include <foundation/connection.h>

#include <connapi/connapi.h>
#include <peer/peers.h>
#include <platform/internal/loop.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

using foundtest::Socat;

namespace {

// The owner: records what it is told and answers per event code.
class Owner : public CWnd {
public:
    struct Notice {
        WPARAM code;
        LPARAM lParam;
        UINT queued;
    };
    std::vector<Notice> notices;
    // Return value for each event code; a code without an entry is answered with 0. In the tests
    // below, 1 on the read event keeps the packet out of the queue and 1 on the accepted event
    // turns the caller away.
    std::map<WPARAM, LRESULT> answers;
    // Not owned. WindowProc calls it on each notice while it is set, so a test must clear it
    // before the connection is destroyed.
    CTVConnection* watched = nullptr;

    Owner() {
        CreateEx(0, AfxRegisterWndClass(0), "Owner", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
    }
    ~Owner() override {
        if (m_hWnd != nullptr) DestroyWindow();
    }
    int Count(WPARAM code) const {
        int n = 0;
        for (const Notice& x : notices) n += x.code == code;
        return n;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == TV_CONNECTION_MESSAGE) {
            notices.push_back({wParam, lParam, watched != nullptr ? watched->GetQueuedBytes() : 0});
            auto it = answers.find(wParam);
            return it != answers.end() ? it->second : 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Counts the read events that reach the connection.
class CountingConnection : public CTVConnection {
public:
    using CTVConnection::CTVConnection;
    std::vector<UINT> queuedAtEvent;
    // The count is taken before the base class runs, so the data that the base class queues for
    // this event is not in it. The base result is passed on unchanged.
    LRESULT OnEventRead() override {
        queuedAtEvent.push_back(GetQueuedBytes());
        return CTVConnection::OnEventRead();
    }
};

class Connections : public ::testing::Test {
protected:
    // Declared before the owner, so it exists when the owner creates its window and outlives the
    // owner's destructor.
    platform::testing::Driver drive;
    Owner owner;

    void SetUp() override {
        if (!peers::IsExecutable(Socat::kProgram)) GTEST_SKIP() << "socat is missing (tools/setup installs it)";
    }
    void TearDown() override {
        drive.DestroyAll();
        foundtest::DeleteTempMaps();
    }
    // Runs the loop until done() holds, and gives false once the time is up. The condition is
    // tested after each idle pass and before the clock, so it runs at least once, and it may
    // collect data as it goes.
    bool Pump(const std::function<bool()>& done, int seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            drive.Idle();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            platform::loop::PollDescriptors(20);
        }
    }
    // Keeps the loop running for a while (events that should not come).
    void PumpFor(int ms) {
        // The deadline is itself the condition. Pump's default of 20 seconds still applies, so a
        // wait above 20000 ms would end early.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        Pump([&] { return std::chrono::steady_clock::now() > end; });
    }
    // Read hands over the packet, so each one is deleted here, and null ends the loop on an empty
    // queue. Appending by length keeps zero bytes, which a C string would cut off.
    static std::string Drain(CTVConnection* conn) {
        std::string out;
        while (CPacket* p = conn->Read()) {
            out.append(reinterpret_cast<const char*>(p->GetBuffer()), p->GetSize());
            delete p;
        }
        return out;
    }
    // An echo server on a free port; its port.
    WORD StartEcho(Socat& echo) {
        // The port is picked before socat runs, and a started socat is not yet a listening one,
        // hence the wait before the caller may connect. The checks are EXPECT because ASSERT
        // cannot be used in a function that returns a value.
        const WORD port = peers::ClosedPort();
        EXPECT_TRUE(echo.Start({"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork", "EXEC:cat"}));
        EXPECT_TRUE(foundtest::WaitListening(port));
        return port;
    }
    // Connect returning true only means the attempt has begun; the loop must run until IsConnected
    // agrees. When Connect fails, the && skips the wait.
    bool ConnectTo(CTVConnection* conn, WORD port, WORD flags, int receiveSize = 2048) {
        return conn->Connect(port, "127.0.0.1", flags, 1, receiveSize, 2048) && Pump([&] { return conn->IsConnected(); });
    }
};

TEST_F(Connections, EveryByteValueComesBackFromAnEchoServer) {
    Socat echo;
    const WORD port = StartEcho(echo);
    auto* conn = new CTVConnection(&owner, TRUE, TV_CONNECTION_MESSAGE);
    ASSERT_NE(nullptr, conn->GetSafeHwnd());
    EXPECT_EQ(nullptr, conn->Read());
    ASSERT_TRUE(ConnectTo(conn, port, 0x8000));
    EXPECT_EQ("127.0.0.1", std::string(conn->GetHost()));

    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    CPacket packet;
    packet.SetBuffer(reinterpret_cast<const BYTE*>(all.data()), 256);
    EXPECT_EQ(256, conn->Write(packet));
    // TCP keeps no packet boundaries: the 256 bytes may come back in one piece or several. The
    // test therefore waits for the byte total, then joins the first packet with the rest.
    ASSERT_TRUE(Pump([&] { return conn->GetQueuedBytes() >= 256; }));
    EXPECT_GE(conn->GetQueuedPackets(), 1);
    CPacket* first = conn->Read();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(-1, first->GetID());
    std::string back(reinterpret_cast<const char*>(first->GetBuffer()), first->GetSize());
    delete first;
    back += Drain(conn);
    EXPECT_EQ(all, back);
    EXPECT_EQ(0u, conn->GetQueuedBytes());
    EXPECT_EQ(nullptr, conn->Read());

    EXPECT_EQ(256, conn->Write(packet));
    // Leaves the echo unread on purpose, so that Disconnect has a filled queue to empty.
    ASSERT_TRUE(Pump([&] { return conn->GetQueuedBytes() > 0; }));
    conn->Disconnect();
    EXPECT_FALSE(conn->IsConnected());
    EXPECT_EQ(0u, conn->GetQueuedBytes());
    EXPECT_EQ(nullptr, conn->Read());
    EXPECT_EQ(-1, conn->Write(packet));
    conn->DestroyWindow();  // deletes it
}

TEST_F(Connections, ThresholdHoldsTheOwnerBackUntilItIsReached) {
    Socat echo;
    const WORD port = StartEcho(echo);
    auto* conn = new CountingConnection(&owner, TRUE, TV_CONNECTION_MESSAGE);
    owner.watched = conn;
    ASSERT_TRUE(ConnectTo(conn, port, 0x8000, 400));
    // With packets of 400 the queue holds 0, 400, 800 and 1200 bytes at the four read events. The
    // first three stay below 1000 and are kept from the owner; the fourth is the first it hears
    // of.
    conn->SetReadEventNotificationsTrashold(1000);
    std::string data(1600, 'x');
    CPacket packet;
    packet.SetBuffer(reinterpret_cast<const BYTE*>(data.data()), 1600);
    ASSERT_EQ(1600, conn->Write(packet));
    ASSERT_TRUE(Pump([&] { return conn->GetQueuedBytes() >= 1600; }));
    ASSERT_GE(owner.Count(TVCONN_EVENT_READ), 1);
    const Owner::Notice* firstRead = nullptr;
    // Points into the vector, which is good only while no further notice is added; the loop is not
    // run again before the pointer's last use.
    for (const Owner::Notice& n : owner.notices) {
        if (n.code == TVCONN_EVENT_READ) {
            firstRead = &n;
            break;
        }
    }
    EXPECT_GE(firstRead->queued, 1000u);
    // Every event before it queued silently, each at most a packet of 400.
    size_t silent = 0;
    while (silent < conn->queuedAtEvent.size() && conn->queuedAtEvent[silent] < 1000) ++silent;
    // Three full packets are the fewest that reach 1000, as two make 800. Smaller pieces only
    // raise the number, hence the lower bound.
    EXPECT_GE(silent, 3u);
    EXPECT_EQ(firstRead->queued, conn->queuedAtEvent[silent]);
    EXPECT_EQ(data, Drain(conn));
    // Closing may still send notices, and WindowProc would then ask a connection that is going
    // away.
    owner.watched = nullptr;
    conn->DestroyWindow();
}

TEST_F(Connections, OwnerThatTakesTheReadEventGetsNoPacketQueued) {
    Socat echo;
    const WORD port = StartEcho(echo);
    auto* conn = new CTVConnection(&owner, TRUE, TV_CONNECTION_MESSAGE);
    ASSERT_TRUE(ConnectTo(conn, port, 0x8000));
    owner.answers[TVCONN_EVENT_READ] = 1;
    CPacket packet;
    packet.SetBuffer(reinterpret_cast<const BYTE*>("ping"), 4);
    ASSERT_EQ(4, conn->Write(packet));
    ASSERT_TRUE(Pump([&] { return owner.Count(TVCONN_EVENT_READ) > 0; }));
    // Seeing the notice is not enough: a packet queued by mistake could turn up later, so the loop
    // runs on before the queue is checked.
    PumpFor(200);
    EXPECT_EQ(0, conn->GetQueuedPackets());
    EXPECT_EQ(0u, conn->GetQueuedBytes());
    conn->DestroyWindow();
}

TEST_F(Connections, TelnetProcessingAnswersTelnetdAndTheLoginPromptArrives) {
    if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is missing";
    const std::string login = tvtest::SandboxDir() + "/login.sh";
    // The shell stays a while after its answer: telnetd may drop output still
    // in the terminal when the shell ends at once.
    tvtest::WriteHostFile(login, "#!/bin/sh\nprintf 'demo login: '\nread user\necho \"hello $user\"\nsleep 5\n");
    ASSERT_EQ(0, ::chmod(login.c_str(), 0755));
    peers::TelnetServer server;
    ASSERT_TRUE(server.Start(login));
    auto* conn = new CTVConnection(&owner, FALSE, TV_CONNECTION_MESSAGE);
    ASSERT_TRUE(conn->Connect(server.port(), "127.0.0.1", 0x9000, 1, 2048, 2048));
    ASSERT_TRUE(Pump([&] { return conn->IsConnected(); }));
    std::string seen;
    EXPECT_TRUE(Pump([&] {
        seen += Drain(conn);
        return seen.find("demo login: ") != std::string::npos;
    })) << seen;
    // 0xFF opens each Telnet command, and the script prints plain ASCII, so one in the text could
    // only come from the negotiation.
    EXPECT_EQ(std::string::npos, seen.find('\xFF')) << "negotiation reached the data";
    CPacket name;
    name.SetBuffer(reinterpret_cast<const BYTE*>("guest\r\n"), 7);
    EXPECT_EQ(7, conn->Write(name));
    EXPECT_TRUE(Pump([&] {
        seen += Drain(conn);
        return seen.find("hello guest") != std::string::npos;
    })) << seen;
    conn->DestroyWindow();
}

TEST_F(Connections, ServerKeepsOneConnectionPerCaller) {
    auto* server = new CTVConnectionServer(&owner, TRUE, TV_CONNECTION_MESSAGE);
    const WORD port = peers::ClosedPort();
    server->SetPort(port);
    ASSERT_TRUE(server->StartListening());
    const WORD listening = server->GetConnID();
    EXPECT_TRUE(server->Listen(port));  // again on the same port: nothing changes
    EXPECT_EQ(listening, server->GetConnID());
    EXPECT_EQ(nullptr, server->ClientFromConnID(250));

    const std::string target = "TCP:127.0.0.1:" + std::to_string(port);
    Socat first, second;
    // The sleep holds the connection open after the text is sent: 3 seconds here so that the close
    // can be seen later, 30 for the second caller so that it is still up when the server
    // disconnects it.
    ASSERT_TRUE(first.Start({"SYSTEM:printf one; sleep 3", target}));
    // Waiting for the first caller before starting the second fixes the order that accepted[0] and
    // accepted[1] rely on.
    ASSERT_TRUE(Pump([&] { return server->CountClients() == 1; }));
    ASSERT_TRUE(second.Start({"SYSTEM:printf two; sleep 30", target}));
    ASSERT_TRUE(Pump([&] { return server->CountClients() == 2; }));

    std::vector<WORD> accepted;
    for (const Owner::Notice& n : owner.notices) {
        if (n.code == TVCONN_EVENT_ACCEPTED) accepted.push_back(static_cast<WORD>(n.lParam));
    }
    ASSERT_EQ(2u, accepted.size());
    POSITION pos = server->GetFirstClient();
    CTVConnection* one = server->GetNextClient(pos);
    CTVConnection* two = server->GetNextClient(pos);
    EXPECT_EQ(accepted[0], one->GetConnID());
    EXPECT_EQ(accepted[1], two->GetConnID());
    EXPECT_NE(one->GetConnID(), two->GetConnID());
    EXPECT_EQ("127.0.0.1", std::string(one->GetHost()));
    EXPECT_EQ("127.0.0.1", std::string(two->GetHost()));
    EXPECT_EQ(one, server->ClientFromConnID(accepted[0]));

    std::string a, b;
    EXPECT_TRUE(Pump([&] {
        a += Drain(one);
        b += Drain(two);
        return a == "one" && b == "two";
    })) << a << "|" << b;

    // The first caller closes: disconnected, still counted.
    ASSERT_TRUE(Pump([&] { return !one->IsConnected(); }));
    EXPECT_EQ(2, server->CountClients());
    EXPECT_TRUE(two->IsConnected());
    EXPECT_TRUE(server->IsConnected());

    // Disconnect closes the clients and keeps listening.
    server->Disconnect();
    EXPECT_FALSE(two->IsConnected());
    EXPECT_TRUE(server->IsConnected());

    server->StopListening();
    EXPECT_FALSE(server->IsConnected());
    Socat late;
    ASSERT_TRUE(late.Start({"-u", target, "STDOUT"}));
    ASSERT_TRUE(Pump([&] { return late.Poll() >= 0; }));
    EXPECT_NE(0, late.Poll()) << "the connect is refused";
    server->DestroyWindow();
}

TEST_F(Connections, DeclinedCallerSeesItsConnectionClosed) {
    auto* server = new CTVConnectionServer(&owner, TRUE, TV_CONNECTION_MESSAGE);
    const WORD port = peers::ClosedPort();
    ASSERT_TRUE(server->Listen(port, 0x8000));
    // Has to be in place before the caller starts, because the answer is looked up as the event
    // arrives.
    owner.answers[TVCONN_EVENT_ACCEPTED] = 1;
    Socat caller;
    // Reads until the server closes; without the close it would wait 30 s.
    ASSERT_TRUE(caller.Start({"-u", "TCP:127.0.0.1:" + std::to_string(port), "STDOUT"}));
    ASSERT_TRUE(Pump([&] { return owner.Count(TVCONN_EVENT_ACCEPTED) == 1; }));
    EXPECT_TRUE(Pump([&] { return caller.Poll() >= 0; }, 10)) << "the declined caller is still connected";
    EXPECT_EQ(0, server->CountClients());
    // Takes the last notice of all, so this also relies on no event following the accepted one.
    const WORD declined = static_cast<WORD>(owner.notices.back().lParam);
    EXPECT_FALSE(CONNIsValidID(declined));
    server->DestroyWindow();
}

TEST_F(Connections, FailedConstructionLeavesNoWindowAndConnectAnswersFalse) {
    // No parent for a child window: the window cannot be made.
    auto* conn = new CTVConnection(nullptr, FALSE, TV_CONNECTION_MESSAGE);
    // Either outcome is accepted, but the cleanup differs: without a window the test must delete
    // the object, with one DestroyWindow does it.
    if (conn->GetSafeHwnd() == nullptr) {
        EXPECT_FALSE(conn->Connect(7, "127.0.0.1"));
        delete conn;
    } else {
        conn->DestroyWindow();
    }
    // CreateObject runs the default constructor, which makes no window. The static_cast is needed
    // because it returns a CObject pointer.
    auto* made = static_cast<CTVConnection*>(RUNTIME_CLASS(CTVConnectionServer)->CreateObject());
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(nullptr, made->GetSafeHwnd());
    EXPECT_FALSE(made->Connect(7, "127.0.0.1"));
    delete made;
}

}  // namespace
