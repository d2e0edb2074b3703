/*
 * Stores, loads, copies and checks the input fields of a wizard page. CFieldBase handles what the
 * kinds share: name, value, flags and the choice between the application's own key and the common
 * key. The derived classes call the base method first and then add their own values, such as a
 * line count or an item list, to the same entry or section. In the registry, loading records the
 * entry it found in m_strLoadedEntry, and the derived loaders read their extras from there. Clone
 * makes an object of the same kind and fills it through Copy, and TypeName, TypeFromName and
 * CreateOfType link stored type names to classes.
 */
#include <helpdesk/fields.h>
#include <helpdesk/pages.h>

#include "store.h"

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CFieldBase, CObject)
IMPLEMENT_DYNAMIC(CFieldEdit, CFieldBase)
IMPLEMENT_DYNAMIC(CFieldCheck, CFieldBase)
IMPLEMENT_DYNAMIC(CFieldSelection, CFieldBase)
IMPLEMENT_DYNAMIC(CFieldOption, CFieldBase)
IMPLEMENT_DYNAMIC(CFieldSystem, CFieldBase)

namespace {

// The position in this table is the type code that CreateOfType switches on, and the text is what
// gets stored as "Type". Reordering it would change the meaning of codes; renaming would orphan
// stored fields.
constexpr const char* kTypeNames[] = {"Edit", "Check", "Selection", "Option", "System"};

CString FieldSection(const CString& strName) { return "Field - " + strName; }

CString InputFieldKey(const CString& strBase, const CString& strName) {
    return JoinKey(JoinKey(strBase, "InputFields"), strName);
}

// atoi gives 0 for empty or non-numeric text, so the callers treat a missing number as 0.
int ReadNumber(const CString& s) { return atoi(s); }

CString Number(int n) {
    CString s;
    s.Format("%d", n);
    return s;
}

// The flags in the order they are stored; "Desktop" (the last) is written by
// both savers and read only from the file: in the registry it follows from
// where the entry is found.
constexpr const char* kFlagNames[] = {"Save", "Mandatory", "Readonly when filled", "Invisible when filled",
                                      "Desktop"};
// Must match the length of kFlagNames, whose order in turn must match the cases of FlagAt.
constexpr int kFlagCount = 5;
// Stops the registry loader before "Desktop", the fifth name.
constexpr int kReadFlagsRegistry = 4;

CString SelectionList(const CStringList& items) {
    CString list;
    for (POSITION pos = items.GetHeadPosition(); pos != nullptr;) AppendListItem(list, items.GetNext(pos));
    return list;
}

}  // namespace

// Returns a reference so that loaders can assign through the index. Whatever is not 0 to 3 lands
// on m_bDesktop, so callers keep i below kFlagCount.
int& CFieldBase::FlagAt(int i) {
    switch (i) {
    case 0: return m_bSave;
    case 1: return m_bMandatory;
    case 2: return m_bReadonlyWhenFilled;
    case 3: return m_bInvisibleWhenFilled;
    default: return m_bDesktop;
    }
}

