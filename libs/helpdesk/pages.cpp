/*
 * Copies, checks, loads and saves wizard pages in two parallel forms: registry keys numbered by
 * the page's position, and file sections named after the page. In both, the base class handles the
 * shared values and the subclass then adds its text lines, fields or attachments. The savers test
 * the names before the first write, so a page with an unusable name leaves nothing half stored.
 * They delete no earlier values, so a store that is to match the page exactly has to be cleared
 * beforehand.
 */
#include <helpdesk/appdata.h>
#include <helpdesk/pages.h>

#include "namedlist.h"
#include "store.h"

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CPageDataBase, CObject)
IMPLEMENT_DYNAMIC(CPageDataText, CPageDataBase)
IMPLEMENT_DYNAMIC(CPageDataInfo, CPageDataBase)
IMPLEMENT_DYNAMIC(CPageDataPredefined, CPageDataInfo)
IMPLEMENT_DYNAMIC(CPageDataAttach, CPageDataBase)

namespace {

// Stored page type names. A predefined page is stored under a name of its
// own so that it reads back as what it was.
constexpr const char* kPageTypeNames[] = {"Text", "Information", "Attachments", "Predefined"};

CString Number(int n) {
    CString s;
    s.Format("%d", n);
    return s;
}

// Numbers start at 1, giving Text1, Text2 and so on. The loaders stop at the first number that is
// not there, so the savers must leave no gap.
CString TextEntry(int k) {
    CString s;
    s.Format("Text%d", k);
    return s;
}

// Given to ReadIni as the default value, so that a missing entry can be told from an empty line. A
// text line equal to it would end the text.
constexpr const char* kEndOfText = "$$$Default$$$";

}  // namespace

// ---- base ---------------------------------------------------------------------

CString CPageDataBase::TypeName(int nType) {
    // An unknown number gives an empty name, which the savers take as a reason to refuse the page.
    if (nType < 0 || nType >= static_cast<int>(std::size(kPageTypeNames))) return CString();
    return kPageTypeNames[nType];
}

// The index in the name table is the type number, so the table must keep the order of the PAGE_
// values: "attachments", in any case, is found at index 2, which is PAGE_ATTACH.
int CPageDataBase::TypeFromName(const CString& strName) {
    for (int i = 0; i < static_cast<int>(std::size(kPageTypeNames)); ++i) {
        if (strName.CompareNoCase(kPageTypeNames[i]) == 0) return i;
    }
    return -1;
}

// A number that fits no kind, including the -1 of TypeFromName, gives null.
CPageDataBase* CPageDataBase::CreateOfType(int nType) {
    switch (nType) {
    case PAGE_TEXT: return new CPageDataText;
    case PAGE_INFO: return new CPageDataInfo;
    case PAGE_ATTACH: return new CPageDataAttach;
    case PAGE_PREDEFINED: return new CPageDataPredefined;
    default: return nullptr;
    }
}

CString CPageDataBase::PageKey(const CString& strOwnBase, const CString& strOwnLeaf, int nPosition) {
    return JoinKey(JoinKey(JoinKey(strOwnBase, strOwnLeaf), "Pages"), Number(nPosition));
}

CString CPageDataBase::PageSection(const CString& strName) { return "Page - " + strName; }

// The two registry keys are left alone, since they tell where this object was loaded from.
void CPageDataBase::Copy(CPageDataBase* pOther) {
    m_strName = pOther->m_strName;
    m_strCaption = pOther->m_strCaption;
    m_bHidden = pOther->m_bHidden;
    m_bMandatory = pOther->m_bMandatory;
    m_nPosition = pOther->m_nPosition;
}

void CPageDataBase::Validate(CErrList& errors) {
    // Trim works on the string itself, so a copy is trimmed and the stored caption keeps its
    // blanks. A caption of blanks counts as empty, except on the two pages exempted by their exact
    // names.
    CString caption = m_strCaption;
    if (caption.Trim().IsEmpty() && m_strName != "Predefined Data" && m_strName != "System Attributes")
        errors.AddError(WIZERR_EMPTY_CAPTION, reinterpret_cast<UINT_PTR>(this), 0);
}

