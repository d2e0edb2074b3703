// Against a real Telnet server on loopback: connecting, logging in through a
// scripted login program, terminal type, window size, echo, binary data, the
// host's close, and the failures with their texts.
#include "fixture.h"
#include "outside.h"
#include "peer/peers.h"

#include <tvtest/sandbox.h>

#include <sys/stat.h>

#include <cctype>

using namespace conntest;

namespace {

constexpr WORD kTelnet = CONNS_TELNET;

void WINAPI TermType(DWORD_PTR, char* name, DWORD) { std::strcpy(name, "vt220 with words after"); }
void WINAPI WinSize(DWORD_PTR, int* cr) {
    cr[0] = 100;
    cr[1] = 30;
}

class TelnetServerTest : public ConnTest {
protected:
    void SetUp() override {
        ConnTest::SetUp();
        if (!peers::IsExecutable(peers::TelnetServer::kProgram))
            GTEST_SKIP() << "no Telnet server: " << peers::TelnetServer::kProgram
                         << " is missing (Debian package inetutils-telnetd, tools/setup installs it)";
        std::string login = tvtest::SandboxDir() + "/login.sh";
        tvtest::WriteHostFile(login,
                              "#!/bin/sh\n"
                              "printf 'login: '\n"
                              "read user\n"
                              "stty -echo\n"
                              "printf 'Password: '\n"
                              "read pass\n"
                              "stty echo\n"
                              "printf '\\r\\n'\n"
                              "if [ \"$user\" = tester ] && [ \"$pass\" = s3cret ]; then\n"
                              "  printf 'Welcome tester\\r\\n'\n"
                              "  PS1='$ ' exec /bin/sh -i\n"
                              "fi\n"
                              "printf 'Login incorrect\\r\\n'\n");
        ASSERT_EQ(chmod(login.c_str(), 0755), 0);
        ASSERT_TRUE(server.Start(login));
    }

    CONNConnectionData TelnetBlock(const char* host, WORD socketFlags = kTelnet) {
        CONNConnectionData b = Block(host, server.port(), socketFlags);
        b.termTypeProc = TermType;
        b.winSizeProc = WinSize;
        return b;
    }

    // In binary mode the host takes a line end as it comes: CR alone.
    void LogIn(WORD id, std::string& seen, const char* eol = "\r\n") {
        ASSERT_TRUE(ReadUntil(id, seen, "login: ")) << seen;
        ASSERT_TRUE(Write(id, std::string("tester") + eol));
        ASSERT_TRUE(ReadUntil(id, seen, "Password: ")) << seen;
        ASSERT_TRUE(Write(id, std::string("s3cret") + eol));
        ASSERT_TRUE(ReadUntil(id, seen, "Welcome tester")) << seen;
    }

    peers::TelnetServer server;
};

TEST_F(TelnetServerTest, SynchronousConnectLogsInWithTerminalTypeAndWindowSize) {
    CONNConnectionData b = TelnetBlock("127.0.0.1");
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    ASSERT_NE(id, 0);
    EXPECT_EQ(b.progress, 0u);
    EXPECT_EQ(b.address, htonl(INADDR_LOOPBACK));
    // A synchronous connect reports its start and state changes, never event 4.
    EXPECT_GE(CountOf(CONN_NOTIFY_STARTED), 1);
    EXPECT_EQ(CountOf(CONN_NOTIFY_CONNECTED), 0);

    std::string seen;
    LogIn(id, seen);
    EXPECT_TRUE(CONNTelnetState(id) & 0x02) << "the host echoes";
    ASSERT_TRUE(Write(id, "echo T=$TERM S=`stty size`\r\n"));
    ASSERT_TRUE(ReadUntil(id, seen, "S=30 100")) << seen;
    EXPECT_NE(seen.find("T=vt220 S="), std::string::npos) << seen;
    EXPECT_GE(CountOf(CONN_NOTIFY_NEGOTIATION), 1);

    ASSERT_TRUE(Write(id, "exit\r\n"));
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_HOST_CLOSED) > 0; }));
    ReadAll(id, seen);
    EXPECT_TRUE(CONNIsValidID(id)) << "the connection stays until the owner disconnects";
    EXPECT_EQ(CONNDisconnect(&id), 1);
    EXPECT_EQ(id, 0);
}

