// The serial port object over the platform's COM ports, against the modem
// simulator on a pseudo-terminal.
#include <tvxferproto.h>

#include <modemsim.h>
#include <platform/internal/loop.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the port object against a simulated modem whose device path goes into TARVIC_COM2.
// PortOpenMSWin32 counts ports from 0, so its port 1 is COM2. SetUp starts a modem with the
// default script but opens nothing: a test calls Open itself, after another Start if it wants a
// script of its own.
class SerialEngine : public ::testing::Test {
protected:
    void SetUp() override { Start(tvmodemsim::Script{}); }
    void TearDown() override {
        if (port) port->Close(port);
    }

    void Start(tvmodemsim::Script script) {
        // The port is open on the old modem's device, so it is closed before that modem goes.
        if (port) port->Close(port);
        port = nullptr;
        // Both modems use the same .lines path, so the old one has to be gone before the new one
        // is built. The assignment below would otherwise build the new one first and destroy the
        // old one after it.
        modem.reset();
        const char* tmp = std::getenv("TMPDIR");
        modem = std::make_unique<tvmodemsim::Modem>(script, std::string(tmp ? tmp : "/tmp") + "/com2.lines");
        setenv("TARVIC_COM2", modem->device().c_str(), 1);
        setenv("TARVIC_COM2_LINES", modem->linesPath().c_str(), 1);
    }

    void Open(DWORD speed = 9600) {
        // One signed value carries either the port's address or a negative error, so it is checked
        // before the cast. A failed ASSERT leaves only this helper: the calling test goes on with
        // `port` still null.
        INT_PTR r = PortOpenMSWin32(1, speed, 'N', 8, 1);
        ASSERT_GT(r, 0) << r;
        port = reinterpret_cast<XFER_PORT*>(r);
    }

    void Send(const std::string& text) {
        int sent = 0;
        ASSERT_EQ(WriteBufferTimed(port, text.data(), static_cast<int>(text.size()), 200, &sent), 0);
        EXPECT_EQ(sent, static_cast<int>(text.size()));
    }