// In the registry the page's key is its position and the name is a mere value, so any name but an
// empty one will do. In a file the name becomes part of a section name and must be fit for that.
BOOL CPageDataBase::CanSave(BOOL bFile) { return bFile ? IsSectionName(m_strName) : !m_strName.IsEmpty(); }

// Remembers where the page came from and reads the shared values. A flag is 1 only when its value
// exists and reads as yes, so the savers can leave out flags that are not set.
BOOL CPageDataBase::LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                                 CAppData*) {
    m_strOwnKey = JoinKey(strOwnBase, strOwnLeaf);
    m_strCommonKey = strCommonKey;
    m_nPosition = nPosition;
    const CString key = PageKey(strOwnBase, strOwnLeaf, nPosition);
    ReadRegString(key, CString(), m_strName);
    ReadRegString(key, "Caption", m_strCaption);
    CString flag;
    m_bHidden = ReadRegString(key, "Hidden", flag) && IsYes(flag);
    flag.Empty();
    m_bMandatory = ReadRegString(key, "Mandatory", flag) && IsYes(flag);
    return TRUE;
}

// The type comes from the virtual GetType and the test from the virtual CanSave, so a subclass's
// fields or attachments are tested here too, before the first write.
BOOL CPageDataBase::SaveRegistry(CString, CString strOwnBase, CString strOwnLeaf) {
    const CString type = TypeName(GetType());
    if (type.IsEmpty() || !CanSave(FALSE)) return FALSE;
    const CString key = PageKey(strOwnBase, strOwnLeaf, m_nPosition);
    WriteRegString(key, CString(), m_strName);
    WriteRegString(key, "Type", type);
    // Only values that are set are written. A Caption, Hidden or Mandatory value left under this
    // key by an earlier save would therefore still be read.
    if (!m_strCaption.IsEmpty()) WriteRegString(key, "Caption", m_strCaption);
    if (m_bHidden) WriteRegString(key, "Hidden", "Yes");
    if (m_bMandatory) WriteRegString(key, "Mandatory", "Yes");
    return TRUE;
}

// The file form stores no position, so m_nPosition and the two registry keys stay as they were.
BOOL CPageDataBase::LoadFile(CString strFile, CString strName, CAppData*) {
    m_strName = strName;
    const CString section = PageSection(strName);
    m_strCaption = ReadIni(strFile, section, "Caption");
    m_bHidden = IsYes(ReadIni(strFile, section, "Hidden"));
    m_bMandatory = IsYes(ReadIni(strFile, section, "Mandatory"));
    return TRUE;
}

// Mirrors SaveRegistry, with the page's name in the section name in place of a value of its own.
BOOL CPageDataBase::SaveFile(CString strFile) {
    const CString type = TypeName(GetType());
    if (type.IsEmpty() || !CanSave(TRUE)) return FALSE;
    const CString section = PageSection(m_strName);
    WriteIni(strFile, section, "Type", type);
    if (!m_strCaption.IsEmpty()) WriteIni(strFile, section, "Caption", m_strCaption);
    if (m_bHidden) WriteIni(strFile, section, "Hidden", "Yes");
    if (m_bMandatory) WriteIni(strFile, section, "Mandatory", "Yes");
    return TRUE;
}

// ---- text ---------------------------------------------------------------------

void CPageDataText::Copy(CPageDataBase* pOther) {
    CPageDataBase::Copy(pOther);
    // A page of another kind hands over just the shared part, and this text stays.
    if (CPageDataText* p = dynamic_cast<CPageDataText*>(pOther)) m_strText = p->m_strText;
}

CPageDataBase* CPageDataText::Clone() {
    CPageDataText* p = new CPageDataText;
    p->Copy(this);
    return p;
}

BOOL CPageDataText::IsEmpty() { return m_strText.Trim().IsEmpty(); }

void CPageDataText::Validate(CErrList& errors) {
    CPageDataBase::Validate(errors);
    // Comes on top of an error for the caption, so one page can add two entries.
    if (IsEmpty()) errors.AddError(WIZERR_EMPTY_PAGE, reinterpret_cast<UINT_PTR>(this), 0);
}

