// The parsers of the VT220 and VT320 emulations: 8-bit C1 controls, the
// G2/G3 designations and locking shifts, control strings (soft fonts,
// user-defined keys, the user-preferred supplemental set, setting requests
// and presentation-state restore) and the VT320's intermediates and
// two-character designators.
#pragma once

#include "termparser.h"

class CVT220Emulator;
class CVT320Emulator;

class CVT220Parser : public CTermParser {
public:
    explicit CVT220Parser(CVT220Emulator* emulator);
    ~CVT220Parser() override = default;

    // Takes up a changed full 8-bit setting.
    void Reset() override;
    int DoControl(BYTE b) override;
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void DoDesignate(BYTE b) override;
    void StripHighBit(BYTE* b) override;
    int ContinueSequence(BYTE b) override;
    // The bytes after DCS.
    virtual void DoDcs(BYTE b);
    // The byte after ESC SP: taken without effect (S7C1T, S8C1T).
    virtual void DoEscSpace(BYTE b);

    // Collects a DECDLD string and hands it to the soft-font parser.
    void CollectSoftFont(BYTE b);

    CVT220Emulator* m_pVT220;
    int m_full8 = 0;

protected:
    // True when a byte from 0x80 to 0x9F is a C1 control.
    bool C1Accepted() const { return m_full8 == 0; }
    // Opens the control string after DCS.
    void BeginDcs();
    // The string terminator rules every collector shares: answers
    // STRING_END at ST, STRING_SKIP for an ESC that may start ST, else
    // STRING_DATA.
    enum { STRING_DATA, STRING_END, STRING_SKIP };
    int StringByte(BYTE b);
    // The header bytes DECDLD and DECUDK share from the fourth on.
    void DcsHeaderEnd(BYTE b);
    // A byte the header's grammar refuses ends the string; an ESC there
    // may be its ST.
    void RefuseHeader(BYTE b);
    void EndAtTerminator(BYTE b);
};

class CVT320Parser : public CVT220Parser {
public:
    explicit CVT320Parser(CVT320Emulator* emulator);
    ~CVT320Parser() override = default;

    int DoControl(BYTE b) override;
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void DoDesignate(BYTE b) override;
    void DoDcs(BYTE b) override;
    // Collects DECRQSS and DECRSPS strings.
    virtual void DoDcsDollar(BYTE b);

    // Collects a DECAUPSS string (DCS Ps ! u D ST).
    void CollectUpss(BYTE b);

    CVT320Emulator* m_pVT320;
};
