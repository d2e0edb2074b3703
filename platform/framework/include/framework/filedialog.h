// The common file dialogs as a framework object: the open and save dialogs
// of the floor, with the filter written as one string ("Text (*.txt)|*.txt|
// All files|*.*||") and the chosen name read back as a path, a name, a title
// and an extension.
#pragma once

#include <framework/dialog.h>

class AFX_EXPORT CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr);
    ~CFileDialog() override = default;

    // IDOK with the name chosen, IDCANCEL when cancelled or on failure.
    INT_PTR DoModal() override;

    // From m_ofn.lpstrFile, which a caller may point at a larger buffer.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // With OFN_ALLOWMULTISELECT: each chosen file in turn as a full path.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    OPENFILENAMEA m_ofn = {};

protected:
    // Asked when the user chose a name: TRUE keeps the dialog open.
    virtual BOOL OnFileNameOK();

private:
    static UINT_PTR CALLBACK HookProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
    size_t FileBufferSize() const;
    BOOL m_bOpenFileDialog;
    CString m_strFilter;
    CString m_strDefExt;
    LPOFNHOOKPROC m_pfnUserHook = nullptr;
    char m_szFileName[4096] = {};
    char m_szFileTitle[MAX_PATH] = {};
};
