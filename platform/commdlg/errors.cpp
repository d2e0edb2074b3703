// The extended error of the last common dialog of the calling thread.
#include <platform/commdlg.h>

namespace platform::commdlg {

namespace {
thread_local DWORD lastError = 0;
}

void SetExtendedError(DWORD code) { lastError = code; }

}  // namespace platform::commdlg

namespace platform::commdlg {
DWORD ExtendedError() { return lastError; }
}  // namespace platform::commdlg

WINUSERAPI DWORD CommDlgExtendedError(void) { return platform::commdlg::ExtendedError(); }
