/*
 * Turns a DECDLD download string into glyph row masks and then into one monochrome strip bitmap
 * whose metrics go to the emulator. A load runs from Load through the virtual LoadText to
 * LoadGlyphs, which parses the parameters, validates the sixel data, decodes it into the font and
 * has the font build its bitmap. The base parser expects rows of fixed width, while the sixel
 * variant accepts shorter rows and takes its cell sizes from a table. Masks are kept inverted
 * throughout: a set bit is background. Glyph indexes count from 0 for code 32, and -1 as first
 * index means that nothing is loaded.
 */
#include "softfont.h"

#include "core/emulator.h"
#include "vt/termparser.h"

#include <algorithm>
#include <cstring>

namespace {

// The load that loads nothing: such a string only deletes the soft font.
constexpr const char* kEmptyLoad = "1;1;2{ @";

// The 64 characters from "?" to "~" carry six pixels each: the code minus 63 gives 0 to 63.
bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Sixel(char c) { return c >= '?' && c <= '~'; }

// Advances the caller's pointer past all the digits but stops accumulating once the value reaches
// 1000000, so a very long number ends at 9999999 at most and fits an int. Without a digit it
// returns 0 and leaves the pointer in place.
int Number(const char*& p) {
    long long n = 0;
    while (Digit(*p)) {
        if (n < 1000000) n = n * 10 + (*p - '0');
        ++p;
    }
    return static_cast<int>(n);
}

// Position of the designation being matched, across calls.
int g_matchPosition = 0;

// The later generations: their cells, strips and sixel rows.
struct Generation {
    int width80, width132, height, maxMatrix, matrix0w80, matrix0w132, strip80, strip132, sixelRows;
};

class CSixelDecdldParser : public CDecdldParser {
public:
    // While the base constructor runs, its virtual SetDefaultCell still resolves to the base
    // version and sets a 7 by 10 cell. The calls are therefore made again here, once m_gen holds
    // the sizes the override reads.
    explicit CSixelDecdldParser(const Generation& g) : m_gen(g) { SetDefaultCell(), ResetParameters(); }
    void SetDefaultCell() override {
        m_width80 = m_gen.width80;
        m_width132 = m_gen.width132;
        m_height = m_gen.height;
    }
    // Values 2 to 4 stand for widths 5 to 7 in a cell 10 high, and from 5 on the value is the
    // width itself. Anything else, such as 1, or 12 where maxMatrix is 10, leaves the cell as it
    // was.
    void SetCellByMatrix(int v) override {
        if (v >= 5 && v <= m_gen.maxMatrix) {
            m_width80 = m_width132 = v;
        } else if (v == 0) {
            m_width80 = m_gen.matrix0w80;
            m_width132 = m_gen.matrix0w132;
        } else if (v >= 2 && v <= 4) {
            m_width80 = m_width132 = v + 3;
            m_height = 10;
        }
    }
    int LoadText(const char* text, CTnSoftFont* font) override {
        return LoadGlyphs(text, font, m_gen.strip80, m_gen.strip132, m_gen.sixelRows);
    }
    int Validate(const char* data) override { return ValidateSixels(data); }
    void DecodeGlyphs(const char* data, CTnSoftFont* font) override { DecodeSixelGlyphs(data, font); }

private:
    Generation m_gen;
};

// The last number is the count of sixel rows and must cover the cell height at six pixels each: 2
// rows give 12 for a height of 10, 4 give 24 for 20, and 3 give 18 for 16.
constexpr Generation kVT320{15, 9, 10, 15, 15, 9, 15, 9, 2};
constexpr Generation kVT340{10, 6, 20, 10, 10, 6, 10, 5, 4};
constexpr Generation kVT420{10, 6, 16, 10, 10, 6, 10, 6, 3};

}  // namespace

// ---- The soft font -------------------------------------------------------------------

CTnSoftFont::~CTnSoftFont() {
    if (m_hStrip) ::DeleteObject(m_hStrip);
}

// Rows are stored scan line by scan line, with all 96 glyphs side by side, which is the order
// BuildBitmap reads them in.
void CTnSoftFont::SetGlyphRow(int glyph, WORD row, int rowNumber) {
    if (glyph < 0 || glyph >= SOFTFONT_GLYPHS || rowNumber < 0 || rowNumber >= SOFTFONT_ROWS) return;
    m_rows[rowNumber * SOFTFONT_GLYPHS + glyph] = row;
}

