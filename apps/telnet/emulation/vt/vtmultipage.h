// The common layer of the VT340 and VT420: page memory (several pages,
// pages taller than the window), page movement, lines and columns per page,
// invisible rendition, the backarrow-key mode, the host scroll request and
// two more setting reports. Only its leaves are made.
#pragma once

#include "vt220emulator.h"

// Second mode collection: Tektronix mode (the VT340 acts on it).
constexpr DWORD MODE2_TEKTRONIX = 0x8000;

class CVTMultiPageEmulator : public CVT320Emulator {
public:
    // Its rendition rule adds the invisible attribute to the base's.
    CVTMultiPageEmulator() { m_baseRenditionRule = false; }
    DWORD GetSwitchFlags(int oldType) override;
    void SendScrollRequest(const VT_SCROLL_REQUEST* request) override;
    void ApplyRowsSetting() override;
    void SetRenditionParam(int number, bool* more, const BYTE** text, int digits) override;
    int ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) override;
    void ApplyModes(BYTE final, DWORD first, DWORD second) override;
    int ReportSetting() override;

    // The sequence operations of the VT340 and VT420 parsers; each reads
    // its parameters from the parser's buffer.
    // CSI Pn SP P, SP Q, SP R (PPA, PPB, PPR), CSI Pn U (NP), CSI Pn V (PP).
    void PageMoveSeq(BYTE final);
    // CSI Pn $ | (DECSCPP).
    void SetColumnsPerPageSeq();
    // CSI Pn t (DECSLPP).
    void SetLinesPerPageSeq();
    // CSI Pn S, CSI Pn T: the shown window over a tall page.
    void PanSeq(BYTE final);
    // The reports the VT340 and VT420 share: DECXCPR (CSI ? 6 n), the
    // user-defined keys' state (CSI ? 25 n) and DECRQDE (CSI " v).
    void ReportExtendedCursorPosition();
    void ReportUdkStatus();
    void ReportDisplayedExtent();

    // The VT340 keeps its graphics-mode state here.
    int m_graphicsState = 0;

protected:
    // Creation of the VT340 and VT420: rows from the settings, six pages,
    // 24 shown rows; from the current emulator its columns and capacity.
    void InitializeMultiPage(CDisplayWindow* wnd);
    int InitializeMultiPageFromCurrent(DWORD flags);
    // Rows per page to pages and shown rows; false for a size it lacks.
    static bool PageLayout(int rows, int* pages, int* shown);
};
