// The print dialog wrapped for the framework.
#include <framework/afxwin.h>
#include <framework/printdialog.h>

#include <cstring>

// Runs the Windows print dialog through PrintDlgA and answers questions about the printer chosen.
// The m_pd structure carries everything between the calls: DoModal or GetDefaults fills it, and
// the getters then read the device blocks or the DC from it. The object releases the DC and the
// blocks it still holds, but spares blocks that belong to the application.
IMPLEMENT_DYNAMIC(CPrintDialog, CDialog)

CPrintDialog::CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags, CWnd* pParentWnd) : m_pd(m_pdActual) {
    m_pd.lStructSize = sizeof(m_pd);
    m_pd.hwndOwner = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // A setup dialog asks for no DC; otherwise PD_RETURNDC has PrintDlgA leave one in hDC.
    m_pd.Flags = dwFlags | (bPrintSetupOnly ? PD_PRINTSETUP : PD_RETURNDC);
    m_pd.nCopies = 1;
    m_pd.nFromPage = m_pd.nToPage = 1;
    m_pd.nMinPage = 1;
    m_pd.nMaxPage = 0xFFFF;
}

CPrintDialog::~CPrintDialog() {
    // Only a DC that GetPrinterDC has not taken is still here to delete.
    if (m_pd.hDC != nullptr) ::DeleteDC(m_pd.hDC);
    FreeBlocks();
}

// Frees a block only if its handle differs from the application's, then clears both members, so a
// repeated call does nothing.
void CPrintDialog::FreeBlocks() {
    CWinApp* pApp = AfxGetApp();
    if (m_pd.hDevMode != nullptr && (pApp == nullptr || m_pd.hDevMode != pApp->m_hDevMode)) ::GlobalFree(m_pd.hDevMode);
    if (m_pd.hDevNames != nullptr && (pApp == nullptr || m_pd.hDevNames != pApp->m_hDevNames)) {
        ::GlobalFree(m_pd.hDevNames);
    }
    m_pd.hDevMode = nullptr;
    m_pd.hDevNames = nullptr;
}

INT_PTR CPrintDialog::DoModal() {
    if (m_pd.hwndOwner == nullptr) {
        CWnd* pMain = AfxGetMainWnd();
        if (pMain != nullptr) m_pd.hwndOwner = pMain->m_hWnd;
    }
    // The printer the application chose is where the dialog starts; the
    // dialog works on copies so the application's blocks stay its own.
    CWinApp* pApp = AfxGetApp();
    // Once the dialog has device names of its own, they are kept, so a second DoModal starts from
    // the earlier choice.
    if (m_pd.hDevNames == nullptr && pApp != nullptr && pApp->m_hDevNames != nullptr) {
        auto copy = [](HGLOBAL hSrc) -> HGLOBAL {
            if (hSrc == nullptr) return nullptr;
            SIZE_T nSize = ::GlobalSize(hSrc);
            HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE, nSize);
            if (hCopy == nullptr) return nullptr;
            // The blocks are movable, so their handles must be locked to get pointers for the
            // copy.
            void* pSrc = ::GlobalLock(hSrc);
            void* pDst = ::GlobalLock(hCopy);
            if (pSrc && pDst) std::memcpy(pDst, pSrc, nSize);
            ::GlobalUnlock(hCopy);
            ::GlobalUnlock(hSrc);
            return hCopy;
        };
        m_pd.hDevMode = copy(pApp->m_hDevMode);
        m_pd.hDevNames = copy(pApp->m_hDevNames);
    }
    // A DC from an earlier run goes first, since PrintDlgA would overwrite the only handle to it.
    if (m_pd.hDC != nullptr) {
        ::DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    // PrintDlgA returns zero both for a cancel and for an error, so IDCANCEL covers the two.
    return ::PrintDlgA(&m_pd) ? IDOK : IDCANCEL;
}

BOOL CPrintDialog::GetDefaults() {
    // The default comes only into empty places.
    if (m_pd.hDC != nullptr) {
        ::DeleteDC(m_pd.hDC);
        m_pd.hDC = nullptr;
    }
    // PD_RETURNDEFAULT requires both block handles to be null on entry.
    FreeBlocks();
    DWORD dwFlags = m_pd.Flags;
    // With this flag PrintDlgA fills in the default printer without showing a dialog. The saved
    // flags are put back afterwards so that a later DoModal does show one.
    m_pd.Flags |= PD_RETURNDEFAULT;
    BOOL bOK = ::PrintDlgA(&m_pd);
    m_pd.Flags = dwFlags;
    return bOK;
}

// Passes ownership to the caller, who must delete the DC; a second call gives null until PrintDlgA
// supplies another.
HDC CPrintDialog::GetPrinterDC() {
    HDC hDC = m_pd.hDC;
    m_pd.hDC = nullptr;
    return hDC;
}

// Builds a new DC from the stored names and settings and leaves m_pd.hDC alone; the caller has to
// delete it.
HDC CPrintDialog::CreatePrinterDC() {
    if (m_pd.hDevNames == nullptr) return nullptr;
    CString strDriver = GetDriverName();
    CString strDevice = GetDeviceName();
    CString strPort = GetPortName();
    auto* pDevMode = m_pd.hDevMode ? static_cast<const DEVMODEA*>(::GlobalLock(m_pd.hDevMode)) : nullptr;
    HDC hDC = ::CreateDCA(strDriver, strDevice, strPort, pDevMode);
    // The unlock waits until after CreateDCA because pDevMode points into the locked block.
    if (m_pd.hDevMode != nullptr) ::GlobalUnlock(m_pd.hDevMode);
    return hDC;
}

int CPrintDialog::GetCopies() const {
    // With this flag the count lives in the device block: dmCopies of 3 wins over nCopies of 1.
    // Without a block, nCopies is used.
    if (m_pd.Flags & PD_USEDEVMODECOPIES) {
        auto* pDevMode = m_pd.hDevMode ? static_cast<const DEVMODEA*>(::GlobalLock(m_pd.hDevMode)) : nullptr;
        int nCopies = pDevMode ? pDevMode->dmCopies : m_pd.nCopies;
        if (m_pd.hDevMode != nullptr) ::GlobalUnlock(m_pd.hDevMode);
        return nCopies;
    }
    return m_pd.nCopies;
}

CString CPrintDialog::DevNamesPart(int nPart) const {
    if (m_pd.hDevNames == nullptr) return CString();
    SIZE_T nSize = ::GlobalSize(m_pd.hDevNames);
    auto* pNames = static_cast<const DEVNAMES*>(::GlobalLock(m_pd.hDevNames));
    CString strPart;
    // The header must fit in the block before its offsets are read.
    if (pNames != nullptr && nSize >= sizeof(DEVNAMES)) {
        WORD wOffset = nPart == 0 ? pNames->wDriverOffset : nPart == 1 ? pNames->wDeviceOffset : pNames->wOutputOffset;
        // An offset outside the block names nothing.
        if (wOffset < nSize) {
            const char* p = reinterpret_cast<const char*>(pNames) + wOffset;
            // The length is bounded by the block's end, so a missing terminator is harmless: in a
            // block of 40 bytes, offset 30 allows at most 10 characters.
            strPart = CString(p, static_cast<int>(strnlen(p, nSize - wOffset)));
        }
    }
    ::GlobalUnlock(m_pd.hDevNames);
    return strPart;
}

CString CPrintDialog::GetDriverName() const { return DevNamesPart(0); }
CString CPrintDialog::GetDeviceName() const { return DevNamesPart(1); }
CString CPrintDialog::GetPortName() const { return DevNamesPart(2); }
