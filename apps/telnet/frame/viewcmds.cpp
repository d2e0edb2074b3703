// View and Settings commands that apply the settings dialogs' results.
#include "viewcmds.h"

#include "mainfrm.h"
#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"
#include "tvstatus.h"

#include "core/history.h"
#include "tncolors.h"

#include <platform/win32.h>

#include <cstdlib>

namespace {

// Either size below 512 is asked about; the replacements are 512 and 2048.
constexpr int kLeastTransmit = 512;
constexpr int kLeastReceive = 512;
constexpr int kDefaultReceive = 2048;

// The failure value has all bits set, the directory bit among them, so it must be ruled out before
// the bit is tested.
bool FolderExists(const std::string& folder) {
    const DWORD a = ::GetFileAttributesA(folder.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// OK means going on with the default; anything else abandons the whole store.
bool AskIllegal(HWND window) {
    return ::MessageBoxA(window, "You have set an illegal value.\n\r Press OK to set a default one.", "Telnet",
                         MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

}  // namespace

// Both questions come before the first write, so a cancel at the second leaves the transmit size
// unstored too. With 100 and 300 the user is asked twice and 512 and 2048 are stored, though a
// receive size of 512 would have been accepted as it is.
bool MAINFRM_StoreBufferSizes(HWND window, int transmit, int receive, bool nvt) {
    if (transmit < kLeastTransmit) {
        if (!AskIllegal(window)) return false;
        transmit = kLeastTransmit;
    }
    if (receive < kLeastReceive) {
        if (!AskIllegal(window)) return false;
        receive = kDefaultReceive;
    }
    const DWORD tx = static_cast<DWORD>(transmit), rx = static_cast<DWORD>(receive);
    PORTING_SetSetting(52, &tx);
    PORTING_SetSetting(53, &rx);
    // The option is touched, and the settings marked modified, only when the choice differs from
    // the one in force.
    if (nvt != (PREFERIO_TestOption(TNOPT_SUPNVT) != 0)) {
        if (nvt) {
            PREFERIO_SetOption(TNOPT_SUPNVT);
        } else {
            PREFERIO_ClearOption(TNOPT_SUPNVT);
        }
        PREFERIO_SetOption(TNOPT_MODIFIED);
    }
    return true;
}

bool MAINFRM_StoreHistorySettings(HWND window, int oldSize, const std::string& oldFolder,
                                  const std::string& alternative, int size, const std::string& folder) {
    // The alternative counts as no change: if the old folder is gone and the dialog returns the
    // TEMP folder with the same size, nothing is asked or stored. With a new size, that folder is
    // stored as well.
    if (size == oldSize && (folder == oldFolder || (!alternative.empty() && folder == alternative))) return false;
    if (TN_AskOkCancel(window, 33, 32) != IDOK) return false;
    const DWORD kb = static_cast<DWORD>(size);
    PORTING_SetSetting(31, &kb);
    PORTING_SetSetting(32, folder.c_str());
    return true;
}

// True means the id belongs here, not that something changed: a cancelled dialog also returns
// true.
bool MAINFRM_ViewCommand(CMainFrame* frame, UINT id) {
    HWND w = frame->m_hWnd;
    switch (id) {
    case IDM_COLORS:
        if (TNCOLORS_DoColorDialog(w)) {
            PREFERIO_SetOption(TNOPT_MODIFIED);
            frame->m_wndSplit.OnMetricsChanged();
        }
        return true;
    case IDM_PREF_TERMINAL: {
        if (!PREFER_DoTerminalPreferences(w)) {
            if (frame->m_wndSplit.m_hWnd != nullptr) frame->m_wndSplit.UpdateCaret(0);
            return true;
        }
        // The dialog has already stored the settings; what follows only brings the scroll mode,
        // the status pane and the caret in line with them.
        TNAPP_CopyScrollMode();
        char name[16] = "";
        PREFERIO_GetEmulationName(w, name, sizeof name);
        TVSTATUS_SetTerminalType(name);
        if (frame->m_wndSplit.m_hWnd != nullptr) frame->m_wndSplit.UpdateCaret(1);
        frame->SetFocus();
        return true;
    }
    case IDM_PREF_HISTORY: {
        const int oldSize = static_cast<int>(PORTING_GetInt(31));
        const char* held = PORTING_SettingText(32);
        const std::string oldFolder = held != nullptr ? held : "";
        std::string alternative;
        // Only a missing folder gets an alternative, from TEMP or else TMP. With neither set it
        // stays empty, which the comparison in MAINFRM_StoreHistorySettings ignores.
        if (!FolderExists(oldFolder)) {
            const char* temp = std::getenv("TEMP");
            if (temp == nullptr) temp = std::getenv("TMP");
            alternative = temp != nullptr ? temp : "";
        }
        int size = oldSize;
        std::string folder = oldFolder;
        if (MAINFRM_RunHistoryDialog(w, &size, &folder) != IDOK) return true;
        if (!MAINFRM_StoreHistorySettings(w, oldSize, oldFolder, alternative, size, folder)) return true;
        // Reached only once the new values are stored. The history is emptied before the scroll
        // positions are reset, and the frame is then repainted at once.
        if (frame->m_wndSplit.m_pHistory != nullptr) frame->m_wndSplit.m_pHistory->Reset();
        if (frame->m_wndSplit.m_hWnd != nullptr) frame->m_wndSplit.ResetScrollPositions();
        frame->Invalidate(TRUE);
        frame->UpdateWindow();
        return true;
    }
    case IDM_PREF_TELNET: {
        int transmit = static_cast<int>(PORTING_GetInt(52));
        int receive = static_cast<int>(PORTING_GetInt(53));
        int nvt = PREFERIO_TestOption(TNOPT_SUPNVT) ? 1 : 0;
        if (MAINFRM_RunBufferSizeDialog(w, &transmit, &receive, &nvt) != IDOK) return true;
        MAINFRM_StoreBufferSizes(w, transmit, receive, nvt != 0);
        return true;
    }
    default: return false;
    }
}
