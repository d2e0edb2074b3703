// The parser layer the VT340 and VT420 share: the page and panning
// sequences of the multi-page layer.
#pragma once

#include "vt220parser.h"

class CVTMultiPageEmulator;

class CVTMultiPageParser : public CVT320Parser {
public:
    explicit CVTMultiPageParser(CVTMultiPageEmulator* emulator);
    ~CVTMultiPageParser() override = default;

    void DoCsi(BYTE b) override;
    // Takes a refused control string's bytes without effect up to its ST.
    void DiscardString(BYTE b);

    CVTMultiPageEmulator* m_pMultiPage;
};
