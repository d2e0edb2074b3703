// The VT340 emulator: construction, the palette, block mode and its
// parameters, the Tektronix line feed and page size, erasing with the
// graphics, and the VT340's answers and reports.
#include "vt340emulator.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/blocksend.h"
#include "core/neighbours/display.h"
#include "core/neighbours/graphics.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "vt340parser.h"

namespace {
// Room for the answers as the string table holds them.
char g_vt340Attributes[35] = "\033[?63;1;2;3;4;6;7;8;9;13;15;18c";
// Writable because VT_LoadAnswer may replace the text from the string table; the array size is the
// limit, closing zero included. The text is file-wide, so VT340 emulators share it.
char g_vt340Secondary[25] = "\033[>19;0;0;0c";

// The second collection's block-send flags by mode number.
struct BLOCKMODE {
    bool isPrivate;
    int number;
    DWORD bit;
};
// A number can mean different modes with and without the ? marker, so both fields have to match:
// ?13 is BLOCK_COMPRESS, while a plain 13 is not in the table. ReportMode spells out the same
// modes again, so a change here needs one there.
constexpr BLOCKMODE kBlockModes[] = {
    {true, 11, BLOCK_LINE_TRANSMIT}, {true, 13, BLOCK_COMPRESS}, {true, 14, BLOCK_TRANSMIT_REQUEST},
    {true, 53, BLOCK_FROM_LAST},     {false, 1, BLOCK_GATM},     {false, 15, BLOCK_MATM},
    {false, 16, BLOCK_TTM},          {false, 17, BLOCK_SATM},
};

// Up to five low bytes of the numbers of a list.
std::string ByteList(const BYTE* p) {
    std::string list;
    // Stops after five bytes or at the first character that is neither part of a number nor a
    // semicolon. An empty item adds nothing, and a number keeps its low eight bits: 13;;300 gives
    // the bytes 13 and 44.
    while (*p && list.size() < 5) {
        int n = 0;
        const int used = CParamBuffer::ParseInt(p, &n, 0);
        if (used > 0) list.push_back(static_cast<char>(n & 0xFF));
        p += used;
        if (*p != ';') break;
        ++p;
    }
    return list;
}
}  // namespace

CVT340Emulator::~CVT340Emulator() {
    // Deactivate sets the pointer to null after deleting, so the palette is not deleted twice.
    if (m_palette) TNCOLORS_DeleteGraphicsPalette(m_palette);
}

void CVT340Emulator::LoadVT340Answers() {
    // Create starts from InitializeMultiPage and not from the VT220 or VT320 Create, so the
    // answers of those levels are loaded here as well.
    LoadDeviceAttributes();
    LoadVT220Answers();
    LoadVT320Answers();
    VT_LoadAnswer(IDS_VT340_DEVICE_ATTRIBUTES, g_vt340Attributes);
    VT_LoadAnswer(IDS_VT340_SECONDARY_ATTRIBUTES, g_vt340Secondary);
}

int CVT340Emulator::Create(CDisplayWindow* wnd) {
    InitializeMultiPage(wnd);
    m_palette = TNCOLORS_CreateGraphicsPalette();
    PostPaletteOp(m_palette);
    PostDisplayOp(DOP_INVALIDATE);
    InitModes();
    LoadVT340Answers();
    return 1;
}

int CVT340Emulator::CreateFromCurrent(DWORD flags) {
    const int result = InitializeMultiPageFromCurrent(flags);
    // When the takeover fails, its zero is passed on and no answers are loaded.
    if (result) LoadVT340Answers();
    return result;
}

void CVT340Emulator::CreatePrinter() { m_pPrinter = TNPRINT_CreateVtGraphicsPrinter(this); }

void CVT340Emulator::CreateBlockSend() {
    // One object stands behind both pointers: replace them together and delete it once.
    m_pBlock = new CBlockSend(this);
    m_pBlockSend = m_pBlock;
}

void CVT340Emulator::CreateParser() {
    // One parser serves every level, each through a pointer of its own type. Change the five
    // together, or a level would go on using another parser.
    m_pVT340Parser = new CVT340Parser(this);
    m_pVT320Parser = m_pVT340Parser;
    m_pVT220Parser = m_pVT340Parser;
    m_pTermParser = m_pVT340Parser;
    m_pParser = m_pVT340Parser;
}

int CVT340Emulator::SoftFontVariant() const { return SOFTFONT_VT340; }

