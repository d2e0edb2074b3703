// Serial ports on real pseudo-terminals: the DCB as the device takes it,
// data both ways, exclusivity, time-outs, notices through the message loop,
// and the far end's lines over the line-state socket.
#include "pty.h"

#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

namespace {

using commtest::LinePeer;
using commtest::Pty;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Fixed seeds make a failure repeat with the same bytes. The tests use a different seed for each
// direction, so data that came back from the wrong side would not compare equal.
std::vector<BYTE> RandomBytes(size_t n, unsigned seed) {
    std::mt19937 r(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v) b = static_cast<BYTE>(r());
    return v;
}

struct Notice {
    WPARAM wParam;
    LPARAM lParam;
};
// Global because the window procedure has no other way to reach the running test.
std::vector<Notice> gNotices;
// Runs inside the message, where a real program would read the port.
std::function<void(const Notice&)> gOnNotice;

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMNOTIFY) {
        gNotices.push_back({wParam, lParam});
        if (gOnNotice) gOnNotice(gNotices.back());
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Gives each test a pseudo-terminal of its own behind COM1. The link variable is removed so that
// these tests run without a far end, where the modem lines count as on.
class SerialPort : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TARVIC_COM1", pty.slave().c_str(), 1);
        unsetenv("TARVIC_COM1_LINES");
    }
    void TearDown() override {
        if (port != INVALID_HANDLE_VALUE) CloseHandle(port);
        // The hook may hold references to locals of the finished test, so it must not stay for the
        // next one.
        gOnNotice = nullptr;
        gNotices.clear();
    }

    HANDLE Open(const char* name = "COM1") {
        return CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    void OpenPort() {
        port = Open();
        ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
    }

    void Timeouts(DWORD interval, DWORD mult, DWORD constant, DWORD wmult = 0, DWORD wconst = 0) {
        COMMTIMEOUTS t{interval, mult, constant, wmult, wconst};
        ASSERT_TRUE(SetCommTimeouts(port, &t));
    }

    // Reads until `n` bytes or a second without any.
    std::vector<BYTE> ReadPort(size_t n) {
        // Each read may take a second in total for what it asks, so a result of 0 means a whole
        // second of silence.
        Timeouts(0, 0, 1000);
        std::vector<BYTE> got;
        std::vector<BYTE> buf(65536);
        while (got.size() < n) {
            DWORD done = 0;
            // Never asks for more than is still missing; a read for more would sit out its full
            // second after the last byte.
            if (!ReadFile(port, buf.data(), static_cast<DWORD>(std::min(buf.size(), n - got.size())), &done, nullptr))
                break;
            if (done == 0) break;
            got.insert(got.end(), buf.begin(), buf.begin() + done);
        }
        return got;
    }

    Pty pty;
    HANDLE port = INVALID_HANDLE_VALUE;
};

