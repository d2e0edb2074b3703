// The concrete trait types and their text forms: numbers in decimal joined
// by ", " when written; read back split at commas (a run of commas is one
// separator), each field as atoi reads it, a missing field leaving its part.
#include <foundation/traits.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Walks the text once and keeps only non-empty pieces, so "10,,20" gives "10" and "20", and a
// leading comma adds nothing. Null counts as empty text and gives no fields. Blanks after a comma
// stay in the piece; atoi skips them later.
std::vector<std::string> CommaFields(const char* text) {
    std::vector<std::string> fields;
    std::string all = text != nullptr ? text : "";
    for (size_t pos = 0; pos < all.size();) {
        size_t end = all.find(',', pos);
        if (end == std::string::npos) end = all.size();
        if (end > pos) fields.push_back(all.substr(pos, end - pos));
        // Steps over the comma. Behind the last piece this is one past the size, which ends the
        // loop.
        pos = end + 1;
    }
    return fields;
}

// Each number of `fields` from index `first` into the next target.
template <typename... T>
void NumbersInto(const std::vector<std::string>& fields, size_t first, T&... targets) {
    // The fold over the comma operator runs left to right, so targets are filled in argument
    // order. The index moves on even when a field is missing, which leaves that target and those
    // behind it untouched. A field without digits stores 0, and the cast narrows to the target's
    // own type, such as BYTE.
    size_t i = first;
    auto one = [&](auto& target) {
        if (i < fields.size()) target = static_cast<std::remove_reference_t<decltype(target)>>(std::atoi(fields[i].c_str()));
        ++i;
    };
    (one(targets), ...);
}

// With `first` given, even the first number gets a separator before it: "Arial" and 34 become
// "Arial, 34". Without it, {3, 4} becomes "3, 4".
CString Joined(std::initializer_list<long long> numbers, const char* first = nullptr) {
    CString text = first != nullptr ? first : "";
    bool lead = first == nullptr;
    for (long long n : numbers) {
        if (!lead) text += ", ";
        lead = false;
        CString one;
        one.Format("%lld", n);
        text += one;
    }
    return text;
}

}  // namespace

// ---- TraitInt -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitInt, Trait)

TraitInt::~TraitInt() { Unlink(); }

// Copies the value and its default only. The section and entry stay those of the target, so
// assigning does not bind it to the other trait's place in the file.
TraitInt& TraitInt::operator=(const TraitInt& other) {
    mValue = other.mValue;
    mDefault = other.mDefault;
    return *this;
}

// The cast is unchecked: the caller must pass a trait of this same type. The same holds for the
// other Assign methods here.
void TraitInt::Assign(const Trait& other) { *this = static_cast<const TraitInt&>(other); }

void TraitInt::Read() { mValue = static_cast<int>(GetProfileInt(mSection, mEntry, mDefault)); }

void TraitInt::Write() const { WriteProfileInt(mSection, mEntry, mValue); }

// The value held at this moment becomes the default that Read hands to the profile call. So a
// trait gets its initial value first and is created afterwards.
void TraitInt::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = mValue;
    Trait::Create(section, entry, flags);
}

// ---- TraitString ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitString, Trait)

TraitString::~TraitString() { Unlink(); }

TraitString& TraitString::operator=(const TraitString& other) {
    // Calls the CString assignment by name, since a plain `=` here would call this operator again.
    CString::operator=(static_cast<const CString&>(other));
    mDefault = other.mDefault;
    return *this;
}

void TraitString::Assign(const Trait& other) { *this = static_cast<const TraitString&>(other); }

// Assigns through CString, so mDefault keeps the value taken in Create.
void TraitString::Read() { CString::operator=(GetProfileString(mSection, mEntry, mDefault)); }

void TraitString::Write() const { WriteProfileString(mSection, mEntry, *this); }

void TraitString::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = static_cast<const CString&>(*this);
    Trait::Create(section, entry, flags);
}

// ---- TraitLogFont ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitLogFont, Trait)

namespace {

// Zeroes the whole structure first, so the fields not set below have fixed values. The negative
// height asks for a character height of 11 units rather than a cell height.
LOGFONT DefaultFont() {
    LOGFONT font = {};
    font.lfHeight = -11;
    font.lfWeight = 400;
    font.lfPitchAndFamily = 34;
    std::strcpy(font.lfFaceName, "Arial");
    return font;
}

}  // namespace

TraitLogFont::TraitLogFont() : LOGFONT(DefaultFont()), mDefault(DefaultFont()) {}

// Unlink is called from the concrete destructor, while the object still has its full type. In a
// base destructor a virtual call would no longer reach this class.
TraitLogFont::~TraitLogFont() { Unlink(); }

TraitLogFont& TraitLogFont::operator=(const TraitLogFont& other) {
    static_cast<LOGFONT&>(*this) = other;
    mDefault = other.mDefault;
    return *this;
}

void TraitLogFont::Assign(const Trait& other) { *this = static_cast<const TraitLogFont&>(other); }

