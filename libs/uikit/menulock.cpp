// The menu lock. The password is kept only as an Argon2id hash: the profile
// holds its encoded form under "Password", the engine the same text, and a
// typed password is checked against it. A value in the older scrambled form
// (reversible by anyone with the common library) is turned into a hash the
// first time it is read.
#include "menulock.h"

#include "uikit_ids.h"

#include <tvcore32.h>

#include <argon2.h>
#include <sys/random.h>

#include <cstring>
#include <string>
#include <vector>

using uikit::State;

namespace {

// Applied by both dialogs as the edit controls' text limit. HashPassword and VerifyPassword set no
// limit of their own.
constexpr int kMaxPassword = 20;
// Argon2id with the commonly recommended interactive cost: 19 MiB, 2 passes.
constexpr uint32_t kTimeCost = 2;
// Argon2 takes its memory cost in KiB, so 19 * 1024 = 19456 stands for 19 MiB.
constexpr uint32_t kMemoryKiB = 19 * 1024;
constexpr uint32_t kLanes = 1;
constexpr size_t kSaltLen = 16;
constexpr size_t kHashLen = 32;
// Tells a hash from the older scrambled form. The comparisons use sizeof minus 1, so 10 characters
// are matched and the closing NUL is left out.
const char kEncodedPrefix[] = "$argon2id$";

// The writes go through a volatile pointer because the compiler could otherwise drop them as dead
// stores; clear() alone resets the length and leaves the characters in memory.
void Wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

CString PasswordKey() { return uikit::LibString(IDS_PW_KEY); }

int Exclaim(HWND hOwner, UINT nID, UINT nType) {
    return ::MessageBoxA(hOwner, uikit::LibString(nID), State().szAppName, nType | MB_ICONEXCLAMATION);
}

}  // namespace

namespace uikit {

// A fresh random salt goes into each hash, so hashing one password twice gives two different
// texts. Check a password with VerifyPassword, never by comparing hashes. A short read of random
// bytes or an Argon2 error gives an empty string.
CString HashPassword(const CString& strPassword) {
    unsigned char salt[kSaltLen];
    if (getrandom(salt, sizeof salt, 0) != static_cast<ssize_t>(sizeof salt)) return CString();
    // The length must come from the same parameters as the hash call below, which fails if the
    // buffer is too small for the encoded text.
    size_t len = argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltLen, kHashLen, Argon2_id);
    std::vector<char> encoded(len + 1, '\0');
    int rc = argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, static_cast<LPCSTR>(strPassword),
                                   static_cast<size_t>(strPassword.GetLength()), salt, sizeof salt, kHashLen,
                                   encoded.data(), encoded.size());
    return rc == ARGON2_OK ? CString(encoded.data()) : CString();
}

// An empty hash matches nothing, not even an empty password; what "no lock" means is left to the
// caller. Salt and costs are read from the encoded text, so hashes already stored still verify
// after the cost constants change.
BOOL VerifyPassword(const CString& strHash, const CString& strPassword) {
    if (strHash.IsEmpty() || std::strncmp(strHash, kEncodedPrefix, sizeof kEncodedPrefix - 1) != 0) return FALSE;
    return argon2id_verify(strHash, static_cast<LPCSTR>(strPassword), static_cast<size_t>(strPassword.GetLength())) ==
           ARGON2_OK;
}

CString ReadStoredPassword() {
    LibraryState& s = State();
    CString strValue = ProfileString(s.szMnuSection, PasswordKey(), "", s.strProfile);
    if (strValue.IsEmpty()) return CString();
    // Already a hash, so the profile is not touched. The conversion below therefore runs once for
    // each old value.
    if (std::strncmp(strValue, kEncodedPrefix, sizeof kEncodedPrefix - 1) == 0) return strValue;
    // The older form: the password and the lock marker, scrambled.
    LPCSTR lpszPlain = tv_code(1, strValue);
    // Copied into a std::string so that Wipe can overwrite it; a null result is treated as empty
    // text.
    std::string plain = lpszPlain != nullptr ? lpszPlain : "";
    std::string marker = static_cast<LPCSTR>(LibString(IDS_PW_LOCK_MARKER));
    size_t at = plain.find(marker);
    CString strHash;
    // The password is what stands before the first marker. With a marker "##", "abc##" gives at =
    // 3 and the password "abc", while "##" alone gives at = 0, an empty password, and counts as no
    // lock.
    if (at != std::string::npos && at > 0) {
        std::string password = plain.substr(0, at);
        strHash = HashPassword(password.c_str());
        Wipe(password);
    }
    // Done before the branch, so the plain text is overwritten on both ways out.
    Wipe(plain);
    if (strHash.IsEmpty()) {
        // Damaged or empty: no lock, and nothing reversible stays behind.
        ::WritePrivateProfileStringA(s.szMnuSection, PasswordKey(), nullptr, s.strProfile);
        return CString();
    }
    ::WritePrivateProfileStringA(s.szMnuSection, PasswordKey(), strHash, s.strProfile);
    return strHash;
}

