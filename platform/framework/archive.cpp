// CArchive: buffered binary serialisation with object and class references.
#include <framework/afx.h>

namespace {

// An object or class reference starts with one WORD: 0 is null, 1 to 0x7FFE an object index,
// 0x7FFF announces a DWORD tag, 0x8000 plus an index is a known class and 0xFFFF a new class.
constexpr WORD wNullTag = 0;
constexpr WORD wNewClassTag = 0xFFFF;
constexpr WORD wClassTag = 0x8000;
constexpr WORD wBigObjectTag = 0x7FFF;
constexpr DWORD dwBigClassTag = 0x80000000;
// Keeps indexes well below bit 31, which marks a class in a DWORD tag.
constexpr DWORD nMaxMapCount = 0x3FFFFFFE;

}  // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*) : m_pFile(pFile), m_nMode(nMode) {
    // Small or negative sizes are raised to 128 bytes, so the buffer always has room and the copy
    // loops can advance.
    m_buffer.resize(static_cast<size_t>(nBufSize < 128 ? 128 : nBufSize));
    m_loadArray.push_back(nullptr);  // index 0 is the null tag
}

// Only a storing archive is flushed here. A loading one leaves the file where read-ahead put it
// unless Flush or Close was called first.
CArchive::~CArchive() {
    if (!m_bClosed && IsStoring() && (m_nMode & bNoFlushOnDelete) == 0) Flush();
}

// The first error wins, so a follow-up failure cannot hide its cause. Once an error is set, Read
// and Write do nothing.
void CArchive::SetError(int nCause) {
    if (m_nError == CArchiveException::none) m_nError = nCause;
}

UINT CArchive::GetObjectSchema() {
    // Asked once per object: a second call answers "no schema".
    UINT n = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return n;
}

// Overwrites the whole buffer, so it may be called only when everything in it has been consumed.
// FALSE means no file, or no more bytes.
BOOL CArchive::FillBuffer() {
    if (m_pFile == nullptr) return FALSE;
    UINT n = m_pFile->Read(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_nBufPos = 0;
    m_nBufFill = n;
    return n > 0;
}

// Returns fewer bytes than asked at the end of the file without setting an error; ReadExact is the
// variant that treats this as a failure. With 28 bytes left in the buffer, a read of 50 copies 28,
// refills and copies 22.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
    if (!IsLoading()) {
        SetError(CArchiveException::writeOnly);
        return 0;
    }
    if (m_nError != CArchiveException::none) return 0;
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT nDone = 0;
    while (nDone < nMax) {
        if (m_nBufPos >= m_nBufFill && !FillBuffer()) break;
        size_t n = std::min<size_t>(nMax - nDone, m_nBufFill - m_nBufPos);
        std::memcpy(p + nDone, m_buffer.data() + m_nBufPos, n);
        m_nBufPos += n;
        nDone += static_cast<UINT>(n);
    }
    return nDone;
}

void CArchive::ReadExact(void* lpBuf, UINT nCount) {
    UINT n = Read(lpBuf, nCount);
    if (n < nCount) {
        // The missing part is zeroed so callers never work on uninitialised bytes. If Read already
        // set an error, SetError keeps that one.
        std::memset(static_cast<BYTE*>(lpBuf) + n, 0, nCount - n);
        SetError(CArchiveException::endOfFile);
    }
}

void CArchive::Write(const void* lpBuf, UINT nMax) {
    if (IsLoading()) {
        SetError(CArchiveException::readOnly);
        return;
    }
    if (m_nError != CArchiveException::none || nMax == 0) return;
    const BYTE* p = static_cast<const BYTE*>(lpBuf);
    while (nMax > 0) {
        // A full buffer is written out only when more data arrives, so an exactly filled one waits
        // for the next Write or Flush.
        if (m_nBufFill >= m_buffer.size()) Flush();
        // Flush may have failed, and the rest of the data must then not be taken in.
        if (m_nError != CArchiveException::none) return;
        size_t n = std::min<size_t>(nMax, m_buffer.size() - m_nBufFill);
        std::memcpy(m_buffer.data() + m_nBufFill, p, n);
        m_nBufFill += n;
        p += n;
        nMax -= static_cast<UINT>(n);
    }
}

