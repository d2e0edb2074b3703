// Descriptors, traits, the registry of managers and the trait manager with
// its profile cache.
#include <foundation/trait.h>

#include <algorithm>
#include <cctype>
#include <climits>

// ---- descriptors ------------------------------------------------------------------

Descriptor& Descriptor::operator=(UINT id) {
    // Dropping the old name makes Text() load the string for the new id on its next call, rather
    // than return text kept for the previous one.
    mId = id;
    mName.Empty();
    return *this;
}

// A zero id marks the name as literal text, so Text() returns it as it is and never turns to the
// string resources.
Descriptor& Descriptor::operator=(const char* name) {
    mId = 0;
    mName = name;
    return *this;
}

const CString& Descriptor::Text() const {
    // A failed load leaves the name empty and is tried again next time.
    if (mId != 0 && mName.IsEmpty()) mName.LoadString(mId);
    return mName;
}

// The result carries the right operand's id, but its name holds at least the colon, so Text()
// finds it non-empty and never loads over it. "Window" + "Width" gives "Window:Width".
Descriptor Descriptor::operator+(const Descriptor& other) const {
    Descriptor joined(other.mId);
    joined.mName = Text() + ":" + other.Text();
    return joined;
}

// ---- the registry of managers ----------------------------------------------------------

TraitManagerPtr::~TraitManagerPtr() { delete mMap; }

// Managers are kept per application object, the current one being the key. Assigning null removes
// just that application's entry. The map holds plain pointers: neither removal nor the destructor
// deletes a manager.
TraitManagerPtr& TraitManagerPtr::operator=(TraitManager* manager) {
    void* app = AfxGetApp();
    if (manager == nullptr) {
        if (mMap != nullptr) mMap->RemoveKey(app);
        return *this;
    }
    if (mMap == nullptr) mMap = new CMapPtrToPtr(10);
    mMap->SetAt(app, manager);
    return *this;
}

TraitManager* TraitManagerPtr::Get() const {
    void* found = nullptr;
    if (mMap == nullptr || !mMap->Lookup(AfxGetApp(), found)) return nullptr;
    return static_cast<TraitManager*>(found);
}

// The current application must have a manager registered; callers test IsNull() first.
TraitManager& TraitManagerPtr::operator*() const { return *Get(); }

BOOL TraitManagerPtr::IsNull() const { return Get() == nullptr; }

// ---- traits ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(Trait, CObject)

TraitManagerPtr Trait::mManager;

// Section and entry must be set before Link, which may call Read at once, and Read looks the value
// up under these names.
void Trait::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    mSection = section;
    mEntry = entry;
    Link(flags);
}

// Non-zero flags make the trait managed: it is listed with the manager and its value read
// immediately. With no manager the flags are not even stored; with an inactive one they are
// stored, but nothing is listed or read.
void Trait::Link(WORD flags) {
    TraitManager* manager = mManager.Get();
    if (manager == nullptr) return;
    mFlags = flags;
    if (!manager->IsActive()) return;
    // A trait created again is listed once, so its destruction leaves no
    // stale entry behind.
    manager->Remove(this);
    if (mFlags != 0) {
        manager->Insert(this);
        Read();
    }
}

// Stores the last value, then takes the trait off the manager's list. TraitStream calls this from
// its own destructor, while its count and its Write still exist.
void Trait::Unlink() {
    TraitManager* manager = mManager.Get();
    if (mFlags == 0 || manager == nullptr || !manager->IsActive()) return;
    Write();
    manager->Remove(this);
}

// Without a manager the calls go to the application's profile itself, so a
// trait used before its program made one does no harm.
UINT Trait::GetProfileInt(const char* section, const char* entry, int nDefault) {
    if (mManager.IsNull()) return AfxGetApp()->GetProfileInt(section, entry, nDefault);
    return mManager->GetProfileInt(section, entry, nDefault);
}

CString Trait::GetProfileString(const char* section, const char* entry, const char* lpszDefault) {
    if (mManager.IsNull()) return AfxGetApp()->GetProfileString(section, entry, lpszDefault);
    return mManager->GetProfileString(section, entry, lpszDefault);
}

// A managed trait's write reaches the file at once (and the cache, so that
// later reads agree); an unmanaged one's is a manager write.
BOOL Trait::WriteProfileInt(const char* section, const char* entry, int value) const {
    if (mManager.IsNull()) return AfxGetApp()->WriteProfileInt(section, entry, value);
    TraitManager& manager = *mManager;
    if (mFlags == 0) return manager.WriteProfileInt(section, entry, value);
    // The cache takes the new value whether or not the profile write below succeeds; the result
    // reports the profile write alone.
    if (manager.IsActive()) manager.Cache().SetInt(section, entry, value);
    return AfxGetApp()->WriteProfileInt(section, entry, value);
}

BOOL Trait::WriteProfileString(const char* section, const char* entry, const char* value) const {
    if (mManager.IsNull()) return AfxGetApp()->WriteProfileString(section, entry, value);
    TraitManager& manager = *mManager;
    if (mFlags == 0) return manager.WriteProfileString(section, entry, value);
    if (manager.IsActive()) manager.Cache().SetString(section, entry, value);
    return AfxGetApp()->WriteProfileString(section, entry, value);
}