void StorePassword(const CString& strPassword) {
    LibraryState& s = State();
    // The empty password is not hashed: its hash would be non-empty text and would be read back as
    // a lock. The empty string goes to the engine, and the null passed below deletes the profile
    // key.
    CString strHash = strPassword.IsEmpty() ? CString() : HashPassword(strPassword);
    if (s.pCustMenu != nullptr) s.pCustMenu->SetPassword(strHash);
    ::WritePrivateProfileStringA(s.szMnuSection, PasswordKey(), strHash.IsEmpty() ? nullptr : static_cast<LPCSTR>(strHash),
                                 s.strProfile);
}

}  // namespace uikit

CPasswordDlg::CPasswordDlg(CWnd* pParent) : CDialog(IDD_MC_PASSWORD, pParent) {}

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PW_OLD, m_strOldPassword);
    DDX_Text(pDX, IDC_PW_NEW, m_strNewPassword);
    DDX_Text(pDX, IDC_PW_CONFIRM, m_strConfirmPassword);
}

BOOL CPasswordDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (int id : {IDC_PW_OLD, IDC_PW_NEW, IDC_PW_CONFIRM}) SendDlgItemMessage(id, EM_LIMITTEXT, kMaxPassword);
    GetDlgItem(IDC_PW_OLD)->SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager move it to its default
    // control.
    return FALSE;
}

// Only checks the input and stores nothing: after IDOK the new password is in m_strNewPassword for
// the caller. Each failed check returns without EndDialog, so the dialog stays open for another
// try.
void CPasswordDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    CString strHash = State().pCustMenu != nullptr ? State().pCustMenu->GetPassword() : CString();
    // With no lock set there is nothing to verify, and the old password field must be left empty.
    BOOL bOldRight = strHash.IsEmpty() ? m_strOldPassword.IsEmpty() : uikit::VerifyPassword(strHash, m_strOldPassword);
    if (!bOldRight) {
        Exclaim(m_hWnd, IDS_PW_OLD_WRONG, MB_OK);
        return;
    }
    if (m_strNewPassword != m_strConfirmPassword) {
        Exclaim(m_hWnd, IDS_PW_CONFIRM_AGAIN, MB_OK);
        return;
    }
    // An empty new password removes the lock, so it is confirmed first. If the old field is empty
    // too, there was no lock to remove and no question is asked.
    if (m_strNewPassword.IsEmpty() && !m_strOldPassword.IsEmpty() &&
        Exclaim(m_hWnd, IDS_PW_REMOVE_ASK, MB_OKCANCEL) != IDOK) {
        return;
    }
    // Called directly because CDialog::OnOK would run UpdateData a second time.
    EndDialog(IDOK);
}

CUserPermissionDlg::CUserPermissionDlg(CWnd* pParent) : CDialog(IDD_MC_PERMISSION, pParent) {}

void CUserPermissionDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PW_ENTER, m_strEnteredPassword);
}

BOOL CUserPermissionDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SendDlgItemMessage(IDC_PW_ENTER, EM_LIMITTEXT, kMaxPassword);
    GetDlgItem(IDC_PW_ENTER)->SetFocus();
    return FALSE;
}

// An empty entry is refused before hashing. With no hash set VerifyPassword fails for every entry,
// so this dialog can be passed with OK only while a lock exists.
void CUserPermissionDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    CString strHash = State().pCustMenu != nullptr ? State().pCustMenu->GetPassword() : CString();
    if (m_strEnteredPassword.IsEmpty() || !uikit::VerifyPassword(strHash, m_strEnteredPassword)) {
        Exclaim(m_hWnd, IDS_PW_WRONG, MB_OK);
        return;
    }
    EndDialog(IDOK);
}
