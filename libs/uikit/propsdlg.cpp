// The property dialogs of menu items and tool-bar buttons.
#include "propsdlg.h"

#include "changeicon.h"
#include "uikit_ids.h"

#include <uikit/bmpfile.h>

#include <framework/resources.h>

using uikit::State;

namespace {

// Limits in characters, sent with EM_LIMITTEXT. They hold back typing only: a longer text that the
// data exchange has already put into the control stays whole.
constexpr int kCaptionMax = 30;
constexpr int kLabelMax = 10;
constexpr int kTipMax = 20;

// The heading: the command's string, from the given module when that is
// not this library, else through the application's resource search.
void SetHeading(CDialog* pDlg, HINSTANCE hModule, UINT nID) {
    // Zeroed, so that a string that can't be loaded leaves the heading empty.
    char sz[260] = {};
    if (hModule != nullptr && hModule != State().hLibInstance)
        ::LoadStringA(hModule, nID, sz, sizeof sz);
    else
        AfxLoadString(nID, sz, sizeof sz);
    pDlg->SetDlgItemText(IDC_PROP_HEADING, sz);
}

void Enable(CDialog* pDlg, std::initializer_list<int> ids, BOOL bEnable) {
    for (int id : ids)
        if (CWnd* p = pDlg->GetDlgItem(id)) p->EnableWindow(bEnable);
}

// The label and tip texts take no "$": the tool bar's records use it.
BOOL RefuseDollar(CDialog* pDlg, std::initializer_list<int> ids) {
    // Stops at the first field that holds a "$", moves the focus there and returns TRUE, on which
    // the caller keeps the dialog open. In a record, the label "A$B" would be read back as the
    // label "A" and the tip "B".
    for (int id : ids) {
        CString str;
        pDlg->GetDlgItemText(id, str);
        if (str.Find('$') >= 0) {
            ::MessageBoxA(pDlg->m_hWnd, uikit::LibString(IDS_PROP_NO_DOLLAR), State().szAppName,
                          MB_OK | MB_ICONEXCLAMATION);
            if (CWnd* p = pDlg->GetDlgItem(id)) p->SetFocus();
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

// With the library as the default module, SetHeading uses the application's resource search until
// the caller sets another module.
CEditPropsDlg::CEditPropsDlg(CWnd* pParent) : CDialog(IDD_EDIT_PROPS, pParent), m_hImageModule(State().hLibInstance) {}

void CEditPropsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EP_CAPTION, m_strCaption);
    DDX_Text(pDX, IDC_EP_LABEL, m_strLabel);
    DDX_Text(pDX, IDC_EP_TIP, m_strTip);
}

BOOL CEditPropsDlg::OnInitDialog() {
    // The base call fills the controls from the members through DoDataExchange, so the callers
    // have to set the fields before DoModal.
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_EP_LABEL, EM_LIMITTEXT, kLabelMax, 0);
    SendDlgItemMessage(IDC_EP_TIP, EM_LIMITTEXT, kTipMax, 0);
    SendDlgItemMessage(IDC_EP_CAPTION, EM_LIMITTEXT, kCaptionMax, 0);
    Enable(this, {IDC_EP_CAPTION_LABEL, IDC_EP_CAPTION}, m_bCaptionEditable);
    Enable(this, {IDC_EP_LABEL_LABEL, IDC_EP_TIP_LABEL, IDC_EP_LABEL, IDC_EP_TIP}, m_bButtonEditable);
    SetHeading(this, m_hImageModule, m_nCommandId);
    return TRUE;
}

void CEditPropsDlg::OnOK() {
    // The check is skipped while the button fields are disabled, as the user couldn't correct
    // them. It runs before the base call, so a refused text never reaches the members.
    if (m_bButtonEditable && RefuseDollar(this, {IDC_EP_LABEL, IDC_EP_TIP})) return;
    CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CButtonPropsDlg, CDialog)
    ON_BN_CLICKED(IDC_BP_CHANGE_ICON, OnChangeIcon)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CButtonPropsDlg::CButtonPropsDlg(LPCSTR lpszLabel, LPCSTR lpszTip, CWnd* pParent)
    : CDialog(IDD_BUTTON_PROPS, pParent),
      m_strLabel(lpszLabel ? lpszLabel : ""),
      m_strTip(lpszTip ? lpszTip : ""),
      m_hImageModule(State().hLibInstance) {}

// The preview goes first, while m_hResImage still tells whether it is the resource bitmap; that
// one is then deleted exactly once.
CButtonPropsDlg::~CButtonPropsDlg() {
    SetPreview(nullptr);
    if (m_hResImage != nullptr) ::DeleteObject(m_hResImage);
}

// m_hPreview either borrows m_hResImage or owns a bitmap read from a file, and only an owned one
// is deleted here. Ownership of a new file bitmap passes to the dialog, so hImage must not be the
// file bitmap already held.
void CButtonPropsDlg::SetPreview(HBITMAP hImage) {
    if (m_hPreview != nullptr && m_hPreview != m_hResImage) ::DeleteObject(m_hPreview);
    m_hPreview = hImage;
}

void CButtonPropsDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_BP_LABEL, m_strLabel);
    DDX_Text(pDX, IDC_BP_TIP, m_strTip);
}

