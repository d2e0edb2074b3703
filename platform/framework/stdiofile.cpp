// CStdioFile: buffered lines of text over CFile.
#include <framework/afx.h>

// Adds a read-ahead buffer and text mode to CFile. The reading methods take bytes from GetChar,
// which refills the buffer and turns "\r\n" into "\n" in text mode. CFile's own position runs
// ahead of the caller's by the unread bytes, so Write and Seek first call DropBuffer and
// GetPosition subtracts them.
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kBufferSize = 4096;
}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags) { Open(lpszFileName, nOpenFlags, nullptr); }

CStdioFile::~CStdioFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) Close();
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_buffer.clear();
    m_nBufferPos = 0;
    // Text mode is the default: only typeBinary turns it off. Both type bits are removed before
    // CFile sees the flags.
    m_bText = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~(typeText | typeBinary), pError);
}

void CStdioFile::Close() {
    m_buffer.clear();
    m_nBufferPos = 0;
    CFile::Close();
}

BOOL CStdioFile::FillBuffer() {
    m_buffer.resize(kBufferSize);
    UINT n = CFile::Read(m_buffer.data(), static_cast<UINT>(kBufferSize));
    m_buffer.resize(n);
    m_nBufferPos = 0;
    return n > 0;
}

// Gives the file position back to the caller's view: what was read ahead
// but not consumed is unread.
void CStdioFile::DropBuffer() {
    size_t nUnread = m_buffer.size() - m_nBufferPos;
    m_buffer.clear();
    m_nBufferPos = 0;
    if (nUnread) CFile::Seek(-static_cast<LONGLONG>(nUnread), current);
}

int CStdioFile::GetChar() {
    if (m_nBufferPos >= m_buffer.size() && !FillBuffer()) return -1;
    BYTE by = m_buffer[m_nBufferPos++];
    if (m_bText && by == '\r') {
        // The pair may straddle two buffers, so the next byte can need a refill. At the end of the
        // file the lone '\r' is returned as it is.
        if (m_nBufferPos >= m_buffer.size() && !FillBuffer()) return '\r';
        if (m_buffer[m_nBufferPos] == '\n') {
            ++m_nBufferPos;
            return '\n';
        }
    }
    return by;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    BYTE* p = static_cast<BYTE*>(lpBuf);
    UINT n = 0;
    while (n < nCount) {
        int ch = GetChar();
        if (ch < 0) break;
        p[n++] = static_cast<BYTE>(ch);
    }
    return n;
}

BOOL CStdioFile::Write(const void* lpBuf, UINT nCount) {
    DropBuffer();
    if (!m_bText) return CFile::Write(lpBuf, nCount);
    const char* p = static_cast<const char*>(lpBuf);
    std::string out;
    out.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        if (p[i] == '\n') out += '\r';
        out += p[i];
    }
    return CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

LONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
    DropBuffer();
    return CFile::Seek(lOff, nFrom);
}

ULONGLONG CStdioFile::GetPosition() const {
    // With 10 bytes buffered from the start of the file and 4 consumed, this gives 10 - (10 - 4) =
    // 4.
    return CFile::GetPosition() - (m_buffer.size() - m_nBufferPos);
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
    if (lpsz == nullptr || nMax == 0) return nullptr;
    UINT n = 0;
    // One place is kept for the terminator: with nMax 5, "hello\n" comes back as "hell" and then
    // "o\n". Unlike the CString overload, this one keeps the newline.
    while (n + 1 < nMax) {
        int ch = GetChar();
        if (ch < 0) break;
        lpsz[n++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    lpsz[n] = '\0';
    return n == 0 ? nullptr : lpsz;
}

BOOL CStdioFile::ReadString(CString& rString) {
    rString.Empty();
    int ch = GetChar();
    // Only the end of the file gives FALSE; an empty line gives TRUE and an empty string.
    if (ch < 0) return FALSE;
    std::string line;
    while (ch >= 0 && ch != '\n') {
        line += static_cast<char>(ch);
        ch = GetChar();
    }
    if (!m_bText && !line.empty() && line.back() == '\r') line.pop_back();
    rString = CString(line.data(), static_cast<int>(line.size()));
    return TRUE;
}

BOOL CStdioFile::WriteString(LPCSTR lpsz) {
    if (lpsz == nullptr) return FALSE;
    return Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}
