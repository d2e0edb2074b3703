// Downloadable character sets (DECDLD): the soft font of an emulator (glyph
// masks and the monochrome strip the screen pane draws from) and the parser
// of the download string, one variant per terminal generation.
#pragma once

#include "core/neighbours/display.h"

#include <platform/gdi.h>
#include <platform/types.h>

class CEmulator;
class CDecdldParser;
class CTermParser;

constexpr int SOFTFONT_GLYPHS = 96;
constexpr int SOFTFONT_ROWS = 24;
constexpr int SOFTFONT_STRIP_BYTES = 4096;

class CTnSoftFont : public CSoftFont {
public:
    explicit CTnSoftFont(CEmulator* owner) : m_pEmulator(owner) {}
    ~CTnSoftFont() override;
    CTnSoftFont(const CTnSoftFont&) = delete;
    CTnSoftFont& operator=(const CTnSoftFont&) = delete;

    int MatchDesignation(BYTE ch) override;
    // The parser of the variant (220, 320, 340, 420) whose designation the
    // font answers to; its owner deletes it with the font.
    CSoftFontParser* CreateParser(int variant) override;
    // Glyphs outside the 96 of a set, and rows below the 24 of a cell, are ignored.
    void SetGlyphRow(int glyph, WORD row, int rowNumber);
    void ClearGlyphs();
    void BuildBitmap();
    int GetGlyphIndex(BYTE ch) const;
    void SetParser(CDecdldParser* parser) { m_pParser = parser; }
    WORD GlyphRow(int glyph, int row) const { return m_rows[row * SOFTFONT_GLYPHS + glyph]; }

    int m_cellHeight = 0;
    int m_decodeWidth = 0;
    int m_glyphCount = 0;
    int m_stripCellWidth = 0;
    int m_kind80 = 1;
    int m_firstCode = 0;
    HBITMAP m_hStrip = nullptr;

private:
    WORD m_rows[SOFTFONT_ROWS * SOFTFONT_GLYPHS] = {};
    BYTE m_bits[SOFTFONT_STRIP_BYTES] = {};
    CEmulator* m_pEmulator;
    CDecdldParser* m_pParser = nullptr;
};

// The download string's parser: the base (VT220) decodes rows of fixed
// layout, the later generations' variants free sixel layouts.
class CDecdldParser : public CSoftFontParser {
public:
    CDecdldParser();
    virtual void SetDefaultCell();
    virtual void SetCellByMatrix(int value);
    // The text between the introducer and the terminator: 1 loaded.
    // The collected string of the emulation's parser.
    int Load(CTermParser* parser, CSoftFont* font) override;
    virtual int LoadText(const char* text, CTnSoftFont* font);
    virtual int Validate(const char* data);
    virtual void DecodeGlyphs(const char* data, CTnSoftFont* font);

    void ResetParameters();
    const char* ParseParameters(const char* text);
    int LoadGlyphs(const char* text, CTnSoftFont* font, int strip80, int strip132, int sixelRows);
    const char* Designation() const { return m_dscs; }
    int FirstIndex() const { return m_firstIndex; }
    int LastIndex() const { return m_lastIndex; }
    int CellWidth() const { return m_80columns ? m_width80 : m_width132; }

protected:
    void DecodeSixelGlyphs(const char* data, CTnSoftFont* font);
    // The font's cell for a decode, its glyphs cleared; the decode width.
    int BeginDecode(CTnSoftFont* font);
    int ValidateSixels(const char* data);
    void StoreGlyph(CTnSoftFont* font, int glyph, int width);
    void UpdateRange(int start, int last, bool sixel);

    WORD m_work[SOFTFONT_ROWS] = {};
    BYTE m_firstChar = 33;
    int m_firstIndex = -1;
    int m_lastIndex = -1;
    int m_erase = 2;
    int m_width80 = 7;
    int m_width132 = 7;
    int m_height = 10;
    int m_80columns = 1;
    int m_textCell = 1;
    int m_94set = 1;
    char m_dscs[5] = {' ', '@', 0, 0, 0};
    int m_sixelRows = 2;
    int m_bitsPerSixel = 6;
    int m_ignore = 0;
};

// The parser of a generation: 220, 320, 340 or 420.
CDecdldParser* SOFTFONT_CreateParser(int generation);
