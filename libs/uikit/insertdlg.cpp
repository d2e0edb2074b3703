// The insert dialogs of the Menu Customization dialog.
#include "insertdlg.h"

#include "menucustdlg.h"
#include "uikit_ids.h"

#include <tvkeycfg.h>
#include <tvkeymap.h>

#include <cstring>

using uikit::State;

// The keyboard map's query record as the engine keeps it: the map record,
// whose request field and two buffers the macro builder works on.
struct QRYMAP_PRM : KMMAP {};

namespace {

// EM_LIMITTEXT with this value holds back only what the user types or pastes. A macro that OnBuild
// writes back into the edit can be longer, up to kBuffer - 1 characters.
constexpr int kMaxField = 50;
constexpr int kBuffer = 260;
constexpr WORD kMacroRequest = 98;

// The library is loaded on the first call and stays loaded. A failed load or a missing export is
// kept as nullptr as well, so later calls do not try again and the caller has to test the result.
PFN_KC_BuildMacro MacroBuilder() {
    static PFN_KC_BuildMacro pfn = [] {
        HMODULE h = ::LoadLibraryA("tvkeycfg.dll");
        return h != nullptr ? reinterpret_cast<PFN_KC_BuildMacro>(::GetProcAddress(h, "KC_BuildMacro")) : nullptr;
    }();
    return pfn;
}

// The first line of an edit.
CString FirstLine(CWnd* pDlg, int nID) {
    CString str;
    pDlg->GetDlgItemText(nID, str);
    // FindOneOf gives the first CR or LF, or -1 when the text has a single line. "Save\r\nAs"
    // comes back as "Save".
    int nl = str.FindOneOf("\r\n");
    if (nl >= 0) str = str.Left(nl);
    return str;
}

}  // namespace

BEGIN_MESSAGE_MAP(CInsertItemDlg, CDialog)
    ON_BN_CLICKED(IDC_INS_BUILD, OnBuild)
    ON_BN_CLICKED(IDC_INS_ACTION, OnMenuAction)
    ON_BN_CLICKED(IDC_INS_MACRO, OnMacro)
END_MESSAGE_MAP()

CInsertItemDlg::CInsertItemDlg(CWnd* pParent) : CDialog(IDD_INSERT_ITEM, pParent) {}

CInsertItemDlg::CInsertItemDlg(UINT nTemplate, CWnd* pParent) : CDialog(nTemplate, pParent) {}

void CInsertItemDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_INS_MACRO_TEXT, m_strMacro);
    DDX_Text(pDX, IDC_INS_NAME, m_strItemName);
    DDX_CBString(pDX, IDC_INS_ACTIONS, m_strAction);
}

BOOL CInsertItemDlg::HasCommandId(UINT nID) const {
    for (UINT id : m_commandIds)
        if (id == nID) return TRUE;
    return FALSE;
}

// Walks the menu depth first. Each accepted command goes into m_commandIds and the combo box in
// the same step, because OnOK uses the box's selection index as an index into m_commandIds. The
// box must therefore keep the order of insertion and not sort.
void CInsertItemDlg::FillActionList(CMenu* pMenu) {
    if (pMenu == nullptr || pMenu->m_hMenu == nullptr) return;
    CComboBox* pBox = static_cast<CComboBox*>(GetDlgItem(IDC_INS_ACTIONS));
    int n = static_cast<int>(pMenu->GetMenuItemCount());
    for (int i = 0; i < n; ++i) {
        if (HMENU hSub = ::GetSubMenu(pMenu->m_hMenu, i)) {
            FillActionList(CMenu::FromHandle(hSub));
            continue;
        }
        UINT nID = pMenu->GetMenuItemID(i);
        if (nID == 0 || nID == CUSTMENU_LINKS_PLACEHOLDER || nID == CUSTMENU_POPUP_ID) continue;
        // A separator can carry a nonzero id, so the id test above does not catch them all.
        if (pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) continue;
        if (HasCommandId(nID)) continue;
        char sz[260] = {};
        ::GetMenuStringA(pMenu->m_hMenu, static_cast<UINT>(i), sz, sizeof sz, MF_BYPOSITION);
        CCustMenu::GetName(sz);
        m_commandIds.push_back(nID);
        if (pBox != nullptr) pBox->AddString(sz);
    }
}

BOOL CInsertItemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_INS_MACRO_TEXT, EM_LIMITTEXT, kMaxField, 0);
    SendDlgItemMessage(IDC_INS_NAME, EM_LIMITTEXT, kMaxField, 0);
    if (CCustMenu* pEngine = State().pCustMenu) {
        // The current menu goes first: a command found in both menus is listed once, under the
        // text it has here, since HasCommandId turns the second one away.
        FillActionList(&pEngine->m_menuCurrent);
        FillActionList(&pEngine->m_menuFirst);
    }
    m_nKind = 1;
    ShowKind();
    if (State().pMacroQry == nullptr)
        if (CWnd* p = GetDlgItem(IDC_INS_MACRO)) p->EnableWindow(FALSE);
    return TRUE;
}

// Sets the radio buttons and the enabled controls from m_nKind. The macro controls also need a
// query record; kind 0 without one would leave both groups disabled, which is why OnMacro does not
// switch the kind then.
void CInsertItemDlg::ShowKind() {
    CheckRadioButton(IDC_INS_MACRO, IDC_INS_ACTION, m_nKind == 0 ? IDC_INS_MACRO : IDC_INS_ACTION);
    const BOOL bAction = m_nKind == 1;
    const BOOL bMacro = !bAction && State().pMacroQry != nullptr;
    for (int id : {IDC_INS_ACTIONS, IDC_INS_ACTION_GROUP})
        if (CWnd* p = GetDlgItem(id)) p->EnableWindow(bAction);
    for (int id : {IDC_INS_NAME, IDC_INS_MACRO_TEXT, IDC_INS_NAME_LABEL, IDC_INS_BUILD, IDC_INS_MACRO_GROUP})
        if (CWnd* p = GetDlgItem(id)) p->EnableWindow(bMacro);
}

