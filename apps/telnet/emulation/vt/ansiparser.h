// The parsers of the ANSI family: CAnsiParser for the plain ANSI emulation,
// CPcAnsiParser for the three PC-console emulations (ANSI-BBS, ANSI-SCO,
// AT386). They keep the base's controls, escapes and CSI collection and add
// the C1 controls the family knows, the font modes' printable path, the
// function-key strings (ESC Q) and the user-defined-key header (ESC P), and
// the family's CSI finals (scrolling, absolute row and column, cursor save,
// the "=" colour forms).
#pragma once

#include "termparser.h"

class CAnsiBaseEmulator;
class CPcAnsiEmulator;

// What an ESC Q string has collected so far; one per parser.
struct ANSIKEYSTRING {
    int count = 0;  // bytes of the string taken, 0 before the key digit
    int key = 0;    // function-key number, 1-10
    bool invalid = false;
    int length = 0;
    char text[256] = {};
};

class CAnsiParser : public CTermParser {
public:
    explicit CAnsiParser(CAnsiBaseEmulator* emulator);
    ~CAnsiParser() override = default;

    int DispatchByte(BYTE b) override;
    int DoControl(BYTE b) override;
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void PutPrintable(BYTE b) override;
    // Bytes are kept as received.
    void StripHighBit(BYTE*) override {}
    int ContinueSequence(BYTE b) override;

    // ESC Q digit ' text ': a function key's text.
    void CollectKeyString(BYTE b);
    // ESC P (or DCS) digit ; digit |: the header of a DECUDK string.
    void CollectDcsHeader(BYTE b);

    CAnsiBaseEmulator* m_pAnsi;
    ANSIKEYSTRING m_keyString;

    // The longest function-key text taken.
    static constexpr int kKeyTextLimit = 254;

protected:
    // Opens the DECUDK header after 0x90.
    void BeginDcsHeader();
    void AbandonKeyString();
};

class CPcAnsiParser : public CAnsiParser {
public:
    explicit CPcAnsiParser(CPcAnsiEmulator* emulator);
    ~CPcAnsiParser() override = default;

    // Takes up a changed full 8-bit setting.
    void Reset() override;
    int DispatchByte(BYTE b) override;
    void DoCsi(BYTE b) override;
    // Bit 7 goes only in national replacement mode.
    void StripHighBit(BYTE* b) override;
    // With full 8-bit support on, 0x80-0x9F are characters.
    bool IsControl(BYTE b) override;

    CPcAnsiEmulator* m_pPcAnsi;
    int m_full8 = 0;
};
