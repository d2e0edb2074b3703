// The Wyse parsers: received bytes into calls of a Wyse emulator (or, for
// the status-line parser, of its host-writable status line).
#pragma once

#include "asciiemulator.h"
#include "core/parambuffer.h"

class CWyseEmulator;
class CWyse60Emulator;
class CStatusLineEmulator;

class CWyseParser : public CParamBuffer, public CAsciiByteInput {
public:
    // The emulator the actions go to; the Wyse one where there is one.
    CWyseParser(CAsciiEmulator* emulator, CWyseEmulator* wyse);

    int PutByte(BYTE b, int flag) override;
    bool TakesRuns() const override { return !(m_stateFlags & kInSequence); }
    void Reset() override {}
    // A Wyse attribute code into the nibble of attribute bits 10-13 and the
    // rendition byte; the normalised code, or 0xFF when it is not valid.
    virtual BYTE DecodeAttribute(BYTE code, int* nibble, int* byte);
    virtual void DoEscape(BYTE b);
    virtual void DoScreenFeature(BYTE b);
    virtual int DoControl(BYTE b);
    void DispatchByte(BYTE b);
    void PutPrintable(BYTE b);
    void EndSequence();

    typedef void (CWyseParser::*StateRoutine)(BYTE);

protected:
    static constexpr BYTE kInSequence = 0x01;
    void Enter(StateRoutine state);
    // The first byte of a sequence's parameters: kept when in range, else
    // the sequence ends. True when the byte was the first.
    bool TakeFirst(BYTE b, BYTE low, BYTE high);
    // The row and column bytes of a cursor address after `held` bytes:
    // true once both are there (the column is b), else the byte was kept
    // or the sequence ended.
    bool TakeRowColumn(BYTE b, int held);
    // The attribute nibble table of the terminal (codes '0'-'?').
    BYTE DecodeWith(const BYTE* nibbles, BYTE code, int* nibble, int* byte);

    CAsciiEmulator* m_pEmu;
    CWyseEmulator* m_pWyse;

public:
    // States.
    void AttributeArea(BYTE b);
    void WriteAttribute(BYTE b);
    void FillAttribute(BYTE b);
    void ScreenFeature(BYTE b);
    void AddressCursor(BYTE b);
    void AddressPage(BYTE b);
    void DecimalAddress(BYTE b);
    void FillChar(BYTE b);
    void Graphic(BYTE b);
    void Wyse50Attributes(BYTE b);
    // Wyse 60.
    void KeyProgram(BYTE b);
    void ScreenMode(BYTE b);
    void KeyGroup(BYTE b);
    void CommandC(BYTE b);
    void CommandD(BYTE b);
    void CommandE(BYTE b);
    void CommandW(BYTE b);
    void AnswerbackText(BYTE b);
    void DesignateCode0(BYTE b);
    void DesignateSet(BYTE b);
    void SetPrimaryIndex(BYTE b);
    void SetSecondaryIndex(BYTE b);
    void FillBlock(BYTE b);
    void BoxToCursor(BYTE b);
    void FillColumn(BYTE b);
    void BoxSized(BYTE b);

private:
    CWyse60Emulator* Wyse60() const;
    StateRoutine m_pState = nullptr;
    // ESC a: the row (0 while its digits come), the number being read.
    int m_row = 0;
    int m_number = 0;
    // ESC c F and H: protected cells filled too (H).
    bool m_fillAll = false;
};

class CWyse50Parser : public CWyseParser {
public:
    explicit CWyse50Parser(CWyseEmulator* emulator);
    BYTE DecodeAttribute(BYTE code, int* nibble, int* byte) override;
    void DoEscape(BYTE b) override;
    int DoControl(BYTE b) override;
};

class CWyse60Parser : public CWyseParser {
public:
    explicit CWyse60Parser(CWyse60Emulator* emulator);
    BYTE DecodeAttribute(BYTE code, int* nibble, int* byte) override;
    void DoEscape(BYTE b) override;
    void DoScreenFeature(BYTE b) override;
};

// The host-writable Wyse status line's parser: every byte is text up to a
// carriage return or the write limit; no sequence is read inside.
class CWyseStatusLineParser : public CWyseParser {
public:
    explicit CWyseStatusLineParser(CStatusLineEmulator* line);
    int PutByte(BYTE b, int flag) override;
    bool TakesRuns() const override { return false; }

private:
    CStatusLineEmulator* m_pLine;
};