TEST_F(TelnetServerTest, AsynchronousConnectWithAsynchronousLookup) {
    CONNConnectionData b = TelnetBlock("localhost", kTelnet | CONNS_ASYNC_CONNECT | CONNS_ASYNC_LOOKUP);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    DWORD state = 0;
    // The id is written into the block when the connect completes.
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CONNECTED) > 0; }));
    const Event* done = Find(CONN_NOTIFY_CONNECTED);
    ASSERT_NE(done->lParam, 0);
    WORD id = b.id;
    open.push_back(id);
    EXPECT_EQ(static_cast<WORD>(done->lParam), id);
    EXPECT_EQ(CONNStatus(id, nullptr, 0, &state), 1);
    EXPECT_EQ(state, static_cast<DWORD>(CONN_STATE_READY));
    std::string seen;
    LogIn(id, seen);
}

TEST_F(TelnetServerTest, BinaryDataBothWaysWithDoubledIac) {
    CONNConnectionData b = TelnetBlock("127.0.0.1", kTelnet | CONNS_BINARY);
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    std::string seen;
    ASSERT_EQ(CONNTelnetCmdTransmitBinary(id, 1, 1), 0);
    ASSERT_EQ(CONNTelnetCmdTransmitBinary(id, 0, 1), 0);
    LogIn(id, seen, "\r");
    // The host sends three 0xFF bytes; the caller sees them once each.
    ASSERT_TRUE(Write(id, "stty raw -echo; printf 'X\\377\\377\\377Y'; head -c 4 | od -An -tx1; stty sane\r"));
    ASSERT_TRUE(ReadUntil(id, seen, "X\xff\xff\xffY")) << seen;
    const std::string data = "\xff" "A\xff" "B";
    ASSERT_TRUE(Write(id, data));
    ASSERT_TRUE(ReadUntil(id, seen, "ff 41 ff 42")) << seen;
}

// Stands in for the packet dump: each packet on one line, "S:" for what was
// sent and "R:" for what came, then its bytes in hex, so that the test can
// put together exactly what the log holds of each direction.
LPCSTR WINAPI TaggedHex(int direction, LPCSTR data, int count, int* converted, LPSTR out, int outSize, int) {
    int n = std::min(count, (outSize - 3) / 2);
    std::string line = direction == 2 ? "S:" : "R:";
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        line += digits[b >> 4];
        line += digits[b & 15];
    }
    std::memcpy(out, line.c_str(), line.size() + 1);
    *converted = n;
    return n < count ? data + n : nullptr;
}

// The bytes of every packet line of one direction ('S' or 'R') in a log.
std::string Direction(const std::string& log, char tag) {
    std::string bytes;
    std::size_t at = 0;
    while ((at = log.find(std::string(1, tag) + ":", at)) != std::string::npos) {
        if (at > 0 && log[at - 1] != '\n' && log[at - 1] != ';') {
            ++at;
            continue;
        }
        at += 2;
        while (at + 1 < log.size() && std::isxdigit(static_cast<unsigned char>(log[at]))) {
            bytes += static_cast<char>(std::stoi(log.substr(at, 2), nullptr, 16));
            at += 2;
        }
    }
    return bytes;
}

