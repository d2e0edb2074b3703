// The list of most recently used files, kept in the program's profile and
// shown as numbered menu items.
#include <framework/afxwin.h>

#include <algorithm>

CRecentFileList::CRecentFileList(UINT nStart, LPCSTR lpszSection, LPCSTR lpszEntryFormat, int nSize, int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(lpszSection),
      m_strEntryFormat(lpszEntryFormat),
      m_nMaxDisplayLength(nMaxDispLen),
      m_arrNames(static_cast<size_t>(std::max(nSize, 0))) {}

void CRecentFileList::Add(LPCSTR lpszPathName) {
    if (lpszPathName == nullptr || *lpszPathName == '\0' || m_arrNames.empty()) return;
    CString strName(lpszPathName);
    // Windows paths name one file in any case: the entry moves up rather
    // than appearing twice.
    size_t nFrom = m_arrNames.size() - 1;
    for (size_t i = 0; i < m_arrNames.size(); ++i) {
        if (m_arrNames[i].CompareNoCase(strName) == 0) {
            nFrom = i;
            break;
        }
    }
    for (size_t i = nFrom; i > 0; --i) m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = strName;
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= GetSize()) return;
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    m_arrNames.emplace_back();
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
    if (nIndex < 0 || nIndex >= GetSize()) return FALSE;
    const CString& strPath = m_arrNames[static_cast<size_t>(nIndex)];
    if (strPath.IsEmpty()) return FALSE;
    int nSlash = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    CString strTitle = strPath.Mid(nSlash + 1);
    // In the current folder the file's own name says enough.
    if (lpszCurDir != nullptr && nCurDir > 0 && nSlash == nCurDir &&
        strPath.Left(nCurDir).CompareNoCase(CString(lpszCurDir, nCurDir)) == 0) {
        strName = strTitle;
        return TRUE;
    }
    if (m_nMaxDisplayLength <= 0 || strPath.GetLength() <= m_nMaxDisplayLength) {
        strName = strPath;
        return TRUE;
    }
    // Too long: keep the drive and the file's name, dropping folders from the
    // front ("C:\...\DIR\FILE.TXT").
    CString strRoot = strPath.GetLength() > 2 && strPath[1] == ':' ? strPath.Left(3) : CString();
    CString strRest = strPath.Mid(strRoot.GetLength());
    while (strRoot.GetLength() + 4 + strRest.GetLength() > m_nMaxDisplayLength) {
        int nNext = strRest.FindOneOf("\\/");
        if (nNext < 0) break;
        strRest = strRest.Mid(nNext + 1);
    }
    if (strRoot.GetLength() + 4 + strRest.GetLength() > m_nMaxDisplayLength) {
        strName = bAtLeastName ? strTitle : CString();
        return TRUE;
    }
    strName = strRoot + "...\\" + strRest;
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
    HMENU hMenu = pCmdUI->m_hMenu;
    if (m_strOriginal.IsEmpty() && hMenu != nullptr) {
        char szText[256] = "";
        ::GetMenuStringA(hMenu, pCmdUI->m_nID, szText, sizeof(szText), MF_BYCOMMAND);
        m_strOriginal = szText;
    }
    if (m_arrNames.empty() || m_arrNames[0].IsEmpty()) {
        if (!m_strOriginal.IsEmpty()) pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    if (hMenu == nullptr) return;
    // Items of the list from an earlier update go; one item per file comes in
    // their place.
    for (size_t i = 0; i < m_arrNames.size(); ++i) ::DeleteMenu(hMenu, pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);

    char szCurDir[MAX_PATH] = "";
    DWORD nCurDir = ::GetCurrentDirectoryA(MAX_PATH, szCurDir);
    if (nCurDir >= MAX_PATH) nCurDir = 0;
    UINT nInserted = 0;
    for (size_t i = 0; i < m_arrNames.size(); ++i) {
        CString strName;
        if (!GetDisplayName(strName, static_cast<int>(i), szCurDir, static_cast<int>(nCurDir))) break;
        // An ampersand in a file name is shown, not taken as a mnemonic.
        strName.Replace("&", "&&");
        CString strItem;
        if (i < 9) {
            strItem.Format("&%u %s", static_cast<unsigned>(i + 1), static_cast<LPCSTR>(strName));
        } else {
            strItem.Format("%u %s", static_cast<unsigned>(i + 1), static_cast<LPCSTR>(strName));
        }
        ::InsertMenuA(hMenu, pCmdUI->m_nIndex + nInserted, MF_STRING | MF_BYPOSITION,
                      pCmdUI->m_nID + static_cast<UINT>(i), strItem);
        ++nInserted;
    }
    // The loop that updates the popup continues after the inserted items.
    pCmdUI->m_nIndex += nInserted - 1;
    pCmdUI->m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(hMenu));
    pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return;
    for (size_t i = 0; i < m_arrNames.size(); ++i) {
        CString strEntry;
        strEntry.Format(m_strEntryFormat, static_cast<int>(i + 1));
        m_arrNames[i] = pApp->GetProfileString(m_strSectionName, strEntry, "");
    }
}

void CRecentFileList::WriteList() {
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr) return;
    // The section is written whole, so entries of a longer earlier list go.
    pApp->WriteProfileString(m_strSectionName, nullptr, nullptr);
    for (size_t i = 0; i < m_arrNames.size() && !m_arrNames[i].IsEmpty(); ++i) {
        CString strEntry;
        strEntry.Format(m_strEntryFormat, static_cast<int>(i + 1));
        pApp->WriteProfileString(m_strSectionName, strEntry, m_arrNames[i]);
    }
}
