// A session over a serial line: a direct line on a pseudo-terminal whose
// far end the test holds, and the modem simulator for the line's speed.
#include "testframe.h"

#include "aftbind.h"
#include "tnconnlib.h"
#include "tndebug.h"
#include "tnstrings.h"

#include <bplus_host.h>
#include <modemsim.h>
#include <tvasciiapi.h>
#include <tvipc.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <map>
#include <memory>
#include <thread>

namespace {

// The far end of a direct line: the master of a pseudo-terminal.
class LineEnd {
public:
    // The slave's name can be asked for only after the grant and the unlock. If a step fails, the
    // device name stays empty, and SerialLine::SetUp stops the test on that.
    LineEnd() {
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0) return;
        const char* name = ptsname(fd_);
        if (name) device_ = name;
        const int flags = fcntl(fd_, F_GETFL);
        // Non-blocking, so that Take ends when nothing more is there instead of waiting for the
        // port to send.
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    }
    ~LineEnd() { Close(); }
    // A copy would close the same descriptor a second time.
    LineEnd(const LineEnd&) = delete;
    LineEnd& operator=(const LineEnd&) = delete;

    const std::string& device() const { return device_; }
    int fd() const { return fd_; }
    // A test may close the line early to make the port's reads fail. Setting the descriptor to -1
    // turns the destructor's call into a no-op.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // The bytes must go out in one write; a partial write fails the test instead of being
    // continued.
    void Send(const std::string& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // What the port sent so far, taken out.
    std::string Take() {
        char buf[4096];
        for (;;) {
            const ssize_t n = read(fd_, buf, sizeof buf);
            // Ends on an empty line, on a hang-up and on a closed descriptor alike.
            if (n <= 0) break;
            got_.append(buf, static_cast<size_t>(n));
        }
        std::string all;
        // Swapping empties the store, so the next call returns only bytes that came later.
        all.swap(got_);
        return all;
    }

private:
    int fd_ = -1;
    std::string device_;
    std::string got_;
};

// Opens COM1 on the pseudo-terminal held by `line`. Settings are only stored here; they take
// effect when a test calls Connect, so a test can still change them first.
class SerialLine : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The modem answers in real time: the session's waits must too.
        clockWasSimulated_ = platform::loop::IsClockSimulated();
        // The clock mode is shared by the whole process, which is why the earlier mode was saved
        // and is put back in TearDown.
        platform::loop::SetSimulatedClock(false);
        ASSERT_FALSE(line.device().empty());
        // Maps COM1 to the slave side of the pseudo-terminal; this has to be done before a connect
        // opens the port.
        setenv("TARVIC_COM1", line.device().c_str(), 1);
        unsetenv("TARVIC_COM1_LINES");
        UseConfigFile("TELNET.CFG", "[TELNET]\r\n");
        SetInt(TNSET_CONNECTIONTYPE, TNCT_SERIAL);
        const int vt100 = EMU_VT100;
        PORTING_SetSetting(TNSET_EMULATION, &vt100);
        Line(96);
        TNDIALBLOCK dial{};
        lstrcpynA(dial.number, "<Direct>", sizeof dial.number);
        dial.timeoutTenths = 300;
        dial.redials = 1;
        PORTING_SetSetting(TNSET_DIALBLOCK, &dial);
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
    }
    void TearDown() override {
        // The base teardown runs first, while the port mapping and the real clock are still in
        // force for whatever the session has left to close.
        FrameTest::TearDown();
        unsetenv("TARVIC_COM1");
        unsetenv("TARVIC_COM1_LINES");
        platform::loop::SetSimulatedClock(clockWasSimulated_);
    }

    // Speed is given in hundreds of bits per second: 96 is 9600 and 1152 is 115200, which would
    // not fit a WORD if written out. A stopBits of 0 means one stop bit, as the modem's "N 8 1"
    // shows. The values apply from the next Connect on.
    void Line(WORD speed, WORD flags = TNSERIAL_DTR) {
        TNSERIALBLOCK serial{};
        serial.port = 1;
        serial.speed = speed;
        serial.parity = 'N';
        serial.dataBits = 8;
        serial.stopBits = 0;
        serial.flowControl = 0;
        serial.flags = flags;
        serial.rxBufK = 4;
        serial.txBufK = 1;
        PORTING_SetSetting(TNSET_SERIALBLOCK, &serial);
    }

    // Each connect clears the connect-now option.
    int Connect() {
        PREFERIO_SetOption(TNOPT_CONNECTNOW);
        return TN_Connect(window, 0);
    }
    std::string Messages() {
        std::string all;
        for (const std::string& m : frame.messages) all += m + "|";
        return all;
    }

    // The type is checked before the cast, since typeData is a serial block only on a serial
    // connection. The result belongs to the current connection: ask again after each connect, and
    // expect null after a disconnect.
    TNSERIALDATA* Data() {
        TNCONNECTION* c = session->connection;
        return c && c->type == TNCT_SERIAL ? static_cast<TNSERIALDATA*>(c->typeData) : nullptr;
    }

    std::string StatusText() {
        char text[80] = "";
        // Goes in as the buffer's size and comes back as the text's length, from which the
        // returned string is built.
        int length = sizeof text;
        TNCONNECTION* c = session->connection;
        if (!c || !c->StatusText(window, c, text, &length)) return "<none>";
        return std::string(text, static_cast<size_t>(length));
    }

    // What the far end received until it holds `want`.
    std::string Until(const std::string& want) {
        // Gathers across calls, since the wanted text may arrive in parts. What came is returned
        // on a timeout too, so the caller's check shows it. Bytes beyond the wanted text are kept,
        // which makes an exact comparison also a check that nothing extra was sent.
        std::string got;
        Pump([&] {
            got += line.Take();
            return got.find(want) != std::string::npos;
        }, 5);
        return got;
    }

    LineEnd line;

