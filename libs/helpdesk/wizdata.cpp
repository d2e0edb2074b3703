/*
 * Holds the ordered list of a wizard's pages and answers questions about it: whether a name is
 * taken, what to call a copy, whether the definition is complete. Loading from the registry or
 * from an INI file creates a page by its type name, lets it read itself and adds it to the list;
 * saving first asks the pages whether they can be saved and then has them write themselves.
 * Searches across pages check the page type before casting, and they compare names without regard
 * to case. The list owns its pages.
 */
#include <helpdesk/appdata.h>
#include <helpdesk/pages.h>

#include "namedlist.h"
#include "store.h"

#include <string>

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CWizData, CObject)

namespace {

// A plain comparison also copes with negative char values, which the C library's isdigit does not
// accept.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal digits given plus one, without leading zeros.
std::string Increment(std::string digits) {
    // Works on text, so a number of any length cannot overflow. An empty string and one of zeros
    // only both become "0", which gives "1".
    size_t first = digits.find_first_not_of('0');
    digits = first == std::string::npos ? "0" : digits.substr(first);
    // Adds one from the right with carry: "0199" is stripped to "199", both nines turn to 0, the 1
    // becomes 2, and the result is "200".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    // Reached only when the digits were all nines: "99" has become "00" and gives "100".
    return "1" + digits;
}

}  // namespace

CWizData::~CWizData() { DeleteAll<CPageDataBase>(m_pages); }

CPageDataBase* CWizData::GetPage(CString strName) const { return FindNamed<CPageDataBase>(m_pages, strName); }
BOOL CWizData::AddPage(CPageDataBase* pPage, int nPosition) { return AddNamed(m_pages, pPage, nPosition); }
BOOL CWizData::RemovePage(CString strName) { return RemoveNamed<CPageDataBase>(m_pages, strName); }
BOOL CWizData::MovePage(CString strName, int nPosition) { return MoveNamed<CPageDataBase>(m_pages, strName, nPosition); }

// pIgnore is the page being edited, whose own name is no clash. Only the first page of that name
// is compared with it, which is enough as long as names in the list are unique.
BOOL CWizData::PageNameExist(CString strName, CPageDataBase* pIgnore) const {
    CPageDataBase* p = GetPage(strName);
    return p != nullptr && p != pIgnore;
}

// pPage is searched as well as the list, so a page that has not been added yet is covered. If it
// is in the list it is merely searched twice.
BOOL CWizData::FieldNameExist(CString strName, CFieldBase* pIgnore, CPageDataInfo* pPage) const {
    auto onPage = [&](CPageDataInfo* page) {
        for (POSITION pos = page->GetFieldHeadPosition(); pos != nullptr;) {
            CFieldBase* f = page->GetFieldNext(pos);
            if (f != pIgnore && f->GetName().CompareNoCase(strName) == 0) return true;
        }
        return false;
    };
    if (pPage != nullptr && onPage(pPage)) return TRUE;
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = GetPageNext(pos);
        // The type test guards the static_cast, since only information pages have fields.
        if (p->GetType() == PAGE_INFO && onPage(static_cast<CPageDataInfo*>(p))) return TRUE;
    }
    return FALSE;
}

