// The exception objects: causes, their messages and the OS error mapping.
#include <framework/afx.h>
#include <framework/winapp.h>

// Turns causes and operating system errors into messages and shows them to the user. Each
// exception class supplies its text through GetErrorMessage, and ReportError puts it in a message
// box, falling back to a string resource and then to a fixed sentence. File and archive exceptions
// pick their text from a table by m_cause and put the file name into it, while OsErrorToException
// maps system error codes to such causes.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Returns FALSE when there is no buffer to write to, but still clears the help context. Longer
// text is cut to fit with its terminating zero: with nMaxError 4, "Out of memory." becomes "Out".
BOOL CopyMessage(LPCSTR text, LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0) return FALSE;
    lstrcpynA(lpszError, text, static_cast<int>(nMaxError));
    return TRUE;
}

// Indexed directly by m_cause, so the entries must follow the order of CFileException's causes
// from none to endOfFile. A new cause needs its text at the same position.
constexpr LPCSTR kFileCauseText[] = {
    "No error occurred.",
    "An unspecified error occurred while accessing %1.",
    "%1 was not found.",
    "%1 contains an incorrect path.",
    "%1 could not be opened because there are too many open files.",
    "Access to %1 was denied.",
    "An incorrect file handle was associated with %1.",
    "%1 could not be removed because it is the current directory.",
    "%1 could not be created because the directory is full.",
    "Seek failed on %1.",
    "A hardware I/O error was reported while accessing %1.",
    "A sharing violation occurred while accessing %1.",
    "A locking violation occurred while accessing %1.",
    "Disk full while accessing %1.",
    "An attempt was made to access %1 past its end.",
};

// Indexed by the archive exception's m_cause in the same way, up to badSchema.
constexpr LPCSTR kArchiveCauseText[] = {
    "No error occurred.",
    "An unexpected error occurred while reading %1.",
    "An attempt was made to write to the reading %1.",
    "An unexpected end of file was found while reading %1.",
    "An attempt was made to read from the writing %1.",
    "%1 has an incorrect format.",
    "%1 contained an unexpected object.",
    "%1 contains an incorrect schema.",
};

// Pairs a system error with a cause. Several errors may share one cause, as both seek errors give
// badSeek, and an error that is not listed becomes generic.
struct OsErrorCause {
    LONG lOsError;
    int nCause;
};
constexpr OsErrorCause kOsErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_INVALID_HANDLE, CFileException::invalidFile},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_SEEK, CFileException::badSeek},
    {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {ERROR_DISK_FULL, CFileException::diskFull},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_INVALID_NAME, CFileException::badPath},
    {ERROR_BAD_PATHNAME, CFileException::badPath},
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {ERROR_WRITE_FAULT, CFileException::hardIO},
    {ERROR_READ_FAULT, CFileException::hardIO},
};

BOOL CauseMessage(LPCSTR text, const CString& strFileName, LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    CString s(text);
    // An exception raised without a file name still gives a whole sentence: "Access to an unnamed
    // file was denied."
    s.Replace("%1", strFileName.IsEmpty() ? "an unnamed file" : static_cast<LPCSTR>(strFileName));
    return CopyMessage(s, lpszError, nMaxError, pnHelpContext);
}

}  // namespace

// An exception without m_bAutoDelete, such as a static one, is left alone. Otherwise the object is
// gone after this call and must not be used.
void CException::Delete() {
    if (m_bAutoDelete) delete this;
}

// The base class has no text of its own. It empties the buffer and returns FALSE, which sends
// ReportError on to its string resource.
BOOL CException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    if (pnHelpContext) *pnHelpContext = 0;
    if (lpszError && nMaxError) *lpszError = '\0';
    return FALSE;
}

int CException::ReportError(UINT nType, UINT nMessageID) {
    char szMessage[512];
    CString strMessage;
    if (GetErrorMessage(szMessage, sizeof(szMessage))) {
        // The exception's own text comes first, then the resource nMessageID. A resource that
        // cannot be loaded leaves the string empty, and so leads to the fixed sentence.
        strMessage = szMessage;
    } else if (nMessageID != 0) {
        strMessage.LoadString(nMessageID);
    }
    if (strMessage.IsEmpty()) strMessage = "No error message is available.";
    // The application's own box: its main window as owner, its name as caption.
    return AfxMessageBox(strMessage, nType, nMessageID);
}

BOOL CMemoryException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return CopyMessage("Out of memory.", lpszError, nMaxError, pnHelpContext);
}
BOOL CNotSupportedException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return CopyMessage("An unsupported operation was attempted.", lpszError, nMaxError, pnHelpContext);
}
BOOL CResourceException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    return CopyMessage("A required resource was unavailable.", lpszError, nMaxError, pnHelpContext);
}

BOOL CFileException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    // m_cause may hold any integer, so it is checked before it is used as an index: 99 or -1 takes
    // the generic text.
    int nCause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : generic;
    return CauseMessage(kFileCauseText[nCause], m_strFileName, lpszError, nMaxError, pnHelpContext);
}

int CFileException::OsErrorToException(LONG lOsError) {
    // Zero means success and has no row in the table, so without this test it would come out as
    // generic.
    if (lOsError == 0) return none;
    for (const OsErrorCause& row : kOsErrorCauses) {
        if (row.lOsError == lOsError) return row.nCause;
    }
    return generic;
}

BOOL CArchiveException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
    // A cause outside the table is reported as genericException, so the index stays within the
    // texts.
    int nCause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
    CString strName = m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    return CauseMessage(kArchiveCauseText[nCause], strName, lpszError, nMaxError, pnHelpContext);
}