private:
    bool clockWasSimulated_ = false;
};

TEST_F(SerialLine, DirectLineCarriesHostDataAndKeysThenReleasesThePort) {
    ASSERT_EQ(Connect(), 1);
    ASSERT_TRUE(Connected());
    ASSERT_NE(Data(), nullptr);
    EXPECT_EQ(Data()->dialState, TNDS_DIRECT);
    EXPECT_EQ(StatusText(), "Connected... ");
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    EXPECT_EQ(line.Take(), "") << "a direct line sends no modem command";

    // Host data comes in on the port's notice, not by polling alone.
    line.Send("hello over the line\r\n");
    ASSERT_TRUE(Pump([&] { return ScreenHas("hello over the line"); }, 5)) << TNEMU_ScreenText();
    // A burst larger than the receive buffer arrives whole and in order.
    std::string burst;
    // Ten rows of 77 bytes and fifty of 78 make 4670, and END with its line end brings the burst
    // to 4675, more than the 4K set as rxBufK. A row shows at most 76 characters, so none wraps at
    // 80 columns and each stays one screen line.
    for (int i = 0; i < 60; ++i) burst += "row " + std::to_string(i) + std::string(70, '.') + "\r\n";
    line.Send(burst + "END\r\n");
    ASSERT_TRUE(Pump([&] { return ScreenHas("END"); }, 5)) << TNEMU_ScreenText();
    EXPECT_TRUE(ScreenHas("row 58" + std::string(70, '.') + "\nrow 59" + std::string(70, '.') + "\nEND"))
        << TNEMU_ScreenText();

    const std::string typed = "ls -l\r";
    EXPECT_EQ(TN_SendToHost(window, reinterpret_cast<const BYTE*>(typed.data()), static_cast<int>(typed.size())),
              static_cast<int>(typed.size()));
    EXPECT_EQ(Until("ls -l\r"), "ls -l\r");

    EXPECT_EQ(TN_Disconnect(window, 0, 1), 1);
    EXPECT_EQ(session->connection, nullptr);
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_LINEOPEN | TNS_CONNECTED), 0u);
    // The port is free again.
    HANDLE h = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A port still held could not be opened a second time, so a valid handle shows that the
    // disconnect released it.
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// A host on the line starts CompuServe B+: its ENQ is answered, its first
// packet starts the receive (no dialog), and the file lands in the B+
// receive folder.
TEST_F(SerialLine, AHostStartingCompuServeBPlusIsAnsweredAndReceived) {
    // The test plays the host on the far end while the session receives. The folder and the
    // permission for the host to start come from the configuration, so they have to be written
    // before the connect.
    const std::string folder = tvtest::SandboxDir() + "/bplus-in";
    mkdir(folder.c_str(), 0755);
    UseConfigFile("BPLUS.CFG", ("[TELNET]\r\n[FileTransfer]\r\nBplusRFile=" + folder +
                                "\r\nBPlusRHostInitiated=Yes\r\n").c_str());
    SetInt(TNSET_HOSTXFERAVAIL, 1);
    session->hostProtocols = 0x20;
    ASSERT_EQ(Connect(), 1);
    // The fixed seed gives the same 30000 bytes on each run. They span the whole byte range, so
    // control characters have to survive the transfer as well.
    std::mt19937 rng(12);
    std::string content(30000, '\0');
    for (char& c : content) c = static_cast<char>(rng());
    // The host reads and writes the line's descriptor itself. Take or Until must not be called
    // while it runs, or they would take bytes meant for it.
    bplushost::Host host(line.fd());
    bool ok = false;
    std::atomic<bool> done{false};
    // The host's side blocks until the download ends, while the session moves only when this
    // thread pumps it, so the two need separate threads. `ok` needs no lock: it is read only after
    // the join.
    std::thread far([&] {
        ok = host.Download("from-line.bin", content);
        done = true;
    });
    const bool finished = Pump([&] {
        // The host being done is not enough; the session must also have left its transfer state
        // before its result is looked at.
        return done.load() && TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRANSFER | TNS_HOSTXFER) == 0;
    }, 60);
    // Joined before the assertion, because returning with a thread still joinable would end the
    // whole test process.
    far.join();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(ok) << host.problem;
    // Compared inside EXPECT_TRUE so that a mismatch does not print the whole binary file.
    EXPECT_TRUE(tvtest::ReadHostFile(folder + "/from-line.bin") == content) << "the file differs";
    int receives = 0;
    // Command 212 is what starts the receive; a count of one shows that the host's packets did not
    // start it twice.
    for (WPARAM c : TheFrameLog().commands) receives += c == 212;
    EXPECT_EQ(receives, 1);
    ASSERT_NE(session->transfer, nullptr);
    EXPECT_EQ(session->transfer->handle->RProtocol, AFT_PROTO_BPLUS);
    EXPECT_EQ(session->transfer->handle->Port, nullptr) << "the port stays the line's";
    EXPECT_TRUE(Connected());
}

