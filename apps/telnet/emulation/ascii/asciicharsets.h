// The character sets of the ASCII base and the TeleVideo terminals: G0 the
// control-symbol set (monitor mode shows controls), G1 the graphics set,
// G3 the multinational set; no set is ever unmappable.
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