    // What the port received until `want` appears (or 3 s pass).
    std::string ReadUntil(const std::string& want) {
        // Returns whatever came, also after the time limit or an error, so callers search the
        // result again to see whether `want` arrived. Searching all of `got` finds a word split
        // over two reads. Bytes that follow it in the same read are taken from the port as well.
        std::string got;
        auto end = Clock::now() + std::chrono::seconds(3);
        while (got.find(want) == std::string::npos && Clock::now() < end) {
            char buf[256];
            int n = port->ops->Read(port, buf, sizeof buf);
            if (n < 0) break;
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    // Polls for up to 3 s, since the carrier may change a little after the text that announces it.
    bool CarrierBecomes(int want) {
        auto end = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < end) {
            if (GetCd(port) == want) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    void Dial() {
        Send("ATDT5551234\r");
        ASSERT_NE(ReadUntil("CONNECT 9600").find("CONNECT 9600"), std::string::npos);
        ASSERT_TRUE(CarrierBecomes(1));
    }

    std::unique_ptr<tvmodemsim::Modem> modem;
    XFER_PORT* port = nullptr;
};

TEST_F(SerialEngine, OpenRefusalsNameTheirError) {
    setenv("TARVIC_COM7", "", 1);
    EXPECT_EQ(PortOpenMSWin32(6, 9600, 'N', 8, 1), -2);  // unmapped
    setenv("TARVIC_COM7", "/nonexistent/tty", 1);
    EXPECT_EQ(PortOpenMSWin32(6, 9600, 'N', 8, 1), -2);  // no such device
    unsetenv("TARVIC_COM7");
    EXPECT_EQ(PortOpenMSWin32(-1, 9600, 'N', 8, 1), -2);
    // Each call spoils one setting and keeps the others valid, so each code belongs to one
    // argument: speed 0 gives -25, parity X -26, 4 data bits -27 and 3 stop bits -28.
    EXPECT_EQ(PortOpenMSWin32(1, 0, 'N', 8, 1), -25);
    EXPECT_EQ(PortOpenMSWin32(1, 9600, 'X', 8, 1), -26);
    EXPECT_EQ(PortOpenMSWin32(1, 9600, 'N', 4, 1), -27);
    EXPECT_EQ(PortOpenMSWin32(1, 9600, 'N', 8, 3), -28);
    // A busy port: the platform says access denied, the engine InUse.
    Open();
    // COM2 here and port 1 in the engine's call are the same device, which Open now holds.
    HANDLE h = CreateFileA("COM2", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(PortOpenMSWin32(1, 9600, 'N', 8, 1), -3);
    // Any speed the device runs, not only the standard ones.
    port->Close(port);
    // Cleared at once, so that TearDown does not close the old port a second time if the next Open
    // fails.
    port = nullptr;
    Open(128000);
    EXPECT_EQ(port->Baud, 128000u);
    EXPECT_TRUE(modem->WaitLog("line LINE 128000 N 8 1"));
}

TEST_F(SerialEngine, ModemDialogueCarrierAndHangUpOnDtr) {
    Open();
    Send("AT\r");
    EXPECT_NE(ReadUntil("OK").find("OK"), std::string::npos);
    EXPECT_EQ(GetCd(port), 0);
    Dial();
    EXPECT_TRUE(modem->Online());
    // Dropping DTR hangs the modem up.
    port->ops->SetDtr(port, 0);
    EXPECT_NE(ReadUntil("NO CARRIER").find("NO CARRIER"), std::string::npos);
    EXPECT_TRUE(CarrierBecomes(0));
    EXPECT_TRUE(modem->WaitLog("line DTR 0"));
}

TEST_F(SerialEngine, ScriptedDialAnswers) {
    tvmodemsim::Script script;
    std::string error;
    // The script's answers are used up in order: the first dial gets BUSY, the second NO DIALTONE.
    ASSERT_TRUE(script.Parse("dial BUSY\ndial NO DIALTONE\n", &error)) << error;
    Start(script);
    Open();
    Send("ATDT5551234\r");
    EXPECT_NE(ReadUntil("BUSY").find("BUSY"), std::string::npos);
    Send("ATDT5551234\r");
    EXPECT_NE(ReadUntil("NO DIALTONE").find("NO DIALTONE"), std::string::npos);
    EXPECT_EQ(GetCd(port), 0);
    // A line the parser does not know makes it fail and hand back that line without its newline.
    EXPECT_FALSE(script.Parse("redial 3\n", &error));
    EXPECT_EQ(error, "redial 3");
}

TEST_F(SerialEngine, LineSettingsBreakAndEscape) {
    tvmodemsim::Script script;
    script.guardMs = 100;
    Start(script);
    Open(2400);
    EXPECT_EQ(modem->MasterSpeed(), 2400u);
    // What a B+ receive leaves the line at.
    ASSERT_EQ(port->SetLine(port, 9600, 'E', 7, 1), 1);
    EXPECT_TRUE(modem->WaitLog("line LINE 9600 E 7 1"));
    EXPECT_EQ(modem->Line(), "9600 E 7 1");
    EXPECT_EQ(modem->MasterSpeed(), 9600u);
    EXPECT_EQ(port->DataBits, 7);
    // SetLine answers 1 for settings it took and 0 for a parity letter it does not accept.
    EXPECT_EQ(port->SetLine(port, 9600, 'Q', 7, 1), 0);
    ASSERT_EQ(port->SetLine(port, 9600, 'N', 8, 1), 1);

    auto t = Clock::now();
    port->ops->Break(port, 1000);
    // Break holds the caller for its whole length, so at least 1000 ms have passed here.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count(), 1000);
    EXPECT_TRUE(modem->WaitLog("break "));  // the modem's own measure of it
    bool measured = false;
    // Skipping the 6 characters of "break " leaves the number: an entry "break 1003" gives 1003,
    // which passes the bound of 900. With several such entries the last one decides.
    for (const auto& e : modem->Log())
        if (e.text.rfind("break ", 0) == 0) measured = std::atoi(e.text.c_str() + 6) >= 900;  // as the modem saw it, late or early by its turns
    EXPECT_TRUE(measured);

    Dial();
    // Longer than the guard time of 100 ms set above, the silence a modem wants before +++ to take
    // it as an escape and not as data.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Send("+++");
    EXPECT_NE(ReadUntil("OK").find("OK"), std::string::npos);
    EXPECT_FALSE(modem->Online());
    EXPECT_EQ(GetCd(port), 1);  // the call stays up in command mode
    Send("ATH0\r");
    EXPECT_NE(ReadUntil("OK").find("OK"), std::string::npos);
    EXPECT_TRUE(CarrierBecomes(0));
}

// The far end's XOFF stops a timed write with a partial count; its XON lets
// the rest through, every byte in order.
TEST_F(SerialEngine, XoffStopsATimedWriteAndXonResumes) {
    tvmodemsim::Script script;
    // The modem sends XOFF once it has taken 4096 bytes, which is why the first write must report
    // at least that many.
    script.xoffAfter = 4096;
    script.echo = false;
    Start(script);
    Open();
    port->ops->SetXonXoff(port, 1);
    Dial();
    ReadUntil("\n");
    std::mt19937 r(7);
    // 8388608 bytes, far more than the modem takes before its XOFF plus what the buffers on the
    // way are expected to hold. An amount that fitted into them would let the first write finish,
    // and there would be no partial count to test.
    std::vector<char> data(8 << 20);
    for (char& c : data) {
        c = static_cast<char>(r());
        if (c == 0x11 || c == 0x13) c = 'x';  // flow characters are not data under XON/XOFF
    }
    int sent = 0;
    EXPECT_EQ(WriteBufferTimed(port, data.data(), static_cast<int>(data.size()), 200, &sent), -10);
    EXPECT_GE(sent, 4096);
    EXPECT_LT(sent, static_cast<int>(data.size()));
    ASSERT_TRUE(modem->WaitLog("sent XOFF"));
    modem->SendXon();
    int rest = 0;
    // Goes on at data + sent, so the partial count has to be exact: one too low repeats a byte and
    // one too high skips one. The two counts together must come to 8388608.
    EXPECT_EQ(WriteBufferTimed(port, data.data() + sent, static_cast<int>(data.size()) - sent, 10000, &rest), 0);
    EXPECT_EQ(sent + rest, static_cast<int>(data.size()));
    ASSERT_TRUE(modem->WaitData(data.size(), 10000));
    auto got = modem->TakeData();
    // With both ends given for each range, std::equal compares the lengths too, so a missing or
    // extra byte also fails.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), reinterpret_cast<const uint8_t*>(data.data()),
                           reinterpret_cast<const uint8_t*>(data.data()) + data.size()));
}

// A megabyte each way unchanged over a line without flow control, through
// the engines' Read and Write.
TEST_F(SerialEngine, MegabyteBothWaysThroughTheEngineCalls) {
    tvmodemsim::Script script;
    script.echo = false;
    Start(script);
    Open();
    Dial();
    // Dial stops reading at CONNECT 9600. The rest of that line has to be read off here, or it
    // would end up at the front of `got` and spoil the comparison.
    ReadUntil("\n");
    std::mt19937 r(9);
    std::string out(1 << 20, '\0'), in(1 << 20, '\0');
    for (char& c : out) c = static_cast<char>(r());
    for (char& c : in) c = static_cast<char>(r());
    // The far end sends from its own thread while the loop below writes and reads by turns.
    // Finishing one direction before starting the other could fill the buffers and stall both.
    std::thread far([&] { modem->Send(in); });
    std::string got;
    size_t off = 0;
    auto end = Clock::now() + std::chrono::seconds(20);
    while ((off < out.size() || got.size() < in.size()) && Clock::now() < end) {
        if (off < out.size()) {
            // Write may take only part of the rest, or nothing, so `off` moves on by its answer.
            int n = port->Write(port, out.data() + off, static_cast<int>(out.size() - off));
            ASSERT_GE(n, 0);
            off += static_cast<size_t>(n);
        }
        char buf[65536];
        int n = port->Read(port, buf, sizeof buf);
        ASSERT_GE(n, 0);
        got.append(buf, static_cast<size_t>(n));
    }
    far.join();
    EXPECT_TRUE(got == in) << got.size();
    // The loop ends once the port has accepted the last byte, which the modem may not have
    // received yet.
    ASSERT_TRUE(modem->WaitData(out.size(), 10000));
    auto seen = modem->TakeData();
    EXPECT_TRUE(std::string(seen.begin(), seen.end()) == out);
}

TEST_F(SerialEngine, AutoAnswerRingsAndConnects) {
    tvmodemsim::Script script;
    script.ringAfterMs = 100;
    script.answerConnect = "CONNECT 2400";
    Start(script);
    Open();
    Send("ATS0=1\r");
    std::string got = ReadUntil("CONNECT 2400");
    // ReadUntil keeps what came before its word, so the RING that precedes the connect is in the
    // same string.
    EXPECT_NE(got.find("RING"), std::string::npos);
    EXPECT_NE(got.find("CONNECT 2400"), std::string::npos);
    EXPECT_TRUE(CarrierBecomes(1));
}

LRESULT CALLBACK NoticeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMNOTIFY) {
        // Each notice's bits are added to those already in the window's user data, so several
        // notices between two checks are all kept.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, GetWindowLongPtrA(hwnd, GWLP_USERDATA) | lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(SerialEngine, NotifyOperationPostsDataAndCarrierChanges) {
    platform::testing::Driver drive;
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoticeProc;
    wc.lpszClassName = "SerialEngineWnd";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "SerialEngineWnd", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    Open();
    port->ops->Notify(port, w);
    // Waits until all of `bits` are set, for up to 3 s. Each turn lets waiting messages through
    // and polls the descriptors: the notices arise from activity on the line but reach NoticeProc
    // only as messages.
    auto pump = [&](LONG_PTR bits) {
        auto end = Clock::now() + std::chrono::seconds(3);
        while (Clock::now() < end) {
            drive.Idle();
            if ((GetWindowLongPtrA(w, GWLP_USERDATA) & bits) == bits) return true;
            platform::loop::PollDescriptors(20);
        }
        return false;
    };
    Send("AT\r");
    EXPECT_TRUE(pump(CN_RECEIVE));
    // The notice takes nothing from the port, so the answer still waits to be read.
    EXPECT_GT(port->ops->Waiting(port), 0);
    // Cleared so that a bit left from the first exchange cannot satisfy the second wait.
    SetWindowLongPtrA(w, GWLP_USERDATA, 0);
    ReadUntil("OK");
    Send("ATD1\r");
    EXPECT_TRUE(pump(CN_COMMEVENT));
    // Notices are turned off before the window goes, so that none is meant for a destroyed window.
    port->ops->Notify(port, nullptr);
    DestroyWindow(w);
    drive.Idle();
}

TEST_F(SerialEngine, AVanishedDeviceEndsReadsAndWrites) {
    Open();
    // Destroying the modem takes the device away while the port is still open.
    modem.reset();
    char buf[16];
    auto end = Clock::now() + std::chrono::seconds(3);
    int n = 0;
    // Bytes already on the way, or 0 for none, may come before the error, so the loop reads on
    // until the result turns negative or 3 s pass.
    while ((n = port->ops->Read(port, buf, sizeof buf)) >= 0 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(n, 0);
    EXPECT_EQ(port->Read(port, buf, sizeof buf), XFER_PORT_CLOSED);
    EXPECT_EQ(port->Write(port, "x", 1), XFER_PORT_CLOSED);
    // Starts at 5 so that the check for 0 below shows the failed call itself set the count.
    int sent = 5;
    EXPECT_LT(WriteBufferTimed(port, "x", 1, 100, &sent), 0);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(GetCd(port), 0);
}

}  // namespace
