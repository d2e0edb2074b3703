/*
 * Describes the files and registry keys attached to a wizard page, and stores both kinds in the
 * registry or an INI file under their description. A file attachment has a name and an ordered
 * list of folders, some of them written as keywords. The keywords are stored as they stand and
 * turned into real folders only when a path is looked for, so a saved list also fits a machine
 * with other folders. The installation keyword needs the application handed in on loading or
 * copying. Saves refuse a description that can't name a key or section before they write.
 */
#include <helpdesk/appdata.h>
#include <helpdesk/attach.h>
#include <helpdesk/pages.h>

#include "store.h"

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CAttachment, CObject)
IMPLEMENT_DYNAMIC(CFileAttachment, CAttachment)
IMPLEMENT_DYNAMIC(CKeyAttachment, CAttachment)

namespace {

// Angle brackets aren't allowed in Windows file names, so a keyword can't be mistaken for a real
// folder.
constexpr const char* kWindowsKeyword = "<Windows Directory>";
constexpr const char* kSystemKeyword = "<Windows System Directory>";
constexpr const char* kInstallKeyword = "<Application Installation Directory>";

// Nests the parts in a fixed order: base, leaf, Pages, position, group, description. Loading and
// saving both build the key here, so a change to the order loses sight of what is already stored.
CString AttachmentKey(const CString& strBase, const CString& strLeaf, const CString& strPosition,
                      const char* group, const CString& strDescription) {
    return JoinKey(JoinKey(JoinKey(JoinKey(JoinKey(strBase, strLeaf), "Pages"), strPosition), group), strDescription);
}

CString SystemFolder(UINT(WINAPI* get)(LPSTR, UINT)) {
    char buffer[MAX_PATH] = {};
    UINT n = get(buffer, MAX_PATH);
    // Zero means the call failed, and MAX_PATH or more is the size it would have needed; both give
    // an empty string.
    return n > 0 && n < MAX_PATH ? CString(buffer) : CString();
}

// Really opens the file, so one that exists but can't be read counts as absent. Sharing for
// writing lets a file pass that another program has open for writing, such as a log.
BOOL CanOpenForReading(const CString& strPath) {
    HANDLE h = CreateFileA(strPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    CloseHandle(h);
    return TRUE;
}

}  // namespace

CFileAttachment::CFileAttachment(CPageDataAttach* pOwner) : m_pOwner(pOwner) {
    m_keywords.AddTail(kWindowsKeyword);
    m_keywords.AddTail(kSystemKeyword);
    m_keywords.AddTail(kInstallKeyword);
}

CString CFileAttachment::GetInstallDirKeyword() { return kInstallKeyword; }

// Folders are compared without regard to case; a repeat is dropped, and the first one keeps its
// spelling and place in the search order.
void CFileAttachment::AddPath(CString strPath) {
    for (POSITION pos = m_searchPath.GetHeadPosition(); pos != nullptr;) {
        if (m_searchPath.GetNext(pos).CompareNoCase(strPath) == 0) return;
    }
    m_searchPath.AddTail(strPath);
}

void CFileAttachment::RemovePath(CString strPath) {
    for (POSITION pos = m_searchPath.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the entry at `here` is removed, so the loop never steps from
        // a deleted node.
        POSITION here = pos;
        if (m_searchPath.GetNext(pos).CompareNoCase(strPath) == 0) m_searchPath.RemoveAt(here);
    }
}

// The whole text must be a keyword; one followed by a subfolder comes back unchanged. So does the
// installation keyword while no application is set.
CString CFileAttachment::ResolveKeyword(CString strText) const {
    if (strText.CompareNoCase(kWindowsKeyword) == 0) return SystemFolder(GetWindowsDirectoryA);
    if (strText.CompareNoCase(kSystemKeyword) == 0) return SystemFolder(GetSystemDirectoryA);
    if (strText.CompareNoCase(kInstallKeyword) == 0 && m_pApp != nullptr) return m_pApp->GetInstallRoot()->GetFullPath();
    return strText;
}

// Strips a known folder from the front of a path. The system folder is tried before the Windows
// folder that usually contains it: for C:\Windows\System32\a.dll, 25 - 19 - 0 - 1 keeps 5
// characters, "a.dll", where the Windows folder would have left "System32\a.dll". A path equal to
// the folder gives an empty string, and one that matches none comes back whole.
CString CFileAttachment::GetSuffix(CString strPath) const {
    // Only the search uses lower case; the result is cut from strPath and keeps its spelling.
    CString lower = strPath;
    lower.MakeLower();
    CString dirs[3] = {ResolveKeyword(kSystemKeyword), ResolveKeyword(kWindowsKeyword), ResolveKeyword(kInstallKeyword)};
    for (int i = 0; i < 3; ++i) {
        CString dir = dirs[i];
        if (dir.IsEmpty()) continue;
        dir.MakeLower();
        const int p = lower.Find(dir);
        if (p < 0) continue;
        const int keep = strPath.GetLength() - dir.GetLength() - p - 1;
        return keep > 0 ? strPath.Right(keep) : CString();
    }
    return strPath;
}

// The first folder in list order whose file opens wins. Failing that, the bare name is tried as it
// stands, and strOut is set to it even when the result is FALSE.
BOOL CFileAttachment::GetFullPath(CString& strOut) const {
    for (POSITION pos = m_searchPath.GetHeadPosition(); pos != nullptr;) {
        const CString candidate = ResolveKeyword(m_searchPath.GetNext(pos)) + "\\" + m_strName;
        if (CanOpenForReading(candidate)) {
            strOut = candidate;
            return TRUE;
        }
    }
    strOut = m_strName;
    return CanOpenForReading(m_strName);
}

void CFileAttachment::Validate(CErrList& errors) {
    // A name with a backslash brings its own folder and needs no search path. Otherwise the list
    // must have a first entry that isn't empty; later entries aren't looked at.
    if (m_strName.Find('\\') >= 0) return;
    if (m_searchPath.IsEmpty() || m_searchPath.GetHead().IsEmpty())
        errors.AddError(WIZERR_FILE_PATH, reinterpret_cast<UINT_PTR>(m_pOwner), reinterpret_cast<INT_PTR>(this));
}

// The owner is not copied. pOther must be a different object, because this list is emptied before
// the other is read.
void CFileAttachment::Copy(CFileAttachment* pOther) {
    m_pApp = pOther->m_pApp;
    m_strName = pOther->m_strName;
    m_strDescription = pOther->m_strDescription;
    m_searchPath.RemoveAll();
    for (POSITION pos = pOther->m_searchPath.GetHeadPosition(); pos != nullptr;) AddPath(pOther->m_searchPath.GetNext(pos));
}

// The copy keeps the same owner and shares the application pointer, but the caller must delete the
// copy itself.
CFileAttachment* CFileAttachment::Clone() {
    CFileAttachment* p = new CFileAttachment(m_pOwner);
    p->Copy(this);
    return p;
}

CString CFileAttachment::SearchPathList() const {
    CString list;
    for (POSITION pos = m_searchPath.GetHeadPosition(); pos != nullptr;) AppendListItem(list, m_searchPath.GetNext(pos));
    return list;
}

// Adds to the folders already there and skips repeats, so loading into an attachment in use merges
// the two lists.
void CFileAttachment::TakeSearchPath(const CString& strList) {
    for (const CString& item : ReadList(strList)) AddPath(item);
}

BOOL CFileAttachment::LoadRegistry(CString strPosition, CString strDescription, CString strOwnBase,
                                   CString strOwnLeaf, CAppData* pApp) {
    m_strDescription = strDescription;
    const CString key = AttachmentKey(strOwnBase, strOwnLeaf, strPosition, "Files", strDescription);
    ReadRegString(key, "File Name", m_strName);
    CString list;
    if (ReadRegString(key, "Search Path", list)) TakeSearchPath(list);
    // Only the pointer is kept, so the application must outlive the attachment's use of it.
    m_pApp = pApp;
    return TRUE;
}

BOOL CFileAttachment::SaveRegistry(CString strPosition, CString strOwnBase, CString strOwnLeaf) {
    if (!IsKeyComponent(m_strDescription)) return FALSE;
    const CString key = AttachmentKey(strOwnBase, strOwnLeaf, strPosition, "Files", m_strDescription);
    WriteRegString(key, "File Name", m_strName);
    WriteRegString(key, "Search Path", SearchPathList());
    return TRUE;
}

// The page position plays no part here: the description alone picks the section, such as "File -
// Log", so two file attachments with one description would share it.
BOOL CFileAttachment::LoadFile(CString strFile, CString strDescription, CAppData* pApp) {
    m_strDescription = strDescription;
    const CString section = "File - " + strDescription;
    m_strName = ReadIni(strFile, section, "File Name");
    TakeSearchPath(ReadIni(strFile, section, "Search Path"));
    m_pApp = pApp;
    return TRUE;
}

BOOL CFileAttachment::SaveFile(CString strFile) {
    if (!IsSectionName(m_strDescription)) return FALSE;
    const CString section = "File - " + m_strDescription;
    WriteIni(strFile, section, "File Name", m_strName);
    WriteIni(strFile, section, "Search Path", SearchPathList());
    return TRUE;
}

// ---- registry keys --------------------------------------------------------------

void CKeyAttachment::Copy(CKeyAttachment* pOther) {
    // Like the file attachment, a key attachment keeps its own owner when it takes over another's
    // content.
    m_strName = pOther->m_strName;
    m_strDescription = pOther->m_strDescription;
}

CKeyAttachment* CKeyAttachment::Clone() {
    CKeyAttachment* p = new CKeyAttachment(m_pOwner);
    p->Copy(this);
    return p;
}

BOOL CKeyAttachment::LoadRegistry(CString strPosition, CString strDescription, CString strOwnBase,
                                  CString strOwnLeaf) {
    m_strDescription = strDescription;
    ReadRegString(AttachmentKey(strOwnBase, strOwnLeaf, strPosition, "Registry Keys", strDescription), "Key",
                  m_strName);
    return TRUE;
}

// The description becomes the last part of the key, so it is tested before anything is written.
BOOL CKeyAttachment::SaveRegistry(CString strPosition, CString strOwnBase, CString strOwnLeaf) {
    if (!IsKeyComponent(m_strDescription)) return FALSE;
    WriteRegString(AttachmentKey(strOwnBase, strOwnLeaf, strPosition, "Registry Keys", m_strDescription), "Key",
                   m_strName);
    return TRUE;
}

// The different section prefix lets a key and a file attachment with the same description live in
// one file.
BOOL CKeyAttachment::LoadFile(CString strFile, CString strDescription) {
    m_strDescription = strDescription;
    m_strName = ReadIni(strFile, "Registry Key - " + strDescription, "Key");
    return TRUE;
}

BOOL CKeyAttachment::SaveFile(CString strFile) {
    if (!IsSectionName(m_strDescription)) return FALSE;
    WriteIni(strFile, "Registry Key - " + m_strDescription, "Key", m_strName);
    return TRUE;
}