CFieldBase::CFieldBase() { CreateFontA(); }
CFieldBase::CFieldBase(int nType) : m_nTypeCode(nType) { CreateFontA(); }
// The label was given this font, so the window goes first and the font is deleted after it.
CFieldBase::~CFieldBase() {
    DestroyLabel();
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

// An unknown code gives an empty name, which both savers take as a reason to refuse.
CString CFieldBase::TypeName(int nType) {
    if (nType < 0 || nType >= static_cast<int>(std::size(kTypeNames))) return CString();
    return kTypeNames[nType];
}

// Reverse of TypeName, without regard to case. The -1 for an unknown name makes CreateOfType
// return null.
int CFieldBase::TypeFromName(const CString& strName) {
    for (int i = 0; i < static_cast<int>(std::size(kTypeNames)); ++i) {
        if (strName.CompareNoCase(kTypeNames[i]) == 0) return i;
    }
    return -1;
}

// The caller owns the new field and must check for null.
CFieldBase* CFieldBase::CreateOfType(int nType) {
    switch (nType) {
    case 0: return new CFieldEdit;
    case 1: return new CFieldCheck;
    case 2: return new CFieldSelection;
    case 3: return new CFieldOption;
    case 4: return new CFieldSystem;
    default: return nullptr;
    }
}

// Chooses where a save goes: a field with m_bDesktop set is stored below the common key, others
// below base and leaf. Derived savers call it again to reach the entry the base has just written.
CString CFieldBase::EntryKey(const CString& strCommonKey, const CString& strOwnBase,
                             const CString& strOwnLeaf) const {
    return m_bDesktop ? InputFieldKey(strCommonKey, m_strName)
                      : InputFieldKey(JoinKey(strOwnBase, strOwnLeaf), m_strName);
}

// Looks in the application's own key first and falls back to the common one, so an own entry hides
// a shared one of the same name. Where it was found sets m_bDesktop. If neither exists it returns
// FALSE with m_strLoadedEntry empty, while value and flags keep what they had.
BOOL CFieldBase::LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    m_strOwnKey = JoinKey(strOwnBase, strOwnLeaf);
    m_strCommonKey = strCommonKey;
    m_strName = strName;
    m_strLoadedEntry.Empty();
    const CString own = InputFieldKey(m_strOwnKey, strName);
    const CString common = InputFieldKey(strCommonKey, strName);
    if (RegKeyExists(own)) {
        m_bDesktop = 0;
        m_strLoadedEntry = own;
    } else if (RegKeyExists(common)) {
        m_bDesktop = 1;
        m_strLoadedEntry = common;
    } else {
        return FALSE;
    }
    ReadRegString(m_strLoadedEntry, "Value", m_strValue);
    for (int i = 0; i < kReadFlagsRegistry; ++i) {
        CString text;
        // A flag is on if its value exists and IsYes accepts it, so a missing value switches it
        // off.
        FlagAt(i) = ReadRegString(m_strLoadedEntry, kFlagNames[i], text) && IsYes(text);
    }
    return TRUE;
}

BOOL CFieldBase::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    const CString type = TypeName(GetType());
    // Checked before the first write, so a refused field leaves the registry as it was.
    if (type.IsEmpty() || !IsKeyComponent(m_strName)) return FALSE;
    const CString entry = EntryKey(strCommonKey, strOwnBase, strOwnLeaf);
    CString existing;
    // A field shared by all applications is written by the first only.
    if (m_bDesktop && ReadRegString(entry, "Type", existing)) return TRUE;
    WriteRegString(entry, "Type", type);
    // Empty values are not stored, so the old one is removed first; otherwise a cleared value
    // would come back on the next load.
    DeleteRegValue(entry, "Value");
    if (!m_strValue.IsEmpty()) WriteRegString(entry, "Value", m_strValue);
    for (int i = 0; i < kFlagCount; ++i) {
        // Off is stored as absence, hence the delete before the conditional write.
        DeleteRegValue(entry, kFlagNames[i]);
        if (FlagAt(i)) WriteRegString(entry, kFlagNames[i], "Yes");
    }
    return TRUE;
}

// Gives TRUE whether or not the section exists, so the derived loaders do not test the result.
BOOL CFieldBase::LoadFile(CString strFile, CString strName) {
    m_strName = strName;
    const CString section = FieldSection(strName);
    m_strValue = ReadIni(strFile, section, "Value");
    // An ini value has to fit on one line, so SaveFile stores a line break as '|': "a", break, "b"
    // is kept as "a|b" and split again here.
    m_strValue.Replace('|', '\n');
    // All five flags are read, "Desktop" included, because a file has no second place that could
    // tell a shared field.
    for (int i = 0; i < kFlagCount; ++i) FlagAt(i) = IsYes(ReadIni(strFile, section, kFlagNames[i]));
    return TRUE;
}

