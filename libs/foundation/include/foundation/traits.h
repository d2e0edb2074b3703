// The concrete settings: a number, a text, a font, a point, a rectangle, a
// window placement, a colour pair and a named set of colour pairs. Each is
// at the same time the value it holds, keeps a default (its value when it
// was created) and has one text form in the profile, which is the file
// format of the setting.
#pragma once

#include <foundation/colors.h>
#include <foundation/trait.h>

class AFX_EXT_CLASS TraitInt : public Trait {
    DECLARE_DYNCREATE(TraitInt)
public:
    TraitInt() = default;
    TraitInt(const int& value) : mValue(value), mDefault(value) {}
    TraitInt(const TraitInt& other) : Trait(), mValue(other.mValue), mDefault(other.mDefault) {}
    ~TraitInt() override;
    TraitInt& operator=(const int& value) { mValue = value; return *this; }
    TraitInt& operator=(const TraitInt& other);
    operator int&() { return mValue; }
    operator const int&() const { return mValue; }

    void Assign(const Trait& other) override;
    void Reset() override { mValue = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

protected:
    int mValue = 0;
    int mDefault = 0;
};

class AFX_EXT_CLASS TraitString : public Trait, public CString {
    DECLARE_DYNCREATE(TraitString)
public:
    TraitString() = default;
    TraitString(const CString& value) : CString(value), mDefault(value) {}
    TraitString(const char* value) : TraitString(CString(value)) {}
    TraitString(const TraitString& other) : Trait(), CString(static_cast<const CString&>(other)), mDefault(other.mDefault) {}
    ~TraitString() override;
    TraitString& operator=(const CString& value) { CString::operator=(value); return *this; }
    TraitString& operator=(const char* value) { CString::operator=(value); return *this; }
    TraitString& operator=(const TraitString& other);

    void Assign(const Trait& other) override;
    void Reset() override { CString::operator=(mDefault); }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

protected:
    CString mDefault;
};

class AFX_EXT_CLASS TraitLogFont : public Trait, public LOGFONT {
    DECLARE_DYNCREATE(TraitLogFont)
public:
    TraitLogFont();
    TraitLogFont(const LOGFONT& value) : LOGFONT(value), mDefault(value) {}
    TraitLogFont(const TraitLogFont& other) : Trait(), LOGFONT(static_cast<const LOGFONT&>(other)), mDefault(other.mDefault) {}
    ~TraitLogFont() override;
    TraitLogFont& operator=(const LOGFONT& value) { static_cast<LOGFONT&>(*this) = value; return *this; }
    TraitLogFont& operator=(const TraitLogFont& other);

    void Assign(const Trait& other) override;
    void Reset() override { static_cast<LOGFONT&>(*this) = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

    static CString ToString(const LOGFONT& font);
    // Face, then the thirteen numbers; missing fields leave their member.
    static void FromString(const char* text, LOGFONT& font);

protected:
    LOGFONT mDefault;
};

class AFX_EXT_CLASS TraitPoint : public Trait, public CPoint {
    DECLARE_DYNCREATE(TraitPoint)
public:
    TraitPoint() = default;
    TraitPoint(const CPoint& value) : CPoint(value), mDefault(value) {}
    TraitPoint(const TraitPoint& other) : Trait(), CPoint(static_cast<const CPoint&>(other)), mDefault(other.mDefault) {}
    ~TraitPoint() override;
    TraitPoint& operator=(const CPoint& value) { static_cast<CPoint&>(*this) = value; return *this; }
    TraitPoint& operator=(const TraitPoint& other);

    void Assign(const Trait& other) override;
    void Reset() override { static_cast<CPoint&>(*this) = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

    static CString ToString(const CPoint& point);
    static void FromString(const char* text, CPoint& point);

protected:
    CPoint mDefault;
};

class AFX_EXT_CLASS TraitRect : public Trait, public CRect {
    DECLARE_DYNCREATE(TraitRect)
public:
    TraitRect() = default;
    TraitRect(const CRect& value) : CRect(value), mDefault(value) {}
    TraitRect(const TraitRect& other) : Trait(), CRect(static_cast<const CRect&>(other)), mDefault(other.mDefault) {}
    ~TraitRect() override;
    TraitRect& operator=(const CRect& value) { static_cast<CRect&>(*this) = value; return *this; }
    TraitRect& operator=(const TraitRect& other);