TEST_F(SerialPort, OpensRawWithCarrierIgnoredAndDefaultLine) {
    OpenPort();
    EXPECT_EQ(GetFileType(port), FILE_TYPE_CHAR);
    Pty::Seen s = pty.Line();
    EXPECT_TRUE(s.clocal);
    EXPECT_FALSE(s.echo);
    EXPECT_FALSE(s.icanon);
    EXPECT_EQ(s.speed, 9600u);
    DCB d{};
    ASSERT_TRUE(GetCommState(port, &d));
    EXPECT_EQ(d.BaudRate, 9600u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    // Both name forms reach the port; a busy one is refused.
    HANDLE again = Open("\\\\.\\com1");
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // The port is free again as soon as its handle closes, and the other form of the name then
    // opens it.
    CloseHandle(port);
    port = Open("\\\\.\\com1");
    EXPECT_NE(port, INVALID_HANDLE_VALUE);
}

// Uses COM7 to leave the fixture's mapping alone. An empty mapping and a path that does not exist
// have to look the same to a program: file not found.
TEST_F(SerialPort, UnmappedOrMissingDevicesAreNotFound) {
    setenv("TARVIC_COM7", "", 1);
    EXPECT_EQ(Open("COM7"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    setenv("TARVIC_COM7", "/nonexistent/tty", 1);
    EXPECT_EQ(Open("COM7"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A plain file is not a port.
    setenv("TARVIC_COM7", "/etc/hostname", 1);
    EXPECT_EQ(Open("COM7"), INVALID_HANDLE_VALUE);
    unsetenv("TARVIC_COM7");
}

// Every speed, parity, word size, stop-bit count and flow kind: the device
// shows what a pseudo-terminal keeps (speed, CSTOPB, PARODD, CMSPAR, INPCK,
// CRTSCTS, IXON/IXOFF) and GetCommState gives the DCB back.
TEST_F(SerialPort, DcbTableReachesTheDevice) {
    // One open port takes the settings one after another, so a flag left over from the combination
    // before would show as well.
    OpenPort();
    const DWORD speeds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 128000};
    int checked = 0;
    for (DWORD speed : speeds)
        for (BYTE parity = 0; parity <= 4; ++parity)
            for (BYTE bits = 5; bits <= 8; ++bits)
                for (BYTE stop = 0; stop <= 2; ++stop)
                    for (int flow = 0; flow < 3; ++flow) {
                        // Leaves out what Windows refuses: 1.5 stop bits without 5 data bits, and
                        // 2 with them. One stop bit always passes. Each word size so keeps two
                        // stop-bit kinds, which makes 11 * 5 * 4 * 2 * 3 = 1320 combinations.
                        if ((stop == ONE5STOPBITS) != (bits == 5) && stop != ONESTOPBIT) continue;
                        DCB d{};
                        d.DCBlength = sizeof d;
                        d.BaudRate = speed;
                        d.fBinary = 1;
                        d.fParity = parity != NOPARITY;
                        d.ByteSize = bits;
                        d.Parity = parity;
                        d.StopBits = stop;
                        d.fDtrControl = DTR_CONTROL_ENABLE;
                        d.fRtsControl = flow == 1 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
                        d.fOutxCtsFlow = flow == 1;
                        d.fOutX = d.fInX = flow == 2;
                        d.XonChar = 0x11;
                        d.XoffChar = 0x13;
                        SCOPED_TRACE(testing::Message() << speed << " p" << int(parity) << " " << int(bits) << " s"
                                                        << int(stop) << " f" << flow);
                        ASSERT_TRUE(SetCommState(port, &d)) << GetLastError();
                        Pty::Seen s = pty.Line();
                        EXPECT_EQ(s.speed, speed);
                        // Mark and space are sticky parity, CMSPAR, with PARODD telling them
                        // apart: set for mark, clear for space.
                        EXPECT_EQ(s.parodd, parity == ODDPARITY || parity == MARKPARITY);
                        EXPECT_EQ(s.cmspar, parity == MARKPARITY || parity == SPACEPARITY);
                        EXPECT_EQ(s.inpck, parity != NOPARITY);
                        // 1.5 stop bits show as CSTOPB too, since termios has no flag of its own
                        // for them.
                        EXPECT_EQ(s.cstopb, stop != ONESTOPBIT);
                        EXPECT_EQ(s.crtscts, flow == 1);
                        EXPECT_EQ(s.ixon, flow == 2);
                        EXPECT_EQ(s.ixoff, flow == 2);
                        DCB back{};
                        ASSERT_TRUE(GetCommState(port, &back));
                        // The whole structure can be compared because d starts zeroed and has its
                        // length set, the one field that SetState fills in itself.
                        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0);
                        ++checked;
                    }
    // Guards the table: a wrong skip rule above would otherwise let the test pass with hardly
    // anything checked.
    EXPECT_GT(checked, 1000);

    struct Bad {
        BYTE bits, parity, stop;
    } bad[] = {{8, NOPARITY, ONE5STOPBITS}, {5, NOPARITY, TWOSTOPBITS}, {4, NOPARITY, ONESTOPBIT},
               {9, NOPARITY, ONESTOPBIT},   {8, 'X', ONESTOPBIT},         {8, NOPARITY, 3}};
    DCB good{};
    ASSERT_TRUE(GetCommState(port, &good));
    for (const Bad& b : bad) {
        // Starts from settings known to work, so that the framing fields alone can be the reason
        // for the refusal.
        DCB d = good;
        d.ByteSize = b.bits;
        d.Parity = b.parity;
        d.StopBits = b.stop;
        SetLastError(0);
        EXPECT_FALSE(SetCommState(port, &d));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    DCB after{};
    ASSERT_TRUE(GetCommState(port, &after));
    // A refused DCB must not leave a trace in what GetCommState reports.
    EXPECT_EQ(std::memcmp(&after, &good, sizeof good), 0);
}

// The kernel queues far less than a megabyte, so both ends have to read while they write; if each
// wrote first, both would wait for the other for ever. Hence a writer and a reader on either side.
TEST_F(SerialPort, MegabyteBothWaysUnchanged) {
    OpenPort();
    const auto out = RandomBytes(1 << 20, 1), in = RandomBytes(1 << 20, 2);
    std::vector<BYTE> atMaster;
    std::thread far([&] {
        // The far end sends its megabyte while it takes ours.
        std::thread writer([&] { pty.WriteAll(in.data(), in.size()); });
        atMaster = pty.ReadFor(out.size(), 5000);
        writer.join();
    });
    std::thread sender([&] {
        DWORD done = 0;
        // There is no write time-out, so the call comes back only with everything sent or with an
        // error.
        EXPECT_TRUE(WriteFile(port, out.data(), static_cast<DWORD>(out.size()), &done, nullptr));
        EXPECT_EQ(done, out.size());
    });
    std::vector<BYTE> got = ReadPort(in.size());
    sender.join();
    far.join();
    // Compared inside EXPECT_TRUE so that a failure prints the size and not a megabyte of bytes.
    EXPECT_TRUE(got == in) << got.size();
    EXPECT_TRUE(atMaster == out) << atMaster.size();
}

TEST_F(SerialPort, ReadTimeoutsFollowTheWindowsRules) {
    OpenPort();
    BYTE buf[16];
    // A value no read here returns, so a call that leaves the count alone is noticed.
    DWORD done = 99;
    // Return at once with what is there.
    Timeouts(MAXDWORD, 0, 0);
    auto t = Clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_LT(MsSince(t), 50);
    // A total time-out with nothing arriving.
    Timeouts(0, 0, 150);
    t = Clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // A little under the 150 ms set, because both clocks are cut to whole milliseconds.
    EXPECT_GE(MsSince(t), 140);
    // Wait for the first byte, then return at once.
    Timeouts(MAXDWORD, MAXDWORD, 2000);
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.WriteAll("abc", 3);
    });
    t = Clock::now();
    EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    later.join();
    // The three bytes may arrive in pieces, and the read ends with the first piece.
    EXPECT_GE(done, 1u);
    // Well under the 2000 ms limit, which shows that the data ended the read and not the time-out.
    EXPECT_LT(MsSince(t), 1500);
    // The interval time-out ends a read once bytes stop coming.
    Timeouts(50, 0, 0);
    pty.WriteAll("hello", 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t = Clock::now();
    std::string got;
    // There is no total time-out here: the first byte starts the interval, and 50 ms of silence
    // after the last one end the read.
    while (got.size() < 5 && MsSince(t) < 1000) {
        EXPECT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
        got.append(reinterpret_cast<char*>(buf), done);
    }
    // Looks at the last five characters only, as the step before may have left part of "abc"
    // unread in front of them.
    EXPECT_EQ(got.substr(got.size() >= 5 ? got.size() - 5 : 0), "hello");
}

TEST_F(SerialPort, PurgeAndQueueCounts) {
    OpenPort();
    pty.WriteAll("0123456789", 10);
    COMSTAT st{};
    DWORD errors = 1;
    auto t = Clock::now();
    do {
        // Asked again until all ten are in, since bytes written at the master may take a moment to
        // reach the port's queue.
        ASSERT_TRUE(ClearCommError(port, &errors, &st));
    } while (st.cbInQue < 10 && MsSince(t) < 2000);
    EXPECT_EQ(st.cbInQue, 10u);
    EXPECT_EQ(errors, 0u);
    ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));
    ASSERT_TRUE(ClearCommError(port, &errors, &st));
    EXPECT_EQ(st.cbInQue, 0u);
    // A bit outside the four purge flags has to be refused.
    EXPECT_FALSE(PurgeComm(port, 0x100));
}

TEST_F(SerialPort, VanishedDeviceFailsReadsAndWrites) {
    OpenPort();
    // Closing the master is to the port what pulling out a USB adapter is: the device hangs up.
    pty.CloseMaster();
    // Bounds the read, so that a hang-up that goes unnoticed fails the test and does not stop it.
    Timeouts(0, 0, 200);
    BYTE b[4];
    DWORD done = 0;
    EXPECT_FALSE(ReadFile(port, b, sizeof b, &done, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
    // The failed read has already marked the port as vanished, so the write is refused before it
    // reaches the device.
    EXPECT_FALSE(WriteFile(port, "x", 1, &done, nullptr));
}

TEST_F(SerialPort, WaitCommEventSeesDataAndEndsOnANewMask) {
    OpenPort();
    ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
    // The delay gives the main thread time to be inside WaitCommEvent before the byte comes.
    std::thread later([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pty.WriteAll("z", 1);
    });
    DWORD ev = 0;
    ASSERT_TRUE(WaitCommEvent(port, &ev, nullptr));
    later.join();
    EXPECT_EQ(ev, EV_RXCHAR);
    // With the byte still queued the second wait would return EV_RXCHAR at once and never meet the
    // new mask.
    PurgeComm(port, PURGE_RXCLEAR);
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The same mask on purpose: the call ends the wait, not a different value.
        SetCommMask(port, EV_RXCHAR);
    });
    ev = 1;
    ASSERT_TRUE(WaitCommEvent(port, &ev, nullptr));
    other.join();
    EXPECT_EQ(ev, 0u);
}

// Adds a window and a message loop on the test's own thread. EnableCommNotification registers with
// the loop of the thread that calls it, so the same thread has to pump.
class SerialPortLoop : public SerialPort {
protected:
    void SetUp() override {
        SerialPort::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = NoticeProc;
        wc.lpszClassName = "CommTestWnd";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, "CommTestWnd", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(wnd);
    }
    void TearDown() override {
        // The window goes before the port closes, and the turn of the loop in between clears what
        // its end left behind.
        DestroyWindow(wnd);
        drive.Idle();
        SerialPort::TearDown();
    }
    // A notice needs two steps: a callback inside PollDescriptors posts it, and a later turn
    // delivers it to the window. `done` is asked before the clock, so a condition met in the last
    // round still counts.
    bool Pump(const std::function<bool()>& done, int ms = 20000) {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            drive.Idle();
            if (done()) return true;
            if (Clock::now() > end) return false;
            platform::loop::PollDescriptors(20);
        }
    }
    platform::testing::Driver drive;
    HWND wnd = nullptr;
};

