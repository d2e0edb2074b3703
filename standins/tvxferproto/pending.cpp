// Engines not built yet: B+.
// Each refuses to start, so a caller gets a clear result instead of a hang.
#include "child.h"

using namespace xferproto;

int CompuServeBPlusWithOptions(XFER_PORT* port, XFER_MESSAGE_ROUTINE message, XFER_IDLE_ROUTINE, const int32_t*) {
    Say(port, message, "CompuServe B+ is not available");
    return XFER_REFUSED;
}