// The face name comes first, then the numbers from pitch down to height. FromString lists the
// fields in the same order, so the two must change together or stored fonts read back into the
// wrong fields.
CString TraitLogFont::ToString(const LOGFONT& f) {
    char face[LF_FACESIZE + 1] = "";
    // Copies the full array into a buffer one longer and zero-filled, so the text ends even if the
    // name uses every character.
    std::memcpy(face, f.lfFaceName, LF_FACESIZE);
    return Joined({f.lfPitchAndFamily, f.lfQuality, f.lfClipPrecision, f.lfOutPrecision, f.lfCharSet, f.lfStrikeOut,
                   f.lfUnderline, f.lfItalic, f.lfWeight, f.lfOrientation, f.lfEscapement, f.lfWidth, f.lfHeight},
                  face);
}

// "Arial, 34, 0" sets the face, pitch 34 and quality 0 and leaves the other ten fields as they
// were. Text without any field changes nothing, not even the face.
void TraitLogFont::FromString(const char* text, LOGFONT& f) {
    std::vector<std::string> fields = CommaFields(text);
    if (fields.empty()) return;
    // Clearing first and copying one less than the size keeps a longer name cut off but
    // terminated.
    std::memset(f.lfFaceName, 0, LF_FACESIZE);
    std::strncpy(f.lfFaceName, fields[0].c_str(), LF_FACESIZE - 1);
    NumbersInto(fields, 1, f.lfPitchAndFamily, f.lfQuality, f.lfClipPrecision, f.lfOutPrecision, f.lfCharSet,
                f.lfStrikeOut, f.lfUnderline, f.lfItalic, f.lfWeight, f.lfOrientation, f.lfEscapement, f.lfWidth,
                f.lfHeight);
}

// The default goes in as text, so a missing entry takes the same path through FromString as a
// stored one. Fields missing from a stored text keep what the trait holds now, not the default.
void TraitLogFont::Read() { FromString(GetProfileString(mSection, mEntry, ToString(mDefault)), *this); }

void TraitLogFont::Write() const { WriteProfileString(mSection, mEntry, ToString(*this)); }

void TraitLogFont::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = *this;
    Trait::Create(section, entry, flags);
}

// ---- TraitPoint and TraitRect -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitPoint, Trait)

TraitPoint::~TraitPoint() { Unlink(); }

TraitPoint& TraitPoint::operator=(const TraitPoint& other) {
    static_cast<CPoint&>(*this) = other;
    mDefault = other.mDefault;
    return *this;
}

void TraitPoint::Assign(const Trait& other) { *this = static_cast<const TraitPoint&>(other); }

CString TraitPoint::ToString(const CPoint& p) { return Joined({p.x, p.y}); }

// "10, 20" gives x 10 and y 20; "10" alone sets x and leaves y.
void TraitPoint::FromString(const char* text, CPoint& p) { NumbersInto(CommaFields(text), 0, p.x, p.y); }

void TraitPoint::Read() { FromString(GetProfileString(mSection, mEntry, ToString(mDefault)), *this); }

void TraitPoint::Write() const { WriteProfileString(mSection, mEntry, ToString(*this)); }

void TraitPoint::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = *this;
    Trait::Create(section, entry, flags);
}

IMPLEMENT_DYNCREATE(TraitRect, Trait)

TraitRect::~TraitRect() { Unlink(); }

TraitRect& TraitRect::operator=(const TraitRect& other) {
    static_cast<CRect&>(*this) = other;
    mDefault = other.mDefault;
    return *this;
}

void TraitRect::Assign(const Trait& other) { *this = static_cast<const TraitRect&>(other); }

// Stores edges, not a size: left, top, right, bottom, in the order FromString reads them.
CString TraitRect::ToString(const CRect& r) { return Joined({r.left, r.top, r.right, r.bottom}); }

void TraitRect::FromString(const char* text, CRect& r) {
    NumbersInto(CommaFields(text), 0, r.left, r.top, r.right, r.bottom);
}

void TraitRect::Read() { FromString(GetProfileString(mSection, mEntry, ToString(mDefault)), *this); }

void TraitRect::Write() const { WriteProfileString(mSection, mEntry, ToString(*this)); }

void TraitRect::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = *this;
    Trait::Create(section, entry, flags);
}

// ---- TraitWindowPlacement ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitWindowPlacement, Trait)

const char* const TraitWindowPlacement::MinPosition = "MinPos";
// These suffixes are part of the stored entry names. Changing one makes positions already saved
// under the old name unfindable.
const char* const TraitWindowPlacement::MaxPosition = "MaxPos";
const char* const TraitWindowPlacement::NormalPosition = "NormalPos";

TraitWindowPlacement::TraitWindowPlacement() : WINDOWPLACEMENT{}, mDefault{} {}

TraitWindowPlacement::~TraitWindowPlacement() { Unlink(); }

