// The door from the serial ports to the host's terminal devices. Only
// tty.cpp includes the kernel's termios2 headers (any speed, not just the
// standard ones), which cannot live beside the C library's <termios.h>.
#pragma once

#include <cstdint>
#include <string>

namespace platform::comm::tty {

// A line as the device is asked to run it.
struct Line {
    std::uint32_t baud = 9600;
    int dataBits = 8;       // 5..8
    int parity = 0;         // 0 none, 1 odd, 2 even, 3 mark, 4 space
    bool twoStopBits = false;  // CSTOPB: two, or one and a half with 5 data bits
    bool checkParity = false;  // INPCK
    bool hardwareFlow = false; // CRTSCTS
    bool xonOutput = false;    // IXON
    bool xonInput = false;     // IXOFF
    char xonChar = 0x11;
    char xoffChar = 0x13;
};

// Opens `path` for reading and writing, non-blocking, never as the
// controlling terminal, exclusively (TIOCEXCL and a lock, so that even root's
// second open fails). -1 with errno set; EBUSY when another holds it.
int Open(const std::string& path);
void Close(int fd);

// Raw mode (no echo, line editing, CR/LF mapping or signals), CLOCAL and
// CREAD always, then the line. `actualBaud` gets the speed the device took.
bool Apply(int fd, const Line& line, std::uint32_t* actualBaud);

// Bytes waiting to be read, and taken but not yet sent (-1 when unknown).
int InQueue(int fd);
int OutQueue(int fd);
// Throws away what waits in either direction.
void Discard(int fd, bool input, bool output);
// Sends the line's stop or start character now (TCIOFF / TCION).
bool SendFlowChar(int fd, bool stop);
// Suspends or resumes our own output as an XOFF or XON would (TCOOFF / TCOON).
bool HoldOutput(int fd, bool hold);

// Modem lines of a real device (TIOCMGET/TIOCMBIS/TIOCMBIC); false where the
// device has none (a pseudo-terminal).
struct Modem {
    bool cts = false, dsr = false, cd = false, ri = false;
};
bool GetModem(int fd, Modem* modem);
bool SetDtr(int fd, bool on);
bool SetRts(int fd, bool on);
bool SetBreak(int fd, bool on);

// Error counters of a real device (TIOCGICOUNT); false where there are none.
struct Counts {
    std::uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
};
bool GetCounts(int fd, Counts* counts);

}  // namespace platform::comm::tty