void CVT340Emulator::Deactivate() {
    if (m_pVT340Parser) m_pVT340Parser->Deactivate();
    if (m_palette) {
        TNCOLORS_DeleteGraphicsPalette(m_palette);
        m_palette = nullptr;
        PostPaletteOp(nullptr);
    }
}

void CVT340Emulator::OnColorsChanged() {
    if (m_palette) TNCOLORS_AnimateGraphicsPalette(m_palette);
    TVREG_UpdateColors(m_pVT340Parser->Context());
}

// --- Block mode --------------------------------------------------------------

bool CVT340Emulator::IsTransmitKey(BYTE c) const {
    // CR transmits whatever the flags say; LF does so only in line transmit mode and otherwise
    // edits the screen like other characters.
    return c == '\r' || (c == '\n' && (m_pBlock->m_flags & BLOCK_LINE_TRANSMIT));
}

void CVT340Emulator::SendBlock(BYTE key) {
    // Nothing goes to the host when Send returns false or leaves the buffer empty.
    if (m_pBlock->Send(key) && m_pBlock->Length() > 0)
        TN_SendToHost(TN_GetMainWindow(), m_pBlock->Data(), m_pBlock->Length());
}

void CVT340Emulator::PutOutputChar(BYTE c, BYTE* buffer, int* count, bool echo) {
    if (!IsBlockMode()) {
        CVTMultiPageEmulator::PutOutputChar(c, buffer, count, echo);
        return;
    }
    // Block mode: typing edits the screen; a transmit key sends the block.
    if (IsTransmitKey(c)) {
        // Noted before SendBlock, so that Send already finds the request set.
        if (m_pBlock->m_flags & BLOCK_TRANSMIT_REQUEST) m_pBlock->m_transmitRequest = true;
        SendBlock(c);
        return;
    }
    // The typed character takes the path of host output, so it changes the screen as if the host
    // had sent it, and nothing is added to the caller's buffer.
    CEmulator* current = g_pCurrentEmulator ? g_pCurrentEmulator : this;
    current->ParseHostChar(c, 1);
}

// Does what a Return does in block mode, except that m_transmitRequest is left as it is.
void CVT340Emulator::TransmitSeq() { SendBlock('\r'); }

void CVT340Emulator::SetProtectMaskSeq() {
    const BYTE* p = Params();
    // Each number is applied as soon as it is read, and empty items are skipped. A character that
    // is neither digit nor semicolon ends the list, but the numbers before it stay applied: 1;;4x
    // applies 1 and 4.
    while (*p) {
        if (!std::isdigit(*p)) {
            if (*p != ';') return;
            ++p;
            continue;
        }
        int n = 0;
        p += CParamBuffer::ParseInt(p, &n, 0);
        m_pBlock->SetProtectMask(static_cast<unsigned>(n));
    }
}

void CVT340Emulator::SetTransmitTerminatorSeq() {
    const BYTE* p = Params();
    // With ? the parameters are the terminator's own character codes, so ?13;10 gives CR LF.
    // Without it the number is an index into the table below.
    if (*p == '?') {
        m_pBlock->m_blockTerminator = ByteList(p + 1);
        return;
    }
    int n = 0;
    CParamBuffer::ParseInt(p, &n, 0);
    static constexpr char kTerminators[] = {0, 12, 3, 4, 13, 19};
    m_pBlock->m_blockTerminator.clear();
    // Index 1 gives a form feed (12) and 4 a carriage return (13). Zero, a missing number or one
    // above 5 leaves the terminator empty, since it was cleared just before.
    if (n >= 1 && n <= 5) m_pBlock->m_blockTerminator.push_back(kTerminators[n]);
}

void CVT340Emulator::SetSecondTransmitListSeq() {
    const BYTE* p = Params();
    // Without the ? the row terminator keeps its value; a ? with no numbers empties it.
    if (*p != '?') return;
    m_pBlock->m_rowTerminator = ByteList(p + 1);
}

// --- Screen --------------------------------------------------------------------

void CVT340Emulator::EraseInDisplay(int kind, int flags) {
    TVREGCONTEXT* ctx = m_pVT340Parser->Context();
    // The graphics are cleared here and the text cells by the base at the end. An unknown kind
    // returns before either is touched.
    switch (kind) {
    case 0:
        TVREG_ClearRect(ctx, CursorColumn(), CursorRow(), m_columns - 1, m_pPage->m_rows - 1);
        break;
    case 1:
        TVREG_ClearRect(ctx, 0, 0, CursorColumn(), CursorRow());
        break;
    case 2:
        TVREG_ClearParserBuf(ctx);
        TVREG_Reset(ctx, 1);
        break;
    default:
        return;
    }
    CVTMultiPageEmulator::EraseInDisplay(kind, flags);
}

