// What a view's print job knows while it runs: the print dialog (and so
// the page range and the printer), the current page, the area to draw in,
// and whether printing goes on.
#pragma once

#include <framework/geometry.h>
#include <framework/printdialog.h>

struct AFX_EXPORT CPrintInfo {
    CPrintInfo();
    ~CPrintInfo();
    CPrintInfo(const CPrintInfo&) = delete;
    CPrintInfo& operator=(const CPrintInfo&) = delete;

    void SetMinPage(UINT nMinPage) { m_pPD->m_pd.nMinPage = static_cast<WORD>(nMinPage); }
    void SetMaxPage(UINT nMaxPage) { m_pPD->m_pd.nMaxPage = static_cast<WORD>(nMaxPage); }
    UINT GetMinPage() const { return m_pPD->m_pd.nMinPage; }
    UINT GetMaxPage() const { return m_pPD->m_pd.nMaxPage; }
    // The range the user chose, else every page from the first to the last.
    UINT GetFromPage() const;
    UINT GetToPage() const;

    CPrintDialog* m_pPD;
    BOOL m_bDirect = FALSE;            // print on the default printer without asking
    BOOL m_bPreview = FALSE;
    BOOL m_bContinuePrinting = TRUE;   // cleared to end the job after this page
    UINT m_nCurPage = 1;
    UINT m_nNumPreviewPages = 1;
    LPVOID m_lpUserData = nullptr;
    CRect m_rectDraw;                  // the printable area, in logical units
    CString m_strPageDesc;
};
