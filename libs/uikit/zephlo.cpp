// The internet-links menu and the customisation entry. The links library
// and the customisation dialogs come with their own part of this library;
// until then the links feature acts as switched off and the dialogs as
// unavailable, so every caller already goes through these members.
#include "uikit_internal.h"

#include "menucustdlg.h"
#include "menulock.h"

#include <uikit/docktoolbar.h>

using uikit::State;

void CCustMenu::InitZephlo(BOOL bEnable, DWORD* pState, const tagZEPHLO_CREATESTRUCT*) {
    if (!bEnable) return;
    (void)pState;
}

void CCustMenu::InitZephlo(BOOL) {}

void CCustMenu::UninitZephlo(BOOL bForgetPath, BOOL) {
    if (bForgetPath) m_nZephloDepth = 0;
}

void CCustMenu::UpdateZephloPath(const int* pPath, int nDepth, BOOL bInserted) {
    if (pPath == nullptr || m_nZephloDepth < 1 || nDepth <= 0 || m_nZephloDepth < nDepth) return;
    for (int i = 0; i < nDepth - 1; ++i)
        if (m_zephloPath[i] != pPath[i]) return;
    int& stored = m_zephloPath[nDepth - 1];
    if (stored >= pPath[nDepth - 1] && pPath[nDepth - 1] >= 0) stored += bInserted ? 1 : -1;
}

void CCustMenu::SaveZephloPath(LPCSTR) {}

BOOL CCustMenu::RestoreZephloPath(LPCSTR) { return FALSE; }

void CCustMenu::UpdateHelp(BOOL) {}

int CCustMenu::ShowCustDialog() {
    uikit::LibraryState& s = State();
    if (s.pCustMenu == nullptr) return 0;
    if (m_strPassword.IsEmpty()) m_strPassword = uikit::ReadStoredPassword();
    if (!m_strPassword.IsEmpty()) {
        CUserPermissionDlg prompt;
        if (prompt.DoModal() != IDOK) return 1;
    }
    CMenuCustDlg dlg;
    s.pOpenDialog = &dlg;
    int nResult = static_cast<int>(dlg.DoModal());
    s.pOpenDialog = nullptr;
    if (s.pToolBar != nullptr && s.pToolBar->m_hWnd != nullptr) {
        s.pToolBar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    if (s.pFrame != nullptr && s.pFrame->m_hWnd != nullptr) ::DrawMenuBar(s.pFrame->m_hWnd);
    return nResult;
}

namespace uikit {

namespace {
LibraryDialogFn g_testDialog = nullptr;
}  // namespace

void SetLibraryDialogForTest(LibraryDialogFn fn) { g_testDialog = fn; }

int RunLibraryDialog(UINT nWhich, CWnd* pParent, ButtonProperties* pProps) {
    if (g_testDialog != nullptr) return g_testDialog(nWhich, pParent, pProps);
    return 0;
}

}  // namespace uikit
