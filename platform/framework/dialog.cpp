// CDialog: modal and modeless dialogs from templates, attached before
// WM_INITDIALOG, and the control wrappers' run-time classes.
#include <framework/dialog.h>
#include <framework/dialogcolors.h>

#include <map>
#include <mutex>

// Runs dialogs built from templates, modal through DoModal and modeless through Create, and gives
// them colours, keyboard handling and owner-drawn controls. Both ways set the creation hook before
// the window is made, so that WM_INITDIALOG already reaches the object; HandleInitDialog then
// calls OnInitDialog, which fills the controls. OK reads them back through UpdateData and ends the
// dialog only if that succeeds. The modal message filter is kept per thread, while the table of
// module colours is shared by all threads under a lock.
IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOKCommand)
    ON_COMMAND(IDCANCEL, OnCancelCommand)
    ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// The dialog's messages reach the object through its subclass; the dialog
// procedure only lets the dialog manager do its default work.
INT_PTR CALLBACK AfxDlgProc(HWND, UINT nMsg, WPARAM, LPARAM) { return nMsg == WM_INITDIALOG ? TRUE : FALSE; }

CDialog::CDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

// The template number also becomes the help id, which the constructor taking a name leaves alone.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

// Covers a modeless dialog whose window is still open when the object goes; after DoModal the
// handle has normally been let go already.
CDialog::~CDialog() {
    if (m_hWnd != nullptr) DestroyWindow();
}

namespace {
// A given parent decides even if its window handle is null; the main window is used only when no
// parent was passed.
HWND DialogOwner(CWnd* pParentWnd) {
    if (pParentWnd != nullptr) return pParentWnd->m_hWnd;
    CWnd* pMain = AfxGetMainWnd();
    return pMain ? pMain->m_hWnd : nullptr;
}

// The dialog manager's modal loop offers each message to the message
// filter before the dialog's keyboard handling; the filter lets the windows
// from the message's own up to its dialog translate it first
// (PreTranslateMessage), as the application's own loop does for its
// windows. The dialog's own PreTranslateMessage runs the dialog manager,
// which asks the filter again: that inner call passes. One filter serves
// nested modal dialogs.
thread_local HHOOK t_modalFilter = nullptr;
// Counts the DoModal calls running on this thread. The outermost one installs the filter and
// removes it.
thread_local int t_modalDepth = 0;
// Set while the filter is translating a message, so that the dialog manager's inner call does not
// start the translation again.
thread_local bool t_inModalFilter = false;

LRESULT CALLBACK ModalMsgFilter(int nCode, WPARAM wParam, LPARAM lParam) {
    auto* pMsg = reinterpret_cast<MSG*>(lParam);
    if (nCode == MSGF_DIALOGBOX && !t_inModalFilter && pMsg != nullptr && pMsg->hwnd != nullptr) {
        HWND hRoot = pMsg->hwnd;
        // Climbs from a control to its top-level window, going through nested child windows. A
        // pop-up stops the climb, so a dialog's owner is not taken for its root.
        while ((::GetWindowLongA(hRoot, GWL_STYLE) & WS_CHILD) != 0 && ::GetParent(hRoot) != nullptr) {
            hRoot = ::GetParent(hRoot);
        }
        CWnd* pRoot = CWnd::FromHandlePermanent(hRoot);
        // Windows without a permanent CDialog object, such as system message boxes, go straight to
        // the next hook.
        if (pRoot != nullptr && pRoot->IsKindOf(RUNTIME_CLASS(CDialog))) {
            t_inModalFilter = true;
            BOOL bHandled = CWnd::WalkPreTranslateTree(hRoot, pMsg);
            t_inModalFilter = false;
            // TRUE tells the dialog manager that the message is used up, so it neither translates
            // nor dispatches it.
            if (bHandled) return TRUE;
        }
    }
    return ::CallNextHookEx(t_modalFilter, nCode, wParam, lParam);
}
}  // namespace

