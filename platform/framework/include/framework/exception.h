// The exception objects of the framework.
//
// The framework reports failures by result and fills these objects for the
// caller (CFile::Open takes a CFileException*, CArchive keeps the cause of
// its first failure); it throws nothing across library boundaries.
#pragma once

#include <framework/cstring.h>
#include <framework/object.h>

// Gives a failure a type, a cause and a message text. The base class declares the interface for
// reading and reporting the text, and derived classes replace GetErrorMessage where they have
// wording of their own. The file and archive classes add a public cause code and a name, which the
// caller reads directly after a failed call.
class AFX_EXPORT CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL bAutoDelete = TRUE) : m_bAutoDelete(bAutoDelete) {}
    void Delete();
    virtual BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

protected:
    // Set by the constructor alone. The derived classes here pass no value on, so their objects
    // start with TRUE.
    BOOL m_bAutoDelete;
};

class AFX_EXPORT CMemoryException : public CException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class AFX_EXPORT CNotSupportedException : public CException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

class AFX_EXPORT CResourceException : public CException {
    DECLARE_DYNAMIC(CResourceException)
public:
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
};

// Adds no text of its own: GetErrorMessage is the one inherited from CException, so only the type
// tells it apart.
class AFX_EXPORT CUserException : public CException {
    DECLARE_DYNAMIC(CUserException)
};

class AFX_EXPORT CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };
    // Cause and system error are stored as given and neither is derived from the other, so a
    // caller that has only the system error converts it with OsErrorToException first.
    explicit CFileException(int cause = none, LONG lOsError = -1, LPCSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    static int OsErrorToException(LONG lOsError);

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class AFX_EXPORT CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    // Numbered separately from CFileException: endOfFile is 3 here and 14 there, so a cause means
    // nothing without its exception type.
    enum { none, genericException, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema };
    explicit CArchiveException(int cause = none, LPCSTR lpszArchiveName = nullptr)
        : m_cause(cause), m_strFileName(lpszArchiveName) {}
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

    int m_cause;
    CString m_strFileName;
};