namespace {

// The line feed goes between lines and not behind the last: "a" and then "b" give "a\nb".
void AppendLine(CString& strText, const CString& strLine) {
    if (strText.IsEmpty()) {
        strText = strLine;
    } else {
        strText += "\n";
        strText += strLine;
    }
}

// The text's lines as stored: cut at each line feed, the rest behind the
// last one only when it is not empty.
std::vector<CString> TextLines(const CString& strText) {
    // "a\n\nb" gives the three lines "a", an empty one and "b", so blank lines inside a text keep
    // their own numbered entries.
    std::vector<CString> lines;
    int start = 0;
    for (;;) {
        int lf = strText.Find('\n', start);
        if (lf < 0) break;
        lines.push_back(strText.Mid(start, lf - start));
        start = lf + 1;
    }
    // For "a\n" start is 2, which is also the length, so no empty second line is added.
    if (start < strText.GetLength()) lines.push_back(strText.Mid(start));
    return lines;
}

}  // namespace

BOOL CPageDataText::LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                                 CAppData* pApp) {
    if (!CPageDataBase::LoadRegistry(nPosition, strCommonKey, strOwnBase, strOwnLeaf, pApp)) return FALSE;
    // Cleared first, because AppendLine would otherwise add the loaded lines to the old text.
    m_strText.Empty();
    const CString key = PageKey(strOwnBase, strOwnLeaf, nPosition);
    for (int k = 1;; ++k) {
        CString line;
        // The first missing number ends the text; an entry that exists but is empty is still a
        // line.
        if (!ReadRegString(key, TextEntry(k), line)) break;
        AppendLine(m_strText, line);
    }
    return TRUE;
}

BOOL CPageDataText::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CPageDataBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    const CString key = PageKey(strOwnBase, strOwnLeaf, m_nPosition);
    int k = 1;
    // A shorter text overwrites just the first entries. With two lines saved over four, Text3 and
    // Text4 would stay and be read back, unless the key was cleared before.
    for (const CString& line : TextLines(m_strText)) WriteRegString(key, TextEntry(k++), line);
    return TRUE;
}

BOOL CPageDataText::LoadFile(CString strFile, CString strName, CAppData* pApp) {
    if (!CPageDataBase::LoadFile(strFile, strName, pApp)) return FALSE;
    m_strText.Empty();
    const CString section = PageSection(strName);
    for (int k = 1;; ++k) {
        const CString line = ReadIni(strFile, section, TextEntry(k), kEndOfText);
        // Only a missing entry gives the default back, so an empty entry does not end the loop.
        if (line == kEndOfText) break;
        AppendLine(m_strText, line);
    }
    return TRUE;
}

BOOL CPageDataText::SaveFile(CString strFile) {
    if (!CPageDataBase::SaveFile(strFile)) return FALSE;
    const CString section = PageSection(m_strName);
    int k = 1;
    // Numbered from 1 without gaps, as LoadFile expects.
    for (const CString& line : TextLines(m_strText)) WriteIni(strFile, section, TextEntry(k++), line);
    return TRUE;
}

// ---- information ----------------------------------------------------------------

CPageDataInfo::~CPageDataInfo() { DeleteAll<CFieldBase>(m_fields); }

void CPageDataInfo::Copy(CPageDataBase* pOther) {
    CPageDataBase::Copy(pOther);
    if (CPageDataInfo* p = dynamic_cast<CPageDataInfo*>(pOther)) {
        // Each field is cloned and appended, which numbers the copies from 1. Fields already here
        // stay, and a source field with the same name as one of them is left out.
        for (POSITION pos = p->GetFieldHeadPosition(); pos != nullptr;) AddField(p->GetFieldNext(pos), -1);
    }
}

CPageDataBase* CPageDataInfo::Clone() {
    CPageDataInfo* p = new CPageDataInfo;
    p->Copy(this);
    return p;
}

