// The library itself: its entry routine (it joins the host's resource chain
// as an extension module), its library-wide state, the plain exports and the
// profile helpers every part uses.
#include "uikit_internal.h"

#include <uikit/docktoolbar.h>

#include <framework/extdll.h>
#include <platform/module.h>
#include <platform/profile.h>

#include <cstring>

namespace uikit {
namespace {

AFX_EXTENSION_MODULE g_extModule;
LibraryState* g_state = nullptr;

void FreeStock(LibraryState& s) {
    delete s.pStockButtons;
    delete s.pStockTexts;
    s.pStockButtons = nullptr;
    s.pStockTexts = nullptr;
    delete s.pStockLinks;
    s.pStockLinks = nullptr;
}

// What the library made for itself goes with it.
void ReleaseState(LibraryState& s) {
    if (s.bToolBarMade && s.pToolBar != nullptr) {
        s.pToolBar->Detach();
        delete s.pToolBar;
    }
    s.pToolBar = nullptr;
    s.bToolBarMade = FALSE;
    BindFrame(nullptr, FALSE);
    FreeStock(s);
    DeletePopupList(s.livePopups);
    DeletePopupList(s.currentPopups);
    DeletePopupList(s.dialogPopups);
}

BOOL WINAPI UikitMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
    if (dwReason == DLL_PROCESS_ATTACH) {
        State().hLibInstance = hInstance;
        AfxInitExtensionModule(g_extModule, hInstance);
        new CDynLinkLibrary(g_extModule);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        if (g_state != nullptr) {
            // An engine still bound (one that lives until the program's
            // statics go) keeps its menu: it is written now, while its
            // popups exist, and the engine no longer writes at its end.
            if (g_state->pCustMenu != nullptr) {
                g_state->pCustMenu->SaveMenu(nullptr);
                g_state->pCustMenu = nullptr;
            }
            ReleaseState(*g_state);
        }
        AfxTermExtensionModule(g_extModule);
    }
    return TRUE;
}

}  // namespace

LibraryState& State() {
    if (g_state == nullptr) g_state = new LibraryState;
    return *g_state;
}

void BindFrame(CFrameWnd* pFrame, BOOL bMade) {
    LibraryState& s = State();
    if (s.bFrameMade && s.pFrame != nullptr && s.pFrame != pFrame) {
        s.pFrame->Detach();
        delete s.pFrame;
    }
    s.pFrame = pFrame;
    s.hFrame = pFrame != nullptr ? pFrame->m_hWnd : nullptr;
    s.bFrameMade = pFrame != nullptr && bMade;
}

CFrameWnd* Frame() {
    LibraryState& s = State();
    if (s.pFrame == nullptr) return nullptr;
    // The frame object may be gone with its window (a frame deletes itself
    // when destroyed), so only the handle is looked at until it is known to
    // be alive: a live window whose permanent object is still ours.
    bool alive = s.hFrame != nullptr && ::IsWindow(s.hFrame) &&
                 CWnd::FromHandlePermanent(s.hFrame) == static_cast<CWnd*>(s.pFrame);
    if (!alive) {
        if (s.bFrameMade) {
            // Our own wrapper outlived the window it wrapped; detached
            // first, so its end touches no window.
            s.pFrame->Detach();
            delete s.pFrame;
        }
        s.pFrame = nullptr;
        s.hFrame = nullptr;
        s.bFrameMade = FALSE;
    }
    return s.pFrame;
}

CString LibString(UINT nID) {
    char sz[512] = {};
    ::LoadStringA(State().hLibInstance, nID, sz, sizeof sz);
    return CString(sz);
}

CString ProfileString(LPCSTR lpszSection, LPCSTR lpszKey, LPCSTR lpszDefault, LPCSTR lpszFile) {
    // The writers put records of any length; a value that fills the buffer
    // is read again with a larger one.
    std::vector<char> buf(512);
    for (;;) {
        DWORD n = ::GetPrivateProfileStringA(lpszSection, lpszKey, lpszDefault, buf.data(),
                                             static_cast<DWORD>(buf.size()), lpszFile);
        if (n + 1 < buf.size() || buf.size() >= (1u << 24)) return CString(buf.data(), static_cast<int>(n));
        buf.resize(buf.size() * 4);
    }
}

CString ProfileFile(LPCSTR lpszFile) {
    if (lpszFile != nullptr && *lpszFile != 0) return CString(lpszFile);
    return State().strProfile;
}

}  // namespace uikit

using uikit::State;

void UikitResetForTest() {
    uikit::LibraryState& s = State();
    uikit::ReleaseState(s);
    if (s.pAttrById != nullptr) {
        for (CMenuItemAttr* p : *s.pAttrById) delete p;
        delete s.pAttrById;
    }
    if (s.pAttrByPopupName != nullptr) {
        for (CMenuItemAttr* p : *s.pAttrByPopupName) delete p;
        delete s.pAttrByPopupName;
    }
    HINSTANCE hLib = s.hLibInstance;
    s.~LibraryState();
    new (&s) uikit::LibraryState;
    s.hLibInstance = hLib;
}

extern "C" {

void WINAPI CMT_SetCfgSectionName(LPCSTR lpszBaseName) {
    uikit::LibraryState& s = State();
    std::snprintf(s.szCfgBaseName, sizeof s.szCfgBaseName, "%s", lpszBaseName ? lpszBaseName : "");
    std::snprintf(s.szMnuSection, sizeof s.szMnuSection, "MNU_%s", s.szCfgBaseName);
    std::snprintf(s.szTlbSection, sizeof s.szTlbSection, "TLB_%s", s.szCfgBaseName);
}

void WINAPI CMT_SetAppInstance(HINSTANCE hInstance, UINT nStringID) {
    uikit::LibraryState& s = State();
    s.hAppInstance = hInstance;
    s.szAppName[0] = 0;
    ::LoadStringA(hInstance, nStringID, s.szAppName, sizeof s.szAppName);
}

void WINAPI CMT_SetAppVersion(LPCSTR lpszVersion) {
    uikit::LibraryState& s = State();
    // Before an engine named the profile there is no file to write to.
    if (s.strProfile.IsEmpty() || s.szMnuSection[0] == 0) return;
    ::WritePrivateProfileStringA(s.szMnuSection, "version", lpszVersion, s.strProfile);
}

}  // extern "C"

TV_MODULE_ENTRY(uikit::UikitMain);
TV_MODULE_ORDINALS({2, "CMT_SetCfgSectionName"}, {4, "CMT_SetAppInstance"}, {5, "CMT_SetAppVersion"});
