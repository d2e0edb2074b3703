// A formatter for the interpreter tests until the page output is in the
// program: the same page-buffer bytes as the output's formatter (characters,
// 13 10 at the column limit, in-band codes, transparent runs), a page
// "printed" by recording it and emptying the buffer.
#include "recordformat.h"

#include "hostprint.h"
#include "prtinterp.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Lays out the interpreter's output in g_settings.pageBuffer and keeps finished pages in
// g_printedPages. Characters, codes and transparent data all go through Write, which prints the
// page when it has no room, while Break and PRT_NewLine print it at the line limit. g_fmt holds
// the position and a character waiting to be put again. The page buffer must exist before any
// output, and RF_Reset gives a test an empty start.
PRT_FORMATTER g_fmt;
PRT_PAGEFORMAT g_pageFormat;
std::vector<std::string> g_printedPages;
bool g_keepPages = true;

namespace {

const uint16_t* gTable = nullptr;
size_t gCount = 0;
const uint8_t* gHostToLocal = nullptr;

PRT_PAGEBUFFER* Page() { return g_settings.pageBuffer; }
// writePos counts from the start of the record, not of data, so an empty page has writePos equal
// to the offset of data.
size_t Used() { return Page()->writePos - offsetof(PRT_PAGEBUFFER, data); }

int Write(const uint8_t* b, size_t n) {
    if (Used() + n > sizeof(PRT_PAGEBUFFER::data)) {
        PRT_PrintPage();
        // Checked again after the page is emptied: a block larger than the whole data area is
        // refused with 0 and nothing is written.
        if (Used() + n > sizeof(PRT_PAGEBUFFER::data)) return 0;
    }
    std::memcpy(Page()->data + Used(), b, n);
    Page()->writePos += static_cast<uint32_t>(n);
    g_fmt.outputPending = 1;
    return 1;
}
int WriteByte(int c) {
    uint8_t b = static_cast<uint8_t>(c);
    return Write(&b, 1);
}
// At least 1, because margins wider than the page make the computed limit zero or negative.
int LineLimit() { return std::max(1, g_fmt.lineLimit); }
int ColumnLimit() { return std::max(1, g_fmt.columnLimit); }
int Break() {
    static const uint8_t crlf[2] = {13, 10};
    int r = Write(crlf, 2);
    g_fmt.column = 0;
    g_fmt.line += 1;
    if (g_fmt.line >= LineLimit()) r = PRT_PrintPage();
    return r;
}

}  // namespace

std::string RF_PageBytes() {
    return std::string(reinterpret_cast<const char*>(Page()->data), Used());
}

std::string RF_AllBytes() {
    std::string all;
    for (const auto& p : g_printedPages) all += p;
    return all + RF_PageBytes();
}

void RF_Reset() {
    g_printedPages.clear();
    std::memset(&g_fmt, 0, sizeof g_fmt);
    g_fmt.columnLimit = g_fmt.lineLimit = 32000;
    if (Page()) Page()->writePos = offsetof(PRT_PAGEBUFFER, data);
}

int PRT_PutChar(int c) {
    g_fmt.outputPending = 1;
    if (g_fmt.column >= ColumnLimit() && !g_fmt.hexTransparent) {
        int r = Break();
        // The character that met the limit is not written here; only 13 10 is. With a limit of 80,
        // the 81st character stays in pendingChar for the caller to put again.
        g_fmt.pendingChar = c;
        g_fmt.hasPending = 1;
        return r;
    }
    if (g_settings.upperCaseOnly && c >= 0 && c < 128) c = std::toupper(c);
    int r = WriteByte(c);
    g_fmt.column += 1;
    return r;
}

int PRT_NewLine() {
    int r = 1;
    switch (g_settings.newLine) {
    case 0:
        // A bare carriage return goes back to column 0 on the same line; the bare line feed below
        // moves down and keeps the column.
        r = WriteByte(13);
        g_fmt.column = 0;
        break;
    case 1:
        r = WriteByte(10);
        g_fmt.line += 1;
        break;
    // The new line becomes a space, which may itself meet the column limit and be left pending.
    case 3: return PRT_PutChar(' ');
    default: {
        static const uint8_t crlf[2] = {13, 10};
        r = Write(crlf, 2);
        g_fmt.column = 0;
        g_fmt.line += 1;
    }
    }
    if (g_fmt.line >= LineLimit()) r = PRT_PrintPage();
    return r;
}