TEST_F(SerialLine, APortAlreadyHeldIsNamedInTheStatusBar) {
    // The test itself holds the port, so the session's open must fail, leave no connection and
    // name the reason.
    HANDLE held = CreateFileA("COM1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(session->connection, nullptr);
    ASSERT_FALSE(frame.messages.empty());
    EXPECT_EQ(frame.messages.back(), "Can't open port ( InUse )");
    CloseHandle(held);
    // An unmapped port, and statuses past the table.
    setenv("TARVIC_COM1", "", 1);
    EXPECT_EQ(Connect(), 0);
    EXPECT_EQ(frame.messages.back(), "Can't open port ( InvalidPort )");
    // -3 and -39 have names of their own; -50 and 0 have none and get the fallback.
    EXPECT_STREQ(TN_SerialErrorName(-3), "InUse");
    EXPECT_STREQ(TN_SerialErrorName(-39), "IRQInUse");
    EXPECT_STREQ(TN_SerialErrorName(-50), "UserDefineError");
    EXPECT_STREQ(TN_SerialErrorName(0), "UserDefineError");
}

TEST_F(SerialLine, TenConnectsLeaveNoConnectionIdInUse) {
    std::vector<WORD> ids;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Connect(), 1) << i;
        ASSERT_NE(Data(), nullptr);
        // Copied out now, because Data() returns null once the line is disconnected.
        const WORD id = Data()->id;
        ASSERT_TRUE(tnconn::IsValidID(id)) << i;
        ids.push_back(id);
        ASSERT_EQ(TN_Disconnect(window, 0, 1), 1);
        EXPECT_FALSE(tnconn::IsValidID(id)) << "connect " << i << " left its id " << id;
    }
}

