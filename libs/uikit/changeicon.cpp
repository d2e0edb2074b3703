// The Change Icon dialog of the button properties.
#include "changeicon.h"

#include "uikit_ids.h"

#include <uikit/bmpfile.h>
#include <uikit/docktoolbar.h>

#include <tvcore32.h>
#include <tvtoolbox.h>

#include <cstdio>

using uikit::State;

namespace {

// Shows the matching bitmaps of one folder in a scrollable strip and records which one the user
// picks. FillStrip loads the folder into m_entries, OnPaint draws the strip and the current and
// default images by itself, and the mouse and scroll handlers only change indices and repaint. The
// selection is an index into the whole list, with -1 for none. OK turns it into a path in
// m_strChosenFile, which the caller reads afterwards; the folder goes back to the profile when the
// dialog object dies.
CString ProfileKey() { return uikit::LibString(IDS_CI_DIRECTORY_KEY); }

// Only the low 16 bits of the id count, and 0 there means no bitmap. Without a module the
// library's own resources are used.
HBITMAP LoadModuleBitmap(HINSTANCE hModule, UINT nID) {
    if ((nID & 0xFFFF) == 0) return nullptr;
    return ::LoadBitmapA(hModule != nullptr ? hModule : State().hLibInstance, MAKEINTRESOURCE(nID & 0xFFFF));
}

}  // namespace

CIconFileEntry::~CIconFileEntry() {
    // The entry owns its bitmap, so deleting an entry is what frees the image.
    if (m_hImage != nullptr) ::DeleteObject(m_hImage);
}

CSize uikit::ImageSize() {
    CTVDockToolBar* pBar = State().pToolBar;
    return pBar != nullptr ? pBar->GetImageSize() : CSize(16, 15);
}

// Centres by halving the spare room: a control 30 wide with an image 16 wide puts it 7 from the
// left edge. The result is in the dialog's client coordinates.
CPoint uikit::GetImageOrigin(CWnd* pDlg, int nID) {
    CRect rc;
    if (CWnd* p = pDlg->GetDlgItem(nID)) {
        p->GetWindowRect(&rc);
        pDlg->ScreenToClient(&rc);
    }
    CSize size = ImageSize();
    return CPoint(rc.left + (rc.Width() - size.cx) / 2, rc.top + (rc.Height() - size.cy) / 2);
}

BEGIN_MESSAGE_MAP(CChangeIconDlg, CDialog)
    ON_BN_CLICKED(IDC_CI_BROWSE, OnBrowse)
    ON_BN_CLICKED(IDC_CI_DEFAULT, OnDefault)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_HSCROLL()
END_MESSAGE_MAP()

CChangeIconDlg::CChangeIconDlg(CWnd* pParent) : CDialog(IDD_CHANGE_ICON, pParent) {
    uikit::LibraryState& s = State();
    CString strDir = uikit::ProfileString(s.szMnuSection, ProfileKey(), "", s.strProfile);
    std::snprintf(m_szDirectory, sizeof m_szDirectory, "%s", static_cast<LPCSTR>(strDir));
    // With no folder in the profile, the start is the default path with the library's folder name
    // appended.
    if (m_szDirectory[0] == 0) {
        char szBase[260] = {};
        ::TVCfgGetDefaultPath(s.hAppInstance, TRUE, szBase, sizeof szBase);
        std::snprintf(m_szDirectory, sizeof m_szDirectory, "%s%s", szBase,
                      static_cast<LPCSTR>(uikit::LibString(IDS_CI_FOLDER)));
    }
}

CChangeIconDlg::~CChangeIconDlg() {
    uikit::LibraryState& s = State();
    // Written however the dialog ended, so a folder picked with Browse is remembered even after
    // Cancel.
    if (!s.strProfile.IsEmpty())
        ::WritePrivateProfileStringA(s.szMnuSection, ProfileKey(), m_szDirectory, s.strProfile);
    ClearStrip();
}

// The dialog paints and hit-tests these areas itself, so it needs the controls' rectangles in its
// own client coordinates.
CRect CChangeIconDlg::GetItemClientRect(int nID) {
    CRect rc;
    if (CWnd* p = GetDlgItem(nID)) {
        p->GetWindowRect(&rc);
        ScreenToClient(&rc);
    }
    return rc;
}

// The caller must have set the image module, the bitmap id and any chosen file before this runs,
// since both images are loaded from them here.
BOOL CChangeIconDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_CI_DIRECTORY, m_szDirectory);
    m_btnBrowse.AutoLoad(IDC_CI_BROWSE, this);
    m_hDefault = LoadModuleBitmap(m_hImageModule, m_nBitmapId);
    // Current and default may be one and the same handle from here on; code that deletes one has
    // to compare them first.
    if (m_strChosenFile.IsEmpty()) m_hCurrent = m_hDefault;
    CClientDC dc(this);
    if (!m_strChosenFile.IsEmpty()) m_hCurrent = uikit::ReadBitmapFile(dc.m_hDC, m_strChosenFile);
    m_memDC.CreateCompatibleDC(&dc);
    if (CWnd* p = GetDlgItem(IDC_CI_SCROLL)) p->ShowWindow(SW_HIDE);
    FillStrip();
    return TRUE;
}

