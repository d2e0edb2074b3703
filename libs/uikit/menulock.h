// The menu lock: the password dialogs and the stored form of the password,
// an Argon2id hash in its encoded form (salt, parameters and version with
// it). Only the hash is kept, in the profile and in memory.
#pragma once

#include "uikit_internal.h"

#include <framework/afxwin.h>

namespace uikit {

// The encoded hash of a password; empty when it cannot be made.
AFX_EXT_CLASS CString HashPassword(const CString& strPassword);
// Whether the password matches the stored hash (compared in constant time).
AFX_EXT_CLASS BOOL VerifyPassword(const CString& strHash, const CString& strPassword);
// The stored hash of the bound engine's profile; an older scrambled value
// is rewritten as a hash on the way. Empty: no lock.
AFX_EXT_CLASS CString ReadStoredPassword();
// Stores the hash of a new password; the empty password removes the key.
AFX_EXT_CLASS void StorePassword(const CString& strPassword);

}  // namespace uikit

class AFX_EXT_CLASS CPasswordDlg : public CDialog {
public:
    explicit CPasswordDlg(CWnd* pParent = nullptr);
    CString m_strOldPassword;
    CString m_strNewPassword;
    CString m_strConfirmPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};

class AFX_EXT_CLASS CUserPermissionDlg : public CDialog {
public:
    explicit CUserPermissionDlg(CWnd* pParent = nullptr);
    CString m_strEnteredPassword;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
