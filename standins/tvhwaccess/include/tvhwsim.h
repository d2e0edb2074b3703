// The simulated coax adapter behind tvhwaccess, driven in process by tests:
// what the controller will post, and the log of what the host did.
//
// The controller answers one event at a time: the next queued event is posted
// (interrupt status bit 0) once the host has acknowledged the last one (the
// host's acknowledgement flag, taken at its attention). Events the host never
// acknowledges (4, 5, 9) make way for the next at the host's next read of the
// interrupt status after it has written it back.
#pragma once

#include <platform/win32.h>

#define TVHWAPI_SIM TVAPI_EXPORT

#include <cstdint>
#include <string>
#include <vector>

namespace tvhwsim {

// How the controller brings the link up after the host's run (0x83)
// following a reset.
struct LinkConfig {
    std::uint8_t mode = 0x00;       // window 0x51
    std::uint8_t attribute = 0x00;  // window 0x7F
    std::uint8_t addresses[5] = {0x02, 0x03, 0xFF, 0x05, 0x06};
    std::uint16_t startStatus = 0;  // window 0x52; nonzero posts no link up
    bool postLinkUp = true;
};

enum class Rec {
    PortIn,    // port, value
    PortOut,   // port, value
    Command,   // bytes: window 0x00, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B
    Ack,       // bytes: window 0x02, 0x03
    Event,     // bytes: code, LT address, qualifier
    FrameOut,  // bytes: the frame taken at P (length, flag, P+3, data)
};

struct Record {
    Rec kind;
    DWORD port = 0;
    std::uint8_t value = 0;
    std::vector<std::uint8_t> bytes;
};

struct Event {
    std::uint8_t code = 0;
    std::uint8_t lt = 0;
    std::uint8_t qualifier = 0;
    std::uint8_t check47 = 0, check48 = 0;
    // Frame events: the frame is written at `offset` with `length` in its
    // header (both as given, so tests can post bad ones) and `flag` at P+2.
    std::uint16_t offset = 0x50;
    std::uint16_t length = 0;
    std::uint8_t flag = 0;
    std::vector<std::uint8_t> data;
    // Window bytes to set when the event is posted (offset, value).
    std::vector<std::pair<std::uint16_t, std::uint8_t>> pokes;
};

// Back to a fresh adapter at the configured parameters; clears the log,
// the queue and the window.
TVHWAPI_SIM void Reset(const LinkConfig& config = LinkConfig{});
TVHWAPI_SIM void SetLinkConfig(const LinkConfig& config);
TVHWAPI_SIM void Queue(const Event& event);
// An inbound frame of `data` for the LT at `lt` (length = data + 4).
TVHWAPI_SIM void QueueFrame(std::uint8_t lt, const std::vector<std::uint8_t>& data, std::uint8_t flag = 0);
TVHWAPI_SIM void QueueLtStatus(std::uint8_t lt, std::uint8_t status);
// Bit 0x10 of base+4 reads set for ever.
TVHWAPI_SIM void SetBusyStuck(bool stuck);
// While held, queued events wait; releasing posts the first.
TVHWAPI_SIM void Hold(bool held);
// Whether base+4 reads are logged (the poll thread reads them all the time).
TVHWAPI_SIM std::vector<Record> Log();
TVHWAPI_SIM void ClearLog();
TVHWAPI_SIM std::size_t Pending();  // events queued or posted
// The window, for looking at what the host wrote; null when not mapped.
TVHWAPI_SIM std::uint8_t* Window();
TVHWAPI_SIM bool Mapped();
// Serialises tests' looks at the window with the host's accesses.
TVHWAPI_SIM void Lock();
TVHWAPI_SIM void Unlock();

}  // namespace tvhwsim
