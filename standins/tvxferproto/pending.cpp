// Engines not run by a program of the system yet: Kermit, ASCII and B+.
// Each refuses to start, so a caller gets a clear result instead of a hang.
#include "child.h"

using namespace xferproto;

int AsciiSendWithOptions(XFER_PORT* port, const char*, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE, int, int, int,
                         const int32_t*) {
    Say(port, message, "ASCII send is not available");
    return XFER_REFUSED;
}

int AsciiReceiveWithOptions(XFER_PORT* port, const char*, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE, int, int,
                            const int32_t*) {
    Say(port, message, "ASCII receive is not available");
    return XFER_REFUSED;
}

int CompuServeBPlusWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE, const int32_t*) {
    Say(port, message, "CompuServe B+ is not available");
    return XFER_REFUSED;
}

int KermitSendWithOptions(XFER_PORT* port, const char*, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE,
                          const int32_t*) {
    Say(port, message, "Kermit is not available");
    return XFER_REFUSED;
}

int KermitReceiveWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE, const int32_t*) {
    Say(port, message, "Kermit is not available");
    return XFER_REFUSED;
}
