// Colour values with the text forms the colour settings store: one colour
// as eight hex digits ("0000d53b"), a foreground and background pair as two
// of them joined by ", ".
#pragma once

#include <framework/afx.h>

struct ColorTable;

class AFX_EXT_CLASS ColorRef {
public:
    ColorRef() = default;
    ColorRef(const ColorRef&) = default;
    ColorRef(const unsigned long& value) : mValue(static_cast<DWORD>(value)) {}
    // A name of the colour table, else a hex number (blanks around it
    // skipped); 0 when neither.
    ColorRef(const char* text);
    ColorRef(const CString& text) : ColorRef(static_cast<LPCSTR>(text)) {}

    operator unsigned long() const { return mValue; }
    operator CString() const;
    bool operator==(const ColorRef& other) const { return mValue == other.mValue; }
    bool operator!=(const ColorRef& other) const { return mValue != other.mValue; }
    ColorRef& operator=(const ColorRef&) = default;

    // The names known by text; built when the library loads.
    static const ColorTable& mColorTable;

private:
    DWORD mValue = 0;
};

struct ColorTable {
    struct Entry {
        const char* name;
        DWORD value;
    };
    const Entry* entries;
    int count;
};

class AFX_EXT_CLASS ColorAtt {
public:
    ColorAtt() = default;
    ColorAtt(const ColorRef& fg, const ColorRef& bg) : mFg(fg), mBg(bg) {}
    ColorAtt(const ColorAtt&) = default;
    // Fields split at blanks, commas and tabs: foreground, then background.
    ColorAtt(const char* text);
    ColorAtt(const CString& text) : ColorAtt(static_cast<LPCSTR>(text)) {}

    const ColorRef& fg() const { return mFg; }
    const ColorRef& bg() const { return mBg; }
    void fg(const ColorRef& color) { mFg = color; }
    void bg(const ColorRef& color) { mBg = color; }
    void Get(ColorRef& fg, ColorRef& bg) const { fg = mFg; bg = mBg; }
    void Get(unsigned long& fg, unsigned long& bg) const { fg = mFg; bg = mBg; }
    void Set(const ColorRef& fg, const ColorRef& bg) { mFg = fg; mBg = bg; }

    operator CString() const;
    bool operator==(const ColorAtt& other) const { return mFg == other.mFg && mBg == other.mBg; }
    bool operator!=(const ColorAtt& other) const { return !(*this == other); }
    ColorAtt& operator=(const ColorAtt&) = default;

private:
    ColorRef mFg;
    ColorRef mBg;
};
