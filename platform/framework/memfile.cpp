// CMemFile: a file in a block of memory that grows as it is written.
#include <framework/afx.h>

#include <cstdlib>

// Keeps a file's bytes in one memory block, with separate counts for the block's capacity, the
// file's size and the current position. Write and SetLength go through GrowFile when they need
// room, while Seek only moves the position. m_bAutoDelete records who owns the block: TRUE means
// Close frees it, FALSE means it is the caller's.
IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes ? nGrowBytes : 1024) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { Close(); }

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    // Must come first, since it frees a block the file owns before the pointer is replaced.
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    // A caller's fixed block keeps its contents; a growable one starts empty.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

// Hands the block over without freeing it; one that GrowFile allocated has to be released with
// free.
BYTE* CMemFile::Detach() {
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return p;
}

void CMemFile::Close() {
    if (m_bAutoDelete) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
}

BOOL CMemFile::GrowFile(size_t nNewLen) {
    if (nNewLen <= m_nBufferSize) return TRUE;
    // A block attached without a growth step is fixed.
    if (m_nGrowBytes == 0) {
        m_nLastCause = CFileException::diskFull;
        return FALSE;
    }
    // Capacity rises in whole steps: from 0 with a step of 1024, a need of 1500 bytes gives 2048.
    size_t nNewBufferSize = m_nBufferSize;
    while (nNewBufferSize < nNewLen) nNewBufferSize += m_nGrowBytes;
    BYTE* p = nullptr;
    if (m_bAutoDelete) {
        p = static_cast<BYTE*>(std::realloc(m_lpBuffer, nNewBufferSize));
    } else {
        // The caller's block may not come from malloc, so it is copied and left as it is; later
        // writes no longer reach it.
        p = static_cast<BYTE*>(std::malloc(nNewBufferSize));
        if (p && m_lpBuffer) std::memcpy(p, m_lpBuffer, m_nFileSize);
    }
    // The members are still unchanged here, and a failed realloc keeps the old block, so the file
    // stays usable.
    if (p == nullptr) {
        m_nLastCause = CFileException::diskFull;
        return FALSE;
    }
    m_lpBuffer = p;
    m_nBufferSize = nNewBufferSize;
    m_bAutoDelete = TRUE;
    return TRUE;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    // Seek can leave the position past the end; stopping here keeps the unsigned subtraction below
    // from wrapping.
    if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
    size_t n = std::min<size_t>(nCount, m_nFileSize - m_nPosition);
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return static_cast<UINT>(n);
}

BOOL CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return TRUE;
    if (!GrowFile(m_nPosition + nCount)) return FALSE;
    // Fills the gap left by a seek past the end: with size 4 and position 10, bytes 4 to 9 become
    // zero.
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition += nCount;
    m_nFileSize = std::max(m_nFileSize, m_nPosition);
    return TRUE;
}

// Any nFrom other than begin or current counts from the end. A negative target fails and leaves
// the position alone.
LONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom) {
    LONGLONG base = nFrom == begin ? 0 : nFrom == current ? static_cast<LONGLONG>(m_nPosition)
                                                          : static_cast<LONGLONG>(m_nFileSize);
    LONGLONG pos = base + lOff;
    if (pos < 0) {
        m_nLastCause = CFileException::badSeek;
        return -1;
    }
    m_nPosition = static_cast<size_t>(pos);
    return pos;
}

BOOL CMemFile::SetLength(ULONGLONG dwNewLen) {
    if (dwNewLen > m_nBufferSize && !GrowFile(static_cast<size_t>(dwNewLen))) return FALSE;
    // Clears the added range, so bytes cut off by an earlier shrink do not reappear.
    if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(dwNewLen) - m_nFileSize);
    m_nFileSize = static_cast<size_t>(dwNewLen);
    if (m_nPosition > m_nFileSize) m_nPosition = m_nFileSize;
    return TRUE;
}

BOOL CMemFile::GetStatus(CFileStatus& rStatus) const {
    rStatus = CFileStatus();
    rStatus.m_size = m_nFileSize;
    return TRUE;
}