void CVT340Emulator::LineFeed() {
    if (!(m_graphicsState & VT340_TEK_ALPHA)) {
        CVTMultiPageEmulator::LineFeed();
        return;
    }
    // Tektronix alpha: at the bottom the text goes on at the top of the
    // other half of the page.
    CScrollRegion* region = Region();
    int row = CursorRow() + 1;
    int column = CursorColumn();
    if (row >= region->bottom) {
        // A nonzero left edge means the right half is in use. With 80 columns, a line feed at the
        // bottom in column 10 sets the left edge to 41 and goes on in row 0, column 51; the next
        // overflow returns to column 51 - 41 = 10 and restores the full region.
        if (region->left != 0) {
            column = std::max(column - region->left, 0);
            region->top = 0;
            region->left = 0;
            region->bottom = m_pPage->m_rows;
            region->right = m_columns;
        } else {
            region->left = m_columns / 2 + 1;
            region->right = m_columns;
            column = std::min(column + region->left, m_columns - 1);
        }
        row = 0;
    }
    NoteRowWritten(row);
    SetCursorPos(row, column);
}

void CVT340Emulator::ResizeCurrentPage(int columns, int rows) {
    m_pPage->Configure(m_pBlank, rows, rows, columns, 132, 8);
    m_rows = rows;
    m_columns = columns;
    // The shown window becomes the whole page. The last indexes are inclusive, so 24 rows give 0
    // to 23. OnPageSetChanged comes last so that it finds the new sizes.
    m_shownRows = rows;
    m_firstShownRow = 0;
    m_lastShownRow = rows - 1;
    m_firstShownColumn = 0;
    m_lastShownColumn = columns - 1;
    m_capacity = 132;
    OnPageSetChanged();
}

void CVT340Emulator::GetEraseParams(int* flags, int* kind) {
    CVTMultiPageEmulator::GetEraseParams(flags, kind);
    // In block mode without ERM erasing keeps the rendition of the cells.
    if (IsBlockMode() && !(Modes(0) & MODE_ERM)) *flags &= ~ERASE_FULL;
}

int CVT340Emulator::MediaCopyNumber() {
    const int n = CVTMultiPageEmulator::MediaCopyNumber();
    if (n == 10) PrintScreen();
    if (n == 11) PrintAllPages();
    // The -1 tells the caller that no number is left to act on, so 10 and 11 are not handled a
    // second time.
    return (n == 10 || n == 11) ? -1 : n;
}

void CVT340Emulator::SoftTerminalReset() {
    // A reference, so the changes go straight into the block object. BLOCK_COMPRESS and the
    // protect bits are not among those changed here.
    DWORD& flags = m_pBlock->m_flags;
    flags |= BLOCK_TTM | BLOCK_FROM_LAST | BLOCK_GATM | BLOCK_SATM | BLOCK_MATM | BLOCK_TRANSMIT_REQUEST;
    flags &= ~BLOCK_LINE_TRANSMIT;
    m_pBlock->m_guardedPending = 0;
    m_pBlock->m_selectedPending = 0;
    SetExtAttrRange(nullptr, nullptr, EXT_PROTECTED | EXT_SELECTED, false);
    TVREG_ResetToDefault(m_pVT340Parser->Context());
    CVTMultiPageEmulator::SoftTerminalReset();
}

// --- Modes ---------------------------------------------------------------------

int CVT340Emulator::ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) {
    // Bits are added to the two words, so a caller can gather several modes before applying them.
    // Private 10 sets MODE_BLOCK in the first word; the table's modes go to the second, which
    // ApplyModes merges into the block flags.
    if (CVTMultiPageEmulator::ModeNumberToBit(number, isPrivate, first, second)) return 1;
    if (isPrivate && number == 10) {
        *first |= MODE_BLOCK;
        return 1;
    }
    for (const auto& m : kBlockModes) {
        if (m.isPrivate == isPrivate && m.number == number) {
            *second |= m.bit;
            return 1;
        }
    }
    return 0;
}

