// The button-pad bar.
#include "buttonpad.h"

#include "mainfrm.h"
#include "resource.h"
#include "session_calls.h"
#include "tnapp.h"

#include <platform/win32.h>
#include <tvkeypad.h>
#include <tvtoolbox.h>

#include <memory>
#include <string>

IMPLEMENT_DYNAMIC(CButtonPad, CControlBar)

BEGIN_MESSAGE_MAP(CButtonPad, CControlBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParentMessage)
    ON_MESSAGE(WM_BP_RUNMACRO, OnMacro)
END_MESSAGE_MAP()

namespace {

// Owns the bar object. The pad's window handle is kept in the session instead, so the functions
// below test the bar and the pad separately.
std::unique_ptr<CButtonPad> gBar;

HWND Pad() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->buttonPad : nullptr;
}

// Gives 0 when the bar has no parent.
int FrameClientWidth(CWnd* bar) {
    CWnd* parent = bar->GetParent();
    CRect client(0, 0, 0, 0);
    if (parent != nullptr) parent->GetClientRect(&client);
    return client.Width();
}

// The pad library keeps the show setting ("ShowButtonPad") with the pad.
bool PadShown() { return Pad() != nullptr && ::BPButtonPadIsFlag(Pad(), 2) != 0; }

}  // namespace

void MAINFRM_PadFamily(const char* emulation, char* family, int size) {
    PREFERIO_PadSuffix(emulation != nullptr ? emulation : "", family, size);
}

// The window starts with an empty rectangle; OnCreate sets the height from the pad, and the layout
// calls supply the width.
BOOL CButtonPad::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    SetBarStyle(0x8800);
    return CWnd::Create(nullptr, nullptr, dwStyle | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), pParentWnd, nID);
}

int CButtonPad::OnCreate(LPCREATESTRUCT lpcs) {
    if (CControlBar::OnCreate(lpcs) == -1) return -1;
    HWND pad = ::BPCreateButtonPadWithMacroHelpId(m_hWnd, 123, 0);
    if (TNSESSION* s = TN_GetSession()) s->buttonPad = pad;
    // Returning -1 makes the window's creation fail, which MAINFRM_CreateButtonPadBar sees as a
    // failed Create.
    if (pad == nullptr || !::IsWindow(pad)) return -1;
    ::BPInitTables(pad, KEYBOARD_MapRecord());
    // With no file name in setting 1 the pad keeps what its tables gave it, and no family is
    // worked out.
    const char* file = PORTING_SettingText(1);
    if (file != nullptr && file[0] != '\0') {
        char name[80] = "", family[80] = "";
        PREFERIO_GetEmulationName(nullptr, name, sizeof name);
        MAINFRM_PadFamily(name, family, sizeof family);
        ::BPGetConfiguration(pad, file, family, 0, 0);
    }
    int size[2] = {0, 0};
    ::BPGetButtonPadSize(pad, size);
    // The second number is the height; the width comes from the frame, not from the pad.
    m_nHeight = size[1];
    return 0;
}

CSize CButtonPad::CalcFixedLayout(BOOL, BOOL) {
    m_nWidth = FrameClientWidth(this);
    return CSize(m_nWidth, m_nHeight);
}

void CButtonPad::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

// A hidden or missing pad gives 0 by 0. A shown pad 40 high in a frame 800 wide sets m_nHeight to
// 40 and sends WM_SIZE with 800 and 40.
void CButtonPad::UpdateSize() {
    HWND pad = Pad();
    int width = 0, height = 0;
    if (pad != nullptr && ::BPButtonPadIsFlag(pad, 2)) {
        int size[2] = {0, 0};
        ::BPGetButtonPadSize(pad, size);
        width = FrameClientWidth(this);
        height = size[1];
    }
    m_nHeight = height;
    // Sent rather than posted, so OnSize has fitted the pad before this returns. OnSize takes the
    // width from the window's rectangle, not from the message.
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
}

// Clearing the session's handle makes Pad() return null afterwards, so a second call does nothing
// and no later call uses the destroyed window.
void CButtonPad::DestroyPad() {
    HWND pad = Pad();
    if (pad == nullptr) return;
    ::BPShowButtonPad(pad, 0);
    ::BPDestroyButtonPad(pad);
    if (TNSESSION* s = TN_GetSession()) s->buttonPad = nullptr;
}