// Returns the value given to EndDialog, or -1 if the template is not found. That check comes
// before the hooks, so the early return has nothing to undo.
INT_PTR CDialog::DoModal() {
    HINSTANCE hInst = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    if (hInst == nullptr) return -1;
    AfxHookWindowCreate(this);
    // A second dialog opened from the first takes the depth from 1 to 2 and adds no hook. Closing
    // it returns to 1 and keeps the filter; only the step to 0 removes it.
    if (t_modalDepth++ == 0) {
        t_modalFilter = ::SetWindowsHookExA(WH_MSGFILTER, ModalMsgFilter, nullptr, ::GetCurrentThreadId());
    }
    // Does not return until the dialog has ended; it runs its own message loop meanwhile.
    INT_PTR nResult = ::DialogBoxParamA(hInst, m_lpszTemplateName, DialogOwner(m_pParentWnd), &AfxDlgProc, 0);
    if (--t_modalDepth == 0 && t_modalFilter != nullptr) {
        ::UnhookWindowsHookEx(t_modalFilter);
        t_modalFilter = nullptr;
    }
    AfxUnhookWindowCreate();
    if (m_hWnd != nullptr) {
        // The dialog manager is done with the window; the object lets go of it.
        if (::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
        Detach();
    }
    return nResult;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDHelp = nIDTemplate;
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

// Returns as soon as the window exists, so the object must outlive the window: the destructor
// destroys a window still attached. The caller's own message loop has to serve the dialog.
BOOL CDialog::Create(LPCSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
    HINSTANCE hInst = AfxFindResourceHandle(lpszTemplateName, RT_DIALOG);
    if (hInst == nullptr) return FALSE;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogParamA(hInst, lpszTemplateName, DialogOwner(pParentWnd), &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    return hWnd != nullptr;
}

// Ends the modal loop and makes nResult the result of DoModal. A modeless dialog is closed with
// DestroyWindow instead.
void CDialog::EndDialog(int nResult) { ::EndDialog(m_hWnd, nResult); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
    // The default handling comes first, so OnInitDialog works on a window that the dialog
    // procedure has already seen.
    Default();
    return OnInitDialog();
}

// Controls bound with DDX_Control are attached by this UpdateData call, so an override uses them
// after calling the base. Returning TRUE lets the dialog manager set the first focus; an override
// that sets it itself returns FALSE.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // On refused input the dialog stays open, with the message shown and the focus already moved
    // by the exchange.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// A derived dialog lists its DDX_ and DDV_ calls here. With none, UpdateData succeeds and OK
// simply closes.
void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    // The exchange object lives for one pass, so an earlier failure does not block the next try.
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.Failed();
}

namespace {
// The table owns the brush: it is deleted when the entry is replaced or erased, so code that
// receives it must not delete it.
struct ModuleColors {
    COLORREF back;
    COLORREF text;
    HBRUSH brush;
};

// Libraries attach and detach on whatever thread loads them.
std::mutex g_moduleColorsLock;
// A local static is built on first use, so a library may set its colours before this file's
// globals are set up. Callers hold g_moduleColorsLock for as long as they use the table or an
// entry.
std::map<HINSTANCE, ModuleColors>& ModuleColorTable() {
    static std::map<HINSTANCE, ModuleColors> table;
    return table;
}
}  // namespace

void AfxSetModuleDialogColors(HINSTANCE module, COLORREF clrCtlBk, COLORREF clrCtlText) {
    if (module == nullptr) return;
    HBRUSH brush = ::CreateSolidBrush(clrCtlBk);
    std::lock_guard<std::mutex> lock(g_moduleColorsLock);
    ModuleColors& entry = ModuleColorTable()[module];
    // A new entry starts with a null brush; a non-null one is left from an earlier call and would
    // leak if simply overwritten.
    if (entry.brush != nullptr) ::DeleteObject(entry.brush);
    entry = {clrCtlBk, clrCtlText, brush};
}

// A module handle is its load address, so an entry left behind could colour the dialogs of another
// library loaded there later.
void AfxClearModuleDialogColors(HINSTANCE module) {
    std::lock_guard<std::mutex> lock(g_moduleColorsLock);
    auto it = ModuleColorTable().find(module);
    if (it == ModuleColorTable().end()) return;
    if (it->second.brush != nullptr) ::DeleteObject(it->second.brush);
    ModuleColorTable().erase(it);
}

// Either pointer may be null if that colour is not wanted. On FALSE neither is written.
BOOL AfxGetModuleDialogColors(HINSTANCE module, COLORREF* clrCtlBk, COLORREF* clrCtlText) {
    std::lock_guard<std::mutex> lock(g_moduleColorsLock);
    auto it = ModuleColorTable().find(module);
    if (it == ModuleColorTable().end()) return FALSE;
    if (clrCtlBk != nullptr) *clrCtlBk = it->second.back;
    if (clrCtlText != nullptr) *clrCtlText = it->second.text;
    return TRUE;
}

HBRUSH CDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    CWinApp* pApp = AfxGetApp();
    // Edit fields, list boxes and scroll bars are left out and keep their usual colours.
    const bool bDialogLook = nCtlColor == CTLCOLOR_DLG || nCtlColor == CTLCOLOR_STATIC || nCtlColor == CTLCOLOR_BTN ||
                             nCtlColor == CTLCOLOR_MSGBOX;
    if (bDialogLook && pDC != nullptr && m_hWnd != nullptr) {
        // A dialog of a library that set its own colours takes those, before
        // the program's.
        const auto module = reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(m_hWnd, GWLP_HINSTANCE));
        std::lock_guard<std::mutex> lock(g_moduleColorsLock);
        auto it = ModuleColorTable().find(module);
        if (it != ModuleColorTable().end()) {
            ::SetTextColor(pDC->m_hDC, it->second.text);
            ::SetBkColor(pDC->m_hDC, it->second.back);
            return it->second.brush;
        }
    }
    // Without a program brush, or for other kinds of control, the base class decides.
    if (pApp == nullptr || pApp->m_hDialogBrush == nullptr || !bDialogLook || pDC == nullptr) {
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    ::SetTextColor(pDC->m_hDC, pApp->m_clrDialogText);
    ::SetBkColor(pDC->m_hDC, pApp->m_clrDialogBk);
    return pApp->m_hDialogBrush;
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) { GotoDlgCtrl(SafeHwnd(pWndCtrl)); }

void CDialog::GotoDlgCtrl(HWND hWndCtrl) {
    // WM_NEXTDLGCTL, unlike a plain SetFocus, also lets the dialog manager update the default
    // button. TRUE says that wParam is a window handle.
    if (hWndCtrl != nullptr) ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWndCtrl), TRUE);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    // Modeless dialogs need the dialog manager's keyboard handling.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd != nullptr &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        // Handles Tab, arrows, Enter and Escape. TRUE means the message was already processed, so
        // the caller must not dispatch it again.
        return ::IsDialogMessageA(m_hWnd, pMsg);
    }
    return FALSE;
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// The parent gets WM_DRAWITEM and passes it back to the button here. It counts as handled even
// when DrawItem is not overridden and draws nothing.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    if (pResult != nullptr) *pResult = TRUE;
    return TRUE;
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