namespace {

// Runs test on the files of the attachment pages in order and stops at the first hit, so a name is
// checked across the whole wizard and not just within one page.
template <class Test>
BOOL AnyFile(const CWizData& wiz, Test test) {
    for (POSITION pos = wiz.GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = wiz.GetPageNext(pos);
        if (p->GetType() != PAGE_ATTACH) continue;
        CPageDataAttach* page = static_cast<CPageDataAttach*>(p);
        for (POSITION f = page->GetFileHeadPosition(); f != nullptr;) {
            if (test(page->GetFileNext(f))) return TRUE;
        }
    }
    return FALSE;
}

// The same walk as AnyFile, over the registry keys of the attachment pages.
template <class Test>
BOOL AnyKey(const CWizData& wiz, Test test) {
    for (POSITION pos = wiz.GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = wiz.GetPageNext(pos);
        if (p->GetType() != PAGE_ATTACH) continue;
        CPageDataAttach* page = static_cast<CPageDataAttach*>(p);
        for (POSITION k = page->GetRegistryKeyHeadPosition(); k != nullptr;) {
            if (test(page->GetRegistryKeyNext(k))) return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

BOOL CWizData::FileNameExist(CString strName, CFileAttachment* pIgnore) const {
    // The attachment to ignore is told by its address, so a second one with the same name still
    // counts.
    return AnyFile(*this, [&](CFileAttachment* a) { return a != pIgnore && a->GetName().CompareNoCase(strName) == 0; });
}

BOOL CWizData::FileDescrExist(CString strDescription, CFileAttachment* pIgnore) const {
    return AnyFile(*this, [&](CFileAttachment* a) {
        return a != pIgnore && a->GetDescription().CompareNoCase(strDescription) == 0;
    });
}

BOOL CWizData::KeyNameExist(CString strName, CKeyAttachment* pIgnore) const {
    return AnyKey(*this, [&](CKeyAttachment* a) { return a != pIgnore && a->GetName().CompareNoCase(strName) == 0; });
}

BOOL CWizData::KeyDescrNameExist(CString strDescription, CKeyAttachment* pIgnore) const {
    return AnyKey(*this, [&](CKeyAttachment* a) {
        return a != pIgnore && a->GetDescription().CompareNoCase(strDescription) == 0;
    });
}

// Names successive copies: "Report" gives "Copy of Report", that gives "Copy (2) of Report", and
// that "Copy (3) of Report". The prefixes are matched with their exact case, and the result is not
// checked against names in use.
CString CWizData::FindCopyName1(CString strName) {
    if (strName.Left(6) == "Copy (") {
        const int k = strName.Find(')', 6);
        // Without a closing bracket the name is no numbered copy.
        if (k >= 0) {
            std::string digits;
            // Characters between the brackets that are not digits are dropped: "Copy (1a2)" counts
            // as 12 and becomes "Copy (13)".
            for (int i = 6; i < k; ++i) {
                if (IsDigit(strName[i])) digits += strName[i];
            }
            return CString("Copy (") + Increment(digits).c_str() + strName.Mid(k);
        }
    } else if (strName.Left(7) == "Copy of") {
        // Mid(5) drops "Copy " and keeps "of" with the rest of the name.
        return "Copy (2) " + strName.Mid(5);
    }
    return "Copy of " + strName;
}

// Raises the number at the end of a name or adds one: "Acme" gives "Acme1", "Acme9" gives
// "Acme10", and "Acme007" gives "Acme8" because leading zeros are lost.
CString CWizData::FindCopyName2(CString strName) {
    if (strName.IsEmpty()) return "1";
    // The scan stops at 1, so the first character is never part of the number: "5" becomes "51".
    int start = strName.GetLength();
    while (start > 1 && IsDigit(strName[start - 1])) --start;
    const CString digits = strName.Mid(start);
    if (digits.IsEmpty()) return strName + "1";
    return strName.Left(start) + Increment(std::string(digits)).c_str();
}

// Takes the first field called E-Mail on an information page. The caller can tell two cases apart:
// "Unknown" means the field exists but is empty, an empty result that there is no such field.
CString CWizData::GetMailFromAddress() const {
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = GetPageNext(pos);
        if (p->GetType() != PAGE_INFO) continue;
        CPageDataInfo* page = static_cast<CPageDataInfo*>(p);
        for (POSITION f = page->GetFieldHeadPosition(); f != nullptr;) {
            CFieldBase* field = page->GetFieldNext(f);
            if (field->GetName().CompareNoCase("E-Mail") == 0)
                return field->GetValue().IsEmpty() ? CString("Unknown") : field->GetValue();
        }
    }
    return CString();
}

void CWizData::Validate(CErrList& errors) {
    // With one page or none this is the only error reported; the pages themselves are not
    // examined.
    if (m_pages.GetCount() <= 1) {
        errors.AddError(WIZERR_NO_PAGES, 0, 0);
        return;
    }
    BOOL bIdentification = FALSE;
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = GetPageNext(pos);
        p->Validate(errors);
        // Unlike the name searches, this comparison heeds case.
        if (p->GetName() == "Identification") bIdentification = TRUE;
    }
    if (!bIdentification) errors.AddError(WIZERR_NO_IDENTIFICATION, reinterpret_cast<UINT_PTR>(this), 0);
}

BOOL CWizData::CanSaveRegistry() const {
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        if (!GetPageNext(pos)->CanSave(FALSE)) return FALSE;
    }
    return TRUE;
}

BOOL CWizData::CanSaveFile() const {
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        if (!GetPageNext(pos)->CanSave(TRUE)) return FALSE;
    }
    return TRUE;
}

