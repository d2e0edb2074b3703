// The wizard sheet and its front class: a definition, the data a run
// collects, the CallNow data and the registered applications, and the runs
// themselves (Preview, Start).
#include <helpdesk/wizard.h>

#include <framework/afxdisp.h>
#include <platform/module.h>
#include <platform/shellicon.h>
#include <platform/win32.h>

#include "helpdesk_ids.h"
#include "helpdesk_state.h"
#include "store.h"

#include <vector>

using namespace helpdesk;

IMPLEMENT_DYNAMIC(CWizardUI, CPropertySheet)

namespace {

// Reach this object through HelpdeskApp(), since m_hInstance may still be null before the first
// call.
CWizardApp g_app;


// FillSystemFields looks the page up by this name, so a definition that calls it something else
// gets no system values.
constexpr const char* kSystemPage = "System Attributes";
constexpr int kSheetCancelWaitMs = 100;

// LoadAllRegisteredApplications compares the hive with these names exactly, so a short form such
// as HKLM or another letter case is refused.
const char* const kHives[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                              "HKEY_USERS"};

}  // namespace

CWizardApp* HelpdeskApp() {
    // The module is the file this object lives in, however it was loaded.
    if (g_app.m_hInstance == nullptr) g_app.m_hInstance = AfxModuleFromAddress(&g_app);
    return &g_app;
}

// ---- the sheet --------------------------------------------------------------------

CWizardUI::CWizardUI(CWnd* pParent)
    : CPropertySheet("", pParent, 0), m_pInput(new CWizData), m_pCollected(new CWizData),
      m_pCallNow(new CCallNowData) {}

// The pages go before the data they point to: a text page refers to m_pInput, the others to
// m_pCollected, and the destructor of an information page still calls into its data.
CWizardUI::~CWizardUI() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::PostMessageA(m_hWnd, WM_COMMAND, IDCANCEL, 0);
        ::Sleep(kSheetCancelWaitMs);
    }
    RemoveRunPages();
    delete m_pInput;
    delete m_pCollected;
    delete m_pCallNow;
    ClearAppList();
}

BOOL CWizardUI::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The Modify button is the sheet's; its click is the active page's.
    if (LOWORD(wParam) == IDC_MODIFY) {
        // Without an active page that has a window, the command falls through to the sheet's
        // normal handling.
        if (CPropertyPage* pPage = GetActivePage(); pPage != nullptr && pPage->GetSafeHwnd() != nullptr) {
            ::SendMessageA(pPage->GetSafeHwnd(), WM_COMMAND, wParam, lParam);
            return TRUE;
        }
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

// Empties the sheet of the pages Preview made. A page is taken out of the sheet before it is
// deleted, so that the sheet never holds a dead pointer; a negative index means the sheet does not
// have it.
void CWizardUI::RemoveRunPages() {
    while (!m_runPages.IsEmpty()) {
        CPropertyPage* pPage = static_cast<CPropertyPage*>(m_runPages.RemoveHead());
        const int index = GetPageIndex(pPage);
        if (index >= 0) RemovePage(index);
        delete pPage;
    }
}

// The list owns a clone and the caller keeps pApp, which is why LoadRegistry and LoadFile can pass
// a local object. Names are not compared here, so adding a name twice gives two entries.
BOOL CWizardUI::AddApplication(CAppData* pApp, int nPosition) {
    CAppData* pCopy = pApp->Clone();
    // Positions count from 1. With three applications, 1 inserts before the head and 3 before the
    // last one, while 4, 0 and -1 append.
    if (nPosition == -1 || nPosition > m_apps.GetCount() || nPosition < 1) {
        m_apps.AddTail(pCopy);
    } else {
        m_apps.InsertBefore(m_apps.FindIndex(nPosition - 1), pCopy);
    }
    return TRUE;
}

// Removes the first application of that name, ignoring case, and deletes it, so pointers obtained
// earlier from GetApplication become invalid.
BOOL CWizardUI::RemoveApplication(CString strName) {
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following entry, so the position of p has to be kept for
        // RemoveAt.
        POSITION here = pos;
        CAppData* p = static_cast<CAppData*>(m_apps.GetNext(pos));
        if (p->GetAppName().CompareNoCase(strName) == 0) {
            m_apps.RemoveAt(here);
            delete p;
            return TRUE;
        }
    }
    return FALSE;
}

