// The VT status lines below the terminal screen: the indicator line, which
// shows the owner's page and cursor, and the host-writable line, which the
// host writes after DECSASD directs output to it. Each is a one-row VT
// emulator with a screen model of its own, bound to its owner.
#pragma once

#include "termparser.h"
#include "vtemulator.h"

class CVTStatusLine : public CVTEmulator {
public:
    CVTStatusLine() = default;
    ~CVTStatusLine() override;

    // Makes the one-row screen (not current) and shows the bar: 1.
    virtual int Attach(int capacity, CDisplayWindow* wnd, CVTEmulator* owner, int bar);
    virtual void Refresh() = 0;

    void CreateCharSets() override;
    void CreateParser() override;
    void CreatePrinter() override {}
    void InitModes() override;
    void LineFeed() override;
    void SetCursorPos(int row, int column) override;
    void FlushDisplay() override { CEmulator::FlushDisplay(); }
    void HardReset() override;
    CEmulator* Terminal() override { return m_pOwner ? static_cast<CEmulator*>(m_pOwner) : this; }

    // Posts a bar operation: the bottom bar's code, or the top one's.
    void PostStatusLineOp(int bottomCode, int value);

    CVTEmulator* m_pOwner = nullptr;
    int m_bar = 1;

protected:
    // Whole cells, whole row.
    void EraseLine();
};

class CVTIndicatorStatusLine : public CVTStatusLine {
public:
    void Refresh() override;
    // Writes " page(row,column)" of the owner, each counted from 1.
    void ShowPosition();
    void PutText(const char* text);
};

class CVTHostStatusLine : public CVTStatusLine {
public:
    void Refresh() override { EraseLine(); }
    void CreateCharSets() override;
    void CreateParser() override;
    // Takes the owner's insert and wrap modes and becomes current.
    void Activate() override;
    void Deactivate() override;
    void ReturnToOwner();
    // The program's emulator operations are meant for the terminal.
    void ReturnOutput() override {
        if (g_pCurrentEmulator == this) ReturnToOwner();
    }
    // Clears the line and returns output (ESC c, CSI ! p, CSI " p).
    void ClearAndReturn();
    void SelectStatusDisplayType() override;
    void SelectActiveStatusDisplay() override;
    // The owner's removal that a DECSSDT asked for runs once the parser is
    // done with the sequence, since it deletes this line.
    int ParseHostChar(BYTE b, int isData) override;
    int ParseHostData(const BYTE* data, int count, int isData) override;

    bool IsActive() const;

private:
    int m_pendingType = -1;
};

// The parser of a status line: text, a few controls, cursor, erase,
// editing, rendition and the status-line sequences.
class CVTStatusLineParser : public CTermParser {
public:
    explicit CVTStatusLineParser(CVTStatusLine* line);
    int DispatchByte(BYTE b) override;
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void StripHighBit(BYTE*) override {}

    CVTStatusLine* m_pLine;
};

class CVTHostStatusLineParser : public CVTStatusLineParser {
public:
    explicit CVTHostStatusLineParser(CVTHostStatusLine* line);
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;

    CVTHostStatusLine* m_pHost;
};
