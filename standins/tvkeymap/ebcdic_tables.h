// The EBCDIC tables that KT_CreateWinHostTbl gives the printer kinds.
#pragma once

namespace tvkeymap {

// US/Canada EBCDIC (code page 037 of the host stand-ins) and the Windows
// Latin-1 code page, each way, with these kinds' own rules on top.
void PrinterHostTables(unsigned char w2h[256], unsigned char h2w[256]);

}  // namespace tvkeymap
