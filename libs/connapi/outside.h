// What the library takes from the suite's other libraries, bound at run time
// by name or ordinal: the packet dump of tvtoolbox and the date text and
// WinSock error texts of tvcore32. Each is looked up once per process.
#pragma once

#include <platform/types.h>

#include <string>

namespace connapi {

using PacketConvertProc = LPCSTR(WINAPI*)(int kind, LPCSTR data, int count, int* converted, LPSTR out, int outSize,
                                          int mode);

// Null when tvtoolbox is not there.
PacketConvertProc PacketConvert();
// Puts another converter in tvtoolbox's place (tests); null goes back to it.
TV_INTERNAL void SetPacketConvert(PacketConvertProc convert);
// "MM-DD-YYYY hh:mm:ss am|pm", from tvcore32 when it is there.
std::string LogDateTime();
// tvcore32's text of a WinSock error number (its string of that number).
std::string StockString(UINT id);

}  // namespace connapi
