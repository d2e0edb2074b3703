// Files: CFile on the floor's file handles (Windows paths, sharing modes),
// CStdioFile for lines of text, CMemFile for a growable block of memory.
//
// Failures are reported by result: Open fills the CFileException it is
// given, and every other operation keeps the cause of its failure for
// GetLastCause (CFileException::none after a success).
#pragma once

#include <framework/ctime.h>
#include <framework/exception.h>

#include <vector>

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    char m_szFullName[MAX_PATH] = {};
};

class AFX_EXPORT CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE hFile);
    // Opens the file; on failure the object stays closed (m_hFile is hFileNull).
    CFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;

    virtual BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual void Close();
    virtual void Abort();
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual BOOL Write(const void* lpBuf, UINT nCount);
    virtual LONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual BOOL SetLength(ULONGLONG dwNewLen);
    virtual void Flush();
    virtual BOOL LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual BOOL UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual void SetFilePath(LPCSTR lpszNewName) { m_strFileName = lpszNewName; }
    virtual BOOL GetStatus(CFileStatus& rStatus) const;

    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return static_cast<ULONGLONG>(Seek(0, end)); }
    BOOL IsOpen() const { return m_hFile != hFileNull; }
    int GetLastCause() const { return m_nLastCause; }
    operator HANDLE() const { return m_hFile; }

    static BOOL Rename(LPCSTR lpszOldName, LPCSTR lpszNewName);
    static BOOL Remove(LPCSTR lpszFileName);
    static BOOL GetStatus(LPCSTR lpszFileName, CFileStatus& rStatus);
    // Sets the file's times (those that are not 0) and its attributes.
    static BOOL SetStatus(LPCSTR lpszFileName, const CFileStatus& status);

    HANDLE m_hFile;

protected:
    void RecordFailure();
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
    int m_nLastCause = CFileException::none;
};

// Text files: in text mode lines end in CR LF on disk and in LF in memory.
class AFX_EXPORT CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    void Close() override;
    UINT Read(void* lpBuf, UINT nCount) override;
    BOOL Write(const void* lpBuf, UINT nCount) override;
    LONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override;

    // Reads up to nMax - 1 characters, keeping the LF; null at the end of the file.
    virtual LPSTR ReadString(LPSTR lpsz, UINT nMax);
    // Reads one line without its end; FALSE at the end of the file.
    virtual BOOL ReadString(CString& rString);
    virtual BOOL WriteString(LPCSTR lpsz);

private:
    int GetChar();
    BOOL FillBuffer();
    void DropBuffer();
    BOOL m_bText = TRUE;
    std::vector<BYTE> m_buffer;
    size_t m_nBufferPos = 0;
};

class AFX_EXPORT CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the memory to the caller, who frees it with free(); the file is empty after.
    BYTE* Detach();

    BOOL Open(LPCSTR, UINT, CFileException* = nullptr) override { return FALSE; }
    void Close() override;
    void Abort() override { Close(); }
    UINT Read(void* lpBuf, UINT nCount) override;
    BOOL Write(const void* lpBuf, UINT nCount) override;
    LONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG GetLength() const override { return m_nFileSize; }
    BOOL SetLength(ULONGLONG dwNewLen) override;
    void Flush() override {}
    BOOL LockRange(ULONGLONG, ULONGLONG) override { return FALSE; }
    BOOL UnlockRange(ULONGLONG, ULONGLONG) override { return FALSE; }
    BOOL GetStatus(CFileStatus& rStatus) const override;

private:
    BOOL GrowFile(size_t nNewLen);
    UINT m_nGrowBytes;
    size_t m_nPosition = 0;
    size_t m_nBufferSize = 0;
    size_t m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};