void CPageDataInfo::Validate(CErrList& errors) {
    CPageDataBase::Validate(errors);
    // The page with this exact name may be without fields, and its fields are told so for their
    // own checks.
    const BOOL bPredefined = m_strName == "Predefined Data";
    if (m_fields.IsEmpty() && !bPredefined) errors.AddError(WIZERR_EMPTY_PAGE, reinterpret_cast<UINT_PTR>(this), 0);
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) GetFieldNext(pos)->Validate(errors, this, bPredefined);
}

// A field's name becomes part of a registry key or of a section name, so one unusable name makes
// the whole page impossible to save.
BOOL CPageDataInfo::CanSave(BOOL bFile) {
    if (!CPageDataBase::CanSave(bFile)) return FALSE;
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        const CString name = GetFieldNext(pos)->GetName();
        if (!(bFile ? IsSectionName(name) : IsKeyComponent(name))) return FALSE;
    }
    return TRUE;
}

CFieldBase* CPageDataInfo::GetField(CString strName) const { return FindNamed<CFieldBase>(m_fields, strName); }
BOOL CPageDataInfo::AddField(CFieldBase* pField, int nPosition) { return AddNamed(m_fields, pField, nPosition); }
BOOL CPageDataInfo::RemoveField(CString strName) { return RemoveNamed<CFieldBase>(m_fields, strName); }
BOOL CPageDataInfo::MoveField(CString strName, int nPosition) {
    return MoveNamed<CFieldBase>(m_fields, strName, nPosition);
}

// Goes in list order and stops at the first gap, so the user is led to the topmost missing field.
BOOL CPageDataInfo::CheckMandatory(CString& strOut) const {
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* p = GetFieldNext(pos);
        if (p->GetMandatory() && p->GetValue().IsEmpty()) {
            strOut = p->GetName();
            return FALSE;
        }
    }
    strOut.Empty();
    return TRUE;
}

// The same test as CheckMandatory, for callers that need the field and not just its name.
CFieldBase* CPageDataInfo::FirstMissingMandatory() const {
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* p = GetFieldNext(pos);
        if (p->GetMandatory() && p->GetValue().IsEmpty()) return p;
    }
    return nullptr;
}

BOOL CPageDataInfo::CreateFields(CWnd* pParent, const RECT& rect, int h, int l, int g) {
    int y = rect.top;
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* p = GetFieldNext(pos);
        // The lines of the field must end at or above the bottom edge. On FALSE the fields before
        // this one keep their windows.
        if (rect.bottom < y + h * p->GetLineCount()) return FALSE;
        // With h 12, l 10, g 6, a top of 0 and fields 12 high, the fields start at 0, 28, 56 and
        // so on. A field whose Create fails takes no room, and the next one gets its place.
        if (p->Create(pParent, y, rect.left, rect.right, l, h)) y += g + p->GetHeight() + l;
    }
    return TRUE;
}

void CPageDataInfo::DestroyFields() {
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) GetFieldNext(pos)->Destroy();
}

void CPageDataInfo::SaveFields() {
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) GetFieldNext(pos)->Save();
}

namespace {

// Makes, loads and adds one field; 0 for a type text that names no type.
template <class Load>
BOOL AddLoadedField(CPageDataInfo* pPage, const CString& strType, Load load) {
    // -2 marks an empty type text, which gives a field of type 0. A text that is not empty must
    // name a type that CreateOfType can make.
    const int nType = strType.IsEmpty() ? -2 : CFieldBase::TypeFromName(strType);
    CFieldBase* pField = CFieldBase::CreateOfType(nType == -2 ? 0 : nType);
    if (pField == nullptr) return FALSE;
    // Loaded before it is added, because AddField refuses a field without a name and clones the
    // field as it is at that moment.
    load(pField);
    pPage->AddField(pField, -1);
    // The page has its own clone by now. A field whose name the page already had was not added,
    // and this still counts as success.
    delete pField;
    return TRUE;
}

}  // namespace

