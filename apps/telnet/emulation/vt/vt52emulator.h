// The VT52 emulation: the common VT layer with a parser that knows only the
// VT52's controls and escape sequences.
#pragma once

#include "termparser.h"
#include "vtemulator.h"

// String-table id of the identify answer.
constexpr UINT IDS_VT52_IDENTIFY = 7909;

class CVT52Emulator;

class CVT52Parser : public CTermParser {
public:
    explicit CVT52Parser(CVT52Emulator* emulator);
    ~CVT52Parser() override = default;

    int DispatchByte(BYTE b) override;
    void DoEscape(BYTE b) override;
    // Bytes from 0x80 up are dropped, not folded onto text.
    void StripHighBit(BYTE*) override {}
    // The row and column bytes of ESC Y, each its number plus 32.
    virtual void CursorAddressByte(BYTE b);

    CVT52Emulator* m_pVT52;
};

class CVT52Emulator : public CVTEmulator {
public:
    CVT52Emulator() = default;
    ~CVT52Emulator() override = default;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateParser() override;

    // ESC Z: "\033/Z".
    void Identify();

    CVT52Parser* m_pVT52Parser = nullptr;

private:
    void LoadIdentify();
};