void CChangeIconDlg::ClearStrip() {
    while (!m_entries.empty()) {
        delete m_entries.front();
        m_entries.pop_front();
    }
}

// Rebuilds the strip from m_szDirectory and scrolls it to the start. The selection is left alone,
// so a caller that changed the folder must reset it.
void CChangeIconDlg::FillStrip() {
    if (m_hWnd == nullptr) return;
    ClearStrip();
    m_nFirstVisible = 0;
    CScrollBar* pBar = static_cast<CScrollBar*>(GetDlgItem(IDC_CI_SCROLL));
    if (pBar != nullptr) pBar->SetScrollPos(0);
    CSize size = uikit::ImageSize();
    CString strPattern;
    strPattern.Format("%s\\%s", m_szDirectory, static_cast<LPCSTR>(uikit::LibString(IDS_CI_PATTERN)));
    CClientDC dc(this);
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(strPattern, &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            CString strPath;
            strPath.Format("%s\\%s", m_szDirectory, fd.cFileName);
            HBITMAP hImage = uikit::ReadBitmapFile(dc.m_hDC, strPath);
            // Files that cannot be read as a bitmap are passed over without a message.
            if (hImage == nullptr) continue;
            BITMAP bm = {};
            ::GetObjectA(hImage, sizeof bm, &bm);
            // Only images of exactly the tool bar's size are kept; the rest are freed at once, as
            // no entry will own them.
            if (bm.bmWidth != size.cx || bm.bmHeight != size.cy) {
                ::DeleteObject(hImage);
                continue;
            }
            auto* pEntry = new CIconFileEntry;
            pEntry->m_strPath = strPath;
            pEntry->m_hImage = hImage;
            m_entries.push_back(pEntry);
        } while (::FindNextFileA(hFind, &fd));
        ::FindClose(hFind);
    }
    const int nEntries = static_cast<int>(m_entries.size());
    const int nCells = GetItemClientRect(IDC_CI_STRIP).Width() / kCellPitch;
    // A strip 200 wide has room for 6 cells of 30; with 4 entries only 4 count as visible, and the
    // scroll bar is hidden below.
    m_nVisibleCells = nCells < nEntries ? nCells : nEntries;
    if (pBar == nullptr) return;
    if (nEntries == m_nVisibleCells) {
        pBar->ShowWindow(SW_HIDE);
    } else {
        // The position is the index of the first visible entry: 10 entries with 6 visible give a
        // range of 0 to 4.
        pBar->SetScrollRange(0, nEntries - m_nVisibleCells, FALSE);
        pBar->ShowWindow(SW_SHOW);
        pBar->RedrawWindow();
    }
}

void CChangeIconDlg::OnPaint() {
    CPaintDC dc(this);
    CBrush* pGrey = CBrush::FromHandle(static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
    CSize size = uikit::ImageSize();
    auto blit = [&](HBITMAP hImage, CPoint at) {
        if (hImage == nullptr) return;
        // The old bitmap is selected back after the copy, because GDI does not delete a bitmap
        // while it is selected into a DC.
        HGDIOBJ hOld = ::SelectObject(m_memDC.m_hDC, hImage);
        dc.BitBlt(at.x, at.y, size.cx, size.cy + 1, &m_memDC, 0, 0, SRCCOPY);
        ::SelectObject(m_memDC.m_hDC, hOld);
    };
    CRect rcStrip = GetItemClientRect(IDC_CI_STRIP);
    dc.FillRect(&rcStrip, pGrey);
    const int y = rcStrip.top + rcStrip.Height() / 2 - size.cy / 2;
    int index = 0;
    int k = 0;
    for (CIconFileEntry* pEntry : m_entries) {
        // index counts through the whole list, k only through the cells drawn.
        if (index++ < m_nFirstVisible) continue;
        const int x = rcStrip.left + 5 + kCellPitch * k;
        if (x >= rcStrip.right) break;
        blit(pEntry->m_hImage, CPoint(x, y));
        // With 3 entries scrolled off to the left, the cell k = 2 is entry 5.
        if (m_nFirstVisible + k == m_nSelected) {
            CRect rcMark(x, y, x + size.cx, y + size.cy + 1);
            rcMark.InflateRect(2, 2);
            dc.DrawFocusRect(&rcMark);
            rcMark.InflateRect(2, 2);
            dc.DrawFocusRect(&rcMark);
            // The picked image also replaces the current one in the preview; both have the same
            // size, so no grey fill is needed in between.
            blit(pEntry->m_hImage, uikit::GetImageOrigin(this, IDC_CI_CURRENT));
        }
        ++k;
    }
    if (m_nSelected == -1) {
        CRect rc = GetItemClientRect(IDC_CI_CURRENT);
        dc.FillRect(&rc, pGrey);
        blit(m_hCurrent, uikit::GetImageOrigin(this, IDC_CI_CURRENT));
    }
    CRect rcDefault = GetItemClientRect(IDC_CI_DEFAULT_IMAGE);
    dc.FillRect(&rcDefault, pGrey);
    blit(m_hDefault, uikit::GetImageOrigin(this, IDC_CI_DEFAULT_IMAGE));
}

// UpdateWindow paints before it returns, so callers change the indices first. The background is
// not erased, as OnPaint fills its own areas.
void CChangeIconDlg::Repaint() {
    InvalidateRect(nullptr, FALSE);
    UpdateWindow();
}

void CChangeIconDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    CRect rcStrip = GetItemClientRect(IDC_CI_STRIP);
    if (rcStrip.PtInRect(point)) {
        // A click 65 pixels into the strip hits cell 2; with 3 entries scrolled away that selects
        // entry 5. A click past the last image gives an index beyond the list, which OnOK ignores.
        m_nSelected = m_nFirstVisible + (point.x - rcStrip.left) / kCellPitch;
        Repaint();
    }
    CDialog::OnLButtonDown(nFlags, point);
}