BOOL CPageDataInfo::LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                                 CAppData* pApp) {
    if (!CPageDataBase::LoadRegistry(nPosition, strCommonKey, strOwnBase, strOwnLeaf, pApp)) return FALSE;
    CString list;
    // A missing Fields value makes the load fail, which is why SaveRegistry writes the list even
    // for a page without fields.
    if (!ReadRegString(PageKey(strOwnBase, strOwnLeaf, nPosition), "Fields", list)) return FALSE;
    for (const CString& item : ReadList(list)) {
        if (item.IsEmpty()) continue;
        // Fields lie beside the pages and not below them, so two pages that use one field name
        // share one key.
        const CString own = JoinKey(JoinKey(JoinKey(strOwnBase, strOwnLeaf), "InputFields"), item);
        const CString common = JoinKey(JoinKey(strCommonKey, "InputFields"), item);
        CString type;
        // The definition's own key wins as a whole: if it exists without a Type, the common key is
        // not asked, and the field gets type 0. The same happens when neither key exists.
        if (RegKeyExists(own)) {
            ReadRegString(own, "Type", type);
        } else if (RegKeyExists(common)) {
            ReadRegString(common, "Type", type);
        }
        // A type without a field class ends the load. Fields added up to then stay on the page, so
        // the caller should not use a page that failed to load.
        if (!AddLoadedField(this, type, [&](CFieldBase* p) { p->LoadRegistry(item, strCommonKey, strOwnBase, strOwnLeaf); }))
            return FALSE;
    }
    return TRUE;
}

BOOL CPageDataInfo::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    // Tested before anything is written, so that no field is stored for a page that is then
    // refused.
    if (!CanSave(FALSE)) return FALSE;
    if (!CPageDataBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    CString list;
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* p = GetFieldNext(pos);
        // The list holds the names in field order, and the loader appends in that order, so the
        // positions come back the same.
        AppendListItem(list, p->GetName());
        p->SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf);
    }
    WriteRegString(PageKey(strOwnBase, strOwnLeaf, m_nPosition), "Fields", list);
    return TRUE;
}

BOOL CPageDataInfo::LoadFile(CString strFile, CString strName, CAppData* pApp) {
    if (!CPageDataBase::LoadFile(strFile, strName, pApp)) return FALSE;
    // Unlike in the registry, a missing list is no failure here: the page just has no fields.
    for (const CString& item : ReadList(ReadIni(strFile, PageSection(strName), "Fields"))) {
        if (item.IsEmpty()) continue;
        // Edit is the default for a field without a Type entry, or without a section at all.
        const CString type = ReadIni(strFile, "Field - " + item, "Type", "Edit");
        // An entry that is there but empty names no type in the file form.
        if (type.IsEmpty()) return FALSE;
        if (!AddLoadedField(this, type, [&](CFieldBase* p) { p->LoadFile(strFile, item); })) return FALSE;
    }
    return TRUE;
}

BOOL CPageDataInfo::SaveFile(CString strFile) {
    if (!CanSave(TRUE)) return FALSE;
    if (!CPageDataBase::SaveFile(strFile)) return FALSE;
    CString list;
    for (POSITION pos = GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* p = GetFieldNext(pos);
        // The name is both the list item and the key to the field's own section, so the two must
        // be written from the same value.
        AppendListItem(list, p->GetName());
        p->SaveFile(strFile);
    }
    WriteIni(strFile, PageSection(m_strName), "Fields", list);
    return TRUE;
}

// ---- predefined -----------------------------------------------------------------

void CPageDataPredefined::Copy(CPageDataBase* pOther) { CPageDataInfo::Copy(pOther); }

// Without this override the inherited Clone would make a plain information page. AddNamed stores
// clones, so the page would lose its type on entering a list.
CPageDataBase* CPageDataPredefined::Clone() {
    CPageDataPredefined* p = new CPageDataPredefined;
    p->Copy(this);
    return p;
}

// ---- attachments ----------------------------------------------------------------

