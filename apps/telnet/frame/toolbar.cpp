// Tool-bar helpers and the frame's fit to the terminal.
#include "toolbar.h"

#include "buttonpad.h"

#include "mainfrm.h"
#include "session_calls.h"
#include "softkeys.h"
#include "tnapp.h"

#include <platform/win32.h>

// The window argument is ignored; the bar is found through the current frame. The result is 1 even
// when there is no frame or bar, so it tells nothing about success.
int TOOLBAR_ReplaceButton(HWND, UINT oldCommand, UINT newCommand, int bitmap, UINT tipId, UINT labelId) {
    CMainFrame* frame = MAINFRM_GetFrame();
    if (frame == nullptr) return 1;
    if (CTVDockToolBar* bar = frame->DockToolBar()) {
        bar->Replace(oldCommand, newCommand, static_cast<UINT>(bitmap), labelId, tipId, TNAPP_GetInstance(), 4, nullptr,
                     1);
    }
    return 1;
}

int TOOLBAR_EnableButton(HWND, UINT command, int enable) {
    CMainFrame* frame = MAINFRM_GetFrame();
    if (frame == nullptr) return 1;
    if (CControlBar* bar = frame->ToolBar()) {
        // TB_ENABLEBUTTON reads the state from the low word of lParam, hence the narrowing to
        // WORD.
        bar->SendMessage(TB_ENABLEBUTTON, command, static_cast<LPARAM>(static_cast<WORD>(enable)));
    }
    return 1;
}

int TOOLBAR_SendToFrame(WPARAM wParam, LPARAM lParam) {
    return TOOLBAR_EnableButton(nullptr, static_cast<UINT>(wParam), static_cast<int>(lParam));
}

void MAINFRM_ResetWindowSize(CMainFrame* frame, int force) {
    if (frame == nullptr || PORTING_GetInt(28) != 0) return;
    // A maximised frame is left alone unless the caller forces the new size.
    if (frame->IsZoomed() && !force) return;
    int height = ::GetSystemMetrics(SM_CYMENUSIZE) + 2 * ::GetSystemMetrics(SM_CYSIZE);
    int width = 2 * ::GetSystemMetrics(SM_CXSIZE) + ::GetSystemMetrics(SM_CXVSCROLL);
    // Bars add to the height only, and one whose window has not been created adds nothing.
    auto addHeight = [&](CWnd& bar) {
        if (bar.m_hWnd == nullptr) return;
        CRect r;
        bar.GetWindowRect(&r);
        height += r.Height();
    };
    if (PREFERIO_TestOption(TNOPT_STATUSBAR)) addHeight(frame->m_wndStatusBar);
    if (PREFERIO_TestOption(TNOPT_TOOLBAR)) {
        if (CControlBar* bar = frame->ToolBar()) addHeight(*bar);
    }
    if (CButtonPad* pad = MAINFRM_ButtonPadBar(); pad != nullptr && pad->IsWindowVisible()) addHeight(*pad);
    const int cx = frame->m_wndSplit.CellWidth(), cy = frame->m_wndSplit.CellHeight();
    // The text area is counted in whole character cells: 24 rows of 16 pixels add 384 to the
    // height, and 80 columns of 8 add 640 to the width.
    height += TNAPP_ViewRows() * cy;
    width += TNAPP_ViewColumns() * cx;
    for (CWnd* bar : {static_cast<CWnd*>(&frame->m_wndStatusLineBottom), static_cast<CWnd*>(&frame->m_wndStatusLineTop),
                      static_cast<CWnd*>(frame->m_pSoftKeyBar)}) {
        // The null test matters for the soft-key bar, which is held by pointer.
        if (bar != nullptr && bar->m_hWnd != nullptr && bar->IsWindowVisible()) addHeight(*bar);
    }
    // Reached while maximised only when forced. The size goes in as the normal rectangle and
    // SW_SHOWNORMAL restores the frame to it. Both branches also move the frame to 0,0, as
    // SetWindowPos is called without SWP_NOMOVE.
    if (frame->IsZoomed()) {
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        frame->GetWindowPlacement(&wp);
        wp.showCmd = SW_SHOWNORMAL;
        wp.rcNormalPosition = RECT{0, 0, width, height};
        frame->SetWindowPlacement(&wp);
    } else {
        frame->SetWindowPos(nullptr, 0, 0, width, height, SWP_FRAMECHANGED | SWP_NOZORDER);
    }
}