int PRT_Tab(int position, const int16_t* stops, int count, int fill) {
    int target = -1;
    // Stops count from 1, positions from 0. At position 0 with stops 1 and 9, the first gives 0
    // and is passed over, the second gives 8, so filling runs up to column 8. Without a later stop
    // nothing is written.
    for (int i = 0; stops && i < count; ++i)
        if (stops[i] - 1 > position) {
            target = stops[i] - 1;
            break;
        }
    if (target < 0) return 1;
    int r = 1;
    while (g_fmt.column < target) {
        r &= PRT_PutChar(fill) ? 1 : 0;
        // A fill character that met the column limit is dropped, and the tab ends at the new line.
        if (g_fmt.hasPending) {
            g_fmt.hasPending = 0;
            break;
        }
    }
    return r;
}

int PRT_PutDoubleByte(int first, int second) {
    first &= 0xFF;
    second &= 0xFF;
    int r = 1;
    if (g_fmt.column >= ColumnLimit() && !g_fmt.hexTransparent) r = Break();
    int cp = g_session->connSettings.hostCodePage;
    uint16_t value = 0;
    bool singly = false;
    if (cp == 10 || cp == 12) {
        if ((first == 0x40 && second == 0x40) || first == 0) value = 0x4081;
        else if (first >= 127) singly = true;
        else {
            // Each first byte from 0x41 owns 192 entries: 0x42 with 0x41 gives 192 + 1 = 193. A
            // pair outside the table gets 0x4081, the same value as a double blank.
            long e = (first - 0x41) * 192L + (second - 0x40);
            value = (first >= 0x41 && second >= 0x40 && e >= 0 && static_cast<size_t>(e) < gCount) ? gTable[e] : 0x4081;
        }
    } else if (cp == 11) {
        if ((first == 0x40 && second == 0x40) || first == 0) value = 0xA1A1;
        else if (first > 212) singly = true;
        else {
            // Here a row has 191 entries and starts at 0x40, so 0x41 with 0x41 gives 191 + 1 =
            // 192.
            long e = (first - 0x40) * 191L + (second - 0x40);
            value = (second >= 0x40 && e >= 0 && static_cast<size_t>(e) < gCount) ? gTable[e] : 0xA2A2;
        }
    } else {
        singly = true;
    }
    if (singly) {
        int a = PRT_PutChar(gHostToLocal ? gHostToLocal[first] : first);
        // The first byte met the column limit and is pending, so the second is not put.
        if (g_fmt.hasPending) return a;
        return (PRT_PutChar(gHostToLocal ? gHostToLocal[second] : second) && a && r) ? 1 : 0;
    }
    // The low byte goes first: 0x4081 is written as 0x81, 0x40.
    const uint8_t b[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    int w = Write(b, 2);
    g_fmt.column += 2;
    return (r && w) ? 1 : 0;
}

int PRT_PutCode(int code) {
    // Kind 0 has no in-band codes: they are dropped and count as success.
    if (g_settings.fontKind == 0) return 1;
    return WriteByte(code);
}

int PRT_PutTransparent(const uint8_t* data, size_t length) {
    if (!data || !length) return 1;
    if (g_settings.fontKind == 0) return Write(data, length);
    // The length follows the code low byte first, so 300 bytes give 0x2C, 0x01. Kind 0 writes the
    // data without this head, and neither path moves the column.
    const uint8_t head[3] = {PRT_CODE_TRANSPARENT, static_cast<uint8_t>(length & 0xFF),
                             static_cast<uint8_t>(length >> 8)};
    return Write(head, 3) && Write(data, length);
}

int PRT_PrintPage() {
    // The page is recorded before writePos is reset, since RF_PageBytes reads up to it.
    if (g_keepPages) g_printedPages.push_back(RF_PageBytes());
    Page()->writePos = offsetof(PRT_PAGEBUFFER, data);
    g_fmt.line = 0;
    g_fmt.column = 0;
    g_fmt.outputPending = 0;
    return 1;
}

void PRT_SetDoubleByteTable(const uint16_t* entries, size_t count) {
    // Only the pointer is kept, so the table must outlive its use. A null table counts as empty,
    // and lookups then give the replacement values.
    gTable = entries;
    gCount = entries ? count : 0;
}
void PRT_SetHostToLocal(const uint8_t* table256) { gHostToLocal = table256; }

void PRT_PageMetrics() {
    const PRT_PAGEFORMAT& f = g_pageFormat;
    // The limits are what the margins leave: 132 positions with margins of 2 and 3 give 127
    // columns.
    g_fmt.columnLimit = f.mpp - f.left - f.right;
    g_fmt.lineLimit = f.mpl - f.top - f.bottom;
}
void PRT_AutoFontSize() {}
