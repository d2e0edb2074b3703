// The TeleVideo parsers: received bytes into calls of a TeleVideo emulator
// (or, for the status-line parser, of its host-writable status line).
#pragma once

#include <string>

#include "asciiemulator.h"
#include "core/parambuffer.h"

class CTviEmulator;
class CStatusLineEmulator;

class CTviParser : public CParamBuffer, public CAsciiByteInput {
public:
    // The emulator the actions go to; the TeleVideo one where there is one.
    CTviParser(CAsciiEmulator* emulator, CTviEmulator* tvi);

    int PutByte(BYTE b, int flag) override;
    bool TakesRuns() const override { return !(m_stateFlags & kInSequence); }
    void Reset() override {}
    virtual void DoEscape(BYTE b);
    virtual void DispatchByte(BYTE b);
    virtual void PutPrintable(BYTE b);
    virtual int DoControl(BYTE b);
    virtual int GetFunctionKeyNumber(BYTE) { return 0; }
    // Bytes ESC 0 takes (none in the base).
    virtual int EscZeroLength() const { return 0; }

    void EndSequence();

    typedef void (CTviParser::*StateRoutine)(BYTE);
    StateRoutine m_pState = nullptr;

protected:
    static constexpr BYTE kInSequence = 0x01;
    static constexpr BYTE kEscIsData = 0x08;
    void Enter(StateRoutine state, bool escIsData = false);
    void Home();
    void EraseAndHome(int fill, int flags);

    CAsciiEmulator* m_pEmu;
    CTviEmulator* m_pTvi;

public:
    // States.
    void LockState(BYTE b);
    void IgnoreOne(BYTE);
    void AddressCursor(BYTE b);
    void AddressPage(BYTE b);
    void SkipEscZero(BYTE b);
    void SkipToCarriageReturn(BYTE b);
    void GraphicNext(BYTE b);
    void AttributeSpace(BYTE b);
    void VideoAttribute(BYTE b);
    void Box(BYTE b);
    void Csi(BYTE b);
    void CsiMode(BYTE b);
    void PageLayout(BYTE b);
    void FillChar(BYTE b);
    void TakeAll(BYTE) {}
    void FunctionKey(BYTE b);
    void ResetState(BYTE b);

private:
    void CsiFinal(BYTE final);
    bool m_boxWide = false;
    int m_fkStep = 0;
    int m_fkNumber = 0;
    bool m_fkInvalid = false;
    int m_fkMode = 0;
    std::string m_fkText;
    int m_skipped = 0;
};

class CTvi950Parser : public CTviParser {
public:
    explicit CTvi950Parser(CTviEmulator* emulator);
    void DoEscape(BYTE b) override;
    int GetFunctionKeyNumber(BYTE b) override;
    int EscZeroLength() const override { return 2; }
};

class CTvi955Parser : public CTviParser {
public:
    explicit CTvi955Parser(CTviEmulator* emulator);
    void DoEscape(BYTE b) override;
    int GetFunctionKeyNumber(BYTE b) override;
    int EscZeroLength() const override { return 4; }
};

// The host-writable TeleVideo status line's parser: text, CR and ESC G.
class CTviStatusLineParser : public CTviParser {
public:
    explicit CTviStatusLineParser(CStatusLineEmulator* line);
    int PutByte(BYTE b, int flag) override;
    bool TakesRuns() const override { return false; }
    void DoEscape(BYTE b) override;
    void PutPrintable(BYTE b) override;
    int DoControl(BYTE b) override;

private:
    CStatusLineEmulator* m_pLine;
};