// 100 KB written a byte at a time arrive whole; a notice is never queued
// behind another, and unread data is told only once.
TEST_F(SerialPortLoop, OneNoticePerBurst) {
    OpenPort();
    // Reads return at once, so the hook below can empty the port from inside a message without
    // stopping the loop.
    Timeouts(MAXDWORD, 0, 0);
    ASSERT_TRUE(EnableCommNotification(port, wnd, 0, 0));
    pty.WriteAll("abc", 3);
    ASSERT_TRUE(Pump([] { return !gNotices.empty(); }));
    EXPECT_EQ(gNotices[0].wParam, reinterpret_cast<WPARAM>(port));
    EXPECT_EQ(gNotices[0].lParam, CN_RECEIVE | CN_COMMEVENT);
    // Not read: more data is not told again.
    pty.WriteAll("def", 3);
    // The condition never holds; this just runs the loop for 200 ms to give an unwanted second
    // notice its chance.
    Pump([] { return false; }, 200);
    EXPECT_EQ(gNotices.size(), 1u);
    BYTE buf[4096];
    DWORD done = 0;
    ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &done, nullptr));
    // "abc" and "def" together: the second burst was not announced, but it was not lost. This read
    // empties the queue and so turns the watching back on for the second half.
    EXPECT_EQ(done, 6u);
    gNotices.clear();

    const size_t total = 100 * 1024;
    const auto data = RandomBytes(total, 3);
    std::vector<BYTE> got;
    int queuedBehind = 0;
    gOnNotice = [&](const Notice&) {
        MSG m;
        // Looks without removing. While a notice is being handled the port is not watched, so no
        // other may be waiting.
        if (PeekMessageA(&m, wnd, WM_COMMNOTIFY, WM_COMMNOTIFY, PM_NOREMOVE)) ++queuedBehind;
        DWORD n = 0;
        // Reads until nothing comes, as a notice is only given again after the queue was found
        // empty. Stopping early would leave the rest without a message.
        do {
            ASSERT_TRUE(ReadFile(port, buf, sizeof buf, &n, nullptr));
            got.insert(got.end(), buf, buf + n);
        } while (n > 0);
    };
    std::thread writer([&] {
        for (size_t i = 0; i < total; ++i) pty.WriteAll(&data[i], 1);
    });
    EXPECT_TRUE(Pump([&] { return got.size() >= total; }));
    // Joined before the checks, as the thread uses locals of this test.
    writer.join();
    EXPECT_TRUE(got == data);
    EXPECT_EQ(queuedBehind, 0);
    // Far fewer notices than bytes: each covers a burst.
    EXPECT_LT(gNotices.size(), total / 4);
    RecordProperty("notices", static_cast<int>(gNotices.size()));
}

