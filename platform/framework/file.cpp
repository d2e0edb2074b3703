// CFile: binary files on the floor's file handles.
#include <framework/afx.h>

// Wraps a Win32 file handle with opening, transfer, seeking, locking and status calls. Open maps
// the framework's flags to CreateFileA and makes the object own the handle; Close and Abort reset
// the object so that it can be opened again. Failures come back as return values, and many members
// also leave a cause in m_nLastCause, which a later successful Read, Write or Seek does not clear.
// The static status functions work on paths and need no open file.
IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle stays the caller's as far as the destructor goes, but an explicit Close, Abort or a
// new Open does close it.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// A constructor cannot return Open's result, so a failure shows in m_hFile staying hFileNull and
// in m_nLastCause.
CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
    Open(lpszFileName, nOpenFlags, nullptr);
}

CFile::~CFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) Close();
}

// Must run straight after the failing call, before another API call can replace the thread's last
// error.
void CFile::RecordFailure() { m_nLastCause = CFileException::OsErrorToException(static_cast<LONG>(GetLastError())); }

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    if (m_hFile != hFileNull) Close();
    if (lpszFileName == nullptr || *lpszFileName == '\0') {
        m_nLastCause = CFileException::badPath;
        if (pError) {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ERROR_INVALID_NAME;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_strFileName = lpszFileName;

    DWORD dwAccess = 0;
    switch (nOpenFlags & 3) {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    default: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    }
    DWORD dwShare = 0;
    switch (nOpenFlags & 0x70) {
    case shareDenyWrite: dwShare = FILE_SHARE_READ; break;
    case shareDenyRead: dwShare = FILE_SHARE_WRITE; break;
    case shareDenyNone: dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: dwShare = 0; break;
    }
    DWORD dwCreate = OPEN_EXISTING;
    // modeNoTruncate counts only together with modeCreate: the pair opens an existing file with
    // its content kept, while modeCreate alone empties it. Without modeCreate the file must exist.
    if (nOpenFlags & modeCreate) dwCreate = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

    HANDLE h = CreateFileA(lpszFileName, dwAccess, dwShare, nullptr, dwCreate, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Fetched once, before the string assignment below can disturb the last error, so that
        // both error records agree.
        LONG lOsError = static_cast<LONG>(GetLastError());
        m_nLastCause = CFileException::OsErrorToException(lOsError);
        if (pError) {
            pError->m_cause = m_nLastCause;
            pError->m_lOsError = lOsError;
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = h;
    m_bCloseOnDelete = TRUE;
    m_nLastCause = CFileException::none;
    return TRUE;
}

void CFile::Close() {
    if (m_hFile != hFileNull) {
        if (!CloseHandle(m_hFile)) RecordFailure();
    }
    // The reset happens even when CloseHandle fails, so the same handle value is not closed a
    // second time by the destructor.
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// Differs from Close in ignoring a failed CloseHandle, which leaves m_nLastCause as it was.
void CFile::Abort() {
    if (m_hFile != hFileNull) CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// A result of 0 can mean nothing requested, end of file or failure; of these, only failure sets
// m_nLastCause.
UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (nCount == 0) return 0;
    DWORD dwRead = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &dwRead, nullptr)) {
        RecordFailure();
        return 0;
    }
    return dwRead;
}

BOOL CFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return TRUE;
    DWORD dwWritten = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &dwWritten, nullptr)) {
        RecordFailure();
        return FALSE;
    }
    // WriteFile can succeed with fewer bytes than asked; a short write is reported as a full disk,
    // and the bytes already written stay in the file.
    if (dwWritten != nCount) {
        m_nLastCause = CFileException::diskFull;
        return FALSE;
    }
    return TRUE;
}

LONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
    LARGE_INTEGER liOff;
    liOff.QuadPart = lOff;
    LARGE_INTEGER liNew;
    liNew.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, liOff, &liNew, nFrom)) {
        RecordFailure();
        return -1;
    }
    return liNew.QuadPart;
}

ULONGLONG CFile::GetPosition() const {
    LARGE_INTEGER liZero;
    liZero.QuadPart = 0;
    LARGE_INTEGER liPos;
    liPos.QuadPart = 0;
    // Moving by zero from the current place reports the position without changing it.
    SetFilePointerEx(m_hFile, liZero, &liPos, FILE_CURRENT);
    return static_cast<ULONGLONG>(liPos.QuadPart);
}

ULONGLONG CFile::GetLength() const {
    LARGE_INTEGER liSize;
    liSize.QuadPart = 0;
    if (!GetFileSizeEx(m_hFile, &liSize)) return 0;
    return static_cast<ULONGLONG>(liSize.QuadPart);
}

// SetEndOfFile cuts or extends at the file pointer, so the pointer is moved there first and put
// back afterwards. With the position at 100 and a new length of 40 it ends at 40, since the old
// place is gone; with a new length of 200 it returns to 100.
BOOL CFile::SetLength(ULONGLONG dwNewLen) {
    ULONGLONG pos = GetPosition();
    if (Seek(static_cast<LONGLONG>(dwNewLen), begin) < 0) return FALSE;
    BOOL ok = SetEndOfFile(m_hFile);
    // Recorded before the restoring Seek, whose own API call could replace the last error.
    if (!ok) RecordFailure();
    Seek(static_cast<LONGLONG>(std::min(pos, dwNewLen)), begin);
    return ok;
}

