// The character sets of the ASCII base and the TeleVideo terminals: G0 the
// control-symbol set (monitor mode shows controls), G1 the graphics set,
// G3 the multinational set; no set is ever unmappable. The Wyse sets share
// the national reset and never find a character unmappable either.
#pragma once

#include "core/charsets.h"

class CAsciiCharSets : public CCharSets {
public:
    explicit CAsciiCharSets(CEmulator* owner) : CCharSets(owner) {}
    void Reset() override;
    void ResetNational() override;
    CHARMAPPER SelectMapper(CHARSETCODE code) override;
    CHARMAPPER SelectNationalMapper(CHARSETCODE code) override;
    bool IsUnmappable(BYTE, CHARSETCODE) override { return false; }
};

// The Wyse terminals' set codes (those of G0-G3; 0 plain ASCII, 4 the soft
// font, 6 the control symbols as in every family).
constexpr CHARSETCODE CSET_WYSE_LINE = 1;
constexpr CHARSETCODE CSET_WYSE_PC_LOW = 2;
constexpr CHARSETCODE CSET_WYSE_CONTROL_GRAPHICS = 3;
constexpr CHARSETCODE CSET_WYSE_PC_HIGH = 5;
constexpr CHARSETCODE CSET_WYSE_ENHANCED = 7;
constexpr CHARSETCODE CSET_WYSE_BOX = 8;
constexpr CHARSETCODE CSET_WYSE_BLOCK = 9;

// The Wyse terminals' sets: G0 the control-symbol set, G1 the line graphics,
// G2 and G3 plain; no national sets.
class CWyseCharSets : public CAsciiCharSets {
public:
    explicit CWyseCharSets(CEmulator* owner) : CAsciiCharSets(owner) {}
    void Reset() override;
    CHARMAPPER SelectMapper(CHARSETCODE code) override;
    CHARMAPPER SelectNationalMapper(CHARSETCODE) override { return CMAP_PLAIN; }
};
