// The 802.2 stand-in as tests drive it in process (without a host socket):
// units the host sends, what the SNA layer sent, the open block it gave and
// command results to answer instead of 0.
#pragma once

#include <platform/win32.h>

#include <cstdint>
#include <vector>

#define TVLLC_SIM TVAPI_EXPORT

namespace tvllcsim {

// Forgets units, results and the log; reads TVLLC.INI again at the next open.
TVLLC_SIM void Reset();
// A unit from the host for LU `lu`: kept for the read and handed off
// through the SNA layer's Do_Int (1).
TVLLC_SIM void QueueUnit(std::uint8_t lu, const std::vector<std::uint8_t>& piu);
// Units sent with 26148: the LU address byte, then the unit.
TVLLC_SIM std::vector<std::vector<std::uint8_t>> TakeSent();
// The 156-byte open block of the last 26128.
TVLLC_SIM std::vector<std::uint8_t> OpenBlock();
// `code` answers `result` from now on (as a 16-bit value).
TVLLC_SIM void SetResult(int code, int result);
// Every command code issued, in order.
TVLLC_SIM std::vector<int> Commands();
TVLLC_SIM unsigned char* StatusBlock();

}  // namespace tvllcsim
