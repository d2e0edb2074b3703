// The VT420 emulation: left and right margins, back and forward index,
// column insertion and deletion, the rectangular-area operations and their
// extent, secure reset, macros and its own answers and reports.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "vtmultipage.h"

class CVT420Parser;
class CVT420Emulator;

// First mode word: the attribute-change extent is a stream (clear: a
// rectangle), and left/right margin mode (DECLRMM).
constexpr DWORD MODE_EXTENT_STREAM = 0x800000;
constexpr DWORD MODE_DECLRMM = 0x1000000;

// String-table ids of the VT420's device-attributes answers.
constexpr UINT IDS_VT420_DEVICE_ATTRIBUTES = 7929;
constexpr UINT IDS_VT420_SECONDARY_ATTRIBUTES = 7930;

// The 64 macros of a VT420 and the invocations being replayed.
class CVT420MacroStore {
public:
    static constexpr int kMacros = 64;
    // The area one definition is collected in.
    static constexpr int kArea = 6144;
    // Invocations inside invocations go at most this deep, and one
    // invocation from the host replays at most kReplayLimit bytes, so a
    // macro that invokes itself (or a cycle of them) ends.
    static constexpr int kNesting = 16;
    static constexpr int kReplayLimit = 16 * kArea;

    explicit CVT420MacroStore(CVT420Emulator* owner) : m_pOwner(owner) {}

    void BeginDefinition(int number);
    // False once the area is full (the byte is dropped).
    bool AppendByte(BYTE b);
    void FinishDefinition();
    // A number, or -1 for all.
    void Delete(int number);
    void PushInvocation(int number);
    bool HasPending() const { return !m_invocations.empty(); }
    bool HasDefinitions() const;
    void Run();
    void Clear();
    const std::string& Definition(int number) const { return m_definitions[static_cast<size_t>(number)]; }

    int m_encoding = 0;

private:
    struct INVOCATION {
        int number;
        size_t position;
    };
    std::array<std::string, kMacros> m_definitions;
    int m_current = -1;
    std::string m_area;
    std::vector<INVOCATION> m_invocations;
    bool m_running = false;
    CVT420Emulator* m_pOwner;
};

class CVT420Emulator : public CVTMultiPageEmulator {
public:
    CVT420Emulator();
    ~CVT420Emulator() override;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateParser() override;
    void HardReset() override;
    int ParseHostChar(BYTE b, int isData) override;
    void SendDeviceAttributes() override;
    void DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) override;
    int ModeNumberToBit(int number, bool isPrivate, DWORD* first, DWORD* second) override;
    void ApplyModes(BYTE final, DWORD first, DWORD second) override;
    void SendSecondaryAttributes() override;
    int ReportMode(BYTE marker, BYTE intermediate, int number) override;
    int ReportSetting() override;

    // A replayed macro byte, taken exactly as host input.
    virtual void ReplayByte(BYTE b);

    // Sequence operations of the VT420 parser.
    void SetLeftRightMarginsSeq();
    void BackIndex();
    void ForwardIndex();
    void InsertColumnsSeq();
    void DeleteColumnsSeq();
    void FillRectSeq();
    void EraseRectSeq();
    void SelectiveEraseRectSeq();
    void CopyRectSeq();
    void ChangeAttributesSeq();
    void ReverseAttributesSeq();
    void SelectChangeExtentSeq();
    void SecureResetSeq();
    void InvokeMacroSeq();
    // DECALN: the screen filled with E, the margins the whole page, home.
    void AlignmentTest();

    CVT420MacroStore* Macros() const { return m_pMacros; }
    CVT420Parser* m_pVT420Parser = nullptr;

protected:
    int SoftFontVariant() const override;

private:
    void LoadVT420Answers();
    void ApplyLeftRightMarginMode(bool set);
    void ShiftRegionColumns(int column, int count, int kind);
    // A rectangle of the parameters from `text` (Pt ; Pl ; Pb ; Pr, 1-based,
    // missing or 0 the page's edge), offset in origin mode and clipped to
    // the page; false when it is empty or reversed.
    bool ReadRect(const BYTE* text, int* left, int* top, int* right, int* bottom, const BYTE** rest,
                  bool origin = true);
    // The attribute change of DECCARA (set and cleared bits) or DECRARA
    // (toggled bits) over a rectangle in the current extent.
    void ChangeRectAttributes(int left, int top, int right, int bottom, WORD set, WORD clear, WORD toggle);

    CVT420MacroStore* m_pMacros;
};
