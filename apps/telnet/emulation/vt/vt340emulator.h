// The VT340 emulation: a 16-colour graphics palette shared with the outside
// graphics engine, the graphics printer, the ReGIS/sixel/Tektronix parser
// with the Tektronix mode switch (?38), block mode with protected fields
// and block transmission, colour-table, extended cursor and display-extent
// reports and its own device attributes.
#pragma once

#include "vtmultipage.h"

class CBlockSend;
class CVT340Parser;

// String-table ids of the VT340's device-attributes answers.
constexpr UINT IDS_VT340_DEVICE_ATTRIBUTES = 7926;
constexpr UINT IDS_VT340_SECONDARY_ATTRIBUTES = 7927;

// The graphics-mode word: Tektronix alpha mode (the Tektronix line feed).
constexpr int VT340_TEK_ALPHA = 0x20000;
constexpr int VT340_TEK_ENTERED = 0x28000;

class CVT340Emulator : public CVTMultiPageEmulator {
public:
    CVT340Emulator() = default;
    ~CVT340Emulator() override;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreatePrinter() override;
    void PutOutputChar(BYTE c, BYTE* buffer, int* count, bool echo) override;
    void CreateBlockSend() override;
    void CreateParser() override;
    void EraseInDisplay(int kind, int flags) override;
    void LineFeed() override;
    void Deactivate() override;
    void OnColorsChanged() override;
    void SendDeviceAttributes() override;
    void SoftTerminalReset() override;
    int MediaCopyNumber() override;
    void DeviceReportSeq(BYTE final) override;
    void DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) override;
    void GetEraseParams(int* flags, int* kind) override;
    int ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) override;
    void ApplyModes(BYTE final, DWORD first, DWORD second) override;
    void SendSecondaryAttributes() override;
    int ReportMode(BYTE marker, BYTE intermediate, int number) override;
    int ReportSetting() override;

    // Sequence operations of the VT340 parser.
    void SetProtectMaskSeq();
    void SetTransmitTerminatorSeq();
    void SetSecondTransmitListSeq();
    // ESC 5: the block, as a typed CR would send it.
    void TransmitSeq();
    void ResizeCurrentPage(int columns, int rows);

    void ReportColorTable(int pu);
    void ReportProtectMask();
    // 0-255 red, green and blue to hue, lightness and saturation (0-360).
    static void RgbToHls(int r, int g, int b, int* hue, int* lightness, int* saturation);
    bool IsTransmitKey(BYTE c) const;

    CBlockSend* m_pBlock = nullptr;
    CVT340Parser* m_pVT340Parser = nullptr;
    HPALETTE m_palette = nullptr;

protected:
    int SoftFontVariant() const override;

private:
    void LoadVT340Answers();
    // Writes the block to the host (when it holds bytes).
    void SendBlock(BYTE key);
};
