// The wizard's pages: every page shows the library's picture at its left
// and sets the wizard buttons by its place in the sheet; an information
// page lays out its fields and refuses to go on while a mandatory one is
// empty; an attachment page lists what goes with the report and lets the
// user change it in the Modify Attachments dialog.
#include <helpdesk/wizard.h>

#include <framework/afxdisp.h>
#include <platform/win32.h>

#include "helpdesk_ids.h"
#include "helpdesk_state.h"

#include <vector>

IMPLEMENT_DYNAMIC(CPageBase, CPropertyPage)
IMPLEMENT_DYNAMIC(CPageInfo, CPageBase)
IMPLEMENT_DYNAMIC(CPageText, CPageBase)
IMPLEMENT_DYNAMIC(CPageAttach, CPageBase)
IMPLEMENT_DYNAMIC(CModifyAttachDlg, CDialog)
IMPLEMENT_DYNAMIC(CAddFileDlg, CFileDialog)

namespace {

// The ampersand makes the letter after it the button's keyboard shortcut.
constexpr const char* kFinishText = "Quor&vis";
// Under this thread locale the Modify button goes to the right of Back instead of the left.
constexpr LCID kHebrew = 0x040D;

// Loads from the library's own module, not from the program that uses it. The text is cut at 255
// characters, and an id that does not exist gives an empty string.
CString LoadText(UINT id) {
    char buffer[256] = {};
    ::LoadStringA(HelpdeskApp()->m_hInstance, id, buffer, sizeof buffer);
    return buffer;
}

// The string resource is the format, so it may hold at most two %s and no other placeholders. One
// with a single %s just leaves b unused.
CString Formatted(UINT id, const CString& a, const CString& b = CString()) {
    CString s;
    s.Format(LoadText(id), static_cast<LPCSTR>(a), static_cast<LPCSTR>(b));
    return s;
}

// The rectangle of a child in its parent's client coordinates.
RECT ChildRect(HWND hParent, int nId) {
    RECT r{};
    HWND h = ::GetDlgItem(hParent, nId);
    // A missing child gives an all-zero rectangle, so callers need no check of their own.
    if (h == nullptr) return r;
    ::GetWindowRect(h, &r);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    ::ScreenToClient(hParent, &tl);
    ::ScreenToClient(hParent, &br);
    return RECT{tl.x, tl.y, br.x, br.y};
}

CString ListText(HWND hList, int i) {
    const LRESULT len = ::SendMessageA(hList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (len == LB_ERR) return CString();
    // LB_GETTEXTLEN does not count the terminating null, which LB_GETTEXT writes as well; hence
    // the extra byte.
    std::vector<char> buffer(static_cast<size_t>(len) + 1, '\0');
    ::SendMessageA(hList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.data();
}

std::vector<CString> ListTexts(HWND hList) {
    std::vector<CString> items;
    const int n = static_cast<int>(::SendMessageA(hList, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) items.push_back(ListText(hList, i));
    return items;
}

bool ListHoldsNoCase(const std::vector<CString>& items, const CString& text) {
    for (const CString& item : items) {
        if (item.CompareNoCase(text) == 0) return true;
    }
    return false;
}

// A file attachment as the lists show it: its resolved path, or its name.
CString ShownPath(CFileAttachment* pFile) {
    CString path;
    pFile->GetFullPath(path);
    return path;
}

}  // namespace

// ---- base ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageBase, CPropertyPage)
ON_WM_PAINT()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HBRUSH CPageBase::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The page paints the picture itself in OnPaint; with a hollow brush the control does not fill
    // its area and cover it.
    if (pWnd != nullptr && pWnd->GetDlgCtrlID() == IDC_PICTURE) return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    return CPropertyPage::OnCtlColor(pDC, pWnd, nCtlColor);
}

CPageBase::CPageBase(UINT nIDTemplate, CPageDataBase* pData) : CPropertyPage(nIDTemplate), m_pData(pData) {
    m_strTitle = pData != nullptr ? pData->GetCaption() : CString();
    // The title must not be empty, so a page without a caption shows a blank instead.
    if (m_strTitle.IsEmpty()) m_strTitle = " ";
    m_psp.dwFlags |= PSP_USETITLE;
    // The structure keeps only this pointer, so m_strTitle must not be changed while the sheet may
    // still read it.
    m_psp.pszTitle = m_strTitle;
}

// Sets the sheet's buttons each time the page comes up. The two marks come from Preview, which
// sets them on the ends of the list of shown pages.
BOOL CPageBase::OnSetActive() {
    CPropertySheet* pSheet = GetSheet();
    if (pSheet != nullptr) {
        // SetFinishText suits only a run of one page, as in a Windows wizard it takes Back and
        // Next away.
        if (m_bFirst && m_bLast) {
            pSheet->SetFinishText(kFinishText);
        } else if (m_bFirst) {
            pSheet->SetWizardButtons(PSWIZB_NEXT);
        } else if (m_bLast) {
            // Back has to remain here, so the text is put on the Finish button directly, after the
            // call that brings the button up.
            pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
            ::SetDlgItemTextA(pSheet->GetSafeHwnd(), ID_WIZFINISH, kFinishText);
        } else {
            pSheet->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
        }
    }
    return CPropertyPage::OnSetActive();
}

void CPageBase::OnPaint() {
    PAINTSTRUCT ps{};
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    HBITMAP picture = ::LoadBitmapA(HelpdeskApp()->m_hInstance, MAKEINTRESOURCE(IDB_PICTURE));
    if (picture != nullptr) {
        BITMAP bm{};
        ::GetObjectA(picture, sizeof bm, &bm);
        HDC mem = ::CreateCompatibleDC(hdc);
        HGDIOBJ old = ::SelectObject(mem, picture);
        // The bitmap is stretched to the size of the placeholder control, whatever its own
        // measurements. It has to leave the memory device context again before it can be deleted,
        // which is why the old object is kept.
        const RECT frame = ChildRect(m_hWnd, IDC_PICTURE);
        ::StretchBlt(hdc, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, mem, 0, 0,
                     bm.bmWidth, bm.bmHeight, SRCCOPY);
        ::SelectObject(mem, old);
        ::DeleteDC(mem);
        ::DeleteObject(picture);
    }
    ::EndPaint(m_hWnd, &ps);
}

// ---- information page -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageInfo, CPageBase)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPageInfo::CPageInfo(CPageDataInfo* pData) : CPageBase(IDD_PAGE_INFO, pData) {}

// Covers a page that is deleted without its window having been destroyed first; normally OnDestroy
// has already removed the field controls.
CPageInfo::~CPageInfo() {
    if (m_pData != nullptr) static_cast<CPageDataInfo*>(m_pData)->DestroyFields();
}

BOOL CPageInfo::OnInitDialog() {
    CPageBase::OnInitDialog();
    // The text area of the text page's template, in this page's pixels.
    RECT text{99, 0, 99, 0};
    ::MapDialogRect(m_hWnd, &text);
    const RECT frame = ChildRect(m_hWnd, IDC_PICTURE);
    // The left edge comes from the dialog units mapped above and so follows the dialog font, and
    // the top lines up with the picture. The width of 310 and the bottom at 300 are fixed pixels.
    const RECT area{text.left, frame.top, text.left + 310, 300};
    static_cast<CPageDataInfo*>(m_pData)->CreateFields(this, area, 22, 14, 10);
    return TRUE;
}

// The field controls are children of this window, so they are released while it still exists,
// before the base class handles the message.
void CPageInfo::OnDestroy() {
    static_cast<CPageDataInfo*>(m_pData)->DestroyFields();
    CPageBase::OnDestroy();
}

// Copies the controls into the data first, because the mandatory check looks at the stored values.
// If a field is missing, the user is told its name and the focus goes there; what was typed is
// kept all the same.
BOOL CPageInfo::SaveAndCheck() {
    CPageDataInfo* pPage = static_cast<CPageDataInfo*>(m_pData);
    pPage->SaveFields();
    CFieldBase* pMissing = pPage->FirstMissingMandatory();
    if (pMissing == nullptr) return TRUE;
    CString text;
    text.Format("Please fill in the %s field.", static_cast<LPCSTR>(pMissing->GetName()));
    ::MessageBoxA(m_hWnd, text, "Quorvis", MB_OK);
    pMissing->SetFocus();
    return FALSE;
}

// Going back stores the input but does not insist on mandatory fields, so the user is never stuck
// on a page.
LRESULT CPageInfo::OnWizardBack() {
    static_cast<CPageDataInfo*>(m_pData)->SaveFields();
    return CPageBase::OnWizardBack();
}

// In a property sheet, -1 keeps the wizard on the current page.
LRESULT CPageInfo::OnWizardNext() { return SaveAndCheck() ? CPageBase::OnWizardNext() : -1; }

// FALSE keeps the sheet open, so the last page enforces its mandatory fields as well.
BOOL CPageInfo::OnWizardFinish() { return SaveAndCheck() ? CPageBase::OnWizardFinish() : FALSE; }

// ---- text page ----------------------------------------------------------------------

CPageText::CPageText(CPageDataText* pData) : CPageBase(IDD_PAGE_TEXT, pData) {}

BOOL CPageText::OnInitDialog() {
    CPageBase::OnInitDialog();
    CString text = static_cast<CPageDataText*>(m_pData)->GetText();
    // A Windows edit control starts a new line only at a carriage return with a line feed, while
    // the stored text is taken to have line feeds alone.
    text.Replace("\n", "\r\n");
    ::SetDlgItemTextA(m_hWnd, IDC_PAGE_TEXT, text);
    return TRUE;
}

// ---- attachment page ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageAttach, CPageBase)
ON_EN_SETFOCUS(IDC_SUMMARY, OnEditSetFocus)
ON_COMMAND(IDC_MODIFY, OnModify)
END_MESSAGE_MAP()

CPageAttach::CPageAttach(CPageDataAttach* pData) : CPageBase(IDD_PAGE_ATTACH, pData) {
    // The negative height asks for a character height of 12 pixels rather than a cell height. The
    // font is made for the Modify button and belongs to this page.
    m_hFont = ::CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

CPageAttach::~CPageAttach() {
    // The button lives on the sheet; the sheet's window takes it along.
    m_btnModify.Detach();
    if (m_hFont != nullptr) ::DeleteObject(m_hFont);
}

void CPageAttach::DoDataExchange(CDataExchange* pDX) {
    CPageBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SUMMARY, m_editSummary);
    DDX_Text(pDX, IDC_SUMMARY, m_strSummary);
}

BOOL CPageAttach::OnInitDialog() {
    CPageBase::OnInitDialog();
    // Comes after the base class, whose data exchange has by then connected the edit control; the
    // summary is then written over the empty text.
    UpdateSummary();
    return TRUE;
}

// Rebuilds the whole text from the page's data, files first and then registry keys. It runs when
// the page opens and again after the Modify dialog.
void CPageAttach::UpdateSummary() {
    CPageDataAttach* pPage = static_cast<CPageDataAttach*>(m_pData);
    CString text = LoadText(IDS_FILES_HEAD);
    for (POSITION pos = pPage->GetFileHeadPosition(); pos != nullptr;) {
        CFileAttachment* pFile = pPage->GetFileNext(pos);
        CString path;
        // GetFullPath decides between the two groups: TRUE lists the file with its resolved path,
        // FALSE lists it as missing under its plain name.
        if (pFile->GetFullPath(path)) {
            // The longer form is used only if the description says something else than the path. A
            // file added in the Modify dialog has its path as name and description, so it appears
            // just once.
            text += pFile->GetDescription() != path ? Formatted(IDS_FILE_FOUND_DESCR, pFile->GetDescription(), path)
                                                     : Formatted(IDS_FILE_FOUND, path);
        } else {
            text += pFile->GetDescription() != pFile->GetName()
                        ? Formatted(IDS_FILE_MISSING_DESCR, pFile->GetDescription(), pFile->GetName())
                        : Formatted(IDS_FILE_MISSING, pFile->GetName());
        }
    }
    text += "\r\n";
    text += LoadText(IDS_KEYS_HEAD);
    for (POSITION pos = pPage->GetRegistryKeyHeadPosition(); pos != nullptr;)
        text += Formatted(IDS_KEY, pPage->GetRegistryKeyNext(pos)->GetName());
    m_strSummary = text;
    if (m_hWnd != nullptr) ::SetDlgItemTextA(m_hWnd, IDC_SUMMARY, m_strSummary);
}

BOOL CPageAttach::OnSetActive() {
    if (!CPageBase::OnSetActive()) return FALSE;
    // The button belongs to the sheet and would stay visible on other pages, so it is shown on
    // activation and hidden in OnKillActive.
    ShowModifyButton();
    return TRUE;
}

BOOL CPageAttach::OnKillActive() {
    HideModifyButton();
    return CPageBase::OnKillActive();
}

// Creates the button on first use and shows the same one again later, also for a further
// attachment page. Its click arrives at the sheet, whose OnCommand passes it to the active page
// and so to OnModify.
void CPageAttach::ShowModifyButton() {
    CPropertySheet* pSheet = GetSheet();
    if (pSheet == nullptr || pSheet->GetSafeHwnd() == nullptr) return;
    HWND hSheet = pSheet->GetSafeHwnd();
    if (HWND existing = ::GetDlgItem(hSheet, IDC_MODIFY)) {
        ::ShowWindow(existing, SW_SHOW);
        return;
    }
    const RECT back = ChildRect(hSheet, ID_WIZBACK);
    const int width = back.right - back.left;
    // The button takes its size from Back and keeps 10 pixels away. With Back from 200 to 275 it
    // starts at 115 and ends at 190; under the Hebrew locale it starts at 285.
    const int left = ::GetThreadLocale() == kHebrew ? back.right + 10 : back.left - 10 - width;
    HWND hButton = ::CreateWindowExA(0, "BUTTON", "&Modify...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                     left, back.top, width, back.bottom - back.top, hSheet,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_MODIFY)),
                                     ::GetModuleHandleA(nullptr), nullptr);
    // WM_SETFONT does not copy the font, so m_hFont must last as long as the button is in use.
    if (hButton != nullptr) ::SendMessageA(hButton, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
}

void CPageAttach::HideModifyButton() {
    CPropertySheet* pSheet = GetSheet();
    if (pSheet == nullptr || pSheet->GetSafeHwnd() == nullptr) return;
    if (HWND existing = ::GetDlgItem(pSheet->GetSafeHwnd(), IDC_MODIFY)) ::ShowWindow(existing, SW_HIDE);
}

// Moving to an edit control by keyboard selects its whole text. This puts the caret at the start
// and scrolls there, so that the summary reads from the top.
void CPageAttach::OnEditSetFocus() {
    HWND hEdit = ::GetDlgItem(m_hWnd, IDC_SUMMARY);
    ::SendMessageA(hEdit, EM_SETSEL, 0, 0);
    ::SendMessageA(hEdit, EM_SCROLLCARET, 0, 0);
}

void CPageAttach::OnModify() {
    CModifyAttachDlg dlg(static_cast<CPageDataAttach*>(m_pData), this);
    dlg.DoModal();
    // Needed whatever button closed the dialog; after Cancel the data is unchanged and the same
    // text results.
    UpdateSummary();
}

// ---- Modify Attachments -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CModifyAttachDlg, CDialog)
ON_BN_CLICKED(IDC_ADD_FILES, OnAddFiles)
ON_BN_CLICKED(IDC_REMOVE_FILES, OnRemoveFiles)
ON_BN_CLICKED(IDC_REMOVE_KEYS, OnRemoveKeys)
END_MESSAGE_MAP()

CModifyAttachDlg::CModifyAttachDlg(CPageDataAttach* pData, CWnd* pParent)
    : CDialog(IDD_MODIFY_ATTACH, pParent), m_pData(pData) {}

INT_PTR CModifyAttachDlg::DoModal() {
    HELPDESK_STATE();
    return CDialog::DoModal();
}

BOOL CModifyAttachDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_listFiles.Attach(::GetDlgItem(m_hWnd, IDC_FILES_LIST));
    m_listKeys.Attach(::GetDlgItem(m_hWnd, IDC_KEYS_LIST));
    RECT client{};
    ::GetClientRect(m_listFiles.GetSafeHwnd(), &client);
    // Twice the visible width lets long paths be scrolled sideways. The width of the file list is
    // used for both lists.
    const WPARAM extent = static_cast<WPARAM>(2 * (client.right - client.left));
    ::SendMessageA(m_listFiles.GetSafeHwnd(), LB_SETHORIZONTALEXTENT, extent, 0);
    ::SendMessageA(m_listKeys.GetSafeHwnd(), LB_SETHORIZONTALEXTENT, extent, 0);
    ExchangeLists(0);
    return TRUE;
}

// The lists must be read while they are still attached, since ExchangeLists takes its window
// handles from them, and before the base class closes the dialog.
void CModifyAttachDlg::OnOK() {
    ExchangeLists(1);
    m_listFiles.Detach();
    m_listKeys.Detach();
    CDialog::OnOK();
}

// Moves data both ways: 0 fills the lists from the page, any other value brings the page into line
// with the lists. Until the second call the dialog changes only its list boxes, so leaving it
// without OK does not touch the attachments.
void CModifyAttachDlg::ExchangeLists(int bApply) {
    HWND hFiles = m_listFiles.GetSafeHwnd();
    HWND hKeys = m_listKeys.GetSafeHwnd();
    if (!bApply) {
        ::SendMessageA(hFiles, LB_RESETCONTENT, 0, 0);
        ::SendMessageA(hKeys, LB_RESETCONTENT, 0, 0);
        for (POSITION pos = m_pData->GetFileHeadPosition(); pos != nullptr;) {
            const CString path = ShownPath(m_pData->GetFileNext(pos));
            ::SendMessageA(hFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(path)));
        }
        for (POSITION pos = m_pData->GetRegistryKeyHeadPosition(); pos != nullptr;) {
            const CString name = m_pData->GetRegistryKeyNext(pos)->GetName();
            ::SendMessageA(hKeys, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        }
        for (HWND h : {hFiles, hKeys}) {
            // LB_SETSEL works only on list boxes with multiple selection, so both controls must
            // keep that style in the dialog template.
            if (::SendMessageA(h, LB_GETCOUNT, 0, 0) > 0) ::SendMessageA(h, LB_SETSEL, TRUE, 0);
        }
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REMOVE_FILES), ::SendMessageA(hFiles, LB_GETCOUNT, 0, 0) > 0);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REMOVE_KEYS), ::SendMessageA(hKeys, LB_GETCOUNT, 0, 0) > 0);
        return;
    }
    const std::vector<CString> files = ListTexts(hFiles);
    const std::vector<CString> keys = ListTexts(hKeys);
    // An attachment stays only when the list still holds exactly its path
    // (case aside): one that merely begins another entry was removed.
    std::vector<CString> goneFiles, goneKeys;
    for (POSITION pos = m_pData->GetFileHeadPosition(); pos != nullptr;) {
        CFileAttachment* pFile = m_pData->GetFileNext(pos);
        // The list shows resolved paths but attachments are removed by name, so the name is noted
        // here. Removal waits until the walk is over, because it would invalidate the position
        // being followed.
        if (!ListHoldsNoCase(files, ShownPath(pFile))) goneFiles.push_back(pFile->GetName());
    }
    for (POSITION pos = m_pData->GetRegistryKeyHeadPosition(); pos != nullptr;) {
        CKeyAttachment* pKey = m_pData->GetRegistryKeyNext(pos);
        if (!ListHoldsNoCase(keys, pKey->GetName())) goneKeys.push_back(pKey->GetName());
    }
    for (const CString& name : goneFiles) m_pData->RemoveFile(name);
    for (const CString& name : goneKeys) m_pData->RemoveRegistryKey(name);
    for (const CString& entry : files) {
        // An entry already stands for an attachment if it is the name of one or the path shown for
        // one. The second check is needed for names that resolve to a different path; without it
        // they would be added again.
        if (m_pData->GetFile(entry) != nullptr) continue;
        bool shown = false;
        for (POSITION pos = m_pData->GetFileHeadPosition(); pos != nullptr && !shown;)
            shown = ShownPath(m_pData->GetFileNext(pos)).CompareNoCase(entry) == 0;
        if (shown) continue;
        CFileAttachment file(m_pData);
        file.SetName(entry);
        // Name and description are both the path, which lets UpdateSummary pick the short form.
        file.SetDescription(entry);
        m_pData->AddFile(&file);
    }
    for (const CString& entry : keys) {
        // Keys are listed by name, so this single lookup is enough to find the new ones.
        if (m_pData->GetRegistryKey(entry) != nullptr) continue;
        CKeyAttachment key(m_pData);
        key.SetName(entry);
        m_pData->AddRegistryKey(&key);
    }
}

