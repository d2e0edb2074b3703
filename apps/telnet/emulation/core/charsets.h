// An emulator's character sets: the G0-G3 designations, what is invoked into
// GL and GR, and the mapping of host characters to glyphs.
#pragma once

#include "charmaps.h"

class CEmulator;

typedef BYTE CHARSETCODE;

constexpr CHARSETCODE CSET_ASCII = 0;
constexpr CHARSETCODE CSET_DEC_SUPPLEMENTAL = 1;
constexpr CHARSETCODE CSET_DEC_GRAPHICS = 2;
constexpr CHARSETCODE CSET_3 = 3;  // Latin-1 (VT320), PC set (ANSI), graphics set (ASCII)
constexpr CHARSETCODE CSET_SOFT_FONT = 4;
constexpr CHARSETCODE CSET_5 = 5;  // DEC Technical (VT320), multinational (ASCII), PC upper half (Wyse)
constexpr CHARSETCODE CSET_CONTROL_SYMBOLS = 6;
constexpr CHARSETCODE CSET_NATIONAL_FIRST = 10;
constexpr CHARSETCODE CSET_NATIONAL_LAST = 21;
constexpr CHARSETCODE CSET_UNKNOWN = 22;

struct NATIONALSET {
    CHARSETCODE code;
    const char* name;       // as stored in the country alias setting
    const char* reported;   // designator text
};

inline constexpr NATIONALSET g_nationalSets[] = {
    {10, "ENG", "A"}, {11, "NLD", "4"}, {12, "FIN", "5"}, {13, "FRA", "R"}, {14, "FRC", "9"},  {15, "DEU", "K"},
    {16, "ITA", "Y"}, {17, "NOR", "E"}, {18, "PTG", "%6"}, {19, "ESN", "Z"}, {20, "SVE", "7"}, {21, "DES", "="},
};

class CCharSets {
public:
    explicit CCharSets(CEmulator* owner);
    virtual ~CCharSets() = default;
    CCharSets(const CCharSets&) = delete;
    CCharSets& operator=(const CCharSets&) = delete;

    virtual CHARSETCODE CodeFromDesignator(const char* text, int g);
    virtual void Reset();
    virtual void ResetNational();
    virtual CHARMAPPER SelectMapper(CHARSETCODE code);
    virtual CHARMAPPER SelectNationalMapper(CHARSETCODE code);
    virtual void MapPlain(CScreenCell* cell, bool full8);
    virtual bool IsUnmappable(BYTE ch, CHARSETCODE code);

    void AddRef() { ++m_refCount; }
    void Release();
    void Save();
    void Restore();
    void Designate(int g, CHARSETCODE code);
    int GetNationalSet() const;
    static const char* GetDesignatorText(CHARSETCODE code);
    static CHARSETCODE GetDefaultNationalSet();
    CHARSETCODE GetInvokedCode(BYTE ch) const { return m_g[(ch & 0x80) ? m_gr & 3 : m_gl & 3]; }
    void MapChar(CScreenCell* cell);

    CEmulator* m_pOwner;
    int m_gl = 0;
    int m_gr = 2;
    CHARSETCODE m_g[4] = {0, 0, 0, 0};
    int m_savedGl = 0;
    int m_savedGr = 2;
    CHARSETCODE m_savedG[4] = {0, 0, 0, 0};
    CHARSETCODE m_userPreferred = CSET_DEC_SUPPLEMENTAL;
    int m_refCount = 1;
    int m_keyboardTablesCurrent = 0;

protected:
    bool NrcMode() const;
    // G1-G3, GL and GR of the family after ResetNational.
    void ResetShifts(CHARSETCODE g1, CHARSETCODE g2, CHARSETCODE g3);
};