// A parent's message handed on to the list's own window; one that already
// came to the list is not sent again.
LRESULT CListBox::ForwardToSelf(UINT message, const void* lpStruct) {
    const MSG* pMsg = AfxGetCurrentMessage();
    if (pMsg->hwnd == m_hWnd || m_hWnd == nullptr) return 0;
    // Sent, not posted, because the structure belongs to the message being handled and the result
    // is needed at once.
    return SendMessage(message, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(lpStruct));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) { ForwardToSelf(WM_DRAWITEM, lpDrawItemStruct); }

void CListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) { ForwardToSelf(WM_MEASUREITEM, lpMeasureItemStruct); }

int CListBox::CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
    return static_cast<int>(ForwardToSelf(WM_COMPAREITEM, lpCompareItemStruct));
}

void CListBox::DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) { ForwardToSelf(WM_DELETEITEM, lpDeleteItemStruct); }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (lParam == 0) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    // TRUE marks the message as handled; for WM_COMPAREITEM it is replaced by the sort order,
    // which the list box needs as the answer.
    LRESULT lResult = TRUE;
    switch (message) {
    case WM_DRAWITEM: DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: lResult = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult != nullptr) *pResult = lResult;
    return TRUE;
}

void CListBox::GetText(int nIndex, CString& rString) const {
    int nLen = GetTextLen(nIndex);
    // An index with no item gives a negative length, so the string is emptied instead of keeping
    // its former text.
    if (nLen < 0) {
        rString.Empty();
        return;
    }
    GetText(nIndex, rString.GetBufferSetLength(nLen));
    rString.ReleaseBuffer();
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    int nLen = GetLBTextLen(nIndex);
    if (nLen < 0) {
        rString.Empty();
        return;
    }
    SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(rString.GetBufferSetLength(nLen)));
    rString.ReleaseBuffer();
}