// Adds the far end that tells modem lines over a socket.
class SerialPortLines : public SerialPortLoop {
protected:
    void SetUp() override {
        // Comes first because the base set-up removes the variable that is set below.
        SerialPortLoop::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        // The peer has to listen before a test opens the port: the open connects to it, and fails
        // when nobody is there.
        peer = std::make_unique<LinePeer>(std::string(tmp ? tmp : "/tmp") + "/com1.lines");
        setenv("TARVIC_COM1_LINES", peer->path().c_str(), 1);
    }
    void TearDown() override {
        SerialPortLoop::TearDown();
        unsetenv("TARVIC_COM1_LINES");
    }
    DWORD Status() {
        DWORD s = 0;
        EXPECT_TRUE(GetCommModemStatus(port, &s));
        return s;
    }
    // Asks for up to two seconds, as what the peer tells arrives with some delay. The match is
    // exact, so a line that is on without having been told fails too.
    bool StatusBecomes(DWORD want) {
        auto t = Clock::now();
        while (MsSince(t) < 2000) {
            if (Status() == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::unique_ptr<LinePeer> peer;
};

TEST_F(SerialPortLines, LinesBreaksAndFramingTravelOverTheSocket) {
    OpenPort();
    // The open above returned before this: a Unix socket connects as soon as the peer listens, and
    // the lines sent wait until it accepts.
    ASSERT_TRUE(peer->Accept());
    // The order in which opening the port sends them.
    EXPECT_EQ(peer->NextStarting("DTR"), "DTR 1");
    EXPECT_EQ(peer->NextStarting("RTS"), "RTS 1");
    EXPECT_EQ(peer->NextStarting("LINE"), "LINE 9600 N 8 1");
    // Nothing told yet: every line is off.
    EXPECT_EQ(Status(), 0u);
    peer->Tell("CD 1");
    peer->Tell("DSR 1");
    peer->Tell("CTS 1");
    EXPECT_TRUE(StatusBecomes(MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON));
    peer->Tell("RI 1");
    EXPECT_TRUE(StatusBecomes(MS_RLSD_ON | MS_DSR_ON | MS_CTS_ON | MS_RING_ON));

    ASSERT_TRUE(EscapeCommFunction(port, CLRDTR));
    // Takes the very next line and not one by its start, so an extra message in between would fail
    // the test.
    EXPECT_EQ(peer->Next(), "DTR 0");
    ASSERT_TRUE(EscapeCommFunction(port, CLRRTS));
    EXPECT_EQ(peer->Next(), "RTS 0");
    ASSERT_TRUE(EscapeCommFunction(port, SETDTR));
    EXPECT_EQ(peer->Next(), "DTR 1");

    auto t = Clock::now();
    ASSERT_TRUE(SetCommBreak(port));
    EXPECT_EQ(peer->Next(), "BREAK 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ASSERT_TRUE(ClearCommBreak(port));
    EXPECT_EQ(peer->Next(), "BREAK 0");
    EXPECT_GE(MsSince(t), 1000);

    // The framing a pseudo-terminal forgets reaches the far end this way.
    DCB d{};
    ASSERT_TRUE(GetCommState(port, &d));
    d.BaudRate = 9600;
    d.Parity = EVENPARITY;
    d.ByteSize = 7;
    d.StopBits = ONESTOPBIT;
    ASSERT_TRUE(SetCommState(port, &d));
    // SetCommState tells DTR and RTS again before the framing, so this looks for the line by its
    // start.
    EXPECT_EQ(peer->NextStarting("LINE"), "LINE 9600 E 7 1");

    // Closing drops what the port raised.
    CloseHandle(port);
    // Keeps TearDown from closing the same handle twice.
    port = INVALID_HANDLE_VALUE;
    EXPECT_EQ(peer->NextStarting("DTR"), "DTR 0");
}

TEST_F(SerialPortLines, LineChangesPostEventsAndCtsHoldsOutput) {
    OpenPort();
    ASSERT_TRUE(peer->Accept());
    ASSERT_TRUE(EnableCommNotification(port, wnd, 0, 0));
    peer->Tell("CD 1");
    ASSERT_TRUE(Pump([] { return !gNotices.empty(); }, 3000));
    // No CN_RECEIVE: a changed line is not data.
    EXPECT_EQ(gNotices.back().lParam, CN_COMMEVENT);

    DCB d{};
    ASSERT_TRUE(GetCommState(port, &d));
    d.fOutxCtsFlow = 1;
    d.fRtsControl = RTS_CONTROL_HANDSHAKE;
    ASSERT_TRUE(SetCommState(port, &d));
    // Sets a total of 150 ms for a write whatever its length, so that held output ends and does
    // not wait for CTS for ever.
    Timeouts(0, 0, 0, 0, 150);
    DWORD done = 9;
    auto t = Clock::now();
    // The peer has not told CTS, so it counts as off and nothing may go out. The call still
    // succeeds, with a count of 0 after the full time.
    EXPECT_TRUE(WriteFile(port, "held", 4, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_GE(MsSince(t), 140);
    peer->Tell("CTS 1");
    // Waits until the port knows of CTS, so the next write does not spend its 150 ms on the delay
    // of the socket. CD is still on from before; DSR is off but holds nothing, as its flow control
    // is not set.
    ASSERT_TRUE(StatusBecomes(MS_RLSD_ON | MS_CTS_ON));
    EXPECT_TRUE(WriteFile(port, "sent", 4, &done, nullptr));
    EXPECT_EQ(done, 4u);
    auto got = pty.ReadFor(4, 1000);
    // Getting just "sent" shows that no part of the held text reached the line.
    EXPECT_EQ(std::string(got.begin(), got.end()), "sent");
}

}  // namespace

namespace {

// Two ports joined by socat's pair of pseudo-terminals, as a null-modem
// cable joins two machines' ports.
TEST(SerialPortPair, SocatLinkedPortsCarryAMegabyteEachWay) {
    const char* tmpEnv = std::getenv("TMPDIR");
    const std::string tmp = tmpEnv ? tmpEnv : "/tmp";
    const std::string a = tmp + "/ttyA", b = tmp + "/ttyB";
    pid_t pid = fork();
    if (pid == 0) {
        std::string left = "pty,raw,echo=0,link=" + a, right = "pty,raw,echo=0,link=" + b;
        execlp("socat", "socat", left.c_str(), right.c_str(), static_cast<char*>(nullptr));
        // Reached only when socat could not be started. The child leaves without running the exit
        // handlers it copied from the test process.
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    auto t = Clock::now();
    // The two links appear once socat has set up its terminals. After five seconds the test goes
    // on, and the opens below report the failure.
    while ((access(a.c_str(), F_OK) != 0 || access(b.c_str(), F_OK) != 0) && MsSince(t) < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("TARVIC_COM3", a.c_str(), 1);
    setenv("TARVIC_COM4", b.c_str(), 1);
    HANDLE one = CreateFileA("COM3", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE two = CreateFileA("COM4", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (one != INVALID_HANDLE_VALUE && two != INVALID_HANDLE_VALUE) {
        const auto ab = RandomBytes(1 << 20, 4), ba = RandomBytes(1 << 20, 5);
        // Carries one direction: a thread writes at one port while the caller reads at the other,
        // since the queues between them hold only a small part of a megabyte.
        auto pump = [](HANDLE from, HANDLE to, const std::vector<BYTE>& data, std::vector<BYTE>* got) {
            std::thread writer([&] {
                DWORD done = 0;
                WriteFile(from, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
            });
            // Two seconds for each full buffer. A megabyte is 16 buffers of 65536, so with nothing
            // lost the last read is filled as well and does not run into its limit.
            COMMTIMEOUTS rt{0, 0, 2000, 0, 0};
            SetCommTimeouts(to, &rt);
            std::vector<BYTE> buf(65536);
            while (got->size() < data.size()) {
                DWORD done = 0;
                if (!ReadFile(to, buf.data(), static_cast<DWORD>(buf.size()), &done, nullptr) || done == 0) break;
                got->insert(got->end(), buf.begin(), buf.begin() + done);
            }
            writer.join();
        };
        std::vector<BYTE> atTwo, atOne;
        // Both directions run at the same time, each with its own writer, so each port is read and
        // written at once.
        std::thread forward([&] { pump(one, two, ab, &atTwo); });
        pump(two, one, ba, &atOne);
        forward.join();
        EXPECT_TRUE(atTwo == ab) << atTwo.size();
        EXPECT_TRUE(atOne == ba) << atOne.size();
    } else {
        // Records the failure and goes on, so that the handles are closed and socat is still
        // stopped below.
        ADD_FAILURE() << "ports on socat's pair did not open: " << GetLastError();
    }
    if (one != INVALID_HANDLE_VALUE) CloseHandle(one);
    if (two != INVALID_HANDLE_VALUE) CloseHandle(two);
    kill(pid, SIGTERM);
    int status = 0;
    // Collects the ended child, which would otherwise stay as a zombie for as long as the tests
    // run.
    waitpid(pid, &status, 0);
}

}  // namespace