// The host says WILL ECHO and echoes the user name; at the password prompt
// it echoes nothing, and neither the log file nor the owner's lines may hold
// what was typed there: it is masked, a byte per packet as it was typed.
TEST_F(TelnetServerTest, WhatTheHostDoesNotEchoIsMaskedInTheLog) {
    connapi::SetPacketConvert(TaggedHex);
    struct Restore {
        ~Restore() { connapi::SetPacketConvert(nullptr); }
    } restore;
    CONNConnectionData b = Block("127.0.0.1", server.port(), kTelnet, CONNF_LOG | CONNF_LOG_FILE | CONNF_LOG_OWNER);
    std::strcpy(b.logFile, "C:\\trace.log");
    ASSERT_EQ(CONNConnect(1, &b), 1);
    WORD id = b.id;
    open.push_back(id);
    std::string seen;
    auto type = [&](const std::string& text) {
        for (char c : text) {
            ASSERT_TRUE(Write(id, std::string(1, c)));
            Pump([&] {
                ReadAll(id, seen);
                return false;
            }, 0);
        }
    };
    ASSERT_TRUE(ReadUntil(id, seen, "login: ")) << seen;
    EXPECT_TRUE(CONNTelnetState(id) & 0x02) << "the host echoes";
    type("tester\r\n");
    ASSERT_TRUE(ReadUntil(id, seen, "Password: ")) << seen;
    type("s3cret\r\n");
    // The shell's prompt first: output the host sends before the echo of
    // what is typed would settle the typed bytes as not echoed.
    ASSERT_TRUE(ReadUntil(id, seen, "Welcome tester")) << seen;
    ASSERT_TRUE(ReadUntil(id, seen, "$ ")) << seen;
    ASSERT_TRUE(Write(id, "echo done\r\n"));
    ASSERT_TRUE(ReadUntil(id, seen, "\ndone")) << seen;

    const std::string file = tvtest::ReadHostFile(tvtest::DriveC() + "/trace.log");
    std::string owner;
    for (const Event& e : Events())
        if (e.code == CONN_NOTIFY_LOG) owner += e.text + "\n";
    for (const std::string* log : std::initializer_list<const std::string*>{&file, &owner}) {
        const std::string sent = Direction(*log, 'S');
        EXPECT_NE(sent.find("tester"), std::string::npos) << "echoed, so in the clear: " << sent;
        EXPECT_EQ(sent.find("s3cret"), std::string::npos) << sent;
        EXPECT_NE(sent.find("******"), std::string::npos) << sent;
        EXPECT_NE(sent.find("echo done"), std::string::npos) << "echoed again after the prompt: " << sent;
        EXPECT_EQ(log->find("s3cret"), std::string::npos);
    }
    struct stat st{};
    ASSERT_EQ(stat((tvtest::DriveC() + "/trace.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TelnetServerTest, RefusedConnectionGivesItsTextSynchronouslyAndAsynchronously) {
    CONNConnectionData b = Block("127.0.0.1", peers::ClosedPort());
    EXPECT_EQ(CONNConnect(1, &b), 0);
    EXPECT_EQ(b.stepCode, static_cast<DWORD>(CONN_STEP_CONNECT));
    EXPECT_EQ(ErrorText(b.stepCode), "Unable to connect to host");

    CONNConnectionData a = Block("127.0.0.1", peers::ClosedPort(), CONNS_ASYNC_CONNECT);
    ASSERT_EQ(CONNConnect(1, &a), 1);
    ASSERT_TRUE(Pump([&] { return CountOf(CONN_NOTIFY_CONNECTED) > 0; }));
    EXPECT_EQ(Find(CONN_NOTIFY_CONNECTED)->lParam, 0) << "event 4 with 0: the connection is gone";
    EXPECT_EQ(a.stepCode, static_cast<DWORD>(CONN_STEP_CONNECT));
}

TEST_F(TelnetServerTest, UnknownHostGivesItsText) {
    CONNConnectionData b = Block("no-such-host.invalid", server.port());
    EXPECT_EQ(CONNConnect(1, &b), 0);
    EXPECT_EQ(b.stepCode, static_cast<DWORD>(CONN_STEP_RESOLVE));
    EXPECT_EQ(ErrorText(b.stepCode), "Unable to resolve host");
}

}  // namespace
