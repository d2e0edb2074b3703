// Installer functions: the installation record, and starting an installer
// program, waiting (with the caller's windows kept alive) until it, its own
// window and its clean-up's window are gone.
#include <helpdesk/wizard.h>

#include "helpdesk_state.h"
#include <platform/msgwait.h>
#include <platform/win32.h>

#include <cstring>

const char* const kInstallerWindowClass = "QVSetup_Win";
const char* const kCleanupWindowClass = "qvsetupdel";

namespace {

constexpr const char* kInstallKey = "SOFTWARE\\Tarvic\\QVInstall";
constexpr size_t kKeyBuffer = 200;
constexpr DWORD kProcessStepMs = 200;
constexpr DWORD kWindowStepMs = 50;
constexpr DWORD kPostWaitMs = 5000;

void DispatchWaiting() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// While a window of the class exists, the caller's queue is served; the
// thread sleeps on its queue between looks instead of spinning.
void WaitWhileWindow(const char* cls) {
    while (::FindWindowA(cls, nullptr) != nullptr) {
        DispatchWaiting();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kWindowStepMs, QS_ALLINPUT);
    }
}

}  // namespace

extern "C" {

BOOL QuorvisData(LPCSTR pszName, LPCSTR pszPath, LPCSTR pszInstallDir, LPCSTR pszFile) {
    HELPDESK_STATE();
    const char* name = pszName != nullptr ? pszName : "";
    // The key path had a buffer of 200 bytes: a longer one is refused, not cut.
    if (std::strlen(kInstallKey) + 1 + std::strlen(name) > kKeyBuffer - 1) return FALSE;
    CString key = CString(kInstallKey) + "\\" + name;
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &hKey,
                          &disposition) != ERROR_SUCCESS)
        return FALSE;
    BOOL ok = TRUE;
    const std::pair<const char*, LPCSTR> values[] = {{"Path", pszPath}, {"InstallDir", pszInstallDir}, {"QVcFile", pszFile}};
    for (const auto& [valueName, text] : values) {
        const char* t = text != nullptr ? text : "";
        if (::RegSetValueExA(hKey, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(t),
                             static_cast<DWORD>(std::strlen(t) + 1)) != ERROR_SUCCESS) {
            ok = FALSE;
            break;
        }
    }
    ::RegCloseKey(hKey);
    return ok;
}

BOOL InstallQuorvis(LPCSTR pszCommandLine) {
    HELPDESK_STATE();
    if (pszCommandLine == nullptr) return FALSE;
    return ::WinExec(pszCommandLine, SW_SHOW) >= 32;
}

BOOL InstallQuorvisEx(LPCSTR pszCommandLine, int nFlags) {
    HELPDESK_STATE();
    if (pszCommandLine == nullptr) return FALSE;
    CString line = pszCommandLine;
    STARTUPINFOA si;
    std::memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(nullptr, line.GetBuffer(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return FALSE;
    line.ReleaseBuffer();
    // A new process has no queue at once; the message is posted as soon as
    // its main thread can take it (it never comes for one that shows no
    // window: the post is not checked, as before).
    for (DWORD waited = 0; !::PostThreadMessageA(pi.dwThreadId, WM_USER, 0, 0) && waited < kPostWaitMs;
         waited += kWindowStepMs) {
        const DWORD r = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, kWindowStepMs, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
        DispatchWaiting();
    }
    if ((nFlags & 1) == 0) {
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        return TRUE;
    }
    for (;;) {
        const DWORD r = ::MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, kProcessStepMs, QS_ALLINPUT);
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
        DispatchWaiting();
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    WaitWhileWindow(kInstallerWindowClass);
    WaitWhileWindow(kCleanupWindowClass);
    return TRUE;
}

}  // extern "C"