// Puts the chosen paths into the list and selects them. A path already listed, in whatever letter
// case, is selected again instead of being added twice.
void CModifyAttachDlg::AddPaths(const CStringList& paths) {
    HWND hFiles = m_listFiles.GetSafeHwnd();
    for (POSITION pos = paths.GetHeadPosition(); pos != nullptr;) {
        const CString path = paths.GetNext(pos);
        // Read anew for each path, since the entry added in the round before may have shifted the
        // others or may be the same path.
        const std::vector<CString> items = ListTexts(hFiles);
        int index = -1;
        for (size_t i = 0; i < items.size() && index < 0; ++i) {
            if (items[i].CompareNoCase(path) == 0) index = static_cast<int>(i);
        }
        if (index < 0) {
            index = static_cast<int>(
                ::SendMessageA(hFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(path))));
        }
        ::SendMessageA(hFiles, LB_SETSEL, TRUE, index);
    }
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_REMOVE_FILES), TRUE);
}

void CModifyAttachDlg::OnAddFiles() {
    CAddFileDlg dlg(this);
    // With multiple selection the dialog returns the folder and all names in one buffer, hence the
    // size. It must start with a null because its content is taken as the initial file name, and
    // it must stay alive until GetNextPathName has read the paths.
    std::vector<char> buffer(32768, '\0');
    dlg.m_ofn.lpstrFile = buffer.data();
    dlg.m_ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    // Any result but IDOK leaves the list as it was.
    if (dlg.DoModal() != IDOK) return;
    CStringList paths;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;) paths.AddTail(dlg.GetNextPathName(pos));
    AddPaths(paths);
}

