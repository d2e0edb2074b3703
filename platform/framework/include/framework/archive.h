// Binary serialisation of values and objects over a CFile.
//
// Numbers are little-endian with Windows sizes; a string is its length (one
// byte below 255, else 0xFF and a WORD below 0xFFFF, else 0xFFFF and a DWORD)
// and its characters. An object pointer is written as a tag: 0 for null, a
// back-reference to an object or class already in the archive, or a new
// class (0xFFFF, schema WORD, name length WORD, name) followed by the
// object's own Serialize.
//
// Nothing is thrown: the first failure (end of file, unknown class, bad
// schema, bad reference, a write that failed) is kept in GetError() and
// every later read gives zeros, so a loader checks once at the end.
#pragma once

#include <framework/cstring.h>
#include <framework/exception.h>
#include <framework/file.h>
#include <framework/object.h>

#include <unordered_map>
#include <vector>

class CDocument;

class AFX_EXPORT CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_nBufPos >= m_nBufFill; }
    CFile* GetFile() const { return m_pFile; }

    // CArchiveException cause of the first failure, or none.
    int GetError() const { return m_nError; }
    BOOL IsOK() const { return m_nError == CArchiveException::none; }
    void SetError(int nCause);

    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void Flush();
    void Close();
    void Abort();

    // Text lines: WriteString writes the text as it is; ReadString reads up to
    // LF (the CR LF or LF is dropped from a CString, kept as LF in a buffer).
    void WriteString(LPCSTR lpsz);
    LPSTR ReadString(LPSTR lpsz, UINT nMax);
    BOOL ReadString(CString& rString);

    void WriteObject(const CObject* pOb);
    // Reads an object; with pClassRefRequested the object must be of that class.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    void SerializeClass(const CRuntimeClass* pClassRef);

    void WriteCount(DWORD_PTR dwCount);
    DWORD_PTR ReadCount();

    CArchive& operator<<(BYTE by) { Write(&by, 1); return *this; }
    CArchive& operator<<(char ch) { Write(&ch, 1); return *this; }
    CArchive& operator<<(bool b) { BYTE by = b ? 1 : 0; Write(&by, 1); return *this; }
    CArchive& operator<<(WORD w) { Write(&w, 2); return *this; }
    CArchive& operator<<(SHORT w) { Write(&w, 2); return *this; }
    CArchive& operator<<(LONG l) { Write(&l, 4); return *this; }
    CArchive& operator<<(DWORD dw) { Write(&dw, 4); return *this; }
    CArchive& operator<<(float f) { Write(&f, 4); return *this; }
    CArchive& operator<<(double d) { Write(&d, 8); return *this; }
    CArchive& operator<<(LONGLONG ll) { Write(&ll, 8); return *this; }
    CArchive& operator<<(ULONGLONG ull) { Write(&ull, 8); return *this; }
    CArchive& operator<<(const CString& s);
    CArchive& operator<<(LPCSTR lpsz) { return *this << CString(lpsz); }
    CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }

    CArchive& operator>>(BYTE& by) { ReadExact(&by, 1); return *this; }
    CArchive& operator>>(char& ch) { ReadExact(&ch, 1); return *this; }
    CArchive& operator>>(bool& b) { BYTE by = 0; ReadExact(&by, 1); b = by != 0; return *this; }
    CArchive& operator>>(WORD& w) { ReadExact(&w, 2); return *this; }
    CArchive& operator>>(SHORT& w) { ReadExact(&w, 2); return *this; }
    CArchive& operator>>(LONG& l) { ReadExact(&l, 4); return *this; }
    CArchive& operator>>(DWORD& dw) { ReadExact(&dw, 4); return *this; }
    CArchive& operator>>(float& f) { ReadExact(&f, 4); return *this; }
    CArchive& operator>>(double& d) { ReadExact(&d, 8); return *this; }
    CArchive& operator>>(LONGLONG& ll) { ReadExact(&ll, 8); return *this; }
    CArchive& operator>>(ULONGLONG& ull) { ReadExact(&ull, 8); return *this; }
    CArchive& operator>>(CString& s);
    CArchive& operator>>(CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }
    CArchive& operator>>(const CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }

    CDocument* m_pDocument = nullptr;

private:
    void ReadExact(void* lpBuf, UINT nCount);
    BOOL FillBuffer();
    void MapObject(const void* p);
    BOOL IsClassIndex(DWORD nIndex) const;

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    size_t m_nBufPos = 0;
    size_t m_nBufFill = 0;
    int m_nError = CArchiveException::none;
    UINT m_nObjectSchema = static_cast<UINT>(-1);
    BOOL m_bClosed = FALSE;
    // Storing: object or class -> its index; loading: index -> object or class.
    std::unordered_map<const void*, DWORD> m_storeMap;
    std::vector<const void*> m_loadArray;
    std::vector<DWORD> m_loadClasses;  // indexes in m_loadArray that are classes, ascending
};

// int and UINT are LONG and DWORD here, so they need no overloads of their own.
AFX_EXPORT CArchive& operator<<(CArchive& ar, SIZE size);
AFX_EXPORT CArchive& operator<<(CArchive& ar, POINT point);
AFX_EXPORT CArchive& operator<<(CArchive& ar, const RECT& rect);
AFX_EXPORT CArchive& operator>>(CArchive& ar, SIZE& size);
AFX_EXPORT CArchive& operator>>(CArchive& ar, POINT& point);
AFX_EXPORT CArchive& operator>>(CArchive& ar, RECT& rect);