void CChangeIconDlg::OnHScroll(UINT nSBCode, UINT nPos, HWND hScrollBar) {
    CDialog::OnHScroll(nSBCode, nPos, hScrollBar);
    CScrollBar* pBar = static_cast<CScrollBar*>(GetDlgItem(IDC_CI_SCROLL));
    if (pBar == nullptr) return;
    const int nEntries = static_cast<int>(m_entries.size());
    switch (nSBCode) {
    case SB_LINELEFT:
    // Paging moves by one entry, just like the arrows.
    case SB_PAGELEFT:
        if (m_nFirstVisible > 0) {
            --m_nFirstVisible;
            Repaint();
            pBar->SetScrollPos(pBar->GetScrollPos() - 1);
        }
        break;
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        // The last full view is the limit: with 10 entries and 6 visible, the first one stops at
        // 4.
        if (nEntries - m_nVisibleCells > m_nFirstVisible) {
            ++m_nFirstVisible;
            Repaint();
            pBar->SetScrollPos(pBar->GetScrollPos() + 1);
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        const int nOld = pBar->GetScrollPos();
        const int nNew = static_cast<int>(nPos);
        if (nNew == nOld) break;
        // Windows does not keep a dragged thumb in place by itself; the owner has to set the
        // position.
        pBar->SetScrollPos(nNew);
        const int nFirst = m_nFirstVisible + (nNew - nOld);
        // The thumb cannot leave the range, so neither can the first cell.
        if (nFirst >= 0 && nFirst + m_nVisibleCells <= nEntries) m_nFirstVisible = nFirst;
        Repaint();
        break;
    }
    default:
        break;
    }
}

void CChangeIconDlg::OnBrowse() {
    char szCurrent[MAX_PATH] = {};
    ::GetCurrentDirectoryA(sizeof szCurrent, szCurrent);
    const BOOL bChosen = ::TV_GetDirectoryEx(m_hWnd, m_szDirectory, m_szDirectory, sizeof m_szDirectory, 0) != 0;
    // The chooser moves the process into the folders it shows, also when it
    // is cancelled: a cancelled Browse must leave everything as it was.
    if (!bChosen) {
        ::SetCurrentDirectoryA(szCurrent);
        return;
    }
    SetDlgItemText(IDC_CI_DIRECTORY, m_szDirectory);
    FillStrip();
    // The old index would point at some other file of the new folder.
    m_nSelected = -1;
    ::SetCurrentDirectoryA(szCurrent);
    Repaint();
}

void CChangeIconDlg::OnDefault() {
    m_bDefaultChosen = TRUE;
    m_strChosenFile.Empty();
    // If both names share one handle, deleting it would destroy the default image that is still to
    // be drawn.
    if (m_hCurrent != m_hDefault && m_hCurrent != nullptr) ::DeleteObject(m_hCurrent);
    m_hCurrent = m_hDefault;
    m_nSelected = -1;
    Repaint();
}

// Compares before deleting so that a shared handle is freed once, and clears both so that a later
// paint draws nothing and a second call does nothing.
void CChangeIconDlg::ReleaseImages() {
    if (m_hCurrent != nullptr && m_hCurrent != m_hDefault) ::DeleteObject(m_hCurrent);
    if (m_hDefault != nullptr) ::DeleteObject(m_hDefault);
    m_hCurrent = nullptr;
    m_hDefault = nullptr;
}

void CChangeIconDlg::OnOK() {
    // Without a valid selection m_strChosenFile keeps what it had: the file passed in, or empty
    // after Default.
    if (m_nSelected >= 0 && m_nSelected < static_cast<int>(m_entries.size())) {
        auto it = m_entries.begin();
        std::advance(it, m_nSelected);
        m_strChosenFile = (*it)->m_strPath;
    }
    ReleaseImages();
    EndDialog(IDOK);
}

void CChangeIconDlg::OnCancel() {
    ReleaseImages();
    EndDialog(IDCANCEL);
}