// A port that fails a read feeds nothing: what the buffer held before is
// stale and never reaches the screen.
TEST_F(SerialLine, AFailedReadFillsNothing) {
    ASSERT_EQ(Connect(), 1);
    line.Send("first\r\n");
    ASSERT_TRUE(Pump([&] { return ScreenHas("first"); }, 5));
    TNCONNECTION* c = session->connection;
    // Plants five bytes and a matching fill count, as if an earlier read had left them in the
    // buffer.
    std::memcpy(c->receive->data, "STALE", 5);
    c->receive->fill = 5;
    line.Close();  // the far end goes: the port's reads fail
    // Read still returns 1 when the port fails. The failure shows in the fill count set to 0 and
    // in a negative lastError, so a caller cannot go by the return value alone.
    EXPECT_EQ(c->Read(window, c), 1);
    EXPECT_EQ(c->receive->fill, 0u);
    EXPECT_LT(Data()->lastError, 0);
    // Feeding right after the failed read is the step that would draw the planted text if the fill
    // count had been left at 5.
    TN_FeedEmulator(window);
    EXPECT_FALSE(ScreenHas("STALE"));
}

TEST_F(SerialLine, TraceShowsTheLineAndTheUserButNeverThePassword) {
    SetText(TNSET_USER, "tester");
    // The setting takes the password in coded form, while the host must receive the plain text.
    SetText(TNSET_PASSWORD, tv_code(0, "s3cret"));
    TNPROFILETEXTS& texts = PORTING_ProfileTexts();
    // The two prompts drive the login: when the host sends one, the session answers with the user
    // name or the password and a CR.
    lstrcpynA(texts.loginPrompt, "login:", sizeof texts.loginPrompt);
    lstrcpynA(texts.passwordPrompt, "Password:", sizeof texts.passwordPrompt);
    const std::string traceFile = tvtest::DriveC() + "/TEST/serial.log";
    // Started before the connect, so that the line's settings and the whole login fall inside the
    // trace.
    TNDEBUG_StartTrace(window, "C:\\TEST\\serial.log");
    ASSERT_EQ(Connect(), 1);
    line.Send("login: ");
    EXPECT_NE(Until("tester\r").find("tester\r"), std::string::npos);
    line.Send("\r\nPassword: ");
    EXPECT_NE(Until("s3cret\r").find("s3cret\r"), std::string::npos) << "the host gets the password";
    line.Send("\r\nwelcome\r\n");
    ASSERT_TRUE(Pump([&] { return ScreenHas("welcome"); }, 5));
    EXPECT_EQ(TN_Disconnect(window, 0, 1), 1);
    DestroyWindow(session->traceWindow);
    TNDEBUG_StopTrace(window);

    const std::string trace = tvtest::ReadHostFile(traceFile);
    // The settings line starts with ';', which the log replay treats as a comment, so it never
    // becomes data when the trace is played.
    EXPECT_NE(trace.find("\n;VT100,#<Direct>,COM1,9600,N,8,1,0,0,1,0,30,1,0,4"), std::string::npos) << trace;
    EXPECT_NE(trace.find("login"), std::string::npos) << "received data is traced";
    EXPECT_NE(trace.find("tester"), std::string::npos) << "sent data is traced";
    EXPECT_EQ(trace.find("s3cret"), std::string::npos) << trace;
}

// The modem simulator holds the line's far end and tells its speed.
class SerialModemLine : public SerialLine {
protected:
    // The base class has mapped COM1 to its own pseudo-terminal; the modem's device replaces that
    // mapping before any connect.
    void SetUp() override {
        SerialLine::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        modem = std::make_unique<tvmodemsim::Modem>(tvmodemsim::Script{},
                                                    std::string(tmp ? tmp : "/tmp") + "/com1.lines");
        setenv("TARVIC_COM1", modem->device().c_str(), 1);
        setenv("TARVIC_COM1_LINES", modem->linesPath().c_str(), 1);
    }
    void TearDown() override {
        // The session lets go of the port first; only then is the modem at its other end
        // destroyed.
        SerialLine::TearDown();
        modem.reset();
    }
    std::unique_ptr<tvmodemsim::Modem> modem;
};