// The object stays the property of the list; the result is null when no name matches.
CAppData* CWizardUI::GetApplication(CString strName) {
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        CAppData* p = static_cast<CAppData*>(m_apps.GetNext(pos));
        if (p->GetAppName().CompareNoCase(strName) == 0) return p;
    }
    return nullptr;
}

// pIgnore is the application being edited, which must not count as a clash with its own name.
BOOL CWizardUI::ApplicationNameExist(CString strName, CAppData* pIgnore) {
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        CAppData* p = static_cast<CAppData*>(m_apps.GetNext(pos));
        if (p != pIgnore && p->GetAppName().CompareNoCase(strName) == 0) return TRUE;
    }
    return FALSE;
}

CString CWizardUI::FindCopyName(CString strName) { return CWizData::FindCopyName2(strName); }

void CWizardUI::ClearAppList() {
    while (!m_apps.IsEmpty()) delete static_cast<CAppData*>(m_apps.RemoveHead());
}

// Builds the sheet's pages from the definition in m_pInput and runs it modally. What the user
// enters goes into copies in m_pCollected, so the definition can serve for another run. An nMode
// out of range returns -1 before anything is changed.
INT_PTR CWizardUI::Preview(int nMode, LPCSTR pszStartPage) {
    if (nMode < PreviewAllPages || nMode > PreviewMandatoryAndAttachPages) return -1;
    // The pages of the last run point into m_pCollected, so they must go before it is replaced.
    // Pointers a caller still holds into the old collected data end here too.
    RemoveRunPages();
    delete m_pCollected;
    m_pCollected = new CWizData;
    SetWizardMode();
    m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
    // A new run starts with the usual buttons; its pages set the Finish text.
    m_bFinishOnly = FALSE;
    m_strFinish = "Finish";
    m_dwWizButtons = PSWIZB_NEXT;
    m_nActive = 0;
    for (POSITION pos = m_pInput->GetPageHeadPosition(); pos != nullptr;) {
        CPageDataBase* pPage = m_pInput->GetPageNext(pos);
        const int type = pPage->GetType();
        const BOOL hidden = pPage->GetHidden();
        const BOOL mandatory = pPage->GetMandatory();
        // copy puts the page's data into m_pCollected, show gives it a page in the sheet. The two
        // are separate because a hidden page can be collected without being seen.
        BOOL copy = FALSE, show = FALSE;
        switch (nMode) {
        // Text pages are shown but not copied, as there is nothing to enter on them.
        case PreviewAllPages:
            copy = type == PAGE_INFO || type == PAGE_ATTACH;
            show = type <= PAGE_ATTACH;
            break;
        // Visible pages that are not mandatory are left out altogether, while hidden ones are
        // still collected.
        case PreviewMandatoryPages:
            copy = hidden || mandatory;
            show = mandatory && type <= PAGE_ATTACH;
            break;
        // As for the mandatory pages, with the attachment pages added whether mandatory or not.
        default:
            copy = hidden || mandatory || type == PAGE_ATTACH;
            show = (mandatory && type <= PAGE_ATTACH) || type == PAGE_ATTACH;
            break;
        }
        // Hidden wins over the mode: a page both hidden and mandatory is collected but not shown.
        if (hidden) show = FALSE;
        if (copy) m_pCollected->AddPage(pPage, -1);
        if (!show) continue;
        CPageBase* pShown = nullptr;
        if (type == PAGE_TEXT) {
            // A text page reads straight from the definition, even in the modes that also copy it.
            pShown = new CPageText(static_cast<CPageDataText*>(pPage));
        } else if (CPageDataBase* pCopy = m_pCollected->GetPage(pPage->GetName())) {
            if (type == PAGE_INFO) pShown = new CPageInfo(static_cast<CPageDataInfo*>(pCopy));
            else pShown = new CPageAttach(static_cast<CPageDataAttach*>(pCopy));
        }
        if (pShown == nullptr) continue;
        m_runPages.AddTail(pShown);
        AddPage(pShown);
    }
    if (m_runPages.IsEmpty()) return CPropertySheet::DoModal();
    // A run of one page gets both marks, which CPageBase::OnSetActive treats as a case of its own.
    // The marks have to be set before DoModal activates a page.
    static_cast<CPageBase*>(m_runPages.GetHead())->SetFirstPage(1);
    static_cast<CPageBase*>(m_runPages.GetTail())->SetLastPage(1);
    // A null or unknown start page leaves start at 0, the first page. The index counts the pages
    // shown, not those in the definition: if the second of three is skipped, the third has index
    // 1.
    int start = 0, index = 0;
    for (POSITION pos = m_runPages.GetHeadPosition(); pos != nullptr; ++index) {
        CPageBase* p = static_cast<CPageBase*>(m_runPages.GetNext(pos));
        if (pszStartPage != nullptr && p->GetPageData()->GetName().CompareNoCase(pszStartPage) == 0) start = index;
    }
    SetActivePage(start);
    return CPropertySheet::DoModal();
}