// Works in both directions: a storing archive writes out its buffer, a loading one moves the file
// back over bytes it has not handed out. With 128 bytes read and 100 consumed, the file seeks back
// 28.
void CArchive::Flush() {
    if (IsLoading()) {
        // Give back what was read ahead so the file is where the reader is.
        if (m_pFile && m_nBufFill > m_nBufPos) m_pFile->Seek(-static_cast<LONGLONG>(m_nBufFill - m_nBufPos), CFile::current);
        m_nBufPos = m_nBufFill = 0;
        return;
    }
    if (m_nBufFill > 0 && m_pFile != nullptr) {
        if (!m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_nBufFill))) SetError(CArchiveException::genericException);
    }
    // Emptied even after a failed write, so Write has room again and the same bytes are not sent
    // twice.
    m_nBufFill = 0;
    if (m_pFile) m_pFile->Flush();
}

// A write error can still appear here, so the error state is worth checking afterwards. The file
// is only let go, neither closed nor deleted, and a second call does nothing.
void CArchive::Close() {
    if (m_bClosed) return;
    Flush();
    m_bClosed = TRUE;
    m_pFile = nullptr;
}

// Unlike Close, drops the buffered bytes without writing them or moving the file.
void CArchive::Abort() {
    m_nBufFill = m_nBufPos = 0;
    m_bClosed = TRUE;
    m_pFile = nullptr;
}