TEST_F(SerialLine, PauseAsksTheFarEndToStopAndGoOn) {
    ASSERT_EQ(Connect(), 1);
    // Line() sets flowControl to 0, so the pause has to travel in the data as XOFF, 0x13, and the
    // release as XON, 0x11. Until empties the line each time, so the second check sees only the
    // XON.
    TN_PauseIO(window, 1);
    EXPECT_EQ(Until("\x13"), "\x13") << "XOFF without hardware flow control";
    TN_PauseIO(window, 0);
    EXPECT_EQ(Until("\x11"), "\x11");
}

TEST_F(SerialModemLine, ABreakLastsASecond) {
    ASSERT_EQ(Connect(), 1) << Messages();
    TN_SendBreak(window);
    ASSERT_TRUE(modem->WaitLog("break "));
    for (const tvmodemsim::LogEntry& e : modem->Log()) {
        if (e.text.rfind("break ", 0) != 0) continue;
        // The duration in milliseconds follows the six characters of "break ". The bounds leave
        // room for scheduling around the nominal 1000.
        const int ms = std::atoi(e.text.c_str() + 6);
        EXPECT_GE(ms, 900) << e.text;
        EXPECT_LT(ms, 2000) << e.text;
    }
}

TEST_F(SerialModemLine, SpeedSettingsOpenThePortAtThatManyBitsPerSecond) {
    // The settings stand for 115200, 9600 and 57600 bits per second. The line is disconnected
    // after each round, because the next speed applies only when the port is opened again.
    for (WORD setting : {WORD(1152), WORD(96), WORD(576)}) {
        Line(setting);
        ASSERT_EQ(Connect(), 1) << setting << Messages();
        const std::string want = "LINE " + std::to_string(setting * 100) + " N 8 1";
        EXPECT_TRUE(modem->WaitLog(want)) << want;
        EXPECT_EQ(modem->MasterSpeed(), setting * 100u);
        EXPECT_TRUE(modem->WaitLog("DTR 1"));
        ASSERT_EQ(TN_Disconnect(window, 0, 1), 1);
    }
}

}  // namespace

namespace {

// The modem library's strings for the dialling tests: a Hayes modem's.
std::map<int, std::string>& ModemParams() {
    // Shared by the whole process because the replaced export is a plain function and cannot reach
    // the fixture.
    static std::map<int, std::string> params;
    return params;
}

// Answers in place of the library's export, so its signature has to match that one. The buffer is
// written in either case, empty for an unknown parameter, and the return value tells whether the
// parameter was found.
int ModemParam(void*, int parameter, char* buffer, int size) {
    auto it = ModemParams().find(parameter);
    lstrcpynA(buffer, it == ModemParams().end() ? "" : it->second.c_str(), size);
    return it != ModemParams().end() ? 1 : 0;
}

class SerialDial : public SerialModemLine {
protected:
    void SetUp() override {
        SerialModemLine::SetUp();
        // The whole map is assigned, which also undoes what an earlier test changed or added. 258
        // is the init string and 259 the one sent for answer mode; the others are the replies the
        // dialling code looks for.
        ModemParams() = {{258, "ATZ\r"},         {265, "CONNECT"},  {269, "BUSY"}, {271, "ERROR"},
                         {273, "NO DIALTONE"}, {268, "NO CARRIER"}, {259, "ATS0=1\r"}};
        host.replacedExports["TVModemGetCurModemParam"] = reinterpret_cast<void*>(&ModemParam);
        Number("5551234", 1);
    }

    // Replaces the dial block that SerialLine::SetUp stored. "<Direct>" and "<Answer>" are not
    // dialled but select how the line is used. `redials` is the total number of attempts, not the
    // extra ones.
    void Number(const char* number, int redials, WORD flags = 0) {
        TNDIALBLOCK dial{};
        lstrcpynA(dial.number, number, sizeof dial.number);
        dial.timeoutTenths = 300;
        dial.redials = redials;
        dial.flags = flags;
        PORTING_SetSetting(TNSET_DIALBLOCK, &dial);
    }