BOOL CFieldBase::SaveFile(CString strFile) {
    const CString type = TypeName(GetType());
    if (type.IsEmpty() || !IsSectionName(m_strName)) return FALSE;
    const CString section = FieldSection(m_strName);
    WriteIni(strFile, section, "Type", type);
    if (!m_strValue.IsEmpty()) {
        // The replacement is made on a copy so the field in memory keeps its line breaks.
        CString value = m_strValue;
        value.Replace('\n', '|');
        WriteIni(strFile, section, "Value", value);
    }
    for (int i = 0; i < kFlagCount; ++i) {
        if (FlagAt(i)) WriteIni(strFile, section, kFlagNames[i], "Yes");
    }
    return TRUE;
}

// Copies the definition but not the font, the label or m_strLoadedEntry: each field makes and
// deletes its own font, and sharing the handle would delete it twice. The type code stays that of
// the target.
void CFieldBase::Copy(CFieldBase* pOther) {
    m_strOwnKey = pOther->m_strOwnKey;
    m_strCommonKey = pOther->m_strCommonKey;
    m_strName = pOther->m_strName;
    m_strValue = pOther->m_strValue;
    m_bMandatory = pOther->m_bMandatory;
    m_bSave = pOther->m_bSave;
    m_bReadonlyWhenFilled = pOther->m_bReadonlyWhenFilled;
    m_bInvisibleWhenFilled = pOther->m_bInvisibleWhenFilled;
    m_bDesktop = pOther->m_bDesktop;
    m_nPosition = pOther->m_nPosition;
}

// ---- edit -------------------------------------------------------------------

BOOL CFieldEdit::LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    BOOL bFound = CFieldBase::LoadRegistry(strName, strCommonKey, strOwnBase, strOwnLeaf);
    CString text;
    // Set before reading, so a reused field does not keep an earlier count when the entry has
    // none.
    m_nLineCount = 1;
    if (bFound && ReadRegString(m_strLoadedEntry, "LineCount", text)) SetLineCount(ReadNumber(text));
    return bFound;
}

BOOL CFieldEdit::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CFieldBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    const CString entry = EntryKey(strCommonKey, strOwnBase, strOwnLeaf);
    // A count of 1 is the default and is not stored; deleting first removes a larger count from an
    // earlier save.
    DeleteRegValue(entry, "LineCount");
    if (m_nLineCount > 1) WriteRegString(entry, "LineCount", Number(m_nLineCount));
    return TRUE;
}

BOOL CFieldEdit::LoadFile(CString strFile, CString strName) {
    CFieldBase::LoadFile(strFile, strName);
    // With no number in the file SetLineCount is passed 0.
    SetLineCount(ReadNumber(ReadIni(strFile, FieldSection(strName), "LineCount")));
    return TRUE;
}

BOOL CFieldEdit::SaveFile(CString strFile) {
    if (!CFieldBase::SaveFile(strFile)) return FALSE;
    if (m_nLineCount > 1) WriteIni(strFile, FieldSection(m_strName), "LineCount", Number(m_nLineCount));
    return TRUE;
}

void CFieldEdit::Copy(CFieldBase* pOther) {
    CFieldBase::Copy(pOther);
    // A source of another kind contributes its base part, and the line count here stays as it is.
    if (CFieldEdit* pEdit = dynamic_cast<CFieldEdit*>(pOther)) m_nLineCount = pEdit->m_nLineCount;
}

CFieldBase* CFieldEdit::Clone() {
    CFieldEdit* p = new CFieldEdit;
    p->Copy(this);
    return p;
}

// Has something to check just when the caller demands text. Trim works on the copy, so a value of
// blanks counts as empty without being altered.
void CFieldEdit::Validate(CErrList& errors, CPageDataInfo* pPage, int bMustHaveText) {
    CString value = m_strValue;
    if (bMustHaveText && value.Trim().IsEmpty())
        errors.AddError(WIZERR_PREDEFINED_TEXT, reinterpret_cast<UINT_PTR>(pPage), reinterpret_cast<INT_PTR>(this));
}

