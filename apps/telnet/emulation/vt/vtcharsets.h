// The character sets of the VT family (the VT100, TTY and VT52 emulations
// and the indicator status line): the root's designations and mappers, but a
// plain character is drawn from its low seven bits, so ASCII invoked into
// GR shows 0xC1 as 'A' the way the terminals do.
#pragma once

#include "core/charsets.h"

class CVTCharSets : public CCharSets {
public:
    using CCharSets::CCharSets;
    void MapPlain(CScreenCell* cell, bool full8) override;
};
