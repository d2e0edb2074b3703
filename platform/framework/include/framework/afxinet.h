// The framework's internet session: a file read by URL. Failures come back
// as results (a null file, a zero read) with the cause kept for
// GetLastError; nothing is thrown.
#pragma once

#include <framework/afx.h>
#include <platform/wininet.h>

class AFX_EXPORT CInternetFile {
public:
    explicit CInternetFile(HINTERNET hFile) : m_hFile(hFile) {}
    ~CInternetFile() { Close(); }
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // What can be read now (waiting for data); 0 at the end or on failure.
    DWORD GetLength();
    // Up to nCount bytes; 0 at the end or on failure.
    UINT Read(void* lpBuf, UINT nCount);
    void Close();
    // The cause of the last failure, ERROR_SUCCESS after a success.
    DWORD GetLastError() const { return m_dwLastError; }

    HINTERNET m_hFile;

private:
    DWORD m_dwLastError = ERROR_SUCCESS;
};

class AFX_EXPORT CInternetSession {
public:
    explicit CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                              DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCSTR pstrProxyName = nullptr,
                              LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
    ~CInternetSession() { Close(); }
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // The file at the URL (the caller deletes it), or null with the cause
    // kept for GetLastError.
    CInternetFile* OpenURL(LPCSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                           LPCSTR pstrHeaders = nullptr, DWORD dwHeadersLength = 0);
    void Close();
    DWORD GetLastError() const { return m_dwLastError; }

    HINTERNET m_hSession = nullptr;

private:
    DWORD_PTR m_dwContext;
    DWORD m_dwLastError = ERROR_SUCCESS;
};