// Writes the bare characters with no length or terminator, so a reader relies on line breaks the
// caller writes itself.
void CArchive::WriteString(LPCSTR lpsz) {
    if (lpsz) Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// Reads one line of at most nMax - 1 characters and keeps its '\n', so a blank line differs from
// the end of the data, which gives null. The rest of a longer line stays for the next call: with
// nMax 4, "abcdef" comes back as "abc" and "def".
LPSTR CArchive::ReadString(LPSTR lpsz, UINT nMax) {
    if (lpsz == nullptr || nMax == 0) return nullptr;
    UINT n = 0;
    while (n + 1 < nMax) {
        char ch = 0;
        if (Read(&ch, 1) != 1) break;
        // Drops every carriage return, wherever it stands in the line.
        if (ch == '\r') continue;
        lpsz[n++] = ch;
        if (ch == '\n') break;
    }
    lpsz[n] = '\0';
    return n ? lpsz : nullptr;
}

// Unlike the buffer version, this removes the line end and drops a '\r' only at the end of the
// line. An empty line gives TRUE with an empty string; FALSE means that nothing could be read.
BOOL CArchive::ReadString(CString& rString) {
    rString.Empty();
    std::string line;
    char ch = 0;
    BOOL bAny = FALSE;
    while (Read(&ch, 1) == 1) {
        bAny = TRUE;
        if (ch == '\n') break;
        line += ch;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    rString = CString(line.data(), static_cast<int>(line.size()));
    return bAny;
}

void CArchive::WriteCount(DWORD_PTR dwCount) {
    // 0xFFFF is the marker for the long form, so a count of 65535 itself must already be stored as
    // marker plus DWORD.
    if (dwCount < 0xFFFF) {
        *this << static_cast<WORD>(dwCount);
    } else {
        *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(dwCount);
    }
}

DWORD_PTR CArchive::ReadCount() {
    WORD wCount = 0;
    *this >> wCount;
    if (wCount != 0xFFFF) return wCount;
    DWORD dwCount = 0;
    *this >> dwCount;
    return dwCount;
}

// The length grows in steps: one byte up to 254, then 0xFF and a WORD up to 65534, then 0xFF,
// 0xFFFF and a DWORD. A length of 300 is stored as 0xFF followed by the word 300.
CArchive& CArchive::operator<<(const CString& s) {
    DWORD nLen = static_cast<DWORD>(s.GetLength());
    if (nLen < 0xFF) {
        *this << static_cast<BYTE>(nLen);
    } else if (nLen < 0xFFFF) {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(nLen);
    } else {
        *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << nLen;
    }
    Write(static_cast<LPCSTR>(s), nLen);
    return *this;
}

CArchive& CArchive::operator>>(CString& s) {
    s.Empty();
    BYTE bLen = 0;
    *this >> bLen;
    DWORD nLen = bLen;
    if (bLen == 0xFF) {
        WORD wLen = 0;
        *this >> wLen;
        nLen = wLen;
        if (wLen == 0xFFFF) *this >> nLen;
    }
    // Read in pieces: a damaged length ends at the end of the archive
    // instead of allocating what it claims.
    std::string text;
    char chunk[4096];
    while (nLen > 0 && IsOK()) {
        UINT n = std::min<DWORD>(nLen, sizeof(chunk));
        ReadExact(chunk, n);
        // ReadExact has padded a short piece with zeros, so it must not be appended.
        if (!IsOK()) break;
        text.append(chunk, n);
        nLen -= n;
    }
    // On any error the string stays empty, with no partial text handed out.
    if (IsOK()) s = CString(text.data(), static_cast<int>(text.size()));
    return *this;
}

// Both directions must number entries alike, because the archive holds only indexes. Storing
// starts at size + 1 = 1, and loading also starts at 1 since slot 0 is taken. Classes and objects
// share the numbering: the first object has class 1 and index 2, and a second of that class gets
// tag 0x8001 and index 3.
void CArchive::MapObject(const void* p) {
    if (IsStoring()) {
        DWORD nIndex = static_cast<DWORD>(m_storeMap.size()) + 1;
        m_storeMap.emplace(p, nIndex);
    } else {
        m_loadArray.push_back(p);
    }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
    // A schema of 0xFFFF marks a class that cannot be serialised.
    if (pClassRef == nullptr || pClassRef->m_wSchema == 0xFFFF) {
        SetError(CArchiveException::badClass);
        return;
    }
    auto it = m_storeMap.find(pClassRef);
    if (it != m_storeMap.end()) {
        // The limit keeps short tags clear of the special values: the largest index, 0x7FFE, gives
        // class tag 0xFFFE, just below the new-class tag.
        if (it->second < wBigObjectTag) {
            *this << static_cast<WORD>(wClassTag | it->second);
        } else {
            *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | it->second);
        }
        return;
    }
    *this << wNewClassTag;
    pClassRef->Store(*this);
    // Takes its index after the class record is written, matching the point where ReadClass adds
    // the class.
    MapObject(pClassRef);
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
    if (IsStoring()) {
        WriteClass(pClassRef);
    } else {
        ReadClass(pClassRef);
    }
}

void CArchive::WriteObject(const CObject* pOb) {
    if (pOb == nullptr) {
        *this << wNullTag;
        return;
    }
    // Objects are recognised by address, so one reached by several pointers is stored once and
    // afterwards only as its index.
    auto it = m_storeMap.find(pOb);
    if (it != m_storeMap.end()) {
        if (it->second < wBigObjectTag) {
            *this << static_cast<WORD>(it->second);
        } else {
            *this << wBigObjectTag << it->second;
        }
        return;
    }
    CRuntimeClass* pClass = pOb->GetRuntimeClass();
    WriteClass(pClass);
    if (!IsOK()) return;
    if (m_storeMap.size() >= nMaxMapCount) {
        SetError(CArchiveException::badIndex);
        return;
    }
    // Mapped before Serialize, so a reference back to this object from its own members writes an
    // index instead of recursing without end.
    MapObject(pOb);
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Has three outcomes: a class, null with the object tag in pObTag for the caller to resolve, or
// null with an error set. Callers therefore check the error state before using the tag.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
    if (pSchema) *pSchema = static_cast<UINT>(-1);
    if (pObTag) *pObTag = 0;
    WORD wTag = 0;
    *this >> wTag;
    if (!IsOK()) return nullptr;
    DWORD obTag = wTag;
    if (wTag == wBigObjectTag) {
        *this >> obTag;
        if (!IsOK()) return nullptr;
    } else if (wTag != wNewClassTag && (wTag & wClassTag)) {
        // Widens a short class tag to the long form, so 0x8001 becomes 0x80000001 and one test
        // below covers both sizes.
        obTag = dwBigClassTag | (wTag & ~wClassTag);
    }

    CRuntimeClass* pClass = nullptr;
    if (wTag == wNewClassTag) {
        UINT nSchema = 0;
        pClass = CRuntimeClass::Load(*this, &nSchema);
        if (pClass == nullptr) {
            SetError(CArchiveException::badClass);
            return nullptr;
        }
        UINT nOwnSchema = pClass->m_wSchema & ~VERSIONABLE_SCHEMA;
        // A class without the versionable flag must match the stored schema exactly; a versionable
        // one accepts any number and gets it through pSchema.
        if (pClass->m_wSchema == 0xFFFF || ((pClass->m_wSchema & VERSIONABLE_SCHEMA) == 0 && nOwnSchema != nSchema)) {
            SetError(CArchiveException::badSchema);
            return nullptr;
        }
        if (m_loadArray.size() >= nMaxMapCount) {
            SetError(CArchiveException::badIndex);
            return nullptr;
        }
        m_loadArray.push_back(pClass);
        // Indexes only grow, so this list stays sorted, as the binary search in IsClassIndex
        // needs.
        m_loadClasses.push_back(static_cast<DWORD>(m_loadArray.size() - 1));
        if (pSchema) *pSchema = nSchema;
    } else if (obTag & dwBigClassTag) {
        DWORD nIndex = obTag & ~dwBigClassTag;
        // The index comes from the archive and could name an object or lie past the end. Only
        // slots known to hold classes may be cast to CRuntimeClass.
        if (!IsClassIndex(nIndex)) {
            SetError(CArchiveException::badIndex);
            return nullptr;
        }
        pClass = const_cast<CRuntimeClass*>(static_cast<const CRuntimeClass*>(m_loadArray[nIndex]));
        if (pSchema) *pSchema = pClass->m_wSchema & ~VERSIONABLE_SCHEMA;
    } else {
        // An object reference (or null): the caller resolves it.
        if (pObTag) *pObTag = obTag;
        // A caller that passes no pObTag accepts nothing but a class, so even a null tag is an
        // error for it.
        if (pObTag == nullptr) SetError(CArchiveException::badClass);
        return nullptr;
    }
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested)) {
        SetError(CArchiveException::badClass);
        return nullptr;
    }
    return pClass;
}