// Deletes the selected entries from one of the lists and keeps something selected, so that the
// button can be pressed again. Once the list is empty the button is disabled.
void CModifyAttachDlg::RemoveSelected(HWND hList, int nButton) {
    const int selected = static_cast<int>(::SendMessageA(hList, LB_GETSELCOUNT, 0, 0));
    if (selected <= 0) return;
    std::vector<int> items(static_cast<size_t>(selected));
    ::SendMessageA(hList, LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(items.data()));
    // Goes from the highest index down, because a deletion moves the later entries up. With 1 and
    // 3 selected, 3 goes first and 1 is still right.
    for (int i = selected; i-- > 0;) ::SendMessageA(hList, LB_DELETESTRING, static_cast<WPARAM>(items[static_cast<size_t>(i)]), 0);
    const int count = static_cast<int>(::SendMessageA(hList, LB_GETCOUNT, 0, 0));
    if (count == 0) {
        ::EnableWindow(::GetDlgItem(m_hWnd, nButton), FALSE);
        return;
    }
    // After a single deletion the entry before it is selected: removing index 4 selects 3.
    // Removing index 0 or several entries selects the first one.
    const int next = selected == 1 && items[0] > 0 ? items[0] - 1 : 0;
    ::SendMessageA(hList, LB_SETSEL, TRUE, next);
}

void CModifyAttachDlg::OnRemoveFiles() { RemoveSelected(m_listFiles.GetSafeHwnd(), IDC_REMOVE_FILES); }
void CModifyAttachDlg::OnRemoveKeys() { RemoveSelected(m_listKeys.GetSafeHwnd(), IDC_REMOVE_KEYS); }

CAddFileDlg::CAddFileDlg(CWnd* pParent)
    : CFileDialog(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER,
                  "All Files(*.*)|*.*|Configuration Files(*.cfg;*.ini)|*.cfg;*.ini|Log Files(*.log)|*.log||", pParent) {
    // The structure stores only the pointer, which is fine for a literal that lasts as long as the
    // program.
    m_ofn.lpstrTitle = "Add File";
}