void CVT340Emulator::ApplyModes(BYTE final, DWORD first, DWORD second) {
    CVTMultiPageEmulator::ApplyModes(final, first, second);
    const bool set = final == 'h';
    if (second & MODE2_TEKTRONIX) {
        // Taken out first, because what remains in second is merged into the block flags below.
        second &= ~MODE2_TEKTRONIX;
        if (set) {
            PostToHistory(1);
            PostDisplayOp(DOP_TEK_GRAPH);
            m_pVT340Parser->EnterTekMode('8');
            m_graphicsState |= VT340_TEK_ENTERED;
        } else {
            PostDisplayOp(DOP_TEK_ALPHA);
            m_pVT340Parser->LeaveTekMode();
            // The mask clears bits 17 to 21 of the graphics state and keeps the others.
            m_graphicsState &= static_cast<int>(0xffc1ffffu);
        }
    }
    if (set)
        m_pBlock->m_flags |= second;
    else
        m_pBlock->m_flags &= ~second;
    // Called on entering and on leaving block mode; set tells which.
    if (first & MODE_BLOCK) m_pBlock->SaveRendition(set);
}

// --- Answers and reports -------------------------------------------------------

void CVT340Emulator::SendDeviceAttributes() { TN_SendText(g_vt340Attributes, 0); }

void CVT340Emulator::SendSecondaryAttributes() { TN_SendText(g_vt340Secondary, 0); }

void CVT340Emulator::DeviceReportSeq(BYTE final) {
    // CSI Ps ; Pu $ u: the first parameter is one digit and not examined.
    const BYTE* p = Params();
    // Such a request ends here even if its tail does not fit. For CSI 2 ; 2 $ u the text is 2;2$:
    // pu becomes 2, and the $ must be the last character. A request with a single parameter, such
    // as 1$, goes to the base.
    if (final == 'u' && std::isdigit(p[0]) && p[1] == ';') {
        int pu = 0;
        const int used = CParamBuffer::ParseInt(p + 2, &pu, 0);
        if (p[2 + used] == '$' && p[3 + used] == 0) ReportColorTable(pu);
        return;
    }
    CVTMultiPageEmulator::DeviceReportSeq(final);
}

void CVT340Emulator::DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) {
    switch (final) {
    case 'n':
        if (marker == '?' && !intermediate) {
            if (number == 6) ReportExtendedCursorPosition();
            if (number == 25) ReportUdkStatus();
            if (number == 55) TN_SendText("\033[?53n", 0);
            // Returning here keeps the base from answering the same request again.
            if (number == 6 || number == 25 || number == 55) return;
        }
        break;
    case 'v':
        // The quote may have been filed as marker or as intermediate, so both are tested. The base
        // sees no request ending in v.
        if (marker == '"' || intermediate == '"') ReportDisplayedExtent();
        return;
    default:
        break;
    }
    CVTMultiPageEmulator::DeviceReport(final, marker, intermediate, number);
}

int CVT340Emulator::ReportMode(BYTE marker, BYTE intermediate, int number) {
    // The base answers first; the modes below are those it did not know.
    if (CVTMultiPageEmulator::ReportMode(marker, intermediate, number)) return 1;
    if (intermediate != '$') return 0;
    const DWORD flags = m_pBlock->m_flags;
    const DWORD w0 = Modes(0);
    int state = 0;
    // The answer's state is 1 for set and 2 for reset, which leaves 0 to mean an unknown mode. In
    // block mode, CSI ? 10 $ p is answered with ESC [ ? 10 ; 1 $ y.
    auto of = [](DWORD word, DWORD bit) { return (word & bit) ? 1 : 2; };
    if (marker == 0) {
        switch (number) {
        case 1: state = of(flags, BLOCK_GATM); break;
        case 6: state = of(w0, MODE_ERM); break;
        case 15: state = of(flags, BLOCK_MATM); break;
        case 16: state = of(flags, BLOCK_TTM); break;
        case 17: state = of(flags, BLOCK_SATM); break;
        default: break;
        }
    } else if (marker == '?') {
        switch (number) {
        case 10: state = of(w0, MODE_BLOCK); break;
        case 11: state = of(flags, BLOCK_LINE_TRANSMIT); break;
        case 13: state = of(flags, BLOCK_COMPRESS); break;
        case 14: state = of(flags, BLOCK_TRANSMIT_REQUEST); break;
        case 53: state = of(flags, BLOCK_FROM_LAST); break;
        case 67: state = of(w0, MODE_DECBKM); break;
        default: break;
        }
    }
    if (!state) return 0;
    char text[32];
    std::snprintf(text, sizeof text, marker ? "\033[?%d;%d$y" : "\033[%d;%d$y", number, state);
    TN_SendText(text, 0);
    return 1;
}