BOOL CArchive::IsClassIndex(DWORD nIndex) const {
    return std::binary_search(m_loadClasses.begin(), m_loadClasses.end(), nIndex);
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
    UINT nSchema = 0;
    DWORD obTag = 0;
    // No class is requested here, because the tag may refer to an object already loaded. The type
    // is checked below for either case.
    CRuntimeClass* pClass = ReadClass(nullptr, &nSchema, &obTag);
    if (!IsOK()) return nullptr;
    if (pClass == nullptr) {
        if (obTag == wNullTag) return nullptr;
        // Rejects indexes past the table and those of classes, which must not be cast to CObject.
        if (obTag >= m_loadArray.size() || IsClassIndex(obTag)) {
            SetError(CArchiveException::badIndex);
            return nullptr;
        }
        CObject* pOb = const_cast<CObject*>(static_cast<const CObject*>(m_loadArray[obTag]));
        if (pClassRefRequested && !pOb->IsKindOf(pClassRefRequested)) {
            SetError(CArchiveException::badClass);
            return nullptr;
        }
        return pOb;
    }
    if (pClassRefRequested && !pClass->IsDerivedFrom(pClassRefRequested)) {
        SetError(CArchiveException::badClass);
        return nullptr;
    }
    CObject* pOb = pClass->CreateObject();
    if (pOb == nullptr) {
        SetError(CArchiveException::badClass);
        return nullptr;
    }
    if (m_loadArray.size() >= nMaxMapCount) {
        delete pOb;
        SetError(CArchiveException::badIndex);
        return nullptr;
    }
    // Mapped before Serialize so that members pointing back to this object find it, at the same
    // index as when storing.
    MapObject(pOb);
    // Serialize may read nested objects that set their own schema, so the outer value is put back
    // afterwards.
    UINT nSavedSchema = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    pOb->Serialize(*this);
    m_nObjectSchema = nSavedSchema;
    // The object is returned even if Serialize ended in an error, so callers must check the
    // archive's state as well as the pointer.
    return pOb;
}

// The field order in these operators is the stored format, so each pair must list its fields
// alike.
CArchive& operator<<(CArchive& ar, SIZE size) { return ar << size.cx << size.cy; }
CArchive& operator<<(CArchive& ar, POINT point) { return ar << point.x << point.y; }
CArchive& operator<<(CArchive& ar, const RECT& rect) { return ar << rect.left << rect.top << rect.right << rect.bottom; }
CArchive& operator>>(CArchive& ar, SIZE& size) { return ar >> size.cx >> size.cy; }
CArchive& operator>>(CArchive& ar, POINT& point) { return ar >> point.x >> point.y; }
CArchive& operator>>(CArchive& ar, RECT& rect) { return ar >> rect.left >> rect.top >> rect.right >> rect.bottom; }
