// The parser of the VT420: back and forward index, left and right margins,
// the rectangular-area operations, column insertion and deletion, secure
// reset, the conformance levels, DECALN with its margin reset, and macro
// definition (DECDMAC) and invocation (DECINVM).
#pragma once

#include "vtmultipageparser.h"

class CVT420Emulator;

class CVT420Parser : public CVTMultiPageParser {
public:
    explicit CVT420Parser(CVT420Emulator* emulator);
    ~CVT420Parser() override = default;

    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void DoEscHash(BYTE b) override;
    void DoDcs(BYTE b) override;
    void DoEscSpace(BYTE b) override;

    // The byte after the '!' of a DECDMAC header, then the macro's text.
    void CollectMacroHeader(BYTE b);
    void CollectMacroBody(BYTE b);

    CVT420Emulator* m_pVT420;
};
