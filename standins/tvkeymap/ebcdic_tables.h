// The EBCDIC tables that KT_CreateWinHostTbl gives the printer kinds.
#pragma once

namespace tvkeymap {

extern const unsigned char kEbcdic037ToWindows[256];
extern const unsigned char kWindowsToEbcdic037[256];

}  // namespace tvkeymap