    // Swaps the modem for one that follows the given script. It must be called with the line
    // closed, since the device COM1 maps to changes. A script that does not parse fails the test
    // and leaves the old modem in place.
    void Script(const std::string& text) {
        tvmodemsim::Script script;
        std::string error;
        ASSERT_TRUE(script.Parse(text, &error)) << error;
        // The old modem goes first, because the new one uses the same lines path.
        modem.reset();
        const char* tmp = std::getenv("TMPDIR");
        modem = std::make_unique<tvmodemsim::Modem>(script, std::string(tmp ? tmp : "/tmp") + "/com1.lines");
        setenv("TARVIC_COM1", modem->device().c_str(), 1);
        setenv("TARVIC_COM1_LINES", modem->linesPath().c_str(), 1);
    }

    // Counts entries that contain the text anywhere, so "dial" matches every number dialled. It
    // looks at the log as it stands and does not wait.
    int Logged(const std::string& text) {
        int n = 0;
        for (const tvmodemsim::LogEntry& e : modem->Log())
            if (e.text.find(text) != std::string::npos) ++n;
        return n;
    }

    // The modem logs on its own thread: what the port told last may still be on its way.
    bool LoggedAtLeast(const std::string& text, int count) {
        // Uses real time, three seconds at most, as the modem's thread does not follow the
        // session's clock.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (Logged(text) < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return Logged(text) >= count;
    }

    // Matches a whole message, not a part of one.
    bool Shown(const std::string& text) {
        for (const std::string& m : frame.messages)
            if (m == text) return true;
        return false;
    }
};

TEST_F(SerialDial, ANumberSendsTheInitDialsAndConnectsOnConnect) {
    struct Case {
        // The flags choose the dialling method: 0 gives the T of tone dialling and TNDIAL_PULSE
        // the P. In the second case the init string has a pause in its middle, and the modem must
        // still see an unbroken ATZ.
        WORD flags;
        const char* init;
        const char* dialled;
    };
    // A '~' in a modem string is a second's pause, never sent.
    for (const Case& k : {Case{0, "ATZ\r", "dial T5551234"}, Case{TNDIAL_PULSE, "AT~Z\r", "dial P5551234"}}) {
        SCOPED_TRACE(k.dialled);
        // A new modem for each case starts with an empty log, which the exact counts below rely
        // on.
        Script("");
        ModemParams()[258] = k.init;
        Number("5551234", 1, k.flags);
        ASSERT_EQ(Connect(), 1) << Messages();
        EXPECT_EQ(Logged("got ATZ"), 1);
        EXPECT_EQ(Logged(k.dialled), 1);
        EXPECT_EQ(Logged("~"), 0);
        ASSERT_TRUE(Connected());
        EXPECT_EQ(Data()->dialState, TNDS_READY);
        EXPECT_EQ(StatusText(), "Ready...");
        EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
        // Online: the call carries data both ways.
        modem->Send("welcome to the far end\r\n");
        ASSERT_TRUE(Pump([&] { return ScreenHas("welcome to the far end"); }, 5)) << TNEMU_ScreenText();
        const std::string typed = "hello\r";
        TN_SendToHost(window, reinterpret_cast<const BYTE*>(typed.data()), static_cast<int>(typed.size()));
        ASSERT_TRUE(modem->WaitData(typed.size()));
        const std::vector<std::uint8_t> got = modem->TakeData();
        EXPECT_EQ(std::string(got.begin(), got.end()), typed);
        ASSERT_EQ(TN_Disconnect(window, 0, 1), 1);
        // The modem's log is waited for before the carrier is looked at, since the drop of DTR
        // reaches its thread a little later.
        EXPECT_TRUE(modem->WaitLog("DTR 0"));
        EXPECT_FALSE(modem->Carrier()) << "dropping DTR hung the call up";
    }
}

TEST_F(SerialDial, BusyRedialsAsManyTimesAsSetAndAtLeastOnce) {
    // 3 gives three dials in all, while 0 and -2 still give one, so a first attempt is always
    // made.
    for (auto [redials, dials] : {std::pair{3, 3}, std::pair{0, 1}, std::pair{-2, 1}}) {
        SCOPED_TRACE(redials);
        Script("dial BUSY\n");
        Number("5551234", redials);
        // Emptied so that the busy message found below belongs to this round.
        frame.messages.clear();
        EXPECT_EQ(Connect(), 0);
        EXPECT_EQ(session->connection, nullptr);
        EXPECT_EQ(Logged("dial T5551234"), dials);
        EXPECT_TRUE(LoggedAtLeast("DTR 0", dials)) << "the line drops between attempts";
        EXPECT_TRUE(Shown("Connection not established ( line is busy )")) << Messages();
        EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED | TNS_CONNECTING | TNS_LINEOPEN), 0u);
    }
}