// Reads the pages under the numbered keys Pages\1, Pages\2 and so on, and ends with TRUE at the
// first number missing. With keys 1, 2 and 4 only the first two are loaded. Having no pages at all
// is a success.
BOOL CWizData::LoadRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf, CAppData* pApp) {
    m_strOwnKey = JoinKey(strOwnBase, strOwnLeaf);
    m_strCommonKey = strCommonKey;
    const CString pages = JoinKey(m_strOwnKey, "Pages");
    for (int n = 1;; ++n) {
        CString key;
        key.Format("%s\\%d", static_cast<LPCSTR>(pages), n);
        if (!RegKeyExists(key)) return TRUE;
        // The default stands for a record without a type entry. A type that CreateOfType does not
        // know ends the loading with FALSE, and the pages added before stay.
        CString type = "Information";
        ReadRegString(key, "Type", type);
        CPageDataBase* pPage = CPageDataBase::CreateOfType(CPageDataBase::TypeFromName(type));
        if (pPage == nullptr) return FALSE;
        BOOL bLoaded = pPage->LoadRegistry(n, strCommonKey, strOwnBase, strOwnLeaf, pApp);
        // pPage is deleted on both paths right after this, so the list must hold a copy of its own
        // and not this pointer.
        if (bLoaded) AddPage(pPage, -1);
        delete pPage;
        if (!bLoaded) return FALSE;
    }
}

BOOL CWizData::SaveRegistry(CString strCommonKey, CString strOwnBase, CString strOwnLeaf) {
    // Asks the pages before the first write, so a page that cannot be saved does not leave a
    // partly written set.
    if (!CanSaveRegistry()) return FALSE;
    RegBatch batch;
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;)
        GetPageNext(pos)->SaveRegistry(strCommonKey, strOwnBase, strOwnLeaf);
    return TRUE;
}

// The "Pages" entry gives the names and their order; the data of a page called Contact is looked
// up in the section "Page - Contact".
BOOL CWizData::LoadFile(CString strFile, CAppData* pApp) {
    for (const CString& item : ReadList(ReadIni(strFile, "Wizard", "Pages"))) {
        if (item.IsEmpty()) continue;
        const CString type = ReadIni(strFile, "Page - " + item, "Type", "Information");
        CPageDataBase* pPage = CPageDataBase::CreateOfType(CPageDataBase::TypeFromName(type));
        if (pPage == nullptr) return FALSE;
        BOOL bLoaded = pPage->LoadFile(strFile, item, pApp);
        if (bLoaded) AddPage(pPage, -1);
        delete pPage;
        if (!bLoaded) return FALSE;
    }
    return TRUE;
}

BOOL CWizData::SaveFile(CString strFile) {
    if (!CanSaveFile()) return FALSE;
    // Resets the old list before the pages are written; the new one follows only if there are
    // pages, so a wizard without any does not keep the earlier names.
    WriteIni(strFile, "Wizard", "Pages", CString());
    CString list;
    for (POSITION pos = GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* p = GetPageNext(pos);
        AppendListItem(list, p->GetName());
        p->SaveFile(strFile);
    }
    if (!list.IsEmpty()) WriteIni(strFile, "Wizard", "Pages", list);
    return TRUE;
}