// Writes into the definition, so it has to run before Preview makes its copies. strFile is empty
// when no application is listed.
void CWizardUI::FillSystemFields(CString strFile) {
    CPageDataBase* pPage = m_pInput->GetPage(kSystemPage);
    // The cast gives null both for a missing page and for one that is not an information page;
    // either way there is nothing to fill.
    CPageDataInfo* pInfo = dynamic_cast<CPageDataInfo*>(pPage);
    if (pInfo == nullptr) return;
    for (POSITION pos = pInfo->GetFieldHeadPosition(); pos != nullptr;) {
        CFieldBase* pField = pInfo->GetFieldNext(pos);
        // Only system fields have an information type; the page may hold others.
        if (pField->GetType() == 4) static_cast<CFieldSystem*>(pField)->FindValueAndSet(strFile);
    }
}

INT_PTR CWizardUI::Start(int nMode) {
    CString path;
    // Only the first application in the list supplies the path for the system fields.
    if (!m_apps.IsEmpty()) path = static_cast<CAppData*>(m_apps.GetHead())->GetAppPath()->GetFullPath();
    WSADATA data{};
    // The system fields are filled only if Winsock starts; otherwise they keep the values they had
    // and the run goes on.
    if (::WSAStartup(MAKEWORD(1, 1), &data) == 0) FillSystemFields(path);
    if (nMode < PreviewAllPages || nMode > PreviewMandatoryAndAttachPages) return -1;
    return Preview(nMode, nullptr);
}

// Empties the list first, so it ends up with the findings of this call alone. It does not stop at
// the first error but gathers those of the pages, the CallNow data and the application list
// together.
void CWizardUI::Validate(CErrList& errors) {
    errors.Empty();
    m_pInput->Validate(errors);
    // Stays TRUE for an empty list as well, so the CallNow data is then checked as if nothing were
    // registered.
    BOOL bNoneRegistered = TRUE;
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        if (static_cast<CAppData*>(m_apps.GetNext(pos))->GetRegister()) bNoneRegistered = FALSE;
    }
    m_pCallNow->Validate(errors, bNoneRegistered);
    if (m_apps.IsEmpty()) errors.AddError(WIZERR_NO_APPLICATIONS, 0, 0);
}

