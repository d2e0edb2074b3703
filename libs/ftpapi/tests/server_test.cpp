// The server side driven by real FTP clients (Python's ftplib, lftp and
// tnftp) through a small server program of the tests' own over a private
// folder, and by hand for what clients never send.
#include "fixture.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <random>
#include <sys/wait.h>

namespace ftptest {
namespace {

// The fixed seed gives the same bytes in every run, so a failed transfer can be repeated. Each
// byte is the low eight bits of one generator value.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// The program: answers what an FTP client needs over a folder; every
// notification is kept in order.
class ServerTest : public FtpTest {
protected:
    // A window procedure gets no object pointer, so the running test is kept here. It is null
    // outside SetUp and TearDown, and ProgramProc then leaves notifications to the default
    // procedure.
    static ServerTest*& Current() {
        static ServerTest* t = nullptr;
        return t;
    }

    static LRESULT CALLBACK ProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == kOwnerMsg && Current()) {
            Current()->OnEvent(static_cast<int>(wParam), FTP_EVCODE(lParam), FTP_EVSTATUS(lParam));
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }

    void SetUp() override {
        FtpTest::SetUp();
        // Set before the receiver opens, so the first notification already finds the test.
        Current() = this;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ProgramProc;
        wc.lpszClassName = "FtpServerProgram";
        RegisterClassA(&wc);
        program = CreateWindowExA(0, "FtpServerProgram", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        folder = tvtest::DriveC() + "/served";
        std::filesystem::create_directories(folder);
        // A pair is needed because the receiver's data connections come from port - 1.
        port = FreePortPair();
        ASSERT_GT(port, 0);
        ASSERT_EQ(TVFTPOpenReceiver(program, kOwnerMsg, port), 0);
    }

    void TearDown() override {
        EXPECT_EQ(TVFTPCloseReceiver(port), 0);
        // Closing a second time must fail, which shows that the first call really removed the
        // listener. Both come before the window it notifies is destroyed.
        EXPECT_EQ(TVFTPCloseReceiver(port), FTPERR_LISTEN);
        DestroyWindow(program);
        Current() = nullptr;
        FtpTest::TearDown();
    }

    std::string WinPath(const std::string& name) { return "C:\\served\\" + name; }

    // Hides the base class's Reply(int), which reads a reply; this one sends one and expects the
    // library to accept it.
    void Reply(int s, int code, const char* text) { EXPECT_EQ(TVFTPSendReply(s, code, text, 0), 0); }

    // Drives the whole server. A transfer passes through here several times under the same command
    // code: first FTPS_COMMAND, which answers 150 and opens the data connection, then
    // FTPS_DATAOPEN, which starts the file, then FTPS_DATADONE or FTPS_DATAABORT, which sends the
    // final reply. Between these steps only transfer[s] remembers the file.
    void OnEvent(int s, int code, int status) {
        // Recorded before any early return, so the tests also see the events that need no answer.
        Events().push_back({s, code, status});
        if (code == FTPEV_CONNECTED && status == 0) {
            Reply(s, 220, "test server ready");
            return;
        }
        if (code == FTPEV_CLOSED || code == FTPEV_REPLYSENT) return;
        if (status == FTPS_DATAOPEN) {
            // The name was stored when the command arrived. STOR receives into it; RETR and both
            // listing commands send it.
            const std::string& file = transfer[s];
            if (code == FTPC_STOR)
                TVFTPRecvFile(s, WinPath(file).c_str(), FALSE);
            else
                TVFTPSendFile(s, WinPath(file).c_str());
            return;
        }
        if (status == FTPS_DATADONE) {
            Reply(s, 226, "Transfer complete.");
            return;
        }
        // This 426 is also the only answer to ABOR, whose own case just closes the data
        // connection.
        if (status == FTPS_DATAABORT) {
            Reply(s, 426, "Transfer aborted.");
            return;
        }
        if (status == FTPERR_CONNECT) {
            Reply(s, 425, "No data connection.");
            return;
        }
        // What is left besides commands are statuses with no reply of their own, such as other
        // errors; they stay in Events() only.
        if (status != FTPS_COMMAND) return;
        char arg[512];
        TVFTPCommandArg(s, arg);
        std::string a = arg;
        // Holds just the commands that reached the program, so a test can tell them from lines the
        // library answered by itself.
        commands.push_back(code);
        switch (code) {
        case FTPC_USER: Reply(s, 331, "Password please."); break;
        case FTPC_PASS: Reply(s, 230, "Logged in."); break;
        case FTPC_PWD: Reply(s, 257, "\"/\" is the folder."); break;
        case FTPC_CWD: Reply(s, 250, "Okay."); break;
        case FTPC_SYST: Reply(s, 215, "UNIX Type: L8"); break;
        case FTPC_TYPE:
            // Any argument other than exactly "I" selects text mode.
            TVFTPSetType(s, a == "I" ? "I" : "A");
            Reply(s, 200, "Type set.");
            break;
        case FTPC_NOOP: Reply(s, 200, "NOOP okay."); break;
        case FTPC_PORT:
            // The text is the same for both outcomes, so a refused argument reads "501 PORT okay."
            // on the wire.
            Reply(s, TVFTPSetDataPort(s, arg) == 0 ? 200 : 501, "PORT okay.");
            break;
        case FTPC_QUIT: Reply(s, 221, "Bye."); break;
        case FTPC_ABOR:
            // The send ends by itself; its data close tells the abort.
            TVFTPCloseData(s);
            break;
        case FTPC_RETR:
        case FTPC_STOR:
        case FTPC_LIST:
        case FTPC_NLST: {
            std::string file = a;
            // A listing is written to a file in the served folder and sent like any download. The
            // command's argument is ignored.
            if (code == FTPC_LIST || code == FTPC_NLST) {
                file = "listing.txt";
                tvtest::WriteHostFile(folder + "/listing.txt", listing);
            } else if (code == FTPC_RETR && !std::filesystem::exists(folder + "/" + file)) {
                Reply(s, 550, "No such file.");
                break;
            }
            // Must be stored before the data connection opens, because the FTPS_DATAOPEN event
            // looks it up. The 150 goes out first too, so it precedes whatever final reply
            // follows, including the 425 below.
            transfer[s] = file;
            Reply(s, 150, "Opening data connection.");
            if (TVFTPOpenDataSender(s) != 0) Reply(s, 425, "Cannot open data connection.");
            break;
        }
        default: Reply(s, 502, "Not here."); break;
        }
    }

    // Runs a client to its end while the program serves it.
    int RunClient(const std::vector<std::string>& argv, const std::string& input = "") {
        std::string out = tvtest::SandboxDir() + "/client.out";
        pid_t pid = StartProgram(argv, input, out);
        EXPECT_GT(pid, 0);
        int status = -1;
        // The server runs on this thread, so a blocking wait for the client would leave both sides
        // waiting for each other. Pumping serves the client while its exit is polled. ExitedWith
        // gives the status only once, so the lambda keeps it.
        bool ended = Pump([&] { return (status = ExitedWith(pid)) >= 0; }, 120);
        // A client still running after 120 seconds is killed and reaped, and -1 is returned; its
        // output so far is still read for the failure message.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        clientOutput = tvtest::ReadHostFile(out);
        return status;
    }

    std::vector<int> StatusesOf(int code) const {
        std::vector<int> out;
        for (const Event& e : Events())
            if (e.code == code) out.push_back(e.status);
        return out;
    }

    HWND program = nullptr;
    std::string folder;
    int port = 0;
    // The file of the current transfer by session; the next transfer command overwrites it.
    std::map<int, std::string> transfer;
    std::vector<int> commands;
    // A fixed text, not the folder's real contents; tests recognise a listing by the name a.txt.
    std::string listing = "-rw-r--r-- 1 u g 5 Jan 1 00:00 a.txt\r\n";
    std::string clientOutput;
};

TEST_F(ServerTest, FtplibMovesFilesOfEverySizeOverActiveConnections) {
    // 50u << 20 is 52,428,800 bytes, far more than one read or socket buffer holds. The empty file
    // covers the other end, a data connection that closes without a byte.
    const std::string big = RandomBytes(50u << 20, 9);
    tvtest::WriteHostFile(folder + "/empty.bin", "");
    tvtest::WriteHostFile(folder + "/small.bin", RandomBytes(1024, 1));
    tvtest::WriteHostFile(folder + "/big.bin", big);
    std::string local = tvtest::SandboxDir() + "/ftplib";
    std::filesystem::create_directories(local);
    // Passive mode is switched off because the program has no case for PASV. Each file is fetched
    // and then stored back under an up- name, which checks both directions with the same bytes.
    std::string script =
        "import ftplib,sys\n"
        "f=ftplib.FTP()\n"
        "f.connect('127.0.0.1'," + std::to_string(port) + ")\n"
        "f.login('user','pw')\n"
        "print(f.pwd())\n"
        "f.set_pasv(False)\n"
        "for n in ['empty.bin','small.bin','big.bin']:\n"
        "    with open('" + local + "/'+n,'wb') as o: f.retrbinary('RETR '+n,o.write)\n"
        "    with open('" + local + "/'+n,'rb') as i: f.storbinary('STOR up-'+n,i)\n"
        "lines=[]\n"
        "f.retrlines('LIST',lines.append)\n"
        "print(lines)\n"
        "f.quit()\n";
    ASSERT_EQ(RunClient({"python3", "-c", script}), 0) << clientOutput;
    EXPECT_NE(clientOutput.find("/"), std::string::npos);
    EXPECT_NE(clientOutput.find("a.txt"), std::string::npos) << clientOutput;
    for (const char* n : {"empty.bin", "small.bin", "big.bin"}) {
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name rather than 50 MB
        // of content.
        EXPECT_TRUE(tvtest::ReadHostFile(local + "/" + n) == tvtest::ReadHostFile(folder + "/" + n)) << n;
        EXPECT_TRUE(tvtest::ReadHostFile(folder + "/up-" + n) == tvtest::ReadHostFile(folder + "/" + n)) << n;
    }
    // One session: accepted, commands, data open and done, closed.
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events().front().code, FTPEV_CONNECTED);
    EXPECT_EQ(Events().front().status, 0);
    EXPECT_EQ(Events().back().code, FTPEV_CLOSED);
    // Each file gives command (-22), data open (-20) and data done (-21); three files make nine
    // entries. The literal numbers also pin the values of the constants.
    EXPECT_EQ(StatusesOf(FTPC_RETR), (std::vector<int>{-22, -20, -21, -22, -20, -21, -22, -20, -21}));
    EXPECT_EQ(StatusesOf(FTPC_STOR), (std::vector<int>{-22, -20, -21, -22, -20, -21, -22, -20, -21}));
}

TEST_F(ServerTest, LftpPipelinesAndEveryCommandIsAnswered) {
    tvtest::WriteHostFile(folder + "/file.bin", RandomBytes(200000, 4));
    std::string local = tvtest::SandboxDir() + "/lftp";
    std::filesystem::create_directories(local);
    // With sync-mode off, lftp sends commands without waiting for each reply, so several lines can
    // reach the server together. The upload sends back the file just downloaded, so back.bin
    // matches only if both directions kept every byte.
    std::string commandsText = "set ftp:passive-mode off; set ftp:sync-mode off; set ftp:use-feat off; "
                               "set net:max-retries 1; set net:timeout 10; set ftp:port-range " +
                               std::to_string(FreePort()) + "-" + std::to_string(FreePort()) +
                               "; open -u user,pw -p " + std::to_string(port) +
                               " 127.0.0.1; get file.bin -o " + local + "/file.bin; put " + local +
                               "/file.bin -o back.bin; cls; quit";
    ASSERT_EQ(RunClient({"lftp", "-c", commandsText}), 0) << clientOutput;
    EXPECT_TRUE(tvtest::ReadHostFile(local + "/file.bin") == tvtest::ReadHostFile(folder + "/file.bin"));
    EXPECT_TRUE(tvtest::ReadHostFile(folder + "/back.bin") == tvtest::ReadHostFile(folder + "/file.bin"));
}

TEST_F(ServerTest, TnftpLogsInAndMovesAFile) {
    tvtest::WriteHostFile(folder + "/t.bin", RandomBytes(5000, 2));
    std::string local = tvtest::SandboxDir() + "/tnftp";
    std::filesystem::create_directories(local);
    // The -n option stops the automatic login, so the first line logs in as "user" with password
    // "pw". binary comes before the transfers, as text mode could change line ends in random
    // bytes.
    std::string input = "user user pw\npassive off\nbinary\npwd\nget t.bin " + local + "/t.bin\nput " + local +
                        "/t.bin t2.bin\nls\nquit\n";
    ASSERT_EQ(RunClient({"ftp", "-n", "-v", "127.0.0.1", std::to_string(port)}, input), 0) << clientOutput;
    EXPECT_TRUE(tvtest::ReadHostFile(local + "/t.bin") == tvtest::ReadHostFile(folder + "/t.bin")) << clientOutput;
    EXPECT_TRUE(tvtest::ReadHostFile(folder + "/t2.bin") == tvtest::ReadHostFile(folder + "/t.bin"));
}

// Lines that clients never send, by hand.
TEST_F(ServerTest, LinesAreTakenOneByOneAndOddOnesAnswered) {
    std::string got;
    // Two lines of eight characters plus CR LF make 20 bytes, the length the script reports at the
    // end.
    tvtest::WriteHostFile(folder + "/small.bin", "line one\r\nline two\r\n");
    {
        // A plain client of the C library's sockets, through the fake peer's helpers.
        int p = port;
        pid_t pid = StartProgram(
            {"python3", "-c",
             "import socket,time,sys\n"
             "s=socket.create_connection(('127.0.0.1'," + std::to_string(p) + "))\n"
             "f=s.makefile('rb')\n"
             "out=[f.readline()]\n"
             "s.sendall(b'NOOP\\nNOOP\\r\\nXPWD\\r\\nFOO bar\\r\\n')\n"
             "for i in range(4): out.append(f.readline())\n"
             "s.sendall(b'A'*600+b'\\r\\nNOOP\\r\\n')\n"
             "for i in range(2): out.append(f.readline())\n"
             "s.sendall(b'PORT 1,2,3,4,300,1\\r\\n')\n"
             "out.append(f.readline())\n"
             "l=socket.socket(); l.bind(('127.0.0.1',0)); l.listen(1); l.settimeout(5)\n"
             "lp=l.getsockname()[1]\n"
             "s.sendall(b'PORT 127,0,0,9,%d,%d\\r\\nRETR small.bin\\r\\n' % (lp>>8, lp&255))\n"
             "for i in range(2): out.append(f.readline())\n"
             "d,peer=l.accept(); data=b''\n"
             "while True:\n"
             "    b=d.recv(65536)\n"
             "    if not b: break\n"
             "    data+=b\n"
             "out.append(f.readline())\n"
             "out.append(b'data %d from %s\\n' % (len(data), peer[0].encode()))\n"
             "sys.stdout.write(b''.join(out).decode())\n"},
            "", tvtest::SandboxDir() + "/raw.out");
        ASSERT_GT(pid, 0);
        int status = -1;
        ASSERT_TRUE(Pump([&] { return (status = ExitedWith(pid)) >= 0; }, 30));
        got = tvtest::ReadHostFile(tvtest::SandboxDir() + "/raw.out");
    }
    // The 502 for FOO and the 500 for the long line are the library's own; the program's fallback
    // would say "Not here." The overlong line costs one reply, and the NOOP after it is still
    // answered.
    EXPECT_EQ(got,
              "220 test server ready\r\n"
              "200 NOOP okay.\r\n"
              "200 NOOP okay.\r\n"
              "257 \"/\" is the folder.\r\n"
              "502 Command not implemented\r\n"
              "500 Command line too long.\r\n"
              "200 NOOP okay.\r\n"
              "501 PORT okay.\r\n"
              "200 PORT okay.\r\n"
              "150 Opening data connection.\r\n"
              "226 Transfer complete.\r\n"
              "data 20 from 127.0.0.1\n");
    // XPWD arrives as FTPC_PWD. FOO and the overlong line are missing because they never reach the
    // program, while the refused PORT does and is counted.
    EXPECT_EQ(commands,
              (std::vector<int>{FTPC_NOOP, FTPC_NOOP, FTPC_PWD, FTPC_NOOP, FTPC_PORT, FTPC_PORT, FTPC_RETR}));
}

TEST_F(ServerTest, AbortEndsARunningSend) {
    // Large enough that the send cannot finish into socket buffers before ABOR arrives.
    tvtest::WriteHostFile(folder + "/big.bin", RandomBytes(50u << 20, 6));
    std::string out = tvtest::SandboxDir() + "/abort.out";
    // The script skips the replies to TYPE, PORT and RETR, reads one block of data and then sends
    // ABOR. It reads no more data until the next reply is in, which keeps the send unfinished.
    // Draining the connection afterwards must give fewer than 52,428,800 bytes.
    pid_t pid = StartProgram(
        {"python3", "-c",
         "import socket,sys\n"
         "s=socket.create_connection(('127.0.0.1'," + std::to_string(port) + "))\n"
         "f=s.makefile('rb')\n"
         "f.readline()\n"
         "l=socket.socket(); l.bind(('127.0.0.1',0)); l.listen(1); l.settimeout(5)\n"
         "lp=l.getsockname()[1]\n"
         "s.sendall(b'TYPE I\\r\\nPORT 127,0,0,1,%d,%d\\r\\nRETR big.bin\\r\\n' % (lp>>8, lp&255))\n"
         "for i in range(3): f.readline()\n"
         "d,peer=l.accept(); got=d.recv(65536)\n"
         "s.sendall(b'ABOR\\r\\n')\n"
         "print(f.readline().decode().strip())\n"
         "n=len(got)\n"
         "d.settimeout(10)\n"
         "while True:\n"
         "    b=d.recv(1<<20)\n"
         "    if not b: break\n"
         "    n+=len(b)\n"
         "print('short' if n < 50*1024*1024 else 'whole')\n"},
        "", out);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_TRUE(Pump([&] { return (status = ExitedWith(pid)) >= 0; }, 60));
    EXPECT_EQ(tvtest::ReadHostFile(out), "426 Transfer aborted.\nshort\n");
    // The transfer ends with -12, the abort, in place of the -21 of a completed one.
    EXPECT_EQ(StatusesOf(FTPC_RETR), (std::vector<int>{-22, -20, -12}));
}

TEST(ServerWords, CommandCodes) {
    struct {
        const char* line;
        int code;
    } cases[] = {{"STORE x", 28}, {"ABORT", 1}, {"xpwd", 17}, {"XCWD /", 6}, {"retr a", 21}, {"noop", 13},
                 {"FOO", 0},      {"", 0},      {"zzzz", 0},  {"CWDX", 0},   {"USER\r\n", 33}, {"1234", 0}};
    // Case does not matter, nor do the line end in "USER\r\n" and the X of the older names XPWD
    // and XCWD. Extra letters are accepted in STORE and ABORT, but CWDX must give 0, as must an
    // empty line.
    for (auto c : cases) EXPECT_EQ(TVFTPCommandCode(c.line), c.code) << c.line;
    // 19 * 256 + 137 = 5001. The next two fail because 300 and 1234 do not fit in a byte.
    EXPECT_EQ(TVFTPParsePort("127,0,0,1,19,137"), 5001);
    EXPECT_EQ(TVFTPParsePort("127,0,0,1,300,1"), FTPERR_ARGUMENT);
    EXPECT_EQ(TVFTPParsePort("127,0,0,1,1234,1"), FTPERR_ARGUMENT);
}

}  // namespace
}  // namespace ftptest