// All ones is blank, because the masks are inverted.
void CTnSoftFont::ClearGlyphs() { std::memset(m_rows, 0xFF, sizeof m_rows); }

// Each scan line of the strip holds the loaded glyphs packed bit by bit, without padding between
// them. If a precondition fails, the previous strip stays in place.
void CTnSoftFont::BuildBitmap() {
    if (!m_pParser || m_glyphCount <= 0 || m_stripCellWidth <= 0 || m_cellHeight <= 0) return;
    const int width = m_stripCellWidth;
    int rowBytes = (width * m_glyphCount + 7) / 8;
    // CreateBitmap wants scan lines aligned to 16 bits: 94 glyphs of 15 pixels are 1410 bits or
    // 177 bytes, rounded up to 178.
    if (rowBytes & 1) ++rowBytes;
    const int height = std::min(m_cellHeight, SOFTFONT_ROWS);
    if (rowBytes * height + 1 > SOFTFONT_STRIP_BYTES) return;
    std::memset(m_bits, 0, sizeof m_bits);
    // The range comes from the parser and the line length from m_glyphCount. They have to agree,
    // or put would write past its scan line; LoadGlyphs sets the count from the same two indexes.
    const int first = std::max(m_pParser->FirstIndex(), 0);
    const int last = std::min(m_pParser->LastIndex(), SOFTFONT_GLYPHS - 1);
    for (int r = 0; r < height; ++r) {
        BYTE* out = m_bits + r * rowBytes;
        int bit = 0;
        auto put = [&](bool on) {
            if (on) out[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
            ++bit;
        };
        for (int g = first; g <= last; ++g) {
            const WORD row = m_rows[r * SOFTFONT_GLYPHS + g];
            // Masks are left-aligned in the WORD: the high byte gives the first eight columns and
            // the low byte the rest, so a width of 10 takes 8 and 2. Where the strip cell is wider
            // than the decoded glyph, the extra bits are ones and come out as background.
            for (int k = 0; k < std::min(width, 8); ++k) put(((row >> 8) & (0x80 >> k)) != 0);
            for (int k = 0; k < width - 8; ++k) put((row & (0x80 >> k)) != 0);
        }
    }
    if (m_hStrip) ::DeleteObject(m_hStrip);
    m_hStrip = ::CreateBitmap(m_glyphCount * width, height, 1, 1, m_bits);
    // The window gets the whole strip's width: a glyph's slice is that
    // width over the glyph count.
    if (m_pEmulator)
        m_pEmulator->PostGraphicsMetrics(static_cast<int>(reinterpret_cast<UINT_PTR>(m_hStrip)), m_glyphCount * width,
                                         height, m_glyphCount);
}

// A font made for one column mode answers -1 in the other; without an emulator or its modes, 80
// columns are assumed. The result counts from the first glyph of the strip, not from code 32: with
// m_firstCode 33, code 65 gives 32.
int CTnSoftFont::GetGlyphIndex(BYTE ch) const {
    const bool columns132 = m_pEmulator && m_pEmulator->m_pModes && (m_pEmulator->Modes(0) & 0x4);
    if (columns132 == (m_kind80 != 0)) return -1;
    if (ch < m_firstCode || ch >= m_firstCode + m_glyphCount) return -1;
    return ch - m_firstCode;
}

// The font keeps the same pointer it returns and reads the designation and range through it later,
// so the parser must stay alive while the font is in use.
CSoftFontParser* CTnSoftFont::CreateParser(int variant) {
    CDecdldParser* parser = SOFTFONT_CreateParser(variant);
    m_pParser = parser;
    return parser;
}

// Takes a designation one character at a time: 3 means matched so far, 2 complete and 1 no match.
// With the default designation, a space gives 3 and the "@" after it 2. The position is shared by
// all fonts, and a mismatch resets it without trying the character as a new start.
int CTnSoftFont::MatchDesignation(BYTE ch) {
    if (!m_pParser) return 1;
    const char* d = m_pParser->Designation();
    if (g_matchPosition < 0 || g_matchPosition > 3 || static_cast<BYTE>(d[g_matchPosition]) != ch) {
        g_matchPosition = 0;
        return 1;
    }
    if (d[g_matchPosition + 1]) {
        ++g_matchPosition;
        return 3;
    }
    g_matchPosition = 0;
    return 2;
}

// ---- The parser ----------------------------------------------------------------------

CDecdldParser::CDecdldParser() { ResetParameters(); }

void CDecdldParser::SetDefaultCell() {
    m_width80 = m_width132 = 7;
    m_height = 10;
}

// Values not listed leave the cell as it was set before.
void CDecdldParser::SetCellByMatrix(int v) {
    if (v == 0 || v == 4) m_width80 = m_width132 = 7, m_height = 10;
    if (v == 2) m_width80 = m_width132 = 5, m_height = 10;
    if (v == 3) m_width80 = m_width132 = 6, m_height = 10;
}

// Uses the virtual SetDefaultCell, so a variant gets its own cell. m_firstChar is left alone
// because ParseParameters has already read it when Pe triggers the reset.
void CDecdldParser::ResetParameters() {
    SetDefaultCell();
    m_80columns = 1;
    m_textCell = 1;
    m_94set = 1;
    std::memcpy(m_dscs, " @\0\0", 5);
    m_firstIndex = m_lastIndex = -1;
}

// Returns where parsing stopped, normally the first sixel after the designation. There is no error
// result: at an unexpected character it just stops, and Validate judges the text from there. In
// the 420 variant, "0;1;0;10;1;2;16;0{ @" starts at code 33 with a 10 by 16 cell for 80 columns
// and the designation " @".
const char* CDecdldParser::ParseParameters(const char* text) {
    const char* p = text;
    // Tested before any parameter is read, so the cell, range and designation stay unchanged, and
    // m_ignore makes LoadGlyphs return before it touches the font.
    if (std::strcmp(text, kEmptyLoad) == 0) {
        m_ignore = 1;
        return p;
    }
    // Pfn.
    while (Digit(*p)) ++p;
    if (*p != ';') return p;
    ++p;
    // Pcn.
    if (!Digit(*p)) return p;
    int pcn = Number(p);
    if (pcn > 127) pcn = 0;
    m_firstChar = static_cast<BYTE>(pcn + 32);
    if (*p != ';') return p;
    ++p;
    auto dscs = [&]() -> const char* {
        // "{", up to three intermediates, the final.
        ++p;
        // At most three intermediates, the final and the terminating zero fill the five bytes of
        // m_dscs exactly.
        int n = 0;
        while (n < 3 && *p >= 0x1E && *p <= 0x2F) m_dscs[n++] = *p++;
        if (!*p) return p;
        m_dscs[n++] = *p++;
        m_dscs[n] = 0;
        return p;
    };
    // Pe.
    if (*p == '0' || *p == '2') {
        m_erase = *p - '0';
        ResetParameters();
        ++p;
    } else if (*p == '1') {
        m_erase = 1;
        ++p;
    } else if (*p == '{') {
        return dscs();
    } else {
        return p;
    }
    if (*p == '{') return dscs();
    if (*p != ';') return p;
    ++p;
    // Pcmw.
    if (Digit(*p)) {
        SetCellByMatrix(Number(p));
        if (*p == ';') ++p;
    } else {
        return *p == '{' ? dscs() : p;
    }
    // Pw.
    if (Digit(*p)) {
        const int pw = Number(p);
        if (pw == 0 || pw == 1 || pw == 11 || pw == 21) m_80columns = 1;
        if (pw == 2 || pw == 12 || pw == 22) m_80columns = 0;
        if (*p == ';') ++p;
    }
    // Pt.
    if (*p == '0' || *p == '1' || *p == '2') {
        m_textCell = *p != '2';
        ++p;
        if (*p == ';') ++p;
    } else if (*p == '{') {
        return dscs();
    } else {
        return p;
    }
    // Pcmh.
    if (Digit(*p)) {
        const int h = Number(p);
        // Read after Pcmw, whose handling may set the height to 10. A value outside 1 to 20 keeps
        // that height.
        if (h >= 1 && h <= 20) m_height = h;
        if (*p == ';') ++p;
    }
    // Pcss.
    if (*p == '0') {
        m_94set = 1;
        ++p;
    } else if (*p == '1') {
        m_94set = 0;
        if (pcn == 0) m_firstChar = 32;
        ++p;
    } else if (*p == '{') {
        return dscs();
    } else {
        return p;
    }
    if (*p != '{') return p;
    return dscs();
}

// m_sixelRows is set first because validation and decoding both read it, and SetParser precedes
// BuildBitmap, which takes the range from the parser. Indexes 1 to 94 become first code 33 and 94
// glyphs. A load refused by Validate leaves the font's glyphs and strip as they were.
int CDecdldParser::LoadGlyphs(const char* text, CTnSoftFont* font, int strip80, int strip132, int sixelRows) {
    m_sixelRows = sixelRows;
    m_bitsPerSixel = 6;
    m_ignore = 0;
    const char* data = ParseParameters(text);
    if (m_ignore || !Validate(data)) return 0;
    DecodeGlyphs(data, font);
    if (m_firstIndex < 0 || m_lastIndex < m_firstIndex) return 0;
    font->SetParser(this);
    font->m_firstCode = m_firstIndex + 32;
    font->m_glyphCount = m_lastIndex - m_firstIndex + 1;
    font->m_stripCellWidth = m_80columns ? strip80 : strip132;
    font->m_kind80 = m_80columns;
    font->BuildBitmap();
    return 1;
}

// The strip cells of 15 and 9 are wider than the base cell of at most 7; BuildBitmap fills the
// difference with background.
int CDecdldParser::LoadText(const char* text, CTnSoftFont* font) { return LoadGlyphs(text, font, 15, 9, 2); }

int CDecdldParser::Load(CTermParser* parser, CSoftFont* font) {
    // A null font or another kind of soft font gives null here, and the load is refused.
    auto* own = dynamic_cast<CTnSoftFont*>(font);
    if (!parser || !own) return 0;
    return LoadText(reinterpret_cast<const char*>(parser->Data()), own);
}

int CDecdldParser::Validate(const char* data) {
    // The first glyph: rows exactly a cell wide, split by "/", then ";".
    const int w = CellWidth();
    const char* p = data;
    for (int row = 0; row < m_sixelRows; ++row) {
        for (int c = 0; c < w; ++c, ++p)
            if (!Sixel(*p)) return 0;
        if (row + 1 < m_sixelRows) {
            if (*p != '/') return 0;
            ++p;
        }
    }
    return *p == ';';
}

// Unlike Validate, this scans the whole text, and one foreign character rejects the load. Rows may
// be shorter than the cell but not longer. One slash beyond the last separator is tolerated;
// DecodeSixelGlyphs drops the row that follows it.
int CDecdldParser::ValidateSixels(const char* data) {
    const int w = CellWidth();
    int inRow = 0, slashes = 0, glyphs = 0;
    for (const char* p = data; *p; ++p) {
        if (Sixel(*p)) {
            if (++inRow > w) return 0;
        } else if (*p == '/') {
            inRow = 0;
            if (++slashes > m_sixelRows) return 0;
        } else if (*p == ';') {
            inRow = slashes = 0;
            if (++glyphs > 96) return 0;
        } else {
            return 0;
        }
    }
    // More than 94 separators need the full set of 96, so the start moves to code 32 whatever Pcn
    // said. Decoding takes its start from m_firstChar afterwards.
    if (glyphs > 94) m_firstChar = 32;
    return 1;
}

// Shifts the right-aligned work rows to the top of the WORD and inverts them. At width 7, a lone
// pixel in the left column is 0x40, becomes 0x8000 and is stored as 0x7FFF.
void CDecdldParser::StoreGlyph(CTnSoftFont* font, int glyph, int width) {
    // Glyphs past the 96 of a set have no rows to go to.
    if (glyph < 0 || glyph >= SOFTFONT_GLYPHS) return;
    const int rows = std::min(m_sixelRows * 6, SOFTFONT_ROWS);
    for (int r = 0; r < rows; ++r)
        font->SetGlyphRow(glyph, static_cast<WORD>(~(m_work[r] << (16 - width))), r);
}

void CDecdldParser::UpdateRange(int start, int last, bool sixel) {
    start = std::clamp(start, 0, SOFTFONT_GLYPHS - 1);
    last = std::clamp(last, 0, SOFTFONT_GLYPHS - 1);
    // The first range after a reset needs its own branch, since a minimum with -1 would stay -1.
    // Later ranges can only widen it.
    if (m_firstIndex < 0) {
        m_firstIndex = sixel && m_94set && start == 32 ? 33 : start;
    } else {
        m_firstIndex = std::min(m_firstIndex, start);
    }
    m_lastIndex = std::max(m_lastIndex, last);
}

int CDecdldParser::BeginDecode(CTnSoftFont* font) {
    // A row mask is a 16-bit WORD, so no more than 16 columns can be decoded.
    const int w = std::clamp(CellWidth(), 1, 16);
    font->m_cellHeight = m_height;
    font->m_decodeWidth = w;
    font->ClearGlyphs();
    return w;
}

// Reads up to a cell width of sixels per row, leftmost column in the highest bit. A row cut short
// by a separator or the end of the text is filled up with blank columns.
void CDecdldParser::DecodeGlyphs(const char* data, CTnSoftFont* font) {
    const int w = BeginDecode(font);
    const int start = m_firstChar - 32;
    int g = start;
    const char* p = data;
    const int rows = std::min(m_sixelRows, SOFTFONT_ROWS / 6);
    // Glyphs past the 96 of a set are not decoded at all.
    while (*p && g < SOFTFONT_GLYPHS) {
        std::memset(m_work, 0, sizeof m_work);
        for (int s = 0; s < rows; ++s) {
            bool ended = false;
            for (int col = w - 1; col >= 0; --col) {
                int v = 0;
                if (!ended && *p && *p != '/' && *p != ';') {
                    v = *p++ - 63;
                } else if (!ended) {
                    ended = true;
                    if (*p) ++p;
                }
                // Bit 0 is the topmost of the six pixels: "@" has value 1 and sets only that one,
                // "~" has 63 and sets all six.
                for (int k = 0; k < 6; ++k)
                    if (v & (1 << k)) m_work[s * 6 + k] |= static_cast<WORD>(1 << col);
            }
            // The separator is skipped once per row: here after a full row, or in the loop above
            // when it ended the row early. The test keeps the pointer from passing the terminating
            // zero.
            if (!ended && *p) ++p;
        }
        StoreGlyph(font, g, w);
        ++g;
    }
    // With start 1 and 94 glyphs, g ends at 95 and the last index is 94. A start beyond the set
    // adds no range.
    if (g > start && start < SOFTFONT_GLYPHS) UpdateRange(start, std::min(g, SOFTFONT_GLYPHS) - 1, false);
}

// Follows the separators instead of counting columns: "/" starts the next sixel row and ";" stores
// the glyph. A glyph with no sixels still takes its position and stays blank.
void CDecdldParser::DecodeSixelGlyphs(const char* data, CTnSoftFont* font) {
    const int w = BeginDecode(font);
    const int start = m_firstChar - 32;
    int g = start;
    int row = 0, col = w - 1;
    const int rows = std::min(m_sixelRows, SOFTFONT_ROWS / 6);
    std::memset(m_work, 0, sizeof m_work);
    bool pending = false;
    for (const char* p = data; *p; ++p) {
        if (Sixel(*p)) {
            const int v = *p - 63;
            if (row < rows && col >= 0)
                for (int k = 0; k < 6; ++k)
                    if (v & (1 << k)) m_work[row * 6 + k] |= static_cast<WORD>(1 << col);
            --col;
            pending = true;
        } else if (*p == '/') {
            ++row;
            col = w - 1;
        } else if (*p == ';') {
            StoreGlyph(font, g++, w);
            std::memset(m_work, 0, sizeof m_work);
            row = 0;
            col = w - 1;
            pending = false;
        }
    }
    // Stores a last glyph that has no closing ";". Since pending is cleared at each ";", a text
    // ending in one does not gain an extra blank glyph.
    if (pending) StoreGlyph(font, g++, w);
    if (g > start && start < SOFTFONT_GLYPHS) UpdateRange(start, std::min(g, SOFTFONT_GLYPHS) - 1, true);
}

// The caller owns the new parser. Any number other than the three listed gets the base parser.
CDecdldParser* SOFTFONT_CreateParser(int generation) {
    switch (generation) {
    case 320: return new CSixelDecdldParser(kVT320);
    case 340: return new CSixelDecdldParser(kVT340);
    case 420: return new CSixelDecdldParser(kVT420);
    default: return new CDecdldParser();
    }
}