// ---- check ------------------------------------------------------------------

CFieldBase* CFieldCheck::Clone() {
    // CFieldCheck adds no stored data of its own here, so the base Copy covers it.
    CFieldCheck* p = new CFieldCheck;
    p->Copy(this);
    return p;
}

// ---- selection ----------------------------------------------------------------

void CFieldSelection::AddItem(CString strItem) {
    // Items are unique without regard to case, and the first spelling wins: adding "red" after
    // "Red" changes nothing.
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr;) {
        if (m_items.GetNext(pos).CompareNoCase(strItem) == 0) return;
    }
    m_items.AddTail(strItem);
}

void CFieldSelection::RemoveItem(CString strItem) {
    for (POSITION pos = m_items.GetHeadPosition(); pos != nullptr;) {
        // GetNext steps past the item before it is removed, which keeps pos valid. The loop goes
        // on to the end of the list.
        POSITION here = pos;
        if (m_items.GetNext(pos).CompareNoCase(strItem) == 0) m_items.RemoveAt(here);
    }
}

// Fills the items from a stored list and checks them against the stored count. Empty and repeated
// items are dropped before the check: a count of 3 with the items a, b and A leaves two and
// returns FALSE. A count below 1, which is also what empty text gives, skips the check. After
// FALSE the items stay in the list, but m_nItemCount is not updated.
BOOL CFieldSelection::TakeItems(const CString& strCount, const CString& strList) {
    for (const CString& item : ReadList(strList)) {
        if (!item.IsEmpty()) AddItem(item);
    }
    const int nCount = ReadNumber(strCount);
    if (nCount >= 1 && nCount != m_items.GetCount()) return FALSE;
    // Create sizes the drop-down list from this number, so it is taken after the items are in.
    m_nItemCount = static_cast<int>(m_items.GetCount());
    return TRUE;
}

