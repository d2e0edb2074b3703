// The VT220 and VT320 emulations (the VT320 is the program's default) and
// their character sets. The VT220 adds to the common VT layer 8-bit
// controls, character protection, soft fonts and its device answers; the
// VT320 adds mode, setting and presentation-state reports and their
// restore.
#pragma once

#include <cstring>
#include <string>

#include "core/neighbours/settings.h"
#include "vtcharsets.h"
#include "vtemulator.h"

class CSoftFontParser;
class CVT220Parser;
class CVT320Parser;

// String-table ids of the device-attributes answers.
constexpr UINT IDS_VT220_DEVICE_ATTRIBUTES = 7907;
constexpr UINT IDS_VT220_SECONDARY_ATTRIBUTES = 7908;
constexpr UINT IDS_VT320_DEVICE_ATTRIBUTES = 7913;
constexpr UINT IDS_VT320_SECONDARY_ATTRIBUTES = 7914;

// Loads an answer text from the string table into its buffer, which keeps
// its built-in text when the table has none.
template <size_t N>
void VT_LoadAnswer(UINT id, char (&buffer)[N]) {
    char text[N] = {};
    PREFERIO_LoadAppString(id, text, static_cast<int>(N));
    if (text[0]) std::memcpy(buffer, text, N);
}

// The VT220's sets: '<' names DEC Supplemental.
class CVT220CharSets : public CVTCharSets {
public:
    using CVTCharSets::CVTCharSets;
    CHARSETCODE CodeFromDesignator(const char* text, int g) override;
};

// The VT320's sets add ISO Latin-1 and DEC Technical; '<' names the
// user-preferred supplemental set.
class CVT320CharSets : public CVT220CharSets {
public:
    using CVT220CharSets::CVT220CharSets;
    CHARSETCODE CodeFromDesignator(const char* text, int g) override;
    CHARMAPPER SelectMapper(CHARSETCODE code) override;
};

class CVT220Emulator : public CVTEmulator {
public:
    CVT220Emulator() = default;
    ~CVT220Emulator() override;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateCharSets() override;
    void CreateParser() override;
    void InitModes() override;
    void SendDeviceAttributes() override;
    void DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) override;

    virtual void SendSecondaryAttributes();
    virtual CSoftFontParser* GetSoftFontParser() { return m_pSoftFontParser; }
    // Drops the soft font and its parser, then makes an empty font and a
    // parser of this terminal's variant for a DECDLD being received.
    virtual void CreateSoftFontParser();
    virtual void DeleteSoftFont();

    // DECSCA: CSI Ps " q.
    void SelectCharProtectionSeq();
    void ReportKeyboardLanguage();

    CSoftFontParser* m_pSoftFontParser = nullptr;
    CVT220Parser* m_pVT220Parser = nullptr;

protected:
    // The soft-font parser variant this terminal makes.
    virtual int SoftFontVariant() const;
    void LoadVT220Answers();
};

class CVT320Emulator : public CVT220Emulator {
public:
    CVT320Emulator() = default;
    ~CVT320Emulator() override = default;

    int Create(CDisplayWindow* wnd) override;
    int CreateFromCurrent(DWORD flags) override;
    void CreateCharSets() override;
    void CreateParser() override;
    void SendDeviceAttributes() override;
    void DeviceReport(BYTE final, BYTE marker, BYTE intermediate, int number) override;
    void SendSecondaryAttributes() override;

    // DECRQM: 1 when answered or not a mode request, 0 for an unknown mode.
    virtual int ReportMode(BYTE marker, BYTE intermediate, int number);
    // DECRQSS with the collected text ("$q" and the setting): 1 when
    // answered (or answered with nothing), 0 when the setting is unknown.
    virtual int ReportSetting();

    // DECRSPS with the collected text (Ps $ t and the state).
    void RestorePresentationState();
    void ReportUserPreferredSet();
    void ReportCursorInformation();
    void ReportTabStops();
    void ReportRendition();

    CVT320Parser* m_pVT320Parser = nullptr;

protected:
    int SoftFontVariant() const override;
    void LoadVT320Answers();
    // Sends a DCS answer: ESC P, the text and ESC \.
    static void SendDcs(const std::string& text);
};