    void Assign(const Trait& other) override;
    void Reset() override { static_cast<CRect&>(*this) = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

    static CString ToString(const CRect& rect);
    static void FromString(const char* text, CRect& rect);

protected:
    CRect mDefault;
};

class AFX_EXT_CLASS TraitWindowPlacement : public Trait, public WINDOWPLACEMENT {
    DECLARE_DYNCREATE(TraitWindowPlacement)
public:
    TraitWindowPlacement();
    TraitWindowPlacement(const WINDOWPLACEMENT& value) : WINDOWPLACEMENT(value), mDefault(value) {}
    TraitWindowPlacement(const TraitWindowPlacement& other)
        : Trait(), WINDOWPLACEMENT(static_cast<const WINDOWPLACEMENT&>(other)), mDefault(other.mDefault) {}
    ~TraitWindowPlacement() override;
    TraitWindowPlacement& operator=(const WINDOWPLACEMENT& value) {
        static_cast<WINDOWPLACEMENT&>(*this) = value;
        return *this;
    }
    TraitWindowPlacement& operator=(const TraitWindowPlacement& other);

    void Assign(const Trait& other) override;
    void Reset() override { static_cast<WINDOWPLACEMENT&>(*this) = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

    // Length, flags and show command: the placement's own entry.
    static CString ToString(const WINDOWPLACEMENT& placement);

    static const char* const MinPosition;
    static const char* const MaxPosition;
    static const char* const NormalPosition;

protected:
    WINDOWPLACEMENT mDefault;
};

class AFX_EXT_CLASS TraitColor : public Trait, public ColorAtt {
    DECLARE_DYNCREATE(TraitColor)
public:
    TraitColor() = default;
    TraitColor(const ColorAtt& value) : ColorAtt(value), mDefault(value) {}
    TraitColor(const TraitColor& other) : Trait(), ColorAtt(static_cast<const ColorAtt&>(other)), mDefault(other.mDefault) {}
    ~TraitColor() override;
    TraitColor& operator=(const ColorAtt& value) { static_cast<ColorAtt&>(*this) = value; return *this; }
    TraitColor& operator=(const CString& text) { return *this = ColorAtt(text); }
    TraitColor& operator=(const char* text) { return *this = ColorAtt(text); }
    TraitColor& operator=(const TraitColor& other);

    void Assign(const Trait& other) override;
    void Reset() override { static_cast<ColorAtt&>(*this) = mDefault; }
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

protected:
    ColorAtt mDefault;
};

// One element of a colour set: its entry (joined to the set's) and colours.
struct ColorData {
    Descriptor entry;
    ColorAtt color;
};

// A named set of colour pairs under one entry: "E:name" per element. Its
// elements stay unmanaged, so their writes reach the file at the next Save.
// Not copyable: the elements have one owner.
class AFX_EXT_CLASS TraitColors : public Trait {
public:
    TraitColors() = default;
    ~TraitColors() override;
    TraitColors(const TraitColors&) = delete;
    TraitColors& operator=(const TraitColors&) = delete;

    void Set(ColorData* data, int n);
    void Reset() override;
    void Read() override;
    void Write() const override;
    void Create(const Descriptor& section, const Descriptor& entry, WORD flags) override;

    // 0 <= index < GetCount(), a limit the caller keeps.
    const ColorAtt& operator[](int index) const { return mColors[index]; }
    ColorAtt& operator[](int index) { return mColors[index]; }
    // The element whose entry carries string id `id`; element 0 when none.
    ColorAtt& operator()(UINT id);
    int GetCount() const { return mCount; }
    const TraitColor& Element(int index) const { return mColors[index]; }

protected:
    TraitColor* mColors = nullptr;
    int mCount = 0;

private:
    // Each element's own entry, joined to the set's at every Create.
    Descriptor* mNames = nullptr;
};