BOOL CFieldSelection::LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase,
                                   CString strOwnLeaf) {
    // Stops early because without a found entry there is no place to read the list from.
    if (!CFieldBase::LoadRegistry(strName, strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    CString count, list;
    ReadRegString(m_strLoadedEntry, "Count", count);
    ReadRegString(m_strLoadedEntry, "List", list);
    return TakeItems(count, list);
}

BOOL CFieldSelection::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CFieldBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    WriteRegString(EntryKey(strCommonKey, strOwnBase, strOwnLeaf), "List", SelectionList(m_items));
    return TRUE;
}

BOOL CFieldSelection::LoadFile(CString strFile, CString strName) {
    CFieldBase::LoadFile(strFile, strName);
    const CString section = FieldSection(strName);
    // Here a count mismatch is the one way for loading from a file to fail.
    return TakeItems(ReadIni(strFile, section, "Count"), ReadIni(strFile, section, "List"));
}

BOOL CFieldSelection::SaveFile(CString strFile) {
    if (!CFieldBase::SaveFile(strFile)) return FALSE;
    WriteIni(strFile, FieldSection(m_strName), "List", SelectionList(m_items));
    return TRUE;
}

void CFieldSelection::Copy(CFieldBase* pOther) {
    CFieldBase::Copy(pOther);
    if (CFieldSelection* pSel = dynamic_cast<CFieldSelection*>(pOther)) {
        // The target is emptied before the source is read, so a field must not be copied onto
        // itself.
        m_items.RemoveAll();
        for (POSITION pos = pSel->m_items.GetHeadPosition(); pos != nullptr;) m_items.AddTail(pSel->m_items.GetNext(pos));
        m_nItemCount = static_cast<int>(m_items.GetCount());
    }
}

CFieldBase* CFieldSelection::Clone() {
    CFieldSelection* p = new CFieldSelection;
    p->Copy(this);
    return p;
}

// A choice needs at least two items; the last parameter has no effect for this kind.
void CFieldSelection::Validate(CErrList& errors, CPageDataInfo* pPage, int) {
    if (m_items.GetCount() < 2)
        errors.AddError(WIZERR_SELECTION_VALUES, reinterpret_cast<UINT_PTR>(pPage), reinterpret_cast<INT_PTR>(this));
}

// ---- option -------------------------------------------------------------------

BOOL CFieldOption::LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CFieldBase::LoadRegistry(strName, strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    CString count, list;
    ReadRegString(m_strLoadedEntry, "Count", count);
    ReadRegString(m_strLoadedEntry, "List", list);
    // Keeps the number as stored; the number of items read is compared with it at the end.
    m_nCount = ReadNumber(count);
    // Items stand in a pair of enclosing characters and are cut at every
    // comma; a piece too short for the pair is an empty item.
    if (!list.IsEmpty()) {
        // With the list 'a','b' the first comma is at 3, so the piece 'a' loses its first and last
        // character and start becomes 4; the rest from 4 is 'b', and no further comma ends the
        // loop. A comma at the very end adds one more, empty item. Unlike TakeItems this keeps
        // empty and repeated items, so they count.
        int start = 0;
        for (;;) {
            int comma = list.Find(',', start);
            CString piece = comma < 0 ? list.Mid(start) : list.Mid(start, comma - start);
            m_items.AddTail(piece.GetLength() >= 2 ? piece.Mid(1, piece.GetLength() - 2) : CString());
            if (comma < 0) break;
            start = comma + 1;
        }
    }
    // A stored count below 1 means there is nothing to compare. On a mismatch the items read
    // remain in the list.
    if (m_nCount >= 1 && m_nCount != m_items.GetCount()) return FALSE;
    return TRUE;
}

CFieldBase* CFieldOption::Clone() { return new CFieldOption; }

// ---- system -------------------------------------------------------------------

BOOL CFieldSystem::LoadRegistry(CString strName, CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    BOOL bFound = CFieldBase::LoadRegistry(strName, strCommonKey, strOwnBase, strOwnLeaf);
    CString text;
    if (bFound && ReadRegString(m_strLoadedEntry, "Info Type", text)) {
        const int n = ReadNumber(text);
        // Zero and negative numbers both become 0, the value that SaveRegistry treats as nothing
        // to store. If the value is missing, m_nInfoType is left alone.
        m_nInfoType = n < 1 ? 0 : n;
    }
    return bFound;
}

BOOL CFieldSystem::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    if (!CFieldBase::SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf)) return FALSE;
    const CString entry = EntryKey(strCommonKey, strOwnBase, strOwnLeaf);
    // Removes a type from an earlier save, since 0 is stored by leaving the value out.
    DeleteRegValue(entry, "Info Type");
    if (m_nInfoType != 0) WriteRegString(entry, "Info Type", Number(m_nInfoType));
    return TRUE;
}

BOOL CFieldSystem::LoadFile(CString strFile, CString strName) {
    CFieldBase::LoadFile(strFile, strName);
    m_nInfoType = ReadNumber(ReadIni(strFile, FieldSection(strName), "Info Type"));
    return TRUE;
}

BOOL CFieldSystem::SaveFile(CString strFile) {
    if (!CFieldBase::SaveFile(strFile)) return FALSE;
    if (m_nInfoType != 0) WriteIni(strFile, FieldSection(m_strName), "Info Type", Number(m_nInfoType));
    return TRUE;
}

void CFieldSystem::Copy(CFieldBase* pOther) {
    CFieldBase::Copy(pOther);
    // From a field of another kind just the base part is taken over.
    if (CFieldSystem* pSys = dynamic_cast<CFieldSystem*>(pOther)) m_nInfoType = pSys->m_nInfoType;
}

CFieldBase* CFieldSystem::Clone() {
    CFieldSystem* p = new CFieldSystem;
    p->Copy(this);
    return p;
}
