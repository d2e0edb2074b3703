// The framework's print loop: CPrintInfo, the printing-status dialog with
// its Cancel button, the abort procedure that keeps messages flowing, and
// CView::OnFilePrint.
#include <framework/afxwin.h>
#include <framework/docview.h>
#include <framework/printinfo.h>

#include <platform/print.h>

#include "../commdlg/template.h"

#include <algorithm>

// Runs a view's print job from the dialog to the last page. OnPreparePrinting fills a CPrintInfo,
// whose print dialog supplies the printer DC, and OnFilePrint then walks the page range between
// StartDoc and EndDoc, calling the view's hooks for each page. A modeless status window shows
// progress while the main window is disabled. Its Cancel button only sets a shared flag; the abort
// procedure reads that flag while it pumps messages and passes the answer back to GDI.
CPrintInfo::CPrintInfo() : m_pPD(new CPrintDialog(FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOSELECTION)) {
    SetMinPage(1);
    SetMaxPage(0xFFFF);
    m_pPD->m_pd.nFromPage = 1;
    m_pPD->m_pd.nToPage = 0xFFFF;
}

CPrintInfo::~CPrintInfo() { delete m_pPD; }

// The dialog's numbers count only when the user chose a page range, and are then held to the
// document's limits: with a minimum of 2, a typed 1 becomes 2.
UINT CPrintInfo::GetFromPage() const {
    return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? std::max<UINT>(m_pPD->m_pd.nFromPage, GetMinPage()) : GetMinPage();
}

UINT CPrintInfo::GetToPage() const {
    return (m_pPD->m_pd.Flags & PD_PAGENUMS) ? std::min<UINT>(m_pPD->m_pd.nToPage, GetMaxPage()) : GetMaxPage();
}

namespace {

// Set by the status dialog's Cancel; read by the abort procedure.
BOOL g_bUserAbort = FALSE;
HWND g_hStatus = nullptr;

constexpr int kIdDocument = 100, kIdPrinter = 101, kIdPort = 102, kIdPage = 103;

INT_PTR CALLBACK StatusProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        g_bUserAbort = TRUE;
        EnableWindow(GetDlgItem(hDlg, IDCANCEL), FALSE);
        return TRUE;
    }
    return FALSE;
}

BOOL CALLBACK PrintAbortProc(HDC, int) {
    MSG msg;
    // Cancel can only be clicked if messages are dispatched here. The flag is tested before each
    // one, so pumping stops as soon as it is set.
    while (!g_bUserAbort && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (g_hStatus && ::IsDialogMessageA(g_hStatus, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    // FALSE tells GDI to cancel the job.
    return !g_bUserAbort;
}

HWND CreateStatusDialog(HWND owner, const CString& document, const CString& printer, const CString& port) {
    using namespace platform::commdlg;
    TemplateWriter t(WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_MODALFRAME | DS_3DLOOK, 180, 84, "Printing");
    t.Item(kStatic, kIdDocument, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 6, 6, 168, 9, document);
    t.Item(kStatic, kIdPrinter, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 6, 18, 168, 9, "on the");
    t.Item(kStatic, kIdPort, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 6, 30, 168, 9, "");
    t.Item(kStatic, kIdPage, WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 6, 42, 168, 9, "");
    t.Item(kButton, IDCANCEL, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 62, 62, 56, 14, "Cancel");
    HWND h = ::CreateDialogIndirectParamA(nullptr, t.Get(), owner, StatusProc, 0);
    if (h) {
        CString on = printer + " on " + port;
        ::SetDlgItemTextA(h, kIdPrinter, on);
    }
    return h;
}

}  // namespace

BOOL CView::DoPreparePrinting(CPrintInfo* pInfo) {
    CPrintDialog* pd = pInfo->m_pPD;
    // The dialog must hand back a DC that can be drawn on; an information context would not do for
    // StartDoc.
    pd->m_pd.Flags |= PD_RETURNDC;
    pd->m_pd.Flags &= ~static_cast<DWORD>(PD_RETURNIC);
    if (pInfo->m_bDirect) {
        if (!pd->GetDefaults()) return FALSE;
    } else if (pd->DoModal() != IDOK) {
        return FALSE;
    }
    return pd->m_pd.hDC != nullptr;
}

BOOL CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnFilePrint() {
    CPrintInfo info;
    if (!OnPreparePrinting(&info)) return;
    HDC hdc = info.m_pPD->GetPrinterDC();
    if (hdc == nullptr) return;
    CDC dc;
    dc.Attach(hdc);
    OnBeginPrinting(&dc, &info);

    CString title = m_pDocument ? m_pDocument->GetTitle() : CString();
    if (title.GetLength() > 31) title = title.Left(31);
    CWnd* pMain = AfxGetMainWnd();
    // The flag outlives a job, so a cancel from the last one has to be cleared before the new
    // dialog can set it.
    g_bUserAbort = FALSE;
    g_hStatus = CreateStatusDialog(m_hWnd, title, info.m_pPD->GetDeviceName(), info.m_pPD->GetPortName());
    ::SetAbortProc(hdc, PrintAbortProc);

    DOCINFOA di{sizeof di, title, nullptr, nullptr, 0};
    // Shared by the failed start and the normal end. The main window is enabled before the status
    // window goes, so that activation can return to it.
    auto finish = [&] {
        if (pMain) pMain->EnableWindow(TRUE);
        OnEndPrinting(&dc, &info);
        if (g_hStatus) ::DestroyWindow(g_hStatus);
        g_hStatus = nullptr;
        ::DeleteDC(dc.Detach());
    };
    if (::StartDocA(hdc, &di) <= 0) {
        finish();
        AfxMessageBox("Failed to start print job.");
        return;
    }
    if (pMain) pMain->EnableWindow(FALSE);
    UINT from = info.GetFromPage(), to = info.GetToPage();
    // A range typed backwards prints backwards: 5 to 3 gives 5, 4, 3. Adding -1 cast to UINT wraps
    // round to a subtraction of one.
    int step = from <= to ? 1 : -1;
    bool failed = false;
    for (info.m_nCurPage = from; info.m_bContinuePrinting; info.m_nCurPage += static_cast<UINT>(step)) {
        OnPrepareDC(&dc, &info);
        // OnPrepareDC may clear the flag to end the job, so it is tested again before a page is
        // started.
        if (!info.m_bContinuePrinting) break;
        CString page;
        page.Format("Page %u", info.m_nCurPage);
        if (g_hStatus) ::SetDlgItemTextA(g_hStatus, kIdPage, page);
        // The page area is in device pixels and is converted with the mapping OnPrepareDC has just
        // set, so it is worked out anew for each page.
        info.m_rectDraw.SetRect(0, 0, ::GetDeviceCaps(hdc, HORZRES), ::GetDeviceCaps(hdc, VERTRES));
        ::DPtoLP(hdc, reinterpret_cast<LPPOINT>(static_cast<LPRECT>(&info.m_rectDraw)), 2);
        if (::StartPage(hdc) <= 0) {
            failed = true;
            break;
        }
        OnPrint(&dc, &info);
        if (::EndPage(hdc) <= 0) {
            failed = true;
            break;
        }
        // Tested for equality after printing, which suits both directions and prints one page when
        // from equals to.
        if (info.m_nCurPage == to) break;
    }
    if (!failed)
        ::EndDoc(hdc);
    else
        ::AbortDoc(hdc);
    finish();
}