CPageDataAttach::~CPageDataAttach() {
    CString key;
    CObject* p = nullptr;
    // GetNextAssoc moves pos on before the object is deleted, and the map itself is not changed
    // during the walk.
    for (POSITION pos = m_files.GetStartPosition(); pos != nullptr;) {
        m_files.GetNextAssoc(pos, key, p);
        delete p;
    }
    for (POSITION pos = m_keys.GetStartPosition(); pos != nullptr;) {
        m_keys.GetNextAssoc(pos, key, p);
        delete p;
    }
}

CFileAttachment* CPageDataAttach::GetFileNext(POSITION& pos) const {
    CString key;
    CObject* p = nullptr;
    // The map key is dropped, as callers get the name from the attachment.
    m_files.GetNextAssoc(pos, key, p);
    return static_cast<CFileAttachment*>(p);
}

CKeyAttachment* CPageDataAttach::GetRegistryKeyNext(POSITION& pos) const {
    CString key;
    CObject* p = nullptr;
    m_keys.GetNextAssoc(pos, key, p);
    return static_cast<CKeyAttachment*>(p);
}

void CPageDataAttach::Copy(CPageDataBase* pOther) {
    CPageDataBase::Copy(pOther);
    CPageDataAttach* p = dynamic_cast<CPageDataAttach*>(pOther);
    // Copying onto itself must stop here, since the loops would add to the maps they are walking.
    if (p == nullptr || p == this) return;
    // The clones get this page as their owner in StoreFile, not the page they were copied from.
    for (POSITION pos = p->GetFileHeadPosition(); pos != nullptr;) AddFile(p->GetFileNext(pos));
    for (POSITION pos = p->GetRegistryKeyHeadPosition(); pos != nullptr;) AddRegistryKey(p->GetRegistryKeyNext(pos));
}

CPageDataBase* CPageDataAttach::Clone() {
    CPageDataAttach* p = new CPageDataAttach;
    p->Copy(this);
    return p;
}

void CPageDataAttach::Validate(CErrList& errors) {
    CPageDataBase::Validate(errors);
    if (IsEmpty()) errors.AddError(WIZERR_EMPTY_PAGE, reinterpret_cast<UINT_PTR>(this), 0);
    // The attachments add their own errors, after those for the page.
    for (POSITION pos = GetFileHeadPosition(); pos != nullptr;) GetFileNext(pos)->Validate(errors);
    for (POSITION pos = GetRegistryKeyHeadPosition(); pos != nullptr;) GetRegistryKeyNext(pos)->Validate(errors);
}

BOOL CPageDataAttach::CanSave(BOOL bFile) {
    if (!CPageDataBase::CanSave(bFile)) return FALSE;
    // Attachments are stored by description and not by name, so the description is what must be
    // usable in a key or section name.
    auto ok = [bFile](const CString& s) { return bFile ? IsSectionName(s) : IsKeyComponent(s); };
    for (POSITION pos = GetFileHeadPosition(); pos != nullptr;) {
        if (!ok(GetFileNext(pos)->GetDescription())) return FALSE;
    }
    for (POSITION pos = GetRegistryKeyHeadPosition(); pos != nullptr;) {
        if (!ok(GetRegistryKeyNext(pos)->GetDescription())) return FALSE;
    }
    return TRUE;
}

CFileAttachment* CPageDataAttach::GetFile(CString strName) const {
    // GetSuffix has to be called on an attachment, and the first stored one serves for that, so an
    // empty map must be answered before.
    if (m_files.IsEmpty()) return nullptr;
    POSITION pos = GetFileHeadPosition();
    const CString reduced = GetFileNext(pos)->GetSuffix(strName);
    CObject* p = nullptr;
    // The map is searched with the reduced form, so strName may be longer than the stored name.
    return m_files.Lookup(reduced, p) ? static_cast<CFileAttachment*>(p) : nullptr;
}

BOOL CPageDataAttach::AddFile(CFileAttachment* pFile) {
    // The search goes through GetFile, so a name that reduces to a stored one is refused as well.
    if (pFile->GetName().IsEmpty() || GetFile(pFile->GetName()) != nullptr) return FALSE;
    StoreFile(pFile->Clone());
    return TRUE;
}