// Adds one stored application, with its CallNow data and pages, to what is already here; nothing
// is cleared first. Parts read before a failure stay loaded.
BOOL CWizardUI::LoadRegistry(CString strCommonKey, CString strOwnBase, CString strName) {
    m_strOwnKey = JoinKey(strOwnBase, strName);
    m_strCommonKey = strCommonKey;
    if (!m_pCallNow->LoadRegistry(strCommonKey, strOwnBase, strName)) return FALSE;
    CAppData app;
    if (!app.LoadRegistry(strCommonKey, strOwnBase, strName)) return FALSE;
    AddApplication(&app, -1);
    // The pages get the application held in the list, not the local app, which ends with this
    // function. That is why AddApplication comes first.
    return m_pInput->LoadRegistry(strCommonKey, strOwnBase, strName, GetApplication(strName));
}

// Brings the stored record into line with the application: a registered one is written anew, one
// that is not registered has its key deleted.
BOOL CWizardUI::SaveAppRegistry(CAppData* pApp, const CString& strOwnBase) {
    // A record without a name would name the own-key base itself.
    if (!pApp->CanSaveRegistry()) return FALSE;
    const CString key = JoinKey(strOwnBase, pApp->GetAppName());
    if (pApp->GetRegister()) {
        // Tested before the old record is deleted, so a definition that cannot be saved leaves the
        // stored one as it was.
        if (!m_pInput->CanSaveRegistry() || !m_pCallNow->CanSaveRegistry()) return FALSE;
        RegBatch batch;
        // Carries a path over from the old record when pApp has none, since DeleteKeyTree below
        // would lose it. A record with a "Key" entry becomes a path made of key and value name,
        // another one a plain path; a path already set in pApp is kept.
        auto stored = [&](const char* entry, CPath* pPath) {
            if (!pPath->IsEmpty()) return;
            const CString at = JoinKey(key, entry);
            CString k, v;
            if (ReadRegString(at, "Key", k)) {
                ReadRegString(at, "ValName", v);
                *pPath = CPath(k, v);
            } else if (ReadRegString(at, CString(), v)) {
                *pPath = CPath(v);
            }
        };
        stored("Path", pApp->GetAppPath());
        stored("Install", pApp->GetInstallRoot());
        // Deleting first clears leftovers. If the record had three pages and now has two, a
        // remaining third would be found again by CWizData::LoadRegistry, which counts up until a
        // number is missing.
        DeleteKeyTree(key);
        if (!pApp->SaveRegistry(m_strCommonKey, strOwnBase)) return FALSE;
        if (!m_pInput->SaveRegistry(m_strCommonKey, strOwnBase, pApp->GetAppName())) return FALSE;
        return m_pCallNow->SaveRegistry(m_strCommonKey, strOwnBase, pApp->GetAppName());
    }
    // The record goes from the hive its base names.
    DeleteKeyTree(key);
    return TRUE;
}

// Stops at the first application that fails; those before it are already stored. m_strCommonKey
// must be set before the loop because SaveAppRegistry reads it.
BOOL CWizardUI::SaveRegistry(CString strCommonKey, CString strOwnBase) {
    m_strCommonKey = strCommonKey;
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        if (!SaveAppRegistry(static_cast<CAppData*>(m_apps.GetNext(pos)), strOwnBase)) return FALSE;
    }
    return TRUE;
}

// Applications from the file are appended to the list, so call ClearAppList first if they are to
// replace the present ones.
BOOL CWizardUI::LoadFile(CString strFile) {
    if (!m_pCallNow->LoadFile(strFile)) return FALSE;
    // Only the first 2047 characters of the list are used.
    for (const CString& name : ReadList(ReadIni(strFile, "Applications", "AppsNames").Left(2047))) {
        if (name.IsEmpty()) continue;
        CAppData app;
        // LoadFile is given just the file, so the name must be set beforehand to say which
        // application to read.
        app.SetAppName(name);
        if (!app.LoadFile(strFile)) return FALSE;
        AddApplication(&app, -1);
    }
    // The pages are loaded against the first application of the list, or against null when there
    // is none.
    CAppData* pFirst = m_apps.IsEmpty() ? nullptr : static_cast<CAppData*>(m_apps.GetHead());
    return m_pInput->LoadFile(strFile, pFirst);
}

