// The print interpreters: SCS data of an LU type 1 session and the 3270
// buffer image of an LU type 3 session, written through the formatter
// (prtformat.h) into the page buffer.
#pragma once

#include "prtformat.h"

#include <cstddef>
#include <cstdint>

// Host byte to local character, used by the interpreters; a built-in EBCDIC
// table until the code-page set-up replaces it.
extern uint8_t PRT_HostToPc[256];
// The two tables of the last code-page set-up in the data-stream library's
// internal code (host byte h >= 64 is h - 63, below 64 h + 192), and the
// national table kind it asked for (109 Dot Matrix, 108 the page kinds).
extern uint8_t PRT_InternalToPc[256];
extern uint8_t PRT_PcToInternal[256];
extern uint32_t PRT_CodePageKind;
// The double-byte host-to-local table the code-page set-up loaded (16-bit
// entries, the first byte in the low half); null when none is loaded.
extern uint16_t* PRT_DoubleByteTable;
extern size_t PRT_DoubleByteCount;

// The column and line limits of the page kinds, and the Monospace font
// fitted to the page format (the output's).
void PRT_PageMetrics();
void PRT_AutoFontSize();

// The SCS interpreters: raw (Dot Matrix) and page (Monospace, All). 1 when
// every output step succeeded, and when stopped by a carry-over.
int PRT_SCSRaw();
int PRT_SCSControl();
// The 3270 interpreters; 1 also after an honoured end of message.
int PRT_LU3Raw();
int PRT_LU3Page();
// The line length of the write control character: sets `formatted` and the
// MPP for this buffer (only with HostOvrSettings on an LU type 3 session).
void PRT_LU3LineLength();
// The write control character chose a line length of 80 or less.
int PRT_LU3Formatted();

// An unfinished sequence at `at` (needing `needed` bytes, or for a counted
// one ending past `end`) is kept for the next buffer: the bytes go to the
// start of the print buffer and printData just after them. 1 when kept.
int PRT_CarryOver(const uint8_t* at, const uint8_t* end, size_t needed);

// Set Horizontal / Vertical Format from the parameters after the count
// byte (`count` as the host gave it, counting itself).
void PRT_SetHorizontalFormat(const uint8_t* params, int count);
void PRT_SetVerticalFormat(const uint8_t* params, int count);

// The shift state, hex transparent data and carried bytes start again (a
// new session).
void PRT_ResetInterpreters();
// The double-byte shift state (on after SO).
int PRT_DoubleByteOn();