// Takes ownership of pFile. While AddFile refuses a second file of the same name, the loaders call
// this directly, and there the later one wins.
void CPageDataAttach::StoreFile(CFileAttachment* pFile) {
    pFile->SetOwnerPage(this);
    CObject* pOld = nullptr;
    // The old object goes first, because SetAt would drop the last pointer to it. pFile must
    // therefore not be the object already stored.
    if (m_files.Lookup(pFile->GetName(), pOld)) delete pOld;
    m_files.SetAt(pFile->GetName(), pFile);
}

BOOL CPageDataAttach::RemoveFile(CString strName) {
    CObject* p = nullptr;
    // Found under the exact map key, without the reduction that GetFile makes.
    if (!m_files.Lookup(strName, p)) return FALSE;
    m_files.RemoveKey(strName);
    delete p;
    return TRUE;
}

CKeyAttachment* CPageDataAttach::GetRegistryKey(CString strName) const {
    CObject* p = nullptr;
    return m_keys.Lookup(strName, p) ? static_cast<CKeyAttachment*>(p) : nullptr;
}

BOOL CPageDataAttach::AddRegistryKey(CKeyAttachment* pKey) {
    // Registry keys are looked up by their name as given, with no reduced form.
    if (pKey->GetName().IsEmpty() || GetRegistryKey(pKey->GetName()) != nullptr) return FALSE;
    StoreKey(pKey->Clone());
    return TRUE;
}

// Works like StoreFile: the page becomes the owner, and an attachment stored under the same name
// is deleted and replaced.
void CPageDataAttach::StoreKey(CKeyAttachment* pKey) {
    pKey->SetOwnerPage(this);
    CObject* pOld = nullptr;
    if (m_keys.Lookup(pKey->GetName(), pOld)) delete pOld;
    m_keys.SetAt(pKey->GetName(), pKey);
}

BOOL CPageDataAttach::RemoveRegistryKey(CString strName) {
    CObject* p = nullptr;
    if (!m_keys.Lookup(strName, p)) return FALSE;
    m_keys.RemoveKey(strName);
    delete p;
    return TRUE;
}

BOOL CPageDataAttach::LoadRegistry(int nPosition, CString strCommonKey, CString strOwnBase, CString strOwnLeaf,
                                   CAppData* pApp) {
    if (!CPageDataBase::LoadRegistry(nPosition, strCommonKey, strOwnBase, strOwnLeaf, pApp)) return FALSE;
    // The results are ignored on purpose of the format: a page without files or keys has no such
    // subkeys and is still loaded.
    LoadRegistryPageFiles(nPosition, strOwnBase, strOwnLeaf, pApp);
    LoadRegistryPageKeys(nPosition, strOwnBase, strOwnLeaf);
    return TRUE;
}

BOOL CPageDataAttach::LoadRegistryPageFiles(int nPosition, CString strOwnBase, CString strOwnLeaf, CAppData* pApp) {
    std::vector<CString> names;
    // The names are all collected first, and each subkey then becomes one attachment.
    if (!EnumSubkeys(JoinKey(PageKey(strOwnBase, strOwnLeaf, nPosition), "Files"), names)) return FALSE;
    for (const CString& name : names) {
        CFileAttachment* p = new CFileAttachment(this);
        // The page is passed by its number, the same one that PageKey puts in the path.
        p->LoadRegistry(Number(nPosition), name, strOwnBase, strOwnLeaf, pApp);
        StoreFile(p);
    }
    return TRUE;
}

BOOL CPageDataAttach::LoadRegistryPageKeys(int nPosition, CString strOwnBase, CString strOwnLeaf) {
    std::vector<CString> names;
    if (!EnumSubkeys(JoinKey(PageKey(strOwnBase, strOwnLeaf, nPosition), "Registry Keys"), names)) return FALSE;
    for (const CString& name : names) {
        CKeyAttachment* p = new CKeyAttachment(this);
        p->LoadRegistry(Number(nPosition), name, strOwnBase, strOwnLeaf);
        // Stored after loading, since the map key is the name that LoadRegistry has just read.
        StoreKey(p);
    }
    return TRUE;
}

