// The trait manager: the managed traits, the profile cache, the changed
// flag and the configuration commands.
#include <foundation/trait.h>

namespace {

constexpr char kDefaultName[] = "default.cfg";

CWinApp& App() { return *AfxGetApp(); }

}  // namespace

// The new manager makes itself the one that traits reach through Trait::mManager, and it starts
// with the file name default.cfg.
TraitManager::TraitManager(WORD active) : mActive(active), mClasses(10), mTraits(10) {
    Trait::mManager = this;
    mFileName = TraitManager::GetFileName();
    mCache = new ProfileCache;
}

TraitManager::~TraitManager() {
    Trait::mManager = nullptr;
    delete mCache;
}

CString TraitManager::GetFileName() { return kDefaultName; }

// Null and the empty string both mean that no file is named; AskSave and Save then turn to SaveAs.
void TraitManager::SetFileName(const char* name) { mFileName = name != nullptr ? name : ""; }

// ---- profile values ---------------------------------------------------------------------

UINT TraitManager::GetProfileInt(const char* section, const char* entry, int nDefault) {
    if (!IsActive()) return App().GetProfileInt(section, entry, nDefault);
    CString text;
    // Lookup serves only to tell whether the entry is cached; its text is ignored and GetInt
    // delivers the number.
    if (mCache->Lookup(section, entry, text)) return static_cast<UINT>(mCache->GetInt(section, entry, nDefault));
    UINT value = App().GetProfileInt(section, entry, nDefault);
    // A default returned for an absent entry is cached as well, so a later call with a different
    // default still gets the first one.
    mCache->SetInt(section, entry, static_cast<int>(value));
    return value;
}

CString TraitManager::GetProfileString(const char* section, const char* entry, const char* lpszDefault) {
    if (!IsActive()) return App().GetProfileString(section, entry, lpszDefault);
    CString text;
    if (mCache->Lookup(section, entry, text)) return text;
    text = App().GetProfileString(section, entry, lpszDefault);
    mCache->SetString(section, entry, text);
    return text;
}

// A write compares with what the file holds: an entry not yet cached is
// read first, so a value that differs from the stored one is never taken for
// "unchanged" only because the cache lacked it.
BOOL TraitManager::WriteProfileInt(const char* section, const char* entry, int value) {
    if (!IsActive()) return App().WriteProfileInt(section, entry, value);
    // An absent entry is read as 0. Writing 0 there returns TRUE and leaves mChanged alone, while
    // writing 5 sets it.
    if (!mCache->Contains(section, entry)) GetProfileInt(section, entry, 0);
    if (mCache->GetInt(section, entry, 0) == value) return TRUE;
    mChanged = 1;
    // The new value stays in the cache until Write carries it to the profile.
    return mCache->SetInt(section, entry, value);
}

BOOL TraitManager::WriteProfileString(const char* section, const char* entry, const char* value) {
    if (!IsActive()) return App().WriteProfileString(section, entry, value);
    if (!mCache->Contains(section, entry)) GetProfileString(section, entry, "");
    if (mCache->GetString(section, entry, "") == CString(value)) return TRUE;
    mChanged = 1;
    return mCache->SetString(section, entry, value);
}

// ---- the traits -----------------------------------------------------------------------------

void TraitManager::Insert(Trait* trait) {
    // Adding at the head makes Listed return the newest trait first.
    if (IsActive()) mTraits.AddHead(trait);
}

void TraitManager::Remove(Trait* trait) {
    if (!IsActive()) return;
    if (POSITION pos = mTraits.Find(trait)) mTraits.RemoveAt(pos);
}

// Returns a copy of the pointers, so a trait that inserts or removes itself while a caller loops
// does not disturb the walk. The traits are not owned and must outlive that loop.
std::vector<Trait*> TraitManager::Listed() const {
    std::vector<Trait*> traits;
    for (POSITION pos = mTraits.GetHeadPosition(); pos != nullptr;) {
        traits.push_back(static_cast<Trait*>(mTraits.GetNext(pos)));
    }
    return traits;
}

void TraitManager::Read() {
    // Cached values would otherwise answer for the old file. Unsaved writes held here are dropped
    // too, which is why New and Open call AskSave first.
    mCache->RemoveAll();
    for (Trait* trait : Listed()) trait->Read();
}

void TraitManager::Reset() {
    for (Trait* trait : Listed()) trait->Reset();
}

void TraitManager::WriteBack() {
    for (Trait* trait : Listed()) trait->Write();
}

// Stores each cached entry, including those that were merely read, and then clears the changed
// flag.
void TraitManager::Write() {
    mCache->ForEach([](const CString& section, const CString& entry, const CString& text) {
        App().WriteProfileString(section, entry, text);
    });
    mChanged = 0;
}

CRuntimeClass* TraitManager::GetRuntimeClass(UINT number) {
    // The upper bound keeps the number within a WORD, so the casts below lose nothing, and
    // excludes 0xFFFF, the schema MFC gives classes without serialization.
    if (number == 0 || number >= 0xFFFF) return nullptr;
    void* found = nullptr;
    if (mClasses.Lookup(static_cast<WORD>(number), found)) return static_cast<CRuntimeClass*>(found);
    CRuntimeClass* pClass = AfxFindRuntimeClass(
        [](const CRuntimeClass* candidate, void* context) -> BOOL {
            return candidate->m_wSchema == *static_cast<UINT*>(context);
        },
        &number);
    // Only hits are remembered; a number without a class is searched for again on the next call.
    if (pClass != nullptr) mClasses.SetAt(static_cast<WORD>(number), pClass);
    return pClass;
}

// ---- configuration commands ---------------------------------------------------------------

int TraitManager::AskSave() {
    // Traits hand over their values before mChanged is tested, so a change made in this step still
    // counts.
    WriteBack();
    // With no file name the question comes even when nothing changed. IDNO tells the callers to go
    // on without saving.
    if (!mChanged && !mFileName.IsEmpty()) return IDNO;
    int answer = DoAskSaveMessageBox();
    if (answer != IDYES) return answer;
    // A cancelled SaveAs returns IDCANCEL from here, which also stops New or Open.
    if (mFileName.IsEmpty()) return SaveAs();
    Write();
    return IDYES;
}

void TraitManager::New() {
    if (AskSave() == IDCANCEL) return;
    SetFileName(nullptr);
    Read();
}

int TraitManager::Open() {
    if (AskSave() == IDCANCEL) return IDCANCEL;
    CString name;
    if (DoOpenDialog(name) == IDCANCEL) return IDCANCEL;
    SetFileName(name);
    Read();
    return IDYES;
}

int TraitManager::Save() {
    if (mFileName.IsEmpty()) return SaveAs();
    WriteBack();
    Write();
    return IDYES;
}

int TraitManager::SaveAs() {
    CString name;
    if (DoSaveAsDialog(name) == IDCANCEL) return IDCANCEL;
    // The name has to change before Write, so that the values go out under the new one.
    SetFileName(name);
    WriteBack();
    Write();
    return IDYES;
}

int TraitManager::DoOpenDialog(CString& name) {
    name = kDefaultName;
    return IDYES;
}

int TraitManager::DoAskSaveMessageBox() { return IDYES; }

int TraitManager::DoSaveAsDialog(CString& name) {
    name = kDefaultName;
    return IDYES;
}
