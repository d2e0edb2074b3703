/*
 * Keeps an application's name, two paths and flags, and moves them between memory and two stores,
 * the registry and an INI file. A path is either plain text or a reference to a registry value
 * that holds the text; for each store a pair of helpers writes the form in use and, on reading,
 * lets a key decide which form it is. Loading from the registry takes the name as an argument,
 * while loading from a file needs it set beforehand. Both saves test the name before they write
 * anything.
 */
#include <helpdesk/appdata.h>

#include "store.h"

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CPath, CObject)
IMPLEMENT_DYNAMIC(CAppData, CObject)

// ---- paths ----------------------------------------------------------------------

CPath::CPath(const CPath& other) : CObject(), m_strName(other.m_strName), m_strKey(other.m_strKey),
                                   m_strValueName(other.m_strValueName) {}

// Copies member by member because MFC's CObject can't be copied; the copy constructor names its
// members for the same reason.
CPath& CPath::operator=(const CPath& other) {
    m_strName = other.m_strName;
    m_strKey = other.m_strKey;
    m_strValueName = other.m_strValueName;
    return *this;
}

// A referenced value is read anew on each call, so the result follows the registry. If that read
// fails the result is empty, with no fallback to m_strName.
CString CPath::GetFullPath() const {
    if (m_strKey.IsEmpty()) return m_strName;
    CString text;
    if (!ReadRegString(m_strKey, m_strValueName, text)) return CString();
    return text;
}

// ---- applications ----------------------------------------------------------------

void CAppData::Copy(CAppData* pOther) {
    // The two registry keys, m_strOwnKey and m_strCommonKey, are not taken over; LoadRegistry and
    // SaveRegistry set them.
    m_strName = pOther->m_strName;
    m_appPath = pOther->m_appPath;
    m_installRoot = pOther->m_installRoot;
    m_bRegister = pOther->m_bRegister;
    m_bDesktopMode = pOther->m_bDesktopMode;
}

// The caller owns the new object.
CAppData* CAppData::Clone() {
    CAppData* p = new CAppData;
    p->Copy(this);
    return p;
}

BOOL CAppData::CanSaveRegistry() const { return IsKeyComponent(m_strName); }
// Both the bare name and the name with its suffix must pass, though only the suffixed section is
// written here.
BOOL CAppData::CanSaveFile() const { return IsSectionName(m_strName) && IsSectionName(m_strName + " - Data"); }

namespace {

// The path is replaced in either case, so with nothing stored it ends up as a plain path with
// whatever text the failed read leaves.
void ReadRegistryPath(const CString& strKey, CPath& path) {
    CString key;
    if (ReadRegString(strKey, "Key", key)) {
        CString valueName;
        ReadRegString(strKey, "ValName", valueName);
        path = CPath(key, valueName);
    } else {
        CString name;
        ReadRegString(strKey, CString(), name);
        path = CPath(name);
    }
}

void WriteRegistryPath(const CString& strKey, const CPath& path) {
    if (!path.GetKey().IsEmpty()) {
        WriteRegString(strKey, "Key", path.GetKey());
        WriteRegString(strKey, "ValName", path.GetValueName());
    } else {
        WriteRegString(strKey, CString(), path.GetName());
    }
}

// With the prefix "Path" the entries are PathKey and PathVal for a reference, or Path alone for
// plain text. A PathKey that isn't empty wins over Path.
void ReadFilePath(const CString& strFile, const CString& strSection, const char* prefix, CPath& path) {
    const CString key = ReadIni(strFile, strSection, CString(prefix) + "Key");
    if (!key.IsEmpty()) {
        path = CPath(key, ReadIni(strFile, strSection, CString(prefix) + "Val"));
    } else {
        path = CPath(ReadIni(strFile, strSection, prefix));
    }
}

void WriteFilePath(const CString& strFile, const CString& strSection, const char* prefix, const CPath& path) {
    if (!path.GetKey().IsEmpty()) {
        WriteIni(strFile, strSection, CString(prefix) + "Key", path.GetKey());
        WriteIni(strFile, strSection, CString(prefix) + "Val", path.GetValueName());
    } else {
        WriteIni(strFile, strSection, prefix, path.GetName());
    }
}

}  // namespace

// Returns TRUE even when nothing is stored under the key. m_bRegister is not read and keeps its
// value.
BOOL CAppData::LoadRegistry(CString strCommonKey, CString strOwnBase, CString strName) {
    m_strName = strName;
    m_strOwnKey = JoinKey(strOwnBase, strName);
    m_strCommonKey = strCommonKey;
    ReadRegistryPath(JoinKey(m_strOwnKey, "Path"), m_appPath);
    ReadRegistryPath(JoinKey(m_strOwnKey, "Install"), m_installRoot);
    CString mode;
    // Only the exact capitals "TRUE" count here, whereas LoadFile ignores case.
    m_bDesktopMode = ReadRegString(JoinKey(m_strOwnKey, "DesktopMode"), CString(), mode) && mode == "TRUE";
    return TRUE;
}

BOOL CAppData::SaveRegistry(CString strCommonKey, CString strOwnBase) {
    if (!CanSaveRegistry()) return FALSE;
    // Created before the first write and destroyed after the last, so it spans them all.
    RegBatch batch;
    m_strOwnKey = JoinKey(strOwnBase, m_strName);
    m_strCommonKey = strCommonKey;
    WriteRegistryPath(JoinKey(m_strOwnKey, "Path"), m_appPath);
    WriteRegistryPath(JoinKey(m_strOwnKey, "Install"), m_installRoot);
    WriteRegString(JoinKey(m_strOwnKey, "Version"), CString(), HelpdeskOwnProductVersion());
    WriteRegString(JoinKey(m_strOwnKey, "DesktopMode"), CString(), m_bDesktopMode ? "TRUE" : "FALSE");
    return TRUE;
}

// The name picks the section, "App" reading from "App - Data", so an object without a name is
// refused.
BOOL CAppData::LoadFile(CString strFile) {
    if (m_strName.IsEmpty()) return FALSE;
    const CString section = m_strName + " - Data";
    ReadFilePath(strFile, section, "Path", m_appPath);
    ReadFilePath(strFile, section, "Install", m_installRoot);
    // The floor reads these whole, but the stored texts are compared as the
    // short fields they always were: "Register" in 8, "DesktopMode" in 5.
    m_bRegister = ReadIni(strFile, section, "Register", "TRUE").Left(8).CompareNoCase("TRUE") == 0;
    // The cut text must be the whole word: "true" passes, but "TRUEST" is cut to "TRUES" and
    // counts as FALSE. When the entry is missing the default is FALSE here and TRUE for Register.
    m_bDesktopMode = ReadIni(strFile, section, "DesktopMode", "FALSE").Left(5).CompareNoCase("TRUE") == 0;
    return TRUE;
}

// FALSE means the name was refused and the file left untouched.
BOOL CAppData::SaveFile(CString strFile) {
    if (!CanSaveFile()) return FALSE;
    const CString section = m_strName + " - Data";
    WriteFilePath(strFile, section, "Path", m_appPath);
    WriteFilePath(strFile, section, "Install", m_installRoot);
    WriteIni(strFile, section, "Register", m_bRegister ? "TRUE" : "FALSE");
    WriteIni(strFile, section, "DesktopMode", m_bDesktopMode ? "TRUE" : "FALSE");
    return TRUE;
}