BOOL CWizardUI::SaveFile(CString strFile) {
    // CREATE_ALWAYS empties an existing file, so sections of removed pages or applications do not
    // survive. The handle is closed before the first write because it was opened without sharing
    // and would lock the writers out.
    HANDLE h = ::CreateFileA(strFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return FALSE;
    ::CloseHandle(h);
    if (!m_pCallNow->SaveFile(strFile)) return FALSE;
    CString names;
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        CAppData* p = static_cast<CAppData*>(m_apps.GetNext(pos));
        AppendListItem(names, p->GetAppName());
        if (!p->SaveFile(strFile)) return FALSE;
    }
    WriteIni(strFile, "Applications", "AppsNames", names);
    return m_pInput->SaveFile(strFile);
}

// The hive is the part of strOwnBase before the first backslash, or the whole of it:
// HKEY_USERS\Abc gives HKEY_USERS. Found applications are added to those already listed.
BOOL CWizardUI::LoadAllRegisteredApplications(CString strCommonKey, CString strOwnBase) {
    const int slash = strOwnBase.Find('\\');
    const CString hive = slash < 0 ? strOwnBase : strOwnBase.Left(slash);
    BOOL bKnown = FALSE;
    for (const char* name : kHives) bKnown = bKnown || hive == name;
    if (!bKnown) return FALSE;
    std::vector<CString> names;
    if (!EnumSubkeys(strOwnBase, names)) return FALSE;
    // The result is ignored on purpose of the loop: a record that does not load does not keep the
    // others from loading.
    for (const CString& name : names) LoadRegistry(strCommonKey, strOwnBase, name);
    return TRUE;
}

// A desktop mode application passes without a look at its path. For the others the path must be
// set and ExtractIconA must return something for the first icon, which serves only as a probe and
// is released at once.
BOOL CWizardUI::ValidateRegisteredApplication(CAppData* pApp) {
    if (pApp == nullptr) return FALSE;
    if (pApp->GetDesktopMode()) return TRUE;
    const CString path = pApp->GetAppPath()->GetFullPath();
    if (path.IsEmpty()) return FALSE;
    HICON icon = ::ExtractIconA(nullptr, path, 0);
    if (icon == nullptr) return FALSE;
    ::DestroyIcon(icon);
    return TRUE;
}

// One valid application is enough for TRUE. Applications listed before the call are tested too,
// even if loading found nothing.
BOOL CWizardUI::ValidateAllRegisteredApplications(CString strCommonKey, CString strOwnBase) {
    LoadAllRegisteredApplications(strCommonKey, strOwnBase);
    for (POSITION pos = m_apps.GetHeadPosition(); pos != nullptr;) {
        if (ValidateRegisteredApplication(static_cast<CAppData*>(m_apps.GetNext(pos)))) return TRUE;
    }
    return FALSE;
}

// ---- the front class ------------------------------------------------------------------

CWizard::CWizard(CWnd* pParent) : m_pRefs(new int(1)) {
    HELPDESK_STATE();
    m_pUI = new CWizardUI(pParent);
}

CWizard::CWizard() : CWizard(nullptr) {}

// Copies share one CWizardUI and one counter, so a change made through one shows in the others.
// The counter is a plain int, so keep copies that share it on one thread.
CWizard::CWizard(const CWizard& other) : m_pUI(other.m_pUI), m_pRefs(other.m_pRefs) { ++*m_pRefs; }

CWizard& CWizard::operator=(const CWizard& other) {
    // With the same CWizardUI the counter is already shared and there is nothing to do. In other
    // cases the old share is released before the new one is taken and counted.
    if (this == &other || m_pUI == other.m_pUI) return *this;
    Release();
    m_pUI = other.m_pUI;
    m_pRefs = other.m_pRefs;
    ++*m_pRefs;
    return *this;
}

