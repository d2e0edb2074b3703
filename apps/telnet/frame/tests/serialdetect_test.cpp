// Dete&ct in the serial dialog: the diagnostics library probes the ports,
// here COM1 a pseudo-terminal whose far end answers "AT" like a modem.
#include "dialogtest.h"
#include "dlgres.h"
#include "serialdlg.h"

#include <tvmodem.h>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using tntest::DialogTest;

// Checks port detection against a pretended modem: a thread holds one end of a pseudo-terminal and
// answers "AT" with OK, while TARVIC_COM1 names the other end. Detect works the settings dialog
// and returns the port and speed selected afterwards. The variables must be set before the dialog
// probes, and the thread must end before its descriptor is closed.
class SerialDetectTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        setenv("TARVIC_COM1", ptsname(master), 1);
        for (const char* other : {"TARVIC_COM2", "TARVIC_COM3", "TARVIC_COM4"}) setenv(other, "", 1);
        modem = std::thread([this] {
            // Input is gathered because one read may bring only part of a command, say "A" and
            // then "T\r".
            std::string got;
            while (!stop) {
                pollfd p{master, POLLIN, 0};
                // The 20 ms limit brings the loop back to `stop`, so the join in TearDown does not
                // wait on a silent line.
                if (poll(&p, 1, 20) <= 0) continue;
                char buf[256];
                const ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) continue;
                got.append(buf, static_cast<size_t>(n));
                if (got.find("AT\r") != std::string::npos) {
                    got.clear();
                    const char ok[] = "\r\nOK\r\n";
                    (void)!write(master, ok, sizeof ok - 1);
                }
            }
        });
    }
    void TearDown() override {
        stop = true;
        if (modem.joinable()) modem.join();
        if (master >= 0) close(master);
        for (const char* port : {"TARVIC_COM1", "TARVIC_COM2", "TARVIC_COM3", "TARVIC_COM4"}) unsetenv(port);
        DialogTest::TearDown();
    }
    std::string Detect() {
        std::string port, speed;
        WithDialog("Asynchronous Communications Settings", [&](HWND dlg) {
            // COM3 is selected first, so COM1 in the result has to come from the detection.
            DLG_ComboSelectText(dlg, IDC_SRL_PORT, "COM3:");
            Press(dlg, IDC_SRL_DETECT);
            port = Selected(dlg, IDC_SRL_PORT);
            speed = Selected(dlg, IDC_SRL_BAUD);
            Press(dlg, IDCANCEL);
        }, [&] { return PREFSRL_DoAsyncSettings(nullptr, 0, nullptr, nullptr); });
        return port + " " + speed;
    }

    int master = -1;
    std::atomic<bool> stop{false};
    std::thread modem;
};

TEST_F(SerialDetectTest, SelectsThePortThatAnsweredAtItsSpeedOrTheModemsHighest) {
    EXPECT_EQ(Detect(), "COM1: 115200");
    // A modem configured for COM1 that goes no faster than 57600.
    ::WritePrivateProfileStringA("COM1", "MaxSpeed", "57600", TVMODEM_PROFILE);
    EXPECT_EQ(Detect(), "COM1: 57600");
    ::WritePrivateProfileStringA("COM1", nullptr, nullptr, TVMODEM_PROFILE);
}

}  // namespace