void CFile::Flush() {
    if (m_hFile != hFileNull && !FlushFileBuffers(m_hFile)) RecordFailure();
}

BOOL CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount) {
    // The API takes each 64-bit number as two halves: a position of 0x100000002 is passed as low 2
    // and high 1. UnlockRange must be given the same range that was locked.
    BOOL ok = LockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32),
                       static_cast<DWORD>(dwCount), static_cast<DWORD>(dwCount >> 32));
    if (!ok) RecordFailure();
    return ok;
}

BOOL CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount) {
    BOOL ok = UnlockFile(m_hFile, static_cast<DWORD>(dwPos), static_cast<DWORD>(dwPos >> 32),
                         static_cast<DWORD>(dwCount), static_cast<DWORD>(dwCount >> 32));
    if (!ok) RecordFailure();
    return ok;
}

CString CFile::GetFileName() const {
    // ReverseFind gives -1 when nothing is found, so a name without separators starts at 0 and is
    // returned whole. The colon covers drive-relative names: "C:a.txt" gives "a.txt".
    int n = std::max(m_strFileName.ReverseFind('\\'), m_strFileName.ReverseFind('/'));
    n = std::max(n, m_strFileName.ReverseFind(':'));
    return m_strFileName.Mid(n + 1);
}

CString CFile::GetFileTitle() const {
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // A dot at index 0 starts the name rather than an extension, so ".profile" stays whole and
    // "a.tar.gz" becomes "a.tar".
    return nDot > 0 ? strName.Left(nDot) : strName;
}

namespace {
void FillStatus(const WIN32_FILE_ATTRIBUTE_DATA& data, CFileStatus& rStatus) {
    rStatus.m_ctime = CTime(data.ftCreationTime);
    rStatus.m_atime = CTime(data.ftLastAccessTime);
    rStatus.m_mtime = CTime(data.ftLastWriteTime);
    // The high half must be widened before the shift: high 1 and low 5 give 4294967301.
    rStatus.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Only the low eight attribute bits fit; higher ones are dropped.
    rStatus.m_attribute = static_cast<BYTE>(data.dwFileAttributes);
}
}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    if (m_strFileName.IsEmpty()) return FALSE;
    return GetStatus(m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (lpszFileName == nullptr || !GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &data)) return FALSE;
    FillStatus(data, rStatus);
    if (GetFullPathNameA(lpszFileName, MAX_PATH, rStatus.m_szFullName, nullptr) == 0) {
        lstrcpynA(rStatus.m_szFullName, lpszFileName, MAX_PATH);
    }
    return TRUE;
}

namespace {
FILETIME ToFileTime(const CTime& time) {
    // 100-nanosecond steps since 1601, in UTC like time_t.
    constexpr LONGLONG kSecondsFrom1601To1970 = 11644473600LL;
    // A time of 0 (the start of 1970) becomes 116444736000000000 ticks.
    ULONGLONG ticks = static_cast<ULONGLONG>(time.GetTime() + kSecondsFrom1601To1970) * 10000000ULL;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
}  // namespace

BOOL CFile::SetStatus(LPCSTR lpszFileName, const CFileStatus& status) {
    if (lpszFileName == nullptr) return FALSE;
    DWORD dwAttributes = GetFileAttributesA(lpszFileName);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    // A time of 0 means "leave this one alone". If all three are 0 the file is not opened at all,
    // and only the attributes change.
    BOOL bTimes = status.m_ctime.GetTime() != 0 || status.m_atime.GetTime() != 0 || status.m_mtime.GetTime() != 0;
    if (bTimes && (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        // A read-only file takes new times only while it is writable.
        if (dwAttributes & FILE_ATTRIBUTE_READONLY) {
            if (!SetFileAttributesA(lpszFileName, dwAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY))) return FALSE;
        }
        HANDLE hFile = CreateFileA(lpszFileName, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        BOOL bSet = FALSE;
        if (hFile != INVALID_HANDLE_VALUE) {
            FILETIME ftCreation = ToFileTime(status.m_ctime);
            FILETIME ftAccess = ToFileTime(status.m_atime);
            FILETIME ftWrite = ToFileTime(status.m_mtime);
            bSet = SetFileTime(hFile, status.m_ctime.GetTime() ? &ftCreation : nullptr,
                               status.m_atime.GetTime() ? &ftAccess : nullptr,
                               status.m_mtime.GetTime() ? &ftWrite : nullptr);
            CloseHandle(hFile);
        }
        if (!bSet) {
            // The read-only bit may have been cleared above, so the original attributes go back
            // before giving up.
            SetFileAttributesA(lpszFileName, dwAttributes);
            return FALSE;
        }
    }
    // Applied last, because setting read-only earlier would block the write access that the time
    // change needs.
    DWORD dwNew = status.m_attribute;
    if (dwNew == 0) dwNew = FILE_ATTRIBUTE_NORMAL;
    // The directory bit describes the file; it is not something to set.
    if (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) dwNew |= FILE_ATTRIBUTE_DIRECTORY;
    return SetFileAttributesA(lpszFileName, dwNew);
}

BOOL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) { return MoveFileA(lpszOldName, lpszNewName); }

BOOL CFile::Remove(LPCSTR lpszFileName) { return DeleteFileA(lpszFileName); }