// ---- numbers ---------------------------------------------------------------------------

bool TraitParseInt(const char* text, int& value) {
    // On failure value is left untouched, which GetInt relies on. Text after the digits is
    // ignored, so " -12px" gives -12, while "" and "+-5" fail for want of a digit after the sign.
    if (text == nullptr) return false;
    const char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long n = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Capping at each digit keeps n from overflowing however long the text is. The cap is one
        // above INT_MAX so that INT_MIN can still be reached: "99999999999" stops at 2147483648
        // and is clamped to 2147483647, while the same digits with a minus give exactly
        // -2147483648.
        n = std::min<long long>(n * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    n = negative ? -n : n;
    value = static_cast<int>(std::clamp<long long>(n, INT_MIN, INT_MAX));
    return true;
}

// ---- the profile cache -------------------------------------------------------------------

namespace {

using EntryMap = CMapStringToPtr;

// A null section name counts as the empty one. The map returned still belongs to the cache.
EntryMap* SectionOf(const CMapStringToPtr& sections, const char* section) {
    void* found = nullptr;
    return sections.Lookup(section != nullptr ? section : "", found) ? static_cast<EntryMap*>(found) : nullptr;
}

}  // namespace

// Copies the stored text out; when the section or entry is missing, text keeps what it had.
BOOL ProfileCache::Lookup(const char* section, const char* entry, CString& text) const {
    EntryMap* entries = SectionOf(mSections, section);
    void* found = nullptr;
    if (entries == nullptr || !entries->Lookup(entry != nullptr ? entry : "", found)) return FALSE;
    text = *static_cast<CString*>(found);
    return TRUE;
}

BOOL ProfileCache::Contains(const char* section, const char* entry) const {
    CString text;
    return Lookup(section, entry, text);
}

// Text that does not start with a number counts as missing: with a default of 5, "abc" gives 5 but
// "12abc" gives 12.
int ProfileCache::GetInt(const char* section, const char* entry, int nDefault) const {
    CString text;
    int value = nDefault;
    if (!Lookup(section, entry, text) || !TraitParseInt(text, value)) return nDefault;
    return value;
}

BOOL ProfileCache::SetInt(const char* section, const char* entry, int value) {
    CString text;
    text.Format("%d", value);
    return SetString(section, entry, text);
}

// The default serves only for a missing entry; one stored as an empty string comes back empty.
CString ProfileCache::GetString(const char* section, const char* entry, const char* lpszDefault) const {
    CString text;
    if (!Lookup(section, entry, text)) return CString(lpszDefault);
    return text;
}

// The cache has two levels: section name to entry map, entry name to a heap CString. An existing
// entry is overwritten in place, so each entry has one string to free.
BOOL ProfileCache::SetString(const char* section, const char* entry, const char* text) {
    const char* sectionName = section != nullptr ? section : "";
    EntryMap* entries = SectionOf(mSections, sectionName);
    if (entries == nullptr) {
        entries = new EntryMap(10);
        mSections.SetAt(sectionName, entries);
    }
    const char* entryName = entry != nullptr ? entry : "";
    void* found = nullptr;
    if (entries->Lookup(entryName, found)) {
        *static_cast<CString*>(found) = text;
    } else {
        entries->SetAt(entryName, new CString(text));
    }
    return TRUE;
}

// The maps hold untyped pointers and free nothing they point to, so the strings go first, then
// each section's map, and last the outer map's keys, which would otherwise lead to deleted maps.
void ProfileCache::RemoveAll() {
    POSITION pos = mSections.GetStartPosition();
    while (pos != nullptr) {
        CString section;
        void* value = nullptr;
        mSections.GetNextAssoc(pos, section, value);
        EntryMap* entries = static_cast<EntryMap*>(value);
        POSITION inner = entries->GetStartPosition();
        while (inner != nullptr) {
            CString entry;
            void* text = nullptr;
            entries->GetNextAssoc(inner, entry, text);
            delete static_cast<CString*>(text);
        }
        delete entries;
    }
    mSections.RemoveAll();
}

// Entries come in hash order, not sorted or as written. The callback must not add or remove
// entries, since the walk holds positions in both maps.
void ProfileCache::ForEach(const std::function<void(const CString&, const CString&, const CString&)>& fn) const {
    POSITION pos = mSections.GetStartPosition();
    while (pos != nullptr) {
        CString section;
        void* value = nullptr;
        mSections.GetNextAssoc(pos, section, value);
        EntryMap* entries = static_cast<EntryMap*>(value);
        POSITION inner = entries->GetStartPosition();
        while (inner != nullptr) {
            CString entry;
            void* text = nullptr;
            entries->GetNextAssoc(inner, entry, text);
            fn(section, entry, *static_cast<CString*>(text));
        }
    }
}

// Counts entries across all sections by a full walk: sections with 3 and 1 entries give 4.
int ProfileCache::Count() const {
    int n = 0;
    ForEach([&n](const CString&, const CString&, const CString&) { ++n; });
    return n;
}
