// CInternetSession and CInternetFile over the floor's internet calls.
#include <framework/afxinet.h>

// Opens URLs through WinINet and reads the data that comes back. The session holds the handle from
// InternetOpenA, and OpenURL uses it to make a file object with a handle of its own, from which
// the caller then reads. When an open, query or read fails, the result is null or 0 and the reason
// stays in m_dwLastError of the object concerned.
CInternetSession::CInternetSession(LPCSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCSTR pstrProxyName,
                                   LPCSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext) {
    m_hSession = ::InternetOpenA(pstrAgent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
    if (m_hSession == nullptr) {
        m_dwLastError = ::GetLastError();
    }
}

CInternetFile* CInternetSession::OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCSTR pstrHeaders,
                                         DWORD dwHeadersLength) {
    if (m_hSession == nullptr) {
        m_dwLastError = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // A context of 0 counts as not given: with 7 stored in the session, a call with 0 passes 7.
    HINTERNET file = ::InternetOpenUrlA(m_hSession, pstrURL, pstrHeaders, dwHeadersLength, dwFlags,
                                        dwContext != 0 ? dwContext : m_dwContext);
    if (file == nullptr) {
        m_dwLastError = ::GetLastError();
        return nullptr;
    }
    m_dwLastError = ERROR_SUCCESS;
    // The session keeps no pointer to the new object, so the caller owns it.
    return new CInternetFile(file);
}

void CInternetSession::Close() {
    if (m_hSession != nullptr) {
        ::InternetCloseHandle(m_hSession);
        // The null turns a second Close into a no-op and makes a later OpenURL fail with
        // ERROR_INVALID_HANDLE.
        m_hSession = nullptr;
    }
}

// Gives the bytes ready to be read now, which can be fewer than the whole resource holds.
DWORD CInternetFile::GetLength() {
    DWORD available = 0;
    if (m_hFile == nullptr || !::InternetQueryDataAvailable(m_hFile, &available, 0, 0)) {
        m_dwLastError = m_hFile == nullptr ? ERROR_INVALID_HANDLE : ::GetLastError();
        return 0;
    }
    m_dwLastError = ERROR_SUCCESS;
    return available;
}

// A result of 0 can mean the end of the data or a failure; m_dwLastError is ERROR_SUCCESS only in
// the first case.
UINT CInternetFile::Read(void* lpBuf, UINT nCount) {
    DWORD got = 0;
    if (m_hFile == nullptr || !::InternetReadFile(m_hFile, lpBuf, nCount, &got)) {
        m_dwLastError = m_hFile == nullptr ? ERROR_INVALID_HANDLE : ::GetLastError();
        return 0;
    }
    m_dwLastError = ERROR_SUCCESS;
    return got;
}

void CInternetFile::Close() {
    if (m_hFile != nullptr) {
        ::InternetCloseHandle(m_hFile);
        m_hFile = nullptr;
    }
}
