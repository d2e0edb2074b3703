// The empty document and the view that hosts the emulation window.
#include "velmar.h"

#include "fram.h"
#include "hostterm.h"

IMPLEMENT_DYNCREATE(CVelmarDoc, CDocument)
IMPLEMENT_DYNCREATE(CVelmarView, CView)

BEGIN_MESSAGE_MAP(CVelmarView, CView)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVelmarView::CVelmarView() { HT_State().lastView = this; }

CVelmarView::~CVelmarView() {
    if (HT_State().lastView == this) HT_State().lastView = nullptr;
}

namespace {
CWnd* EmulationWindow() {
    CFram* frame = HT_State().frame;
    CWnd* emulation = frame != nullptr ? frame->m_pEmulationWnd : nullptr;
    return emulation != nullptr && ::IsWindow(emulation->m_hWnd) ? emulation : nullptr;
}
}  // namespace

LRESULT CVelmarView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The keyboard belongs to the engine's window: the view passes the focus
    // on before the framework would make itself the active view's owner.
    if (message == WM_SETFOCUS) {
        if (CWnd* emulation = EmulationWindow()) emulation->SetFocus();
        return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
}

void CVelmarView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (CWnd* emulation = EmulationWindow()) emulation->SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOZORDER);
}

BOOL CVelmarView::OnEraseBkgnd(HDC) { return TRUE; }
