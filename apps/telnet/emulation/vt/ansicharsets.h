// The character sets of the ANSI family: the PC character set in G2 (and
// so in GR) after every reset, the DEC sets and the soft font by their
// usual codes.
#pragma once

#include "core/charsets.h"

class CAnsiCharSets : public CCharSets {
public:
    using CCharSets::CCharSets;
    void Reset() override;
    CHARMAPPER SelectMapper(CHARSETCODE code) override;
};

// The plain ANSI emulation's sets: the same tables.
class CAnsiStdCharSets : public CAnsiCharSets {
public:
    using CAnsiCharSets::CAnsiCharSets;
};

// Code 3 in the ANSI family.
constexpr CHARSETCODE CSET_PC = CSET_3;
