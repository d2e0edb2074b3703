// Typed settings that know their place in the application's profile
// ("traits"), and the manager that keeps one application's configuration:
// the managed traits, a cache of every profile value read or written
// through it, a changed flag, a file name and New/Open/Save/Save As with the
// question to save. The dialogs are overridable; the base answers them
// without a user interface (CTVTraitManager gives the real ones).
#pragma once

#include <framework/afxwin.h>

#include <functional>
#include <vector>

class TraitManager;
class ProfileCache;

// A section or entry name: a literal text, or a string id whose text is
// loaded from the resource chain on first use.
class AFX_EXT_CLASS Descriptor {
public:
    Descriptor() = default;
    Descriptor(UINT id) : mId(id) {}
    Descriptor(const char* name) : mName(name) {}
    Descriptor(const Descriptor&) = default;

    Descriptor& operator=(UINT id);
    Descriptor& operator=(const char* name);
    Descriptor& operator=(const Descriptor&) = default;

    operator const char*() const { return Text(); }
    operator const CString&() const { return Text(); }
    operator UINT() const { return mId; }

    // "a:b": the text of this, a colon, the text of the other; the other's id.
    Descriptor operator+(const Descriptor& other) const;
    Descriptor operator+(const CString& text) const { return *this + Descriptor(static_cast<LPCSTR>(text)); }
    Descriptor operator+(const char* text) const { return *this + Descriptor(text); }
    Descriptor operator+(UINT id) const { return *this + Descriptor(id); }

    const CString& Text() const;
    UINT Id() const { return mId; }

private:
    UINT mId = 0;
    mutable CString mName;
};

// The process's registry of managers, one per application object.
class AFX_EXT_CLASS TraitManagerPtr {
public:
    TraitManagerPtr() = default;
    ~TraitManagerPtr();
    TraitManagerPtr(const TraitManagerPtr&) = delete;
    TraitManagerPtr& operator=(const TraitManagerPtr&) = delete;

    // Registers the manager for the current application (null removes it).
    TraitManagerPtr& operator=(TraitManager* manager);
    TraitManager& operator*() const;
    TraitManager* operator->() const { return &**this; }
    BOOL IsNull() const;
    TraitManager* Get() const;

private:
    CMapPtrToPtr* mMap = nullptr;
};

class AFX_EXT_CLASS Trait : public CObject {
    DECLARE_DYNAMIC(Trait)
public:
    ~Trait() override = default;

    virtual void Assign(const Trait&) {}
    virtual void Reset() = 0;
    virtual void Read() = 0;
    virtual void Write() const = 0;
    // Keeps the names and links the trait; derived Creates call it last.
    virtual void Create(const Descriptor& section, const Descriptor& entry, WORD flags) = 0;

    const Descriptor& GetSection() const { return mSection; }
    const Descriptor& GetEntry() const { return mEntry; }
    static TraitManager& GetManager() { return *mManager; }
    BOOL IsManaged() const { return mFlags != 0; }
    BOOL IsAlwaysSave() const { return mFlags != 0; }

    static TraitManagerPtr mManager;

protected:
    Trait() = default;
    Trait(const Trait&) : CObject() {}
    Trait& operator=(const Trait&) { return *this; }

    WORD Flags() const { return mFlags; }
    void Link(WORD flags);
    void Unlink();
    UINT GetProfileInt(const char* section, const char* entry, int nDefault);
    CString GetProfileString(const char* section, const char* entry, const char* lpszDefault);
    BOOL WriteProfileInt(const char* section, const char* entry, int value) const;
    BOOL WriteProfileString(const char* section, const char* entry, const char* value) const;

    WORD mFlags = 0;
    Descriptor mSection;
    Descriptor mEntry;
};

class AFX_EXT_CLASS TraitManager {
public:
    explicit TraitManager(WORD active = 1);
    virtual ~TraitManager();
    TraitManager(const TraitManager&) = delete;
    TraitManager& operator=(const TraitManager&) = delete;

    // Answers: 6 done, 7 nothing to save, 2 cancelled.
    virtual void New();
    virtual int Open();
    virtual int AskSave();
    virtual int SaveAs();
    virtual int Save();
    virtual CString GetFileName();
    virtual void SetFileName(const char* name);
    virtual BOOL IsChanged() { return mChanged; }
    virtual void SetChanged() { mChanged = 1; }
    BOOL IsActive() const { return mActive != 0; }

    // The application's profile calls, through the cache while active.
    UINT GetProfileInt(const char* section, const char* entry, int nDefault);
    CString GetProfileString(const char* section, const char* entry, const char* lpszDefault);
    BOOL WriteProfileInt(const char* section, const char* entry, int value);
    BOOL WriteProfileString(const char* section, const char* entry, const char* value);

    // The run-time class whose schema number is `number`; null for none.
    CRuntimeClass* GetRuntimeClass(UINT number);

    // For the traits' own calls and for tests.
    ProfileCache& Cache() { return *mCache; }
    const CString& FileName() const { return mFileName; }
    int TraitCount() const { return static_cast<int>(mTraits.GetCount()); }

protected:
    void Read();
    void Reset();
    void WriteBack();
    void Write();
    // Dialog answers: 2 cancelled, anything else goes on.
    virtual int DoOpenDialog(CString& name);
    virtual int DoAskSaveMessageBox();
    virtual int DoSaveAsDialog(CString& name);

    BOOL mChanged = 0;
    CString mFileName;
    ProfileCache* mCache = nullptr;
    WORD mActive = 1;
    CMapWordToPtr mClasses;
    CPtrList mTraits;

private:
    friend class Trait;
    void Insert(Trait* trait);
    void Remove(Trait* trait);
    // The traits now listed, newest first: a trait's Read or Write may list
    // temporaries of its own while the list is walked.
    std::vector<Trait*> Listed() const;
};

// The manager's copy of the profile: section -> entry -> text, names
// compared exactly.
class AFX_EXT_CLASS ProfileCache {
public:
    ProfileCache() = default;
    ~ProfileCache() { RemoveAll(); }
    ProfileCache(const ProfileCache&) = delete;
    ProfileCache& operator=(const ProfileCache&) = delete;

    BOOL Lookup(const char* section, const char* entry, CString& text) const;
    BOOL Contains(const char* section, const char* entry) const;
    int GetInt(const char* section, const char* entry, int nDefault) const;
    BOOL SetInt(const char* section, const char* entry, int value);
    CString GetString(const char* section, const char* entry, const char* lpszDefault) const;
    BOOL SetString(const char* section, const char* entry, const char* text);
    void RemoveAll();

    // Every cached value, section by section, in the maps' own order.
    void ForEach(const std::function<void(const CString&, const CString&, const CString&)>& fn) const;
    int Count() const;

private:
    CMapStringToPtr mSections;
};

// A signed decimal as a text stream reads it: blanks skipped, a sign, the
// digits up to the first other character. False when there are none.
AFX_EXT_CLASS bool TraitParseInt(const char* text, int& value);
