// Trait streams: a list of traits under one entry, each element with its
// class number, the count under "E:Number".
#include <foundation/traitstream.h>

namespace {

bool ManagerActive() { return !Trait::mManager.IsNull() && Trait::mManager->IsActive(); }

}  // namespace

TraitStream& TraitStream::operator=(const TraitStream& other) {
    mElementClass = other.mElementClass;
    mCount = other.mCount;
    return *this;
}

TraitStream::~TraitStream() { Unlink(); }

void TraitStream::Create(const Descriptor& section, const Descriptor& entry, WORD flags) {
    Trait::Create(section, entry, flags);
}

// A count no stream stores (a damaged file) would make Load walk billions
// of entries: it is taken as damaged and cut to the largest one kept.
void TraitStream::Read() {
    const int count = static_cast<int>(GetProfileInt(mSection, mEntry + "Number", 0));
    mCount = count < 0 ? 0 : count > kMaxElements ? kMaxElements : count;
}

void TraitStream::Write() const {
    TraitInt count;
    count.Create(mSection, mEntry + "Number", 1);
    count = mCount;
}

CString TraitStream::ElementName(int n) const {
    CString name;
    name.Format("%s%d", static_cast<const char*>(mEntry), n);
    return name;
}

// Read only, and a missing number is not cached: writing it back, or saving
// it with the cache, would add an entry for every index a damaged count names.
UINT TraitStream::ClassNumber(const char* entry) {
    TraitManager* manager = Trait::mManager.Get();
    if (manager != nullptr && manager->IsActive() && manager->Cache().Contains(mSection, entry)) {
        return static_cast<UINT>(manager->Cache().GetInt(mSection, entry, 0));
    }
    return AfxGetApp()->GetProfileInt(mSection, entry, 0);
}

// ---- input -----------------------------------------------------------------------------

TraitIStream& TraitIStream::operator=(const TraitIStream& other) {
    TraitStream::operator=(other);
    mCursor = other.mCursor;
    return *this;
}

void TraitIStream::Reset() {
    TraitStream::Reset();
    mCursor = 1;
}

void TraitIStream::Read() {
    TraitStream::Read();
    mCursor = 1;
}

Trait* TraitIStream::Next() {
    Trait* element = nullptr;
    Load(element);
    return element;
}

void TraitIStream::Load(Trait*& element) {
    element = nullptr;
    while (mCursor <= mCount) {
        const Descriptor name(static_cast<const char*>(ElementName(mCursor)));
        ++mCursor;
        const UINT number = ClassNumber(name + "CLSID");
        if (number == 0 || Trait::mManager.IsNull()) continue;
        CRuntimeClass* pClass = Trait::mManager->GetRuntimeClass(number);
        if (pClass == nullptr) continue;
        CObject* object = pClass->CreateObject();
        if (object == nullptr) continue;
        if (!object->IsKindOf(RUNTIME_CLASS(Trait)) ||
            (mElementClass != nullptr && !object->IsKindOf(mElementClass))) {
            delete object;
            continue;
        }
        Trait* made = static_cast<Trait*>(object);
        made->Create(mSection, name, 1);
        element = made;
        return;
    }
}

// ---- output ----------------------------------------------------------------------------

bool TraitOStream::Put(Trait*& element) {
    Trait* before = element;
    Store(element);
    return before != nullptr && element == nullptr;
}

// An element the stream cannot keep (wrong class, no dynamic creation, no
// active manager to store it) stays with the caller and is not counted.
void TraitOStream::Store(Trait*& element) {
    if (element == nullptr || !ManagerActive()) return;
    CRuntimeClass* pClass = element->GetRuntimeClass();
    if (mElementClass != nullptr && !element->IsKindOf(mElementClass)) return;
    CObject* object = pClass->CreateObject();
    if (object == nullptr) return;
    if (!object->IsKindOf(RUNTIME_CLASS(Trait))) {
        delete object;
        return;
    }
    ++mCount;
    const Descriptor name(static_cast<const char*>(ElementName(mCount)));
    TraitInt number;
    number.Create(mSection, name + "CLSID", 1);
    number = static_cast<int>(pClass->m_wSchema);
    Trait* copy = static_cast<Trait*>(object);
    copy->Create(mSection, name, 1);
    copy->Assign(*element);
    delete copy;
    delete element;
    element = nullptr;
}