BOOL CPageDataAttach::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    // Covers the descriptions of all attachments, so that either the whole page is written or none
    // of it.
    if (!CanSave(FALSE)) return FALSE;
    if (!CPageDataBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    SaveRegistryPageFiles(strOwnBase, strOwnLeaf);
    SaveRegistryPageKeys(strOwnBase, strOwnLeaf);
    return TRUE;
}

BOOL CPageDataAttach::SaveRegistryPageFiles(CString strOwnBase, CString strOwnLeaf) {
    // Every attachment writes itself below this page's number, so m_nPosition must be final before
    // the save.
    for (POSITION pos = GetFileHeadPosition(); pos != nullptr;)
        GetFileNext(pos)->SaveRegistry(Number(m_nPosition), strOwnBase, strOwnLeaf);
    return TRUE;
}

BOOL CPageDataAttach::SaveRegistryPageKeys(CString strOwnBase, CString strOwnLeaf) {
    for (POSITION pos = GetRegistryKeyHeadPosition(); pos != nullptr;)
        GetRegistryKeyNext(pos)->SaveRegistry(Number(m_nPosition), strOwnBase, strOwnLeaf);
    return TRUE;
}

BOOL CPageDataAttach::LoadFile(CString strFile, CString strName, CAppData* pApp) {
    if (!CPageDataBase::LoadFile(strFile, strName, pApp)) return FALSE;
    // Both parts read their own list from the page's section, so neither depends on the other.
    LoadFilePageKeys(strFile, strName);
    LoadFilePageFiles(strFile, strName, pApp);
    return TRUE;
}

BOOL CPageDataAttach::LoadFilePageFiles(CString strFile, CString strName, CAppData* pApp) {
    for (const CString& item : ReadList(ReadIni(strFile, PageSection(strName), "Files"))) {
        // An empty item names no section and would give an attachment without data.
        if (item.IsEmpty()) continue;
        CFileAttachment* p = new CFileAttachment(this);
        // The item is the description under which SaveFilePageFiles listed the attachment, not its
        // file name.
        p->LoadFile(strFile, item, pApp);
        StoreFile(p);
    }
    return TRUE;
}

BOOL CPageDataAttach::LoadFilePageKeys(CString strFile, CString strName) {
    for (const CString& item : ReadList(ReadIni(strFile, PageSection(strName), "Registry Keys"))) {
        if (item.IsEmpty()) continue;
        CKeyAttachment* p = new CKeyAttachment(this);
        p->LoadFile(strFile, item);
        StoreKey(p);
    }
    return TRUE;
}

BOOL CPageDataAttach::SaveFile(CString strFile) {
    // Runs before the base class writes the section, so a bad description leaves the file
    // untouched.
    if (!CanSave(TRUE)) return FALSE;
    if (!CPageDataBase::SaveFile(strFile)) return FALSE;
    SaveFilePageKeys(strFile);
    SaveFilePageFiles(strFile);
    return TRUE;
}

BOOL CPageDataAttach::SaveFilePageFiles(CString strFile) {
    CString list;
    for (POSITION pos = GetFileHeadPosition(); pos != nullptr;) {
        CFileAttachment* p = GetFileNext(pos);
        p->SaveFile(strFile);
        // Listed in the order of the map walk, which need not be the order in which the files were
        // added.
        AppendListItem(list, p->GetDescription());
    }
    // Left out when empty, as the loader takes a missing list for one without items.
    if (!list.IsEmpty()) WriteIni(strFile, PageSection(m_strName), "Files", list);
    return TRUE;
}

BOOL CPageDataAttach::SaveFilePageKeys(CString strFile) {
    CString list;
    for (POSITION pos = GetRegistryKeyHeadPosition(); pos != nullptr;) {
        CKeyAttachment* p = GetRegistryKeyNext(pos);
        p->SaveFile(strFile);
        // The description leads back to the key's own data on loading, so list and attachment must
        // agree on it.
        AppendListItem(list, p->GetDescription());
    }
    if (!list.IsEmpty()) WriteIni(strFile, PageSection(m_strName), "Registry Keys", list);
    return TRUE;
}
