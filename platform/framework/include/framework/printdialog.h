// The print dialog as a framework object: the choice of printer, pages and
// copies, and the printer's device context.
//
// The object owns what the dialog gave it: the device context until
// GetPrinterDC hands it over, and the DEVMODE and DEVNAMES blocks unless
// they are the application's own (CWinApp::m_hDevMode, m_hDevNames).
#pragma once

#include <framework/dialog.h>

class AFX_EXPORT CPrintDialog : public CDialog {
    DECLARE_DYNAMIC(CPrintDialog)
public:
    explicit CPrintDialog(BOOL bPrintSetupOnly,
                          DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE |
                                          PD_NOSELECTION,
                          CWnd* pParentWnd = nullptr);
    ~CPrintDialog() override;
    CPrintDialog(const CPrintDialog&) = delete;
    CPrintDialog& operator=(const CPrintDialog&) = delete;

    // Starts from the application's printer; IDOK or IDCANCEL.
    INT_PTR DoModal() override;
    // The default printer without showing anything (and its DC when
    // PD_RETURNDC is set).
    BOOL GetDefaults();

    // The device context the dialog made; the caller deletes it.
    HDC GetPrinterDC();
    // A device context for the printer chosen, made from DEVNAMES/DEVMODE.
    HDC CreatePrinterDC();

    int GetCopies() const;
    BOOL PrintCollate() const { return (m_pd.Flags & PD_COLLATE) != 0; }
    BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
    BOOL PrintAll() const { return !PrintRange() && !PrintSelection(); }
    BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
    int GetFromPage() const { return PrintRange() ? m_pd.nFromPage : -1; }
    int GetToPage() const { return PrintRange() ? m_pd.nToPage : -1; }
    CString GetDriverName() const;
    CString GetDeviceName() const;
    CString GetPortName() const;

    PRINTDLGA& m_pd;

private:
    CString DevNamesPart(int nPart) const;
    void FreeBlocks();
    PRINTDLGA m_pdActual = {};
};
