// Run-time class information, the class list and diagnostic output.
#include <framework/afx.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// The class list is process-wide: classes of the program and of every
// extension library register here while their module is loaded.
std::mutex& ClassListLock() {
    // Being local to the function, the lock is built on first use and is ready even when a class
    // registers during static initialization.
    static std::mutex lock;
    return lock;
}
// Head of a list linked through m_pNextClass, newest class first. It starts as a constant null,
// before any registration can run. Hold ClassListLock while reading or changing the links.
CRuntimeClass* g_pFirstClass = nullptr;

}  // namespace

// Root of every base-class walk: its null base pointer ends the loop in IsDerivedFrom. The schema
// 0xFFFF is the value IsSerializable treats as not serializable.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext& dc) const {
    dc << "a " << GetRuntimeClass()->m_lpszClassName << " at " << static_cast<const void*>(this) << "\n";
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFF; }

// Returns null for a class that has no creation function, so callers must check the result.
CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject ? m_pfnCreateObject() : nullptr;
}

// Follows the base pointers and compares addresses, not names. A class counts as derived from
// itself; for CMenu tested against CObject, the match comes at the second step.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    if (pBaseClass == nullptr) return FALSE;
    for (const CRuntimeClass* p = this; p != nullptr; p = p->m_pBaseClass) {
        if (p == pBaseClass) return TRUE;
    }
    return FALSE;
}

// If two registered classes share a name, the one registered last is found, because it stands
// nearer the head.
CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (lpszClassName == nullptr) return nullptr;
    std::lock_guard<std::mutex> guard(ClassListLock());
    for (CRuntimeClass* p = g_pFirstClass; p != nullptr; p = p->m_pNextClass) {
        if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0) return p;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    CRuntimeClass* pClass = FromName(lpszClassName);
    return pClass ? pClass->CreateObject() : nullptr;
}

// Puts the class at the head of the list under the lock, without checking whether the name is
// already there.
AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) : m_pClass(pNewClass) {
    std::lock_guard<std::mutex> guard(ClassListLock());
    pNewClass->m_pNextClass = g_pFirstClass;
    g_pFirstClass = pNewClass;
}

AFX_CLASSINIT::~AFX_CLASSINIT() {
    // An extension library that unloads takes its classes off the list, so
    // a look-up by name never reaches into unmapped memory.
    std::lock_guard<std::mutex> guard(ClassListLock());
    // pp points at the link that leads to the current entry, so the head needs no special case.
    // Removing B from A, B, C writes C into A's m_pNextClass.
    for (CRuntimeClass** pp = &g_pFirstClass; *pp != nullptr; pp = &(*pp)->m_pNextClass) {
        if (*pp == m_pClass) {
            *pp = m_pClass->m_pNextClass;
            m_pClass->m_pNextClass = nullptr;
            break;
        }
    }
}

CRuntimeClass* AfxFindRuntimeClass(BOOL (*pfnMatch)(const CRuntimeClass*, void*), void* pContext) {
    if (pfnMatch == nullptr) return nullptr;
    std::vector<CRuntimeClass*> classes;
    {
        // The list is copied under the lock and matched after its release. std::mutex is not
        // recursive, so a callback that calls FromName would otherwise block on its own thread.
        std::lock_guard<std::mutex> guard(ClassListLock());
        for (CRuntimeClass* p = g_pFirstClass; p != nullptr; p = p->m_pNextClass) classes.push_back(p);
    }
    for (CRuntimeClass* p : classes) {
        if (pfnMatch(p, pContext)) return p;
    }
    return nullptr;
}

// A null object or a failed class test gives null; otherwise the same pointer comes back, still
// typed as CObject.
CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
    return (pObject != nullptr && pObject->IsKindOf(pClass)) ? pObject : nullptr;
}

// Writes schema, name length and name without its terminator, the order Load reads. For "CMenu"
// the length is 5 and five characters follow.
void CRuntimeClass::Store(CArchive& ar) const {
    WORD nLen = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema) << nLen;
    ar.Write(m_lpszClassName, nLen);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
    WORD wSchema = 0;
    WORD nLen = 0;
    ar >> wSchema >> nLen;
    // Class names are identifiers; anything longer is a damaged archive.
    char szClassName[64];
    // The order matters: nLen means something only if the archive is still good, and it must be
    // below 64 before Read fills the buffer. That leaves room for the terminator after a name of
    // at most 63 characters.
    if (!ar.IsOK() || nLen >= sizeof(szClassName) || ar.Read(szClassName, nLen) != nLen) {
        ar.SetError(CArchiveException::badClass);
        return nullptr;
    }
    szClassName[nLen] = '\0';
    // The schema is reported but not compared here. An intact record with an unregistered name
    // returns null without setting an archive error.
    if (pwSchemaNum) *pwSchemaNum = wSchema;
    return FromName(szClassName);
}

CDumpContext afxDump;

CDumpContext::CDumpContext(CFile* pFile) : m_pFile(pFile) {}

// Without a file the text goes to the debugger. The formatted overloads also end here, so this
// choice covers them too.
CDumpContext& CDumpContext::operator<<(LPCSTR lpsz) {
    if (lpsz == nullptr) lpsz = "(NULL)";
    if (m_pFile) {
        m_pFile->Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
    } else {
        OutputDebugStringA(lpsz);
    }
    return *this;
}

namespace {
template <class T>
CDumpContext& DumpFormatted(CDumpContext& dc, const char* fmt, T value) {
    char buf[64];
    // Longer results are cut to 63 characters plus the terminator, which a very large double
    // printed with %f can reach.
    std::snprintf(buf, sizeof(buf), fmt, value);
    return dc << static_cast<LPCSTR>(buf);
}
}  // namespace

CDumpContext& CDumpContext::operator<<(const void* lp) { return DumpFormatted(*this, "$%p", lp); }
CDumpContext& CDumpContext::operator<<(const CObject* pOb) {
    if (pOb == nullptr) return *this << "NULL";
    // Dump is virtual, so the object's own class decides what is written.
    pOb->Dump(*this);
    return *this;
}
CDumpContext& CDumpContext::operator<<(const CObject& ob) { return *this << &ob; }
CDumpContext& CDumpContext::operator<<(BYTE by) { return DumpFormatted(*this, "%u", static_cast<unsigned>(by)); }
CDumpContext& CDumpContext::operator<<(WORD w) { return DumpFormatted(*this, "%u", static_cast<unsigned>(w)); }
CDumpContext& CDumpContext::operator<<(UINT u) { return DumpFormatted(*this, "%u", u); }
CDumpContext& CDumpContext::operator<<(LONG l) { return DumpFormatted(*this, "%d", l); }
CDumpContext& CDumpContext::operator<<(double d) { return DumpFormatted(*this, "%f", d); }

// Prints rows of nWidth bytes, each led by lpszLine; 20 bytes at width 16 give a row of 16 and a
// row of 4. nWidth must be above zero, or the outer loop would not advance.
void CDumpContext::HexDump(LPCSTR lpszLine, BYTE* pby, int nBytes, int nWidth) {
    for (int i = 0; i < nBytes; i += nWidth) {
        *this << lpszLine;
        for (int j = i; j < nBytes && j < i + nWidth; ++j) DumpFormatted(*this, " %02X", static_cast<unsigned>(pby[j]));
        *this << "\n";
    }
}

void CDumpContext::Flush() {
    if (m_pFile) m_pFile->Flush();
}
