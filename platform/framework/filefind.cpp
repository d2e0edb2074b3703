// Finding files by a pattern, one found file at a time.
#include <framework/afx.h>
#include <framework/filefind.h>

#include <algorithm>

// Walks the files that match a pattern, reading one entry ahead. FindFile fetches the first match
// into m_next; FindNextFile moves it to m_found, which the getters read, and fetches the following
// one. A caller therefore calls FindFile, then FindNextFile, before asking for details.
// FindNextFile returns whether another file follows, so the last file is reported with FALSE and
// must still be handled.
IMPLEMENT_DYNAMIC(CFileFind, CObject)

BOOL CFileFind::FindFile(LPCSTR pstrName, DWORD) {
    // Releases an earlier search handle, so one object can serve several searches.
    Close();
    CString strPattern(pstrName == nullptr || *pstrName == '\0' ? "*.*" : pstrName);
    // The folder of the pattern, as a full path, prefixes every file found.
    char szFull[MAX_PATH] = "";
    DWORD nFull = ::GetFullPathNameA(strPattern, MAX_PATH, szFull, nullptr);
    CString strFull = (nFull > 0 && nFull < MAX_PATH) ? CString(szFull) : strPattern;
    int nSlash = std::max(strFull.ReverseFind('\\'), strFull.ReverseFind('/'));
    // The separator is left off here and added back by GetFilePath: "C:\*.txt" gives the root
    // "C:", and a match a.txt becomes "C:\a.txt".
    m_strRoot = nSlash >= 0 ? strFull.Left(nSlash) : CString();

    m_hContext = ::FindFirstFileA(strPattern, &m_next);
    m_bNext = m_hContext != INVALID_HANDLE_VALUE;
    return m_bNext;
}

BOOL CFileFind::FindNextFile() {
    // One call beyond the last file clears m_bFound, after which the getters return empty values,
    // 0 or FALSE.
    if (!m_bNext) {
        m_bFound = FALSE;
        return FALSE;
    }
    // Copied before the next fetch overwrites m_next. With a single match this call returns FALSE
    // while m_bFound is TRUE.
    m_found = m_next;
    m_bFound = TRUE;
    m_bNext = ::FindNextFileA(m_hContext, &m_next);
    return m_bNext;
}

void CFileFind::Close() {
    if (m_hContext != INVALID_HANDLE_VALUE) ::FindClose(m_hContext);
    m_hContext = INVALID_HANDLE_VALUE;
    m_bFound = FALSE;
    m_bNext = FALSE;
}

ULONGLONG CFileFind::GetLength() const {
    if (!m_bFound) return 0;
    return (static_cast<ULONGLONG>(m_found.nFileSizeHigh) << 32) | m_found.nFileSizeLow;
}

CString CFileFind::GetFileName() const { return m_bFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
    if (!m_bFound) return CString();
    CString strPath = m_strRoot;
    if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] != '\\') strPath += '\\';
    return strPath + m_found.cFileName;
}

CString CFileFind::GetFileTitle() const {
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // A leading dot is part of the name, so ".profile" stays whole.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
    if (!m_bFound) return FALSE;
    refTime = CTime(m_found.ftLastWriteTime);
    return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
    if (!m_bFound) return FALSE;
    refTime = CTime(m_found.ftLastAccessTime);
    return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
    if (!m_bFound) return FALSE;
    refTime = CTime(m_found.ftCreationTime);
    return TRUE;
}

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
    if (!m_bFound || pTimeStamp == nullptr) return FALSE;
    *pTimeStamp = m_found.ftLastWriteTime;
    return TRUE;
}

// Lets a caller that descends into folders skip "." and "..", which would otherwise send it round
// in circles.
BOOL CFileFind::IsDots() const {
    if (!m_bFound || !IsDirectory()) return FALSE;
    const char* p = m_found.cFileName;
    return (p[0] == '.' && p[1] == '\0') || (p[0] == '.' && p[1] == '.' && p[2] == '\0');
}

// One shared bit is enough; a mask with several bits does not require them all.
BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_bFound && (m_found.dwFileAttributes & dwMask) != 0; }
