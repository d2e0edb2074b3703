// The parser of the VT340: the block-transmission controls, ReGIS and sixel
// hand-off to the terminal window's graphics side, and a Tektronix 401X
// mode (alpha, graph, point-plot and incremental modes, graphic input,
// bypass, character sizes, line styles, writing modes) drawn by the
// outside graphics engine.
#pragma once

#include <vector>

#include "core/neighbours/graphics.h"
#include "vtmultipageparser.h"

class CVT340Emulator;

class CVT340Parser : public CVTMultiPageParser {
public:
    explicit CVT340Parser(CVT340Emulator* emulator);
    ~CVT340Parser() override;

    int PutByte(BYTE b, int isData) override;
    int DoControl(BYTE b) override;
    void DoEscape(BYTE b) override;
    void DoCsi(BYTE b) override;
    void DoDcs(BYTE b) override;

    // State routines.
    void CollectRegis(BYTE b);
    void CollectSixel(BYTE b);
    void DecodeTekAddress(BYTE b);
    // The byte after ESC in Tektronix mode.
    void DoTekEscape(BYTE b);

    // DEC private mode 38 and the character-size commands: the size code
    // is the command byte ('8' for ESC FF and the mode).
    void EnterTekMode(BYTE sizeCode);
    void LeaveTekMode();
    void BeginTekGraph();
    void EnterTekAlpha();
    void EraseTekGraphics();
    // Sends the status byte and the graphic cursor's four address bytes.
    void BuildTekStatus();
    // The emulator goes: the graphics state ends.
    void Deactivate();

    // The context the graphics steps work on: the window's graphics pane's
    // when it has one, else this parser's own.
    TVREGCONTEXT* Context() const { return m_pContext; }
    void ChooseContext();
    // Goes back to a context that still exists when the pane's went.
    void CheckContext();
    bool TekMode() const { return (m_pContext->flags & TVREGF_TEK) != 0; }
    bool Wide() const;

    CVT340Emulator* m_pVT340;

private:
    TVREGCONTEXT* PaneContext() const;
    void StartRegis(int mode);
    void StartSixel();
    void RestartAddress();
    // The plotting steps of FS, GS, RS and US (shared by their ESC forms).
    void TekPointPlot();
    void TekGraph();
    void TekIncremental();
    void TekAlpha();
    // After a Tektronix command the decoder takes addresses again while a
    // plotting mode is on.
    void ResumePlotting();
    void FollowWithTextCursor(int x, int y);
    void ReleaseHostInput();

    TVREGCONTEXT m_own{};
    std::vector<BYTE> m_ownSixel;
    // The host-input area of graphic input (16384 bytes once used).
    std::vector<BYTE> m_hostInput;
    TVREGCONTEXT* m_pContext = &m_own;

    // The address registers of this parser: the last value of each byte
    // kind, whether the last byte was of the low-Y kind, the dark flag (the
    // next address moves), and the current and base points.
    struct TEKREGISTERS {
        int hiY = 0, extra = 0, loY = 0, hiX = 0, loX = 0;
        bool lowYLast = false;
        bool lowYSeen = false;
        int collected = 0;
        bool dark = true;
        TVREGPOINT current{0, 0};
        TVREGPOINT base{0, 0};
    } m_tek;
};
