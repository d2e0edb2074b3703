// The line and page formatter that the print interpreters write through:
// characters, new lines, tabs, double-byte characters, in-band codes and
// transparent data go into the page buffer, and a full page is sent.
#pragma once

#include <cstddef>
#include <cstdint>

// The active page format: margins in character positions and lines, right
// and bottom as distances from MPP and MPL.
struct PRT_PAGEFORMAT {
    int16_t mpp, mpl;
    int16_t left, right, top, bottom;
    int16_t hTabs[127];
    int16_t hTabCount;
    int16_t vTabs[127];
    int16_t vTabCount;
    int eightLpi;
    int doubleSpacing;
    int active;
};
extern PRT_PAGEFORMAT g_pageFormat;

// The formatter's position and limits. The interpreters read them and set
// the limits; limits below 1 count as 1.
struct PRT_FORMATTER {
    int column, line;
    int columnLimit, lineLimit;
    int outputPending;    // the page buffer holds something to print
    int hasPending;       // pendingChar did not fit on the line: read it again
    int pendingChar;
    int hexTransparent;   // hex transparent data is being read (no wrapping)
    int formatChanged;    // the page format changed since the font was fitted
};
extern PRT_FORMATTER g_fmt;

// In-band codes of the page kinds.
enum : uint8_t {
    PRT_CODE_UNDERLINE = 1,
    PRT_CODE_PLAIN = 2,
    PRT_CODE_EMPTY = 3,
    PRT_CODE_TRANSPARENT = 4,
    PRT_CODE_BOLD = 5,
    PRT_CODE_PLAIN2 = 6,
};

// The character step: 1, or the page output's result when a new line
// filled the page. A character past the column limit starts a new line and
// is left in pendingChar.
int PRT_PutChar(int c);
// The new-line step by the NewLine setting.
int PRT_NewLine();
// Fill written up to the first stop (counted from 1) beyond `position`;
// 1 when no stop lies ahead, else the AND of the character steps. The fill
// ends when a step wraps to the next line.
int PRT_Tab(int position, const int16_t* stops, int count, int fill);
// A double-byte host character by the host code page and its table.
int PRT_PutDoubleByte(int first, int second);
// An in-band code (page kinds), kept whole on one page.
int PRT_PutCode(int code);
// Transparent bytes: code 4 runs in the page kinds, the bytes themselves in
// Dot Matrix; a run longer than a page goes in pieces.
int PRT_PutTransparent(const uint8_t* data, size_t length);
// Sends the page now (a form feed); 1 when sent or nothing had to be.
int PRT_PrintPage();
// The double-byte table the code-page set-up loaded (16-bit entries; null
// for none), and the host-to-local table for single bytes (null: as they are).
void PRT_SetDoubleByteTable(const uint16_t* entries, size_t count);
void PRT_SetHostToLocal(const uint8_t* table256);
// The local-to-host table that turns a character of an SCS (LU type 1)
// session left pending back into host code (null: as it is).
void PRT_SetLocalToHost(const uint8_t* table256);

// The print interpreters' run over the current print buffer: 1 when every
// output step succeeded.
int PRT_InterpretStream();
// Tests put an interpreter run of their own in place (null: the real one).
void PRT_SetInterpreterForTest(int (*interpret)());