void CButtonPad::OnSize(UINT, int, int) {
    if (HWND pad = Pad()) {
        CRect rc;
        GetWindowRect(&rc);
        ::BpView_OnSize(m_hWnd, pad, 0, rc.Width(), 0);
    }
    Default();
}

// The bar does not keep the focus: it hands it to the active view, so that typing goes on there
// after a click on the bar.
void CButtonPad::OnSetFocus(CWnd* pOldWnd) {
    if (CFrameWnd* frame = GetDockingFrame()) {
        if (CView* view = frame->GetActiveView()) view->SetFocus();
    }
    if (pOldWnd != nullptr && pOldWnd->m_hWnd != nullptr) {
        ::SetWindowLongA(pOldWnd->m_hWnd, GWL_STYLE, ::GetWindowLongA(pOldWnd->m_hWnd, GWL_STYLE) & ~0x1L);
    }
}

LRESULT CButtonPad::OnSizeParentMessage(WPARAM wParam, LPARAM lParam) {
    m_nWidth = FrameClientWidth(this);
    // Brings the window to the current frame width and the stored height before the base class
    // lays it out. SWP_NOMOVE makes the two zero coordinates irrelevant.
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    return OnSizeParent(wParam, lParam);
}

LRESULT CButtonPad::OnMacro(WPARAM wParam, LPARAM lParam) {
    // The request is sent, so the frame has handled it before the pad's call returns; the frame's
    // result is not passed back.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_BP_RUNMACRO, wParam, lParam);
    return 0;
}

CButtonPad* MAINFRM_ButtonPadBar() { return gBar.get(); }

BOOL MAINFRM_CreateButtonPadBar(CFrameWnd* frame) {
    gBar = std::make_unique<CButtonPad>();
    // A failed Create drops the object again, so MAINFRM_ButtonPadBar returns null rather than a
    // bar without a window.
    if (!gBar->Create(frame, 0x50008200, IDW_BUTTONPAD)) {
        gBar.reset();
        return FALSE;
    }
    return TRUE;
}

void MAINFRM_DestroyButtonPadBar() {
    if (!gBar) return;
    // The pad goes first: it was created with the bar as its parent, and destroying the bar before
    // it would leave the session holding a dead handle.
    gBar->DestroyPad();
    if (gBar->m_hWnd != nullptr && ::IsWindow(gBar->m_hWnd)) gBar->DestroyWindow();
    gBar.reset();
}

void MAINFRM_PlaceButtonPad(CFrameWnd* frame) {
    if (!gBar) return;
    // A pad not to be shown takes no room.
    gBar->UpdateSize();
    if (!PadShown()) return;
    frame->ShowControlBar(gBar.get(), TRUE, FALSE);
    if (HWND pad = Pad()) ::BPShowButtonPad(pad, 1);
}

void MAINFRM_RefreshButtonPad(CFrameWnd* frame) {
    // The pad and the bar follow the same show flag, and the size comes last, so a pad just hidden
    // shrinks the bar to nothing.
    if (HWND pad = Pad()) ::BPShowButtonPad(pad, PadShown() ? 1 : 0);
    if (gBar) {
        frame->ShowControlBar(gBar.get(), PadShown(), FALSE);
        gBar->UpdateSize();
    }
}

void MAINFRM_ConfigureButtonPad(CFrameWnd* frame) {
    HWND pad = Pad();
    if (pad == nullptr) return;
    std::string help;
    // Without a default folder the help path is the bare file name.
    if (const char* folder = ::TVCFG_GetDefaultPath(TRUE)) help = folder;
    char name[64] = "";
    ::LoadStringA(TNAPP_GetInstance(), IDS_HELPFILE, name, sizeof name);
    help += name;
    // A zero result ends here, with the bar, the modified mark and the layout untouched.
    if (!::BPConfigureWithMacroHelpId(frame->m_hWnd, pad, help.c_str(), 8, 124, 123)) return;
    MAINFRM_RefreshButtonPad(frame);
    PREFERIO_SetOption(TNOPT_MODIFIED);
    // The new pad may differ in height, so the frame has to divide its client area again.
    frame->RecalcLayout(TRUE);
}
