// The engine table: tvxferproto's engines unless a caller put in its own.
#include "aftinternal.h"

namespace aft {
namespace {

// Routes calls to the transfer engines through a replaceable table of function pointers. Entries
// are matched to AFT_ENGINES by position, so both lists must keep the same order.
constexpr AFT_ENGINES kProtocolEngines = {
    ::PortOpenTVI,
    ::SetPortIdleFunctionPtr,
    ::SetXferFileOpenFunctionPtr,
    ::AFT_file_open_routine,
    ::AsciiSendWithOptions,
    ::AsciiReceiveWithOptions,
    ::CompuServeBPlusWithOptions,
    ::KermitSendWithOptions,
    ::KermitReceiveWithOptions,
    ::XmodemSendWithOptions,
    ::XmodemReceiveWithOptions,
    ::Xmodem1KSendWithOptions,
    ::Xmodem1KReceiveWithOptions,
    ::YmodemSendWithOptions,
    ::YmodemReceiveWithOptions,
    ::ZmodemSendWithOptions,
    ::ZmodemReceiveWithOptions,
};

const AFT_ENGINES* gEngines = &kProtocolEngines;

}  // namespace

const AFT_ENGINES& Engines() { return *gEngines; }

}  // namespace aft

// Keeps the pointer, not a copy, so the caller's table must outlive its use. Passing the returned
// pointer back restores the earlier table.
const AFT_ENGINES* AFT_SetEngines(const AFT_ENGINES* engines) {
    const AFT_ENGINES* previous = aft::gEngines;
    aft::gEngines = engines ? engines : &aft::kProtocolEngines;
    return previous;
}