// Silence from the modem is treated differently from a busy line: three attempts are allowed, yet
// the first one ends the connect.
TEST_F(SerialDial, AModemThatNeverAnswersEndsAfterItsWaitWithoutRedials) {
    Script("speed 2400\n");  // deaf at the line's 9600
    Number("5551234", 3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Connect(), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(Shown("Connection not established ( modem does not respond )")) << Messages();
    EXPECT_EQ(Logged("dial"), 0);
    // The lower bound shows that the reply to the init string was waited for, about three seconds.
    // Three attempts would take about nine, so the upper bound rules out the redials.
    EXPECT_GE(took, std::chrono::milliseconds(2900));
    EXPECT_LT(took, std::chrono::milliseconds(6000)) << "one attempt only";
}

TEST_F(SerialDial, AbortWhileWaitingForConnectCancelsAndDialsNoMore) {
    Script("dial silence\n");
    Number("5551234", 3);
    // Connect does not return while it waits for the modem, so the abort has to come from another
    // thread. It is posted only after the dial is in the log, and thus reaches the session during
    // the wait for CONNECT.
    std::thread user([&] {
        if (modem->WaitLog("dial T5551234", 10000)) PostMessageA(window, WM_COMMAND, IDM_ABORT, 0);
    });
    EXPECT_EQ(Connect(), 0);
    user.join();
    EXPECT_TRUE(Shown("Connection not established ( user canceled )")) << Messages();
    EXPECT_EQ(Logged("dial T5551234"), 1);
    // An abort flag left set would carry over into the next connect.
    EXPECT_EQ(TN_SessionFlags(nullptr, TNSF_TEST, TNS_ABORT), 0u);
}

// "<Answer>" sends the ATS0=1 string and waits for a call instead of dialling. The line then
// counts as direct, not as dialled, so the status reads "Connected... " where a dialled line shows
// "Ready...".
TEST_F(SerialDial, AnswerModeConnectsOnTheCallersRing) {
    Script("ring 200\nanswer CONNECT 9600\n");
    Number("<Answer>", 1);
    ASSERT_EQ(Connect(), 1) << Messages();
    EXPECT_EQ(Logged("got ATS0=1"), 1);
    EXPECT_EQ(Logged("dial"), 0);
    EXPECT_EQ(Data()->dialState, TNDS_DIRECT);
    EXPECT_EQ(StatusText(), "Connected... ");
    modem->Send("caller here\r\n");
    ASSERT_TRUE(Pump([&] { return ScreenHas("caller here"); }, 5)) << TNEMU_ScreenText();
}

// A dialled line whose carrier goes is ended by the line's supervision,
// without asking; a direct line keeps going without one.
TEST_F(SerialDial, ACarrierLossEndsADialledLineWithinSixSeconds) {
    // Sets the silence the modem wants around "+++" to 200 ms. The pause of 300 ms further down is
    // longer than that, so the three characters count as an escape and not as data.
    Script("guard 200\n");
    ASSERT_EQ(Connect(), 1) << Messages();
    ASSERT_TRUE(modem->Online());
    // The far modem hangs up: escape to command mode and ATH0.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TN_SendToHost(window, reinterpret_cast<const BYTE*>("+++"), 3);
    ASSERT_TRUE(modem->WaitLog("escape"));
    // Sent only after the escape is in the log; before that the modem would pass it to the far end
    // as data.
    TN_SendToHost(window, reinterpret_cast<const BYTE*>("ATH0\r"), 5);
    ASSERT_TRUE(Pump([&] { return !modem->Carrier(); }, 5));
    const auto lost = std::chrono::steady_clock::now();
    ASSERT_TRUE(Pump([&] { return session->connection == nullptr; }, 10)) << Messages();
    // Measured from the moment the carrier was seen to be gone, with half a second of slack over
    // the six seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::milliseconds(6500));
    EXPECT_TRUE(Shown("Carrier detect dropped")) << Messages();
    // Losing the line ends the connection but must not close the program.
    EXPECT_EQ(TheFrameLog().exits, 0);
}

TEST_F(SerialDial, ADirectLineIsNeverEndedByTheCarrierCheck) {
    Number("<Direct>", 1);
    ASSERT_EQ(Connect(), 1) << Messages();
    ASSERT_FALSE(modem->Carrier());
    // Longer than the time within which a dialled line is ended, so the carrier check has had its
    // chance to act. The 10 given to Pump is only an upper limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
    Pump([&] { return std::chrono::steady_clock::now() > end; }, 10);
    EXPECT_NE(session->connection, nullptr);
    EXPECT_TRUE(Connected());
    EXPECT_FALSE(Shown("Carrier detect dropped"));
}

// The carrier is really lost here, unlike on the direct line, which never had one. The session
// must stay connected all the same, because an answered call counts as direct.
TEST_F(SerialDial, AnAnsweredCallIsNeverEndedByTheCarrierCheck) {
    Script("ring 100\nanswer CONNECT 9600\nguard 200\n");
    Number("<Answer>", 1);
    ASSERT_EQ(Connect(), 1) << Messages();
    ASSERT_TRUE(modem->Carrier());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    TN_SendToHost(window, reinterpret_cast<const BYTE*>("+++"), 3);
    ASSERT_TRUE(modem->WaitLog("escape"));
    TN_SendToHost(window, reinterpret_cast<const BYTE*>("ATH0\r"), 5);
    ASSERT_TRUE(Pump([&] { return !modem->Carrier(); }, 5));
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(6500);
    Pump([&] { return std::chrono::steady_clock::now() > end; }, 10);
    EXPECT_TRUE(Connected());
    EXPECT_FALSE(Shown("Carrier detect dropped"));
}

// A client of the terminal API dials on the direct line it connected and
// hangs the call up again.
TEST_F(SerialDial, AClientDialsOnTheLineAndHangsUp) {
    Script("guard 200\n");
    // 260 is the hang-up string. Each '~' is a pause, and the pauses around "+++" provide the
    // silence the modem needs to take it as an escape; the '~' itself must never reach the log.
    ModemParams()[260] = "~+++~ATH0\r";
    Number("<Direct>", 1);
    ASSERT_EQ(Connect(), 1) << Messages();
    // The client is registered before it makes its calls and unregistered at the end of the test.
    ASSERT_TRUE(RegisterClient(window));
    ATAPI_CONNECTBLOCK block{};
    block.size = sizeof block;
    block.kind = ATAPI_KIND_SERIAL;
    std::strcpy(block.name, "AA");
    std::strcpy(block.serial.phone, "5550000");
    block.serial.redials = 1;
    // The call is made over the connection already open, so the session is connected before and
    // after it. 0 means success.
    EXPECT_EQ(ATAPIDial(window, &block), 0) << Messages();
    EXPECT_EQ(Logged("dial T5550000"), 1);
    EXPECT_TRUE(modem->Carrier());
    EXPECT_TRUE(Connected());
    EXPECT_TRUE(FileMenuHas(IDM_DISCONNECT));
    // Ends only the call: the carrier goes, but the line stays open, which is why the disconnect
    // further down still has something to end.
    EXPECT_EQ(ATAPIHangup(window), 0);
    EXPECT_TRUE(Pump([&] { return !modem->Carrier(); }, 5)) << "the hang-up string ended the call";
    EXPECT_EQ(Logged("~"), 0);
    // Without a connection there is nothing to hang up.
    ASSERT_EQ(TN_Disconnect(window, 0, 1), 1);
    EXPECT_EQ(ATAPIHangup(window), ATAPI_ERR_CONNECT);
    UnRegisterClient(window);
}

}  // namespace