void CInsertItemDlg::OnMenuAction() {
    m_nKind = 1;
    ShowKind();
}

void CInsertItemDlg::OnMacro() {
    // Without a query record there is no macro to build: the kind stays.
    if (State().pMacroQry == nullptr) {
        // The click may already have moved the radio mark, so it is set again from the unchanged
        // m_nKind.
        ShowKind();
        return;
    }
    m_nKind = 0;
    ShowKind();
}

void CInsertItemDlg::OnBuild() {
    uikit::LibraryState& s = State();
    QRYMAP_PRM* pQry = s.pMacroQry;
    PFN_KC_BuildMacro pfnBuild = MacroBuilder();
    if (pQry == nullptr || pfnBuild == nullptr) return;
    char szTitle[kBuffer] = {};
    char szMacro[kBuffer] = {};
    std::snprintf(szTitle, sizeof szTitle, "%s", static_cast<LPCSTR>(uikit::LibString(IDS_INS_MACRO_TITLE)));
    std::snprintf(szMacro, sizeof szMacro, "%s", static_cast<LPCSTR>(m_strMacro));
    // The record's buffers point here only while the builder runs.
    KMMAP& map = *pQry;
    CHAR* pOldName = map.nameBuffer;
    CHAR* pOldMacro = map.macro;
    WORD oldNameSize = map.nameSize;
    WORD oldMacroSize = map.macroSize;
    map.request = kMacroRequest;
    map.nameBuffer = szTitle;
    map.nameSize = kBuffer;
    map.macro = szMacro;
    map.macroSize = kBuffer;
    CWnd* pEdit = GetDlgItem(IDC_INS_MACRO_TEXT);
    pfnBuild(s.hAppInstance, pEdit != nullptr ? pEdit->m_hWnd : nullptr, pQry, m_hWnd,
             static_cast<int>(s.nMacroQry1), static_cast<int>(s.nMacroQry2));
    // The builder writes into szMacro, so the end of the string is made certain before it is read
    // as one.
    szMacro[kBuffer - 1] = 0;
    map.nameBuffer = pOldName;
    map.macro = pOldMacro;
    map.nameSize = oldNameSize;
    map.macroSize = oldMacroSize;
    m_strMacro = szMacro;
    SetDlgItemText(IDC_INS_MACRO_TEXT, m_strMacro);
}

int CInsertItemDlg::Warn(UINT nID) {
    return ::MessageBoxA(m_hWnd, uikit::LibString(nID), State().szAppName, MB_OK | MB_ICONEXCLAMATION);
}

// Checks the input by kind, then the subclass's own fields, and closes only when all of it passes.
// A failed check leaves the dialog open with what was typed.
void CInsertItemDlg::OnOK() {
    CString strName = FirstLine(this, IDC_INS_NAME);
    CString strMacro = FirstLine(this, IDC_INS_MACRO_TEXT);
    if (m_nKind == 1) {
        CComboBox* pBox = static_cast<CComboBox*>(GetDlgItem(IDC_INS_ACTIONS));
        // GetCurSel gives -1 when nothing is selected, which the range test below turns into the
        // warning.
        m_nAction = pBox != nullptr ? pBox->GetCurSel() : -1;
        if (m_nAction < 0 || m_nAction >= static_cast<int>(m_commandIds.size())) {
            Warn(IDS_INS_NO_ACTION);
            return;
        }
    } else {
        if (strName.IsEmpty() || strMacro.IsEmpty()) {
            Warn(IDS_INS_NO_MACRO);
            return;
        }
        // Such a name would read back as a damaged record.
        if (!CMenuCustDlg::IsStorableName(strName)) {
            Warn(IDS_MC_NAME_UNSTORABLE);
            return;
        }
    }
    // Runs before UpdateData, so an override has to read its controls directly; its DDX members
    // still hold the old values here.
    if (!CheckMore()) return;
    if (!UpdateData(TRUE)) return;
    // UpdateData has just stored the full text of both edits. The one-line forms replace it and
    // must come after that call.
    m_strItemName = strName;
    m_strMacro = strMacro;
    EndDialog(IDOK);
}

// The base class exchanges and enables its own controls in this dialog too, so the popup template
// has to contain them under the same ids.
CInsertPopupDlg::CInsertPopupDlg(LPCSTR lpszPopupName, CWnd* pParent)
    : CInsertItemDlg(IDD_INSERT_POPUP, pParent), m_strPopupName(lpszPopupName ? lpszPopupName : "") {}

void CInsertPopupDlg::DoDataExchange(CDataExchange* pDX) {
    CInsertItemDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_INS_POPUP_NAME, m_strPopupName);
}

BOOL CInsertPopupDlg::CheckMore() {
    // An empty popup name is what the working copy takes for the links
    // menu (Cancel would drop the popup); the others read back damaged.
    CString strName;
    GetDlgItemText(IDC_INS_POPUP_NAME, strName);
    if (strName.IsEmpty()) {
        Warn(IDS_MC_NAME_EMPTY);
        return FALSE;
    }
    if (!CMenuCustDlg::IsStorableName(strName)) {
        Warn(IDS_MC_NAME_UNSTORABLE);
        return FALSE;
    }
    return TRUE;
}