TraitWindowPlacement& TraitWindowPlacement::operator=(const TraitWindowPlacement& other) {
    static_cast<WINDOWPLACEMENT&>(*this) = other;
    mDefault = other.mDefault;
    return *this;
}

void TraitWindowPlacement::Assign(const Trait& other) { *this = static_cast<const TraitWindowPlacement&>(other); }

// Holds only the three plain numbers, for example "44, 0, 1"; Read and Write handle the positions
// separately.
CString TraitWindowPlacement::ToString(const WINDOWPLACEMENT& p) { return Joined({p.length, p.flags, p.showCmd}); }

// The three positions live in entries of their own, through traits that are
// always managed, so they reach the file at once.
void TraitWindowPlacement::Read() {
    NumbersInto(CommaFields(GetProfileString(mSection, mEntry, ToString(mDefault))), 0, length, flags, showCmd);
    const WORD always = static_cast<WORD>(Flags() | 1);
    TraitPoint min;
    min.Create(mSection, mEntry + MinPosition, always);
    TraitPoint max;
    max.Create(mSection, mEntry + MaxPosition, always);
    TraitRect normal;
    normal.Create(mSection, mEntry + NormalPosition, always);
    // The values are taken right after Create, with no Read call in between, so this relies on
    // Create having loaded them from the profile.
    ptMinPosition = min;
    ptMaxPosition = max;
    rcNormalPosition = normal;
}

void TraitWindowPlacement::Write() const {
    WriteProfileString(mSection, mEntry, ToString(*this));
    const WORD always = static_cast<WORD>(Flags() | 1);
    TraitPoint min;
    min.Create(mSection, mEntry + MinPosition, always);
    TraitPoint max;
    max.Create(mSection, mEntry + MaxPosition, always);
    TraitRect normal;
    normal.Create(mSection, mEntry + NormalPosition, always);
    // Assigned after Create, when the traits are bound to their entries. Assigned before it, the
    // positions would merely become the defaults of these local traits.
    min = CPoint(ptMinPosition);
    max = CPoint(ptMaxPosition);
    normal = CRect(rcNormalPosition);
}

void TraitWindowPlacement::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = *this;
    Trait::Create(section, entry, flags);
}

// ---- TraitColor and TraitColors -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(TraitColor, Trait)

TraitColor::~TraitColor() { Unlink(); }

TraitColor& TraitColor::operator=(const TraitColor& other) {
    static_cast<ColorAtt&>(*this) = other;
    mDefault = other.mDefault;
    return *this;
}

void TraitColor::Assign(const Trait& other) { *this = static_cast<const TraitColor&>(other); }

// The color passes through its text form both ways; only the ColorAtt part is replaced, so
// mDefault survives.
void TraitColor::Read() { static_cast<ColorAtt&>(*this) = ColorAtt(GetProfileString(mSection, mEntry, CString(mDefault))); }

void TraitColor::Write() const { WriteProfileString(mSection, mEntry, CString(static_cast<const ColorAtt&>(*this))); }

void TraitColor::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mDefault = *this;
    Trait::Create(section, entry, flags);
}

// Unlinks before freeing, because Read and Write walk mColors.
TraitColors::~TraitColors() {
    Unlink();
    delete[] mColors;
    delete[] mNames;
}

// Replaces the whole set. Null data or a count below 1 leaves it empty, with both arrays null.
// References handed out by operator() before this call are no longer valid.
void TraitColors::Set(ColorData* data, int n) {
    delete[] mColors;
    delete[] mNames;
    mCount = n > 0 && data != nullptr ? n : 0;
    mColors = mCount > 0 ? new TraitColor[mCount] : nullptr;
    mNames = mCount > 0 ? new Descriptor[mCount] : nullptr;
    for (int i = 0; i < mCount; ++i) {
        mNames[i] = data[i].entry;
        // The color must be in place before Create, which takes the current value as the default.
        mColors[i] = data[i].color;
        mColors[i].Create(mSection, data[i].entry, 0);
    }
}

// Binds the colors anew under `entry` joined with each name from mNames. Each color's present
// value becomes its default again, so a color changed since Set resets to the changed value.
void TraitColors::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    for (int i = 0; i < mCount; ++i) mColors[i].Create(section, entry + mNames[i], 0);
    Trait::Create(section, entry, flags);
}

void TraitColors::Reset() {
    for (int i = 0; i < mCount; ++i) mColors[i].Reset();
}

// Reads through the single colors; the set has no value of its own in the profile.
void TraitColors::Read() {
    for (int i = 0; i < mCount; ++i) mColors[i].Read();
}

void TraitColors::Write() const {
    for (int i = 0; i < mCount; ++i) mColors[i].Write();
}

// Linear search by entry id, where the first match wins. An id not found yields the first color,
// so the set must not be empty.
ColorAtt& TraitColors::operator()(UINT id) {
    for (int i = 0; i < mCount; ++i) {
        if (mColors[i].GetEntry().Id() == id) return mColors[i];
    }
    return mColors[0];
}