BOOL CButtonPropsDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_BP_LABEL, EM_LIMITTEXT, kLabelMax, 0);
    SendDlgItemMessage(IDC_BP_TIP, EM_LIMITTEXT, kTipMax, 0);
    SetHeading(this, m_hImageModule, m_nCommandId);
    // Only the low 16 bits name the resource; 0 there means there is no resource image. It is
    // loaded even when an image file is set, so that OnChangeIcon can go back to it.
    if ((m_nBitmapId & 0xFFFF) != 0) {
        m_hResImage = ::LoadBitmapA(m_hImageModule, MAKEINTRESOURCE(m_nBitmapId & 0xFFFF));
        if (m_strImageFile.IsEmpty()) m_hPreview = m_hResImage;
    }
    CClientDC dc(this);
    if (!m_strImageFile.IsEmpty()) SetPreview(uikit::ReadBitmapFile(dc.m_hDC, m_strImageFile));
    m_memDC.CreateCompatibleDC(&dc);
    return TRUE;
}

void CButtonPropsDlg::OnPaint() {
    CPaintDC dc(this);
    if (m_hPreview == nullptr || m_memDC.m_hDC == nullptr) return;
    CSize size = uikit::ImageSize();
    CPoint at = uikit::GetImageOrigin(this, IDC_BP_PREVIEW);
    HGDIOBJ hOld = ::SelectObject(m_memDC.m_hDC, m_hPreview);
    dc.BitBlt(at.x, at.y, size.cx, size.cy, &m_memDC, 0, 0, SRCCOPY);
    ::SelectObject(m_memDC.m_hDC, hOld);
}

// The icon dialog starts from the current choice, and cancelling it changes nothing. A chosen file
// replaces the preview and clears the default flag; the default choice empties the file name and
// shows the resource bitmap again. With neither, the picture and the file name stay.
void CButtonPropsDlg::OnChangeIcon() {
    CChangeIconDlg dlg(nullptr);
    dlg.m_nBitmapId = m_nBitmapId;
    dlg.m_hImageModule = m_hImageModule;
    dlg.m_strChosenFile = m_strImageFile;
    if (dlg.DoModal() != IDOK) return;
    if (!dlg.m_strChosenFile.IsEmpty()) {
        m_strImageFile = dlg.m_strChosenFile;
        m_bUseDefaultImage = FALSE;
        CClientDC dc(this);
        SetPreview(uikit::ReadBitmapFile(dc.m_hDC, m_strImageFile));
    } else {
        m_bUseDefaultImage = dlg.m_bDefaultChosen;
        if (!m_bUseDefaultImage) return;
        m_strImageFile.Empty();
        SetPreview(m_hResImage);
    }
    // Invalidated without erasing, then painted at once.
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

void CButtonPropsDlg::OnOK() {
    if (RefuseDollar(this, {IDC_BP_LABEL, IDC_BP_TIP})) return;
    // A file bitmap is released as the dialog closes; the caller gets the choice through
    // m_strImageFile and m_bUseDefaultImage, not through the preview handle. m_hResImage waits for
    // the destructor.
    SetPreview(nullptr);
    CDialog::OnOK();
}

void CButtonPropsDlg::OnCancel() {
    SetPreview(nullptr);
    CDialog::OnCancel();
}