CWizard::~CWizard() { Release(); }

// Gives up this object's share and deletes the sheet with the last one. Both pointers are null
// afterwards, so the object must be given a new share before it is used or released again.
void CWizard::Release() {
    HELPDESK_STATE();
    if (--*m_pRefs == 0) {
        delete m_pUI;
        delete m_pRefs;
    }
    m_pUI = nullptr;
    m_pRefs = nullptr;
}

BOOL CWizard::LoadRegistry(CString c, CString b, CString n) {
    // This and the forwarding methods below enter HELPDESK_STATE() before they touch the sheet
    // class; a new method here should do the same.
    HELPDESK_STATE();
    return m_pUI->LoadRegistry(c, b, n);
}
BOOL CWizard::SaveRegistry(CString c, CString b) {
    HELPDESK_STATE();
    return m_pUI->SaveRegistry(c, b);
}
BOOL CWizard::LoadFile(CString f) {
    HELPDESK_STATE();
    return m_pUI->LoadFile(f);
}
BOOL CWizard::SaveFile(CString f) {
    HELPDESK_STATE();
    return m_pUI->SaveFile(f);
}
CWizData* CWizard::GetWizInput() {
    HELPDESK_STATE();
    return m_pUI->GetWizInput();
}
CWizData* CWizard::GetWizData() {
    HELPDESK_STATE();
    return m_pUI->GetWizData();
}
CCallNowData* CWizard::GetCallNowData() {
    HELPDESK_STATE();
    return m_pUI->GetCallNowData();
}
BOOL CWizard::AddApplication(CAppData* p, int n) {
    HELPDESK_STATE();
    return m_pUI->AddApplication(p, n);
}
BOOL CWizard::RemoveApplication(CString s) {
    HELPDESK_STATE();
    return m_pUI->RemoveApplication(s);
}
CAppData* CWizard::GetApplication(CString s) {
    HELPDESK_STATE();
    return m_pUI->GetApplication(s);
}
POSITION CWizard::GetAppsDataHeadPosition() {
    HELPDESK_STATE();
    return m_pUI->GetAppsDataHeadPosition();
}
CAppData* CWizard::GetAppsDataNext(POSITION& pos) {
    HELPDESK_STATE();
    return m_pUI->GetAppsDataNext(pos);
}
BOOL CWizard::ApplicationNameExist(CString s, CAppData* p) {
    HELPDESK_STATE();
    return m_pUI->ApplicationNameExist(s, p);
}
CString CWizard::FindCopyName(CString s) {
    HELPDESK_STATE();
    // Calls the static function, so it does not depend on the shared sheet object.
    return CWizardUI::FindCopyName(s);
}
void CWizard::ClearAppList() {
    HELPDESK_STATE();
    m_pUI->ClearAppList();
}
INT_PTR CWizard::Preview(int n, LPCSTR p) {
    HELPDESK_STATE();
    return m_pUI->Preview(n, p);
}
INT_PTR CWizard::Start(int n) {
    HELPDESK_STATE();
    return m_pUI->Start(n);
}
void CWizard::Validate(CErrList& e) {
    HELPDESK_STATE();
    m_pUI->Validate(e);
}
BOOL CWizard::LoadAllRegisteredApplications(CString c, CString b) {
    HELPDESK_STATE();
    return m_pUI->LoadAllRegisteredApplications(c, b);
}
BOOL CWizard::ValidateRegisteredApplication(CAppData* p) {
    HELPDESK_STATE();
    return m_pUI->ValidateRegisteredApplication(p);
}
BOOL CWizard::ValidateAllRegisteredApplications(CString c, CString b) {
    HELPDESK_STATE();
    return m_pUI->ValidateAllRegisteredApplications(c, b);
}
