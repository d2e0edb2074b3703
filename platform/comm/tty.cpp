// termios2 through ioctl: any speed (BOTHER past the standard rates), mark
// and space parity (CMSPAR).
#include "comm/tty.h"

#include <asm/ioctls.h>
#include <asm/termios.h>
#include <cerrno>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <unistd.h>

// Declared by hand because <sys/ioctl.h> brings C library structures that clash with those of
// <asm/termios.h>.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace platform::comm::tty {

int Open(const std::string& path) {
    // O_NONBLOCK also keeps open itself from waiting for carrier on a device whose CLOCAL is not
    // yet set.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // TIOCEXCL alone does not stop a privileged second open; the lock does.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        // A lock held elsewhere shows as EWOULDBLOCK and is reported as EBUSY. The code is saved
        // before close, which may change errno.
        int err = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

void Close(int fd) {
    if (fd < 0) return;
    // The exclusive flag belongs to the terminal rather than to this descriptor, so it is cleared
    // while the descriptor is still open.
    ioctl(fd, TIOCNXCL);
    ::close(fd);
}

bool Apply(int fd, const Line& line, std::uint32_t* actualBaud) {
    struct termios2 t {};
    // Starting from the current settings keeps the fields not set below, such as the other control
    // characters.
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_iflag = 0;
    if (line.checkParity) t.c_iflag |= INPCK;
    if (line.xonOutput) t.c_iflag |= IXON;
    if (line.xonInput) t.c_iflag |= IXOFF;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = CLOCAL | CREAD | BOTHER;
    switch (line.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    // Takes 8 and also any value outside 5..8.
    default: t.c_cflag |= CS8; break;
    }
    switch (line.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (line.twoStopBits) t.c_cflag |= CSTOPB;
    if (line.hardwareFlow) t.c_cflag |= CRTSCTS;
    // BOTHER in the output bits makes the kernel take c_ospeed as a plain number; this shifted
    // copy does the same for c_ispeed.
    t.c_cflag |= BOTHER << IBSHIFT;
    t.c_ispeed = line.baud;
    t.c_ospeed = line.baud;
    // With one byte as the minimum, a non-blocking read of an empty queue fails with EAGAIN; a
    // minimum of 0 would return 0, which looks like end of file.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    t.c_cc[VSTART] = static_cast<cc_t>(line.xonChar);
    t.c_cc[VSTOP] = static_cast<cc_t>(line.xoffChar);
    if (ioctl(fd, TCSETS2, &t) != 0) return false;
    // A driver may accept the request yet settle on another rate, so the speed is read back
    // instead of assumed.
    struct termios2 back {};
    if (ioctl(fd, TCGETS2, &back) != 0) return false;
    if (actualBaud) *actualBaud = back.c_ospeed;
    return true;
}

int InQueue(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

int OutQueue(int fd) {
    int n = 0;
    return ioctl(fd, TIOCOUTQ, &n) == 0 ? n : -1;
}

void Discard(int fd, bool input, bool output) {
    if (input && output)
        ioctl(fd, TCFLSH, TCIOFLUSH);
    else if (input)
        ioctl(fd, TCFLSH, TCIFLUSH);
    else if (output)
        ioctl(fd, TCFLSH, TCOFLUSH);
}

bool SendFlowChar(int fd, bool stop) { return ioctl(fd, TCXONC, stop ? TCIOFF : TCION) == 0; }

bool HoldOutput(int fd, bool hold) { return ioctl(fd, TCXONC, hold ? TCOOFF : TCOON) == 0; }

bool GetModem(int fd, Modem* modem) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) != 0) return false;
    modem->cts = bits & TIOCM_CTS;
    modem->dsr = bits & TIOCM_DSR;
    modem->cd = bits & TIOCM_CAR;
    modem->ri = bits & TIOCM_RNG;
    return true;
}

namespace {
// These requests touch only the lines in the mask, so changing DTR leaves RTS as it was.
bool SetBits(int fd, int bits, bool on) { return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) == 0; }
}  // namespace

bool SetDtr(int fd, bool on) { return SetBits(fd, TIOCM_DTR, on); }
bool SetRts(int fd, bool on) { return SetBits(fd, TIOCM_RTS, on); }
// The break has no timer: it lasts until a call with `on` false.
bool SetBreak(int fd, bool on) { return ioctl(fd, on ? TIOCSBRK : TIOCCBRK) == 0; }

bool GetCounts(int fd, Counts* counts) {
    struct serial_icounter_struct c {};
    // The driver's counts are running totals that reading does not reset; new errors are the
    // difference between two calls. On failure `counts` is left unchanged.
    if (ioctl(fd, TIOCGICOUNT, &c) != 0) return false;
    counts->frame = static_cast<std::uint32_t>(c.frame);
    counts->overrun = static_cast<std::uint32_t>(c.overrun);
    counts->parity = static_cast<std::uint32_t>(c.parity);
    counts->brk = static_cast<std::uint32_t>(c.brk);
    counts->bufOverrun = static_cast<std::uint32_t>(c.buf_overrun);
    return true;
}

}  // namespace platform::comm::tty
