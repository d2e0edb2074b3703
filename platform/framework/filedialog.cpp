// The open and save file dialogs wrapped for the framework.
#include <framework/afxwin.h>
#include <framework/filedialog.h>

#include <algorithm>
#include <cstring>

// Runs the system open and save dialogs and reads the chosen paths out of the OPENFILENAMEA
// buffer. The constructor points m_ofn at buffers inside the object, a caller may adjust it, and
// DoModal then installs HookProc with the object as custom data. The hook lets OnFileNameOK refuse
// a choice and forwards messages to a hook the caller supplied. Afterwards the getters parse the
// buffer, and GetStartPosition with GetNextPathName walks a multiple selection.
IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_strFilter(lpszFilter), m_strDefExt(lpszDefExt) {
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = sizeof(m_szFileName);
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof(m_szFileTitle);
    m_ofn.Flags = dwFlags;
    if (lpszFileName != nullptr) {
        std::strncpy(m_szFileName, lpszFileName, sizeof(m_szFileName) - 1);
    }
    // The one-string filter: '|' separates names and patterns.
    if (!m_strFilter.IsEmpty()) {
        // The API wants NUL-separated pairs closed by an empty string: "Text|*.txt||" becomes
        // "Text", NUL, "*.txt", NUL, NUL. m_ofn keeps a pointer into m_strFilter, so that string
        // must not change while the dialog is in use.
        m_strFilter.Replace('|', '\0');
        m_ofn.lpstrFilter = m_strFilter;
    }
    if (!m_strDefExt.IsEmpty()) m_ofn.lpstrDefExt = m_strDefExt;
}

UINT_PTR CALLBACK CFileDialog::HookProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UINT nFileOk = ::RegisterWindowMessageA(FILEOKSTRINGA);
    CFileDialog* pDlg = nullptr;
    if (message == WM_INITDIALOG || message == nFileOk) {
        auto* pOfn = reinterpret_cast<OPENFILENAMEA*>(lParam);
        pDlg = pOfn ? reinterpret_cast<CFileDialog*>(pOfn->lCustData) : nullptr;
        // Other messages do not carry the OPENFILENAMEA, so the object is stored on the window for
        // them. Messages that arrive before WM_INITDIALOG find no object and get 0.
        if (pDlg != nullptr && message == WM_INITDIALOG) ::SetPropA(hDlg, "tv.cfiledialog", pDlg);
    } else {
        pDlg = reinterpret_cast<CFileDialog*>(::GetPropA(hDlg, "tv.cfiledialog"));
    }
    // Removed after the lookup above, so the user's hook still receives WM_NCDESTROY.
    if (message == WM_NCDESTROY) ::RemovePropA(hDlg, "tv.cfiledialog");
    if (pDlg == nullptr) return 0;
    if (message == nFileOk) {
        // The name is in the buffer already; the object answers first.
        if (pDlg->OnFileNameOK()) return 1;
    }
    return pDlg->m_pfnUserHook ? pDlg->m_pfnUserHook(hDlg, message, wParam, lParam) : 0;
}

// The caller's hook is saved only when lpfnHook is not already HookProc. On a second DoModal it
// is, and saving it then would make HookProc call itself without end.
INT_PTR CFileDialog::DoModal() {
    // A filter or default extension the caller set in m_ofn stays.
    if (m_ofn.lpfnHook != HookProc) m_pfnUserHook = (m_ofn.Flags & OFN_ENABLEHOOK) ? m_ofn.lpfnHook : nullptr;
    m_ofn.lpfnHook = HookProc;
    m_ofn.Flags |= OFN_ENABLEHOOK;
    // HookProc expects the old-style hook protocol, with the registered file-OK message;
    // Explorer-style dialogs send WM_NOTIFY to a child dialog instead.
    m_ofn.Flags &= ~static_cast<DWORD>(OFN_EXPLORER);
    m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
    if (m_ofn.hwndOwner == nullptr) {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain != nullptr) m_ofn.hwndOwner = pMain->m_hWnd;
    }
    BOOL bOK = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
    // IDCANCEL covers a failed dialog as well as a cancelled one.
    return bOK ? IDOK : IDCANCEL;
}

// Override point: TRUE refuses the chosen name, FALSE accepts it.
BOOL CFileDialog::OnFileNameOK() { return FALSE; }

size_t CFileDialog::FileBufferSize() const {
    return m_ofn.lpstrFile != nullptr ? static_cast<size_t>(m_ofn.nMaxFile) : 0;
}

CString CFileDialog::GetPathName() const {
    size_t nSize = FileBufferSize();
    if (nSize == 0) return CString();
    // Bounded by the buffer size in case no NUL is present. When a folder is followed by names,
    // this yields the folder alone.
    return CString(m_ofn.lpstrFile, static_cast<int>(strnlen(m_ofn.lpstrFile, nSize)));
}

CString CFileDialog::GetFileName() const {
    CString strPath = GetPathName();
    int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    return strPath.Mid(nSlash + 1);
}

CString CFileDialog::GetFileExt() const {
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    return nDot < 0 ? CString() : strName.Mid(nDot + 1);
}

CString CFileDialog::GetFileTitle() const {
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // A leading dot counts as the extension here, so ".profile" gives an empty title.
    return nDot < 0 ? strName : strName.Left(nDot);
}

// The position is a raw pointer into the file buffer, so it is valid only while that buffer stays
// in place and unchanged.
POSITION CFileDialog::GetStartPosition() const {
    return FileBufferSize() > 0 && m_ofn.lpstrFile[0] ? reinterpret_cast<POSITION>(m_ofn.lpstrFile) : nullptr;
}

CString CFileDialog::GetNextPathName(POSITION& pos) const {
    LPCSTR pszBuffer = m_ofn.lpstrFile;
    size_t nSize = FileBufferSize();
    LPCSTR psz = reinterpret_cast<LPCSTR>(pos);
    const char* pEnd = pszBuffer + nSize;
    if (nSize == 0 || psz == nullptr || psz < pszBuffer || psz >= pEnd) {
        pos = nullptr;
        return CString();
    }
    // One name, or a folder followed by names, each ended by a NUL and the
    // list by a second NUL.
    size_t nFirst = strnlen(pszBuffer, nSize);
    // The size test comes before the read of the byte after the first NUL, which keeps that read
    // inside the buffer.
    BOOL bMulti = (m_ofn.Flags & OFN_ALLOWMULTISELECT) && nFirst + 1 < nSize && pszBuffer[nFirst + 1] != '\0';
    if (!bMulti) {
        pos = nullptr;
        return CString(pszBuffer, static_cast<int>(nFirst));
    }
    // The first call points at the folder, so it steps over it. With "C:\dir", NUL, "a.txt", NUL,
    // "b.txt", NUL, NUL, nFirst is 6 and psz moves to offset 7, giving "C:\dir\a.txt"; pos is left
    // on "b.txt".
    if (psz == pszBuffer) psz += nFirst + 1;
    size_t nLen = strnlen(psz, static_cast<size_t>(pEnd - psz));
    CString strPath(pszBuffer, static_cast<int>(nFirst));
    // A root such as "C:\" already ends in a backslash.
    if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] != '\\') strPath += '\\';
    strPath += CString(psz, static_cast<int>(nLen));
    const char* pNext = psz + nLen + 1;
    pos = (pNext < pEnd && *pNext != '\0') ? reinterpret_cast<POSITION>(const_cast<char*>(pNext)) : nullptr;
    return strPath;
}