int CVT340Emulator::ReportSetting() {
    if (CVTMultiPageEmulator::ReportSetting()) return 1;
    const BYTE* text = Params();
    // The text starts with $q, so the setting begins at index 2. Index 3 is read only when index 2
    // is not already the closing zero.
    const BYTE s = text[2];
    const BYTE t = s ? text[3] : 0;
    // A one-character setting is followed by the ESC that DoDcsDollar keeps from a 7-bit ST, or by
    // the closing zero after an 8-bit one.
    const bool ends = t == 0x1B || t == 0;
    switch (s) {
    case '}':
        if (ends) ReportProtectMask();
        return 1;
    case '|':
        if (ends) SendDcs("0$r" + m_pBlock->m_blockTerminator + "|");
        return 1;
    case '\'':
        // This setting has two characters, so the second must be s. On a mismatch nothing is sent,
        // yet the result is still 1 because the setting counts as handled.
        if (t == 's') SendDcs("0$r" + m_pBlock->m_rowTerminator + "'s");
        return 1;
    default:
        return 0;
    }
}

void CVT340Emulator::ReportProtectMask() {
    const DWORD flags = m_pBlock->m_flags;
    const std::pair<DWORD, const char*> kinds[] = {
        {BLOCK_PROTECT_ALL, "254"}, {BLOCK_PROTECT_REVERSE, "7"}, {BLOCK_PROTECT_UNDERLINE, "4"},
        {BLOCK_PROTECT_BOLD, "1"},  {BLOCK_PROTECT_BLINK, "5"},   {BLOCK_PROTECT_INVISIBLE, "8"}};
    std::string numbers;
    // Numbers come out in the table's order, not ascending: bold and underline together give 4;1.
    // With no bit set the answer carries a single 0.
    for (const auto& [bit, number] : kinds) {
        if (!(flags & bit)) continue;
        if (!numbers.empty()) numbers += ';';
        numbers += number;
    }
    SendDcs("0$r" + (numbers.empty() ? std::string("0") : numbers) + "}");
}

void CVT340Emulator::RgbToHls(int r, int g, int b, int* hue, int* lightness, int* saturation) {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    const int M = std::max({r, g, b}), m = std::min({r, g, b});
    // Scales M + m from 0..510 to 0..360 with rounding. Pure red (255, 0, 0) gives 92055 / 510 =
    // 180.
    const int L = ((M + m) * 360 + 255) / 510;
    *lightness = L;
    // Greys must leave here: d would be 0 and is a divisor below. They are given the fixed hue
    // 240.
    if (M == m) {
        *saturation = 0;
        *hue = 240;
        return;
    }
    const int d = M - m;
    // The divisor changes at half lightness and cannot be 0 in either branch, as black and white
    // have already returned. For (255, 128, 128) the lightness is 270 and the saturation (127 *
    // 360 + 63) / 127 = 360.
    if (L <= 180)
        *saturation = (d * 360 + (M + m) / 2) / (M + m);
    else
        *saturation = (d * 360 + (510 - M - m) / 2) / (510 - M - m);
    const int dr = ((M - r) * 60 + d / 2) / d;
    const int dg = ((M - g) * 60 + d / 2) / d;
    const int db = ((M - b) * 60 + d / 2) / d;
    int h;
    // Red, green and blue as the largest component centre the hue on 0, 120 and 240; on a tie the
    // earlier test wins. (255, 0, 128) gives 30 - 60 = -30, which wraps to 330.
    if (r == M)
        h = db - dg;
    else if (g == M)
        h = 120 + dr - db;
    else
        h = 240 + dg - dr;
    if (h < 0) h += 360;
    if (h > 360) h -= 360;
    *hue = h;
}

void CVT340Emulator::ReportColorTable(int pu) {
    if (pu < 0 || pu > 2) return;
    const int (*table)[3] = TVREG_GetColorTable();
    if (!table) return;
    std::string text = "\033P2$s";
    for (int i = 0; i < 16; ++i) {
        int x = table[i][0], y = table[i][1], z = table[i][2];
        // 0 and 1 both give HLS, marked 1 in the entry; 2 sends the table's values unchanged,
        // marked 2.
        if (pu != 2) RgbToHls(table[i][0], table[i][1], table[i][2], &x, &y, &z);
        char entry[64];
        // The slash separates entries, so the last one has none. Pure red as entry 1 in HLS reads
        // 1;1;0;180;360/. Five full-length integers with their separators still fit the 64 bytes.
        std::snprintf(entry, sizeof entry, i < 15 ? "%d;%d;%d;%d;%d/" : "%d;%d;%d;%d;%d", i, pu == 2 ? 2 : 1, x, y, z);
        text += entry;
    }
    text += "\033\\";
    TN_SendText(text.c_str(), 0);
}
