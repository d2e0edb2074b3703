// CWnd: the handle map, creation hook, subclassing and message dispatch.
#include <framework/afxwin.h>
#include <framework/afxcmn.h>
#include <framework/dialog.h>
#include <platform/internal/user_internal.h>

#include "handlemap.h"

// Pairs window handles with CWnd objects and turns window messages into calls on them. CreateEx
// arms a hook that attaches the object and installs AfxWndProc before WM_NCCREATE arrives;
// SubclassWindow does the same for an existing window. AfxWndProc then looks up the object,
// records the message in t_lastMsg and calls WindowProc, which tries OnWndMsg and falls back to
// the replaced procedure. Default and the reflection to child controls read the recorded message,
// so they work only while one is being handled. WM_NCDESTROY ends the pairing, with PostNcDestroy
// as the last call on the object.
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

namespace {

CHandleMap<HWND, CWnd>& WndMap() {
    // Made on first use, so it is ready even for windows created during static initialisation. The
    // callback takes the handle out of a wrapper, after which ~CWnd neither destroys nor detaches
    // anything.
    static CHandleMap<HWND, CWnd> map([](CWnd* p) { p->m_hWnd = nullptr; });
    return map;
}

// The object waiting for its window between AfxHookWindowCreate and the hook, null at other times.
// It is kept per thread, as the hook is.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_hHookCbt = nullptr;
// The message now being handled on this thread; AfxWndProc sets it and puts the outer one back.
thread_local MSG t_lastMsg = {};

// Records whether an update handler enabled the command (OnCommand refuses
// disabled commands from menus and accelerators).
class CTestCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    // The overrides for check, radio and text do nothing, since asking whether a command is
    // enabled must not alter any menu item or control.
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}
    // Starts TRUE, so a command whose update handler is missing or never calls Enable is still
    // run.
    BOOL m_bEnabled = TRUE;
};

// A DC lent by the message being handled: wrapped, never released.
class CBorrowedDC : public CDC {
public:
    explicit CBorrowedDC(HDC hDC) { m_hDC = m_hAttribDC = hDC; }
    // This destructor runs before that of CDC, which therefore finds no handle to dispose of.
    ~CBorrowedDC() override { m_hDC = m_hAttribDC = nullptr; }
};

// A temporary object is of the wrapper class of the window's own class, so
// that callers may cast GetDlgItem's answer to the control they know it is.
CWnd* NewTemporaryWnd(HWND hWnd) {
    // The comparisons ignore case, as window class names do. Only the name counts, so a control
    // registered under a class name of its own gets a plain CWnd.
    char szClass[32] = {};
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    if (lstrcmpiA(szClass, "Button") == 0) return new CButton;
    if (lstrcmpiA(szClass, "Edit") == 0) return new CEdit;
    if (lstrcmpiA(szClass, "ListBox") == 0) return new CListBox;
    if (lstrcmpiA(szClass, "ComboBox") == 0) return new CComboBox;
    if (lstrcmpiA(szClass, "Static") == 0) return new CStatic;
    if (lstrcmpiA(szClass, "ScrollBar") == 0) return new CScrollBar;
    if (lstrcmpiA(szClass, WC_TREEVIEWA) == 0) return new CTreeCtrl;
    if (lstrcmpiA(szClass, WC_TABCONTROLA) == 0) return new CTabCtrl;
    if (lstrcmpiA(szClass, TOOLTIPS_CLASSA) == 0) return new CToolTipCtrl;
    return new CWnd;
}

// The control an owner-draw message of its parent is about, or null.
HWND OwnerDrawChild(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DRAWITEM: {
        auto* p = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
        // For a menu hwndItem holds a menu handle, not a window, so there is no child to ask.
        return p->CtlType == ODT_MENU ? nullptr : p->hwndItem;
    }
    case WM_MEASUREITEM: {
        auto* p = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
        if (p->CtlType == ODT_MENU) return nullptr;
        // The parent is taken from the recorded message, so this works only while AfxWndProc is
        // handling that message.
        HWND hWnd = AfxGetCurrentMessage()->hwnd;
        // wParam carries the control's id; when it is 0, the id in the structure is used instead.
        const int nID = static_cast<int>(wParam != 0 ? wParam : p->CtlID);
        for (HWND hChild = ::GetWindow(hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
            if (::GetWindowLongA(hChild, GWL_ID) == nID) return hChild;
        }
        return nullptr;
    }
    case WM_COMPAREITEM: return reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->hwndItem;
    default: return nullptr;
    }
}

}  // namespace

// The record is overwritten and restored around nested messages, so its fields should be read
// inside the handler and the pointer not kept.
const MSG* AfxGetCurrentMessage() { return &t_lastMsg; }

LRESULT CALLBACK AfxCbtHook(int nCode, WPARAM wParam, LPARAM lParam) {
    if (nCode == HCBT_CREATEWND && t_pWndInit != nullptr) {
        HWND hWnd = reinterpret_cast<HWND>(wParam);
        CWnd* pWnd = t_pWndInit;
        // Cleared at once, so that only this window is claimed: children created while it handles
        // WM_CREATE must not be attached to the same object.
        t_pWndInit = nullptr;
        // Comes before the change of procedure, so AfxWndProc finds the object from the first
        // message on.
        pWnd->Attach(hWnd);
        auto pfnOld = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // Keeps a control's own procedure for DefWindowProc to call. AfxWndProc itself is never
        // stored, as calling it from there would recurse without end.
        if (pfnOld != &AfxWndProc) pWnd->m_pfnSuper = pfnOld;
    }
    return ::CallNextHookEx(t_hHookCbt, nCode, wParam, lParam);
}

// Must be followed by AfxUnhookWindowCreate right after the window is created, or the next window
// made on this thread would be taken for pWnd's.
void AfxHookWindowCreate(CWnd* pWnd) {
    if (t_hHookCbt == nullptr) t_hHookCbt = ::SetWindowsHookExA(WH_CBT, &AfxCbtHook, nullptr, ::GetCurrentThreadId());
    t_pWndInit = pWnd;
}

BOOL AfxUnhookWindowCreate() {
    // The hook may be gone already: a child created in its parent's WM_CREATE handler removes it
    // first. That does no harm, since the parent's object was claimed before then.
    if (t_hHookCbt != nullptr) {
        ::UnhookWindowsHookEx(t_hHookCbt);
        t_hHookCbt = nullptr;
    }
    // TRUE when the hook took the object, FALSE when creation failed before getting that far. The
    // pointer is cleared either way, so no later window picks it up.
    BOOL bHooked = t_pWndInit == nullptr;
    t_pWndInit = nullptr;
    return bHooked;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    // A window that still has AfxWndProc but no permanent object, such as one after Detach, gets
    // the system's processing. Temporary wrappers are not looked up here.
    if (pWnd == nullptr) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
    // A handler often sends messages to other attached windows, which come through here again.
    // When an OnSize handler moves a child and then calls Default, the restored record makes that
    // pass on WM_SIZE and not the child's message.
    MSG saved = t_lastMsg;
    t_lastMsg = MSG{};
    t_lastMsg.hwnd = hWnd;
    t_lastMsg.message = nMsg;
    t_lastMsg.wParam = wParam;
    t_lastMsg.lParam = lParam;
    // Handling WM_NCDESTROY may delete the object, so pWnd is not touched after this call.
    LRESULT lResult = pWnd->WindowProc(nMsg, wParam, lParam);
    t_lastMsg = saved;
    return lResult;
}

// The result points to one buffer per thread, which the next call fills anew, so use or copy the
// name before calling again. Null means the class could not be registered.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
    // One name per combination; the buffers live as long as the process.
    static thread_local char szName[96];
    HINSTANCE hInst = AfxGetInstanceHandle();
    wsprintfA(szName, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(hInst), nClassStyle, static_cast<void*>(hCursor),
              static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    WNDCLASSA wc;
    // Equal arguments give an equal name, so a repeated call finds the class already registered
    // and uses it again.
    if (!::GetClassInfoA(hInst, szName, &wc)) {
        wc = WNDCLASSA{};
        wc.style = nClassStyle;
        // The class itself knows nothing of CWnd: the creation hook puts AfxWndProc into each
        // window, and DefWindowProcA ends up in m_pfnSuper.
        wc.lpfnWndProc = &::DefWindowProcA;
        wc.hInstance = hInst;
        wc.hIcon = hIcon;
        wc.hCursor = hCursor;
        wc.hbrBackground = hbrBackground;
        wc.lpszClassName = szName;
        if (!::RegisterClassA(&wc)) return nullptr;
    }
    return szName;
}

CWnd::~CWnd() {
    // Only the object registered for the handle destroys the window; one that merely borrows it
    // does not. Virtual calls reach CWnd's own versions by now, so PostNcDestroy is the empty one
    // and a derived class that deletes itself there is not deleted twice.
    if (m_hWnd != nullptr && !m_bTemporary && FromHandlePermanent(m_hWnd) == this) {
        ::DestroyWindow(m_hWnd);
    }
    // Normally OnNcDestroy has detached the object already and m_hWnd is null; this covers the
    // cases where it has not.
    if (m_hWnd != nullptr && !m_bTemporary) Detach();
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) { return WndMap().LookupPermanent(hWnd); }

// May return a temporary wrapper that DeleteTempMap later deletes, so callers should keep the
// handle and not the pointer.
CWnd* CWnd::FromHandle(HWND hWnd) {
    return WndMap().FromHandle(hWnd, [](HWND h) {
        CWnd* p = NewTemporaryWnd(h);
        p->m_hWnd = h;
        // The mark makes ~CWnd leave the window alone, as the wrapper does not own it.
        p->m_bTemporary = TRUE;
        return p;
    });
}

void CWnd::DeleteTempMap() { WndMap().DeleteTemp(); }

BOOL CWnd::Attach(HWND hWndNew) {
    // An object holds one window at a time; it must be detached before it can take another.
    if (hWndNew == nullptr || m_hWnd != nullptr) return FALSE;
    WndMap().SetPermanent(hWndNew, this);
    m_hWnd = hWndNew;
    return TRUE;
}

// Ends the pairing but leaves the window alive and its procedure as it is. UnsubclassWindow also
// puts the old procedure back.
HWND CWnd::Detach() {
    HWND hWnd = m_hWnd;
    WndMap().RemovePermanent(hWnd, this);
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
    // Attaching comes before the change of procedure, because AfxWndProc needs the object for
    // whatever message arrives next. It also refuses an object that already has a window.
    if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
    auto pfnOld = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // As in the creation hook, AfxWndProc is not saved as its own predecessor.
    if (pfnOld != &AfxWndProc) m_pfnSuper = pfnOld;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    // A null parent or an id that none of its children has gives FALSE.
    HWND hWndControl = pParent ? pParent->GetDlgItemHwnd(static_cast<int>(nID)) : nullptr;
    return hWndControl != nullptr && SubclassWindow(hWndControl);
}

HWND CWnd::UnsubclassWindow() {
    // The old procedure is put back before Detach, which clears the m_hWnd this call needs.
    if (m_pfnSuper != nullptr) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext) {
    // WS_CHILD is added whatever the caller's style says, so this overload makes only child
    // windows.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
    // Turns the rectangle's edges into position and size: (10, 20, 110, 70) becomes a window of
    // 100 by 50 at (10, 20). For a child window the menu argument carries its id.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, SafeHwnd(pParentWnd),
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
    CREATESTRUCTA cs = {};
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    if (!PreCreateWindow(cs)) {
        // No window means no WM_NCDESTROY, so the final call is made here for classes that delete
        // themselves in it. The caller must not use such an object after FALSE.
        PostNcDestroy();
        return FALSE;
    }
    // Armed directly before the creation and disarmed directly after it, so that no unrelated
    // window is caught. PreCreateWindow has run by then.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                                  cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // Tests the local handle and not m_hWnd: when WM_CREATE is refused the window is destroyed
    // inside the call, and PostNcDestroy may already have deleted this object.
    return hWnd != nullptr;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
    if (cs.lpszClass == nullptr) {
        // Windows takes a small number in place of a brush to mean a system colour plus one, as 0
        // stands for no background.
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursorA(nullptr, IDC_ARROW),
                                           reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_WINDOW + 1)));
    }
    return cs.lpszClass != nullptr;
}

BOOL CWnd::DestroyWindow() {
    if (m_hWnd == nullptr) return FALSE;
    // The object may be deleted during this call through PostNcDestroy, so no member may be used
    // after it.
    return ::DestroyWindow(m_hWnd);
}

// FALSE lets WalkPreTranslateTree go on to the parent and, if nobody claims the message, lets it
// be dispatched.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// The place for a class made with new to delete itself, since OnNcDestroy touches nothing after
// calling it.
void CWnd::PostNcDestroy() {}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT lResult = 0;
    // OnWndMsg returns FALSE for a message without a handler, which then takes the default route.
    if (!OnWndMsg(message, wParam, lParam, &lResult)) lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // A subclassed control's own behaviour lives in this procedure. It is called through
    // CallWindowProcA because the stored value need not be a plain function address.
    if (m_pfnSuper != nullptr) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived: arguments that a handler has changed have no effect here.
LRESULT CWnd::Default() {
    const MSG* pMsg = AfxGetCurrentMessage();
    return DefWindowProc(pMsg->message, pMsg->wParam, pMsg->lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT lResult = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        lResult = 1;
    } else if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        // A notification without a sender is left to default processing, as OnNotify asks the
        // sender's object first.
        if (pNMHDR == nullptr || pNMHDR->hwndFrom == nullptr || !OnNotify(wParam, lParam, &lResult)) return FALSE;
    } else {
        // An owner-drawn control draws, measures, orders and lets go of its
        // items itself when its object wants to. WM_MEASUREITEM names no
        // window: the child is found by its id (a list measuring inside its
        // own creation is already among the children and attached).
        HWND hWndItem = lParam != 0 ? OwnerDrawChild(message, wParam, lParam) : nullptr;
        // The control's object goes first; the parent's own map sees the message only when the
        // control declines.
        if (hWndItem != nullptr && ReflectLastMsg(hWndItem, &lResult)) {
            if (pResult) *pResult = lResult;
            return TRUE;
        }
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), message, 0, 0);
        if (e != nullptr) {
            lResult = DispatchEntry(e, wParam, lParam);
        } else if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
            // Without a handler of its own, every WM_CTLCOLOR* message has
            // the one ON_WM_CTLCOLOR handler, told which it is.
            e = FindMessageEntry(GetMessageMap(), WM_CTLCOLOR, 0, 0);
            // The signature is checked before the pointer is cast, as a handler of another shape
            // would be called with the wrong arguments.
            if (e == nullptr || e->nSig != AfxSig_hDWw) return FALSE;
            // Painting asks often: the DC, and a control nobody attached,
            // are wrapped for the call only, allocating nothing.
            CBorrowedDC dc(reinterpret_cast<HDC>(wParam));
            HWND hWndCtl = reinterpret_cast<HWND>(lParam);
            CWnd* pWndCtl = FromHandlePermanent(hWndCtl);
            CWnd wndCtl;
            if (pWndCtl == nullptr && hWndCtl != nullptr) {
                wndCtl.m_hWnd = hWndCtl;
                wndCtl.m_bTemporary = TRUE;
                pWndCtl = &wndCtl;
            }
            // The last argument tells the kinds apart by their distance from WM_CTLCOLORMSGBOX:
            // that message gives 0 and WM_CTLCOLORSTATIC gives 6. Both wrappers live on the stack,
            // so a handler must not keep the pointers.
            lResult = reinterpret_cast<LRESULT>((this->*AfxPmsgCast<HBRUSH (CWnd::*)(CDC*, CWnd*, UINT)>(e->pfn))(
                &dc, pWndCtl, message - WM_CTLCOLORMSGBOX));
            wndCtl.m_hWnd = nullptr;
        } else {
            return FALSE;
        }
    }
    if (pResult) *pResult = lResult;
    return TRUE;
}

// The entry's nSig names the handler's real signature and so decides the cast and how wParam and
// lParam are unpacked. It must match the declared method, as the cast is not checked. Handlers
// without a result report 0.
LRESULT CWnd::DispatchEntry(const AFX_MSGMAP_ENTRY* e, WPARAM wParam, LPARAM lParam) {
    const AFX_PMSG pfn = e->pfn;
    // Positions are signed, since a point may lie left of or above the origin: a low word of
    // 0xFFF6 is -10 and not 65526.
    const int x = static_cast<SHORT>(LOWORD(lParam));
    const int y = static_cast<SHORT>(HIWORD(lParam));
    switch (e->nSig) {
    case AfxSig_vv:
        (this->*AfxPmsgCast<void (CWnd::*)()>(pfn))();
        return 0;
    case AfxSig_bv:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)()>(pfn))();
    case AfxSig_lwl:
        return (this->*AfxPmsgCast<LRESULT (CWnd::*)(WPARAM, LPARAM)>(pfn))(wParam, lParam);
    case AfxSig_is:
        return (this->*AfxPmsgCast<int (CWnd::*)(LPCREATESTRUCT)>(pfn))(reinterpret_cast<LPCREATESTRUCT>(lParam));
    // Both halves of lParam are taken unsigned here, unlike the two signed values handed over in
    // the next case.
    case AfxSig_vwii:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, int, int)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case AfxSig_vii:
        (this->*AfxPmsgCast<void (CWnd::*)(int, int)>(pfn))(x, y);
        return 0;
    case AfxSig_vwp:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, CPoint)>(pfn))(static_cast<UINT>(wParam), CPoint(x, y));
        return 0;
    case AfxSig_vwww:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, UINT)>(pfn))(static_cast<UINT>(wParam), LOWORD(lParam),
                                                                         HIWORD(lParam));
        return 0;
    // The handler may get a temporary wrapper from FromHandle, good for the length of the message
    // only.
    case AfxSig_vW:
        (this->*AfxPmsgCast<void (CWnd::*)(CWnd*)>(pfn))(FromHandle(reinterpret_cast<HWND>(wParam)));
        return 0;
    case AfxSig_vt:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT_PTR)>(pfn))(static_cast<UINT_PTR>(wParam));
        return 0;
    case AfxSig_bh:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)(HDC)>(pfn))(reinterpret_cast<HDC>(wParam));
    // The high word is sign-extended on its way to UINT, so a handler that casts it back to int
    // sees 0xFFF6 as -10.
    case AfxSig_vwwh:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, HWND)>(pfn))(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)),
                                                                         reinterpret_cast<HWND>(lParam));
        return 0;
    case AfxSig_vbw:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL, UINT)>(pfn))(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
        return 0;
    case AfxSig_vwl:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, LPARAM)>(pfn))(static_cast<UINT>(wParam), lParam);
        return 0;
    case AfxSig_vpos:
        (this->*AfxPmsgCast<void (CWnd::*)(WINDOWPOS*)>(pfn))(reinterpret_cast<WINDOWPOS*>(lParam));
        return 0;
    case AfxSig_vmmi:
        (this->*AfxPmsgCast<void (CWnd::*)(MINMAXINFO*)>(pfn))(reinterpret_cast<MINMAXINFO*>(lParam));
        return 0;
    case AfxSig_bWww:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)(CWnd*, UINT, UINT)>(pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
    case AfxSig_vhwb:
        (this->*AfxPmsgCast<void (CWnd::*)(HMENU, UINT, BOOL)>(pfn))(reinterpret_cast<HMENU>(wParam),
                                                                          LOWORD(lParam), HIWORD(lParam));
        return 0;
    case AfxSig_vD:
        (this->*AfxPmsgCast<void (CWnd::*)(HDROP)>(pfn))(reinterpret_cast<HDROP>(wParam));
        return 0;
    case AfxSig_hv:
        return reinterpret_cast<LRESULT>((this->*AfxPmsgCast<HCURSOR (CWnd::*)()>(pfn))());
    case AfxSig_vb:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam));
        return 0;
    case AfxSig_bb:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)(BOOL)>(pfn))(static_cast<BOOL>(wParam));
    case AfxSig_vHH:
        (this->*AfxPmsgCast<void (CWnd::*)(HWND, HWND)>(pfn))(reinterpret_cast<HWND>(wParam),
                                                               reinterpret_cast<HWND>(lParam));
        return 0;
    case AfxSig_vbncs:
        (this->*AfxPmsgCast<void (CWnd::*)(BOOL, NCCALCSIZE_PARAMS*)>(pfn))(static_cast<BOOL>(wParam),
                                                                             reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam));
        return 0;
    // The window comes from lParam in this case, and the two halves of wParam are a code and a
    // flag.
    case AfxSig_vwWb:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, CWnd*, BOOL)>(pfn))(LOWORD(wParam),
                                                                      FromHandle(reinterpret_cast<HWND>(lParam)),
                                                                      HIWORD(wParam) != 0);
        return 0;
    case AfxSig_lp:
        return (this->*AfxPmsgCast<LRESULT (CWnd::*)(CPoint)>(pfn))(CPoint(x, y));
    case AfxSig_vWp:
        (this->*AfxPmsgCast<void (CWnd::*)(CWnd*, CPoint)>(pfn))(FromHandle(reinterpret_cast<HWND>(wParam)),
                                                                  CPoint(x, y));
        return 0;
    // The high word is signed, so 0xFF88 reaches the handler as -120.
    case AfxSig_bwsp:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)(UINT, short, CPoint)>(pfn))(
            LOWORD(wParam), static_cast<short>(HIWORD(wParam)), CPoint(x, y));
    case AfxSig_vwwm:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, UINT, HMENU)>(pfn))(LOWORD(wParam), HIWORD(wParam),
                                                                      reinterpret_cast<HMENU>(lParam));
        return 0;
    case AfxSig_vm:
        (this->*AfxPmsgCast<void (CWnd::*)(HMENU)>(pfn))(reinterpret_cast<HMENU>(wParam));
        return 0;
    case AfxSig_bWcds:
        return (this->*AfxPmsgCast<BOOL (CWnd::*)(CWnd*, COPYDATASTRUCT*)>(pfn))(
            FromHandle(reinterpret_cast<HWND>(wParam)), reinterpret_cast<COPYDATASTRUCT*>(lParam));
    case AfxSig_vws:
        (this->*AfxPmsgCast<void (CWnd::*)(UINT, LPCSTR)>(pfn))(static_cast<UINT>(wParam),
                                                                 reinterpret_cast<LPCSTR>(lParam));
        return 0;
    default:
        // A signature not listed above is treated as if there were no handler, with the message
        // going to the default procedure.
        return Default();
    }
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    UINT nID = LOWORD(wParam);
    HWND hWndCtrl = reinterpret_cast<HWND>(lParam);
    int nCode = HIWORD(wParam);
    // A null lParam marks a command from a menu or an accelerator; a control puts its own handle
    // there.
    if (hWndCtrl == nullptr) {
        // Menus and accelerators: a command its update handler disables is not run.
        // Its state is judged on the desktop's clipboard as it is now: text
        // another program put there a moment ago enables Paste.
        if (nID == 0) return FALSE;
        platform::user::ClipboardTakeDesktopText();
        CTestCmdUI state;
        state.m_nID = nID;
        // The question takes the same route through OnCmdMsg as the command will, so the objects
        // that could run the command are also the ones asked about it.
        OnCmdMsg(nID, static_cast<int>(CN_UPDATE_COMMAND_UI), &state, nullptr);
        // TRUE reports the command as handled, so a disabled one simply ends here.
        if (!state.m_bEnabled) return TRUE;
        // The high word is 0 for a menu and 1 for an accelerator; both become the same code, so
        // one handler serves both.
        nCode = CN_COMMAND;
    } else {
        // The control's own object may take its notification before the parent's handlers are
        // tried.
        if (ReflectLastMsg(hWndCtrl)) return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
    auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
    if (ReflectLastMsg(pNMHDR->hwndFrom, pResult)) return TRUE;
    // The result pointer travels with the header, so the handler that is found can set what the
    // message returns.
    AFX_NOTIFY notify = {pResult, pNMHDR};
    // The high word marks the code as a WM_NOTIFY one and keeps it apart from control codes of
    // WM_COMMAND: code -2 becomes 0x004EFFFE.
    return OnCmdMsg(static_cast<UINT>(pNMHDR->idFrom), MAKELONG(pNMHDR->code, WM_NOTIFY), &notify, nullptr);
}

// Hands the parent's current message to the child's object. A child that has only a temporary
// wrapper, or none, gives FALSE, and the parent goes on as usual.
BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
    CWnd* pWnd = FromHandlePermanent(hWndChild);
    if (pWnd == nullptr) return FALSE;
    const MSG* pMsg = AfxGetCurrentMessage();
    return pWnd->OnChildNotify(pMsg->message, pMsg->wParam, pMsg->lParam, pResult);
}

// The place for a control class to take messages its parent received, owner-draw ones included.
// TRUE keeps the message from the parent's handlers.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        // The added base keeps a control's reflected notifications apart from WM_COMMAND messages
        // sent to it by children of its own.
        const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_COMMAND, HIWORD(wParam), 0);
        if (e == nullptr) return FALSE;
        // A handler that returns BOOL can answer FALSE to let the parent see the notification too;
        // a void handler always uses it up.
        if (e->nSig == AfxSig_bv) return (this->*AfxPmsgCast<BOOL (CCmdTarget::*)()>(e->pfn))();
        (this->*e->pfn)();
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        auto* pNMHDR = reinterpret_cast<NMHDR*>(lParam);
        const AFX_MSGMAP_ENTRY* e =
            FindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(pNMHDR->code), 0);
        if (e == nullptr) return FALSE;
        LRESULT lDummy = 0;
        // Gives the handler a place to write even when the caller wants no result.
        LRESULT* pRes = pResult ? pResult : &lDummy;
        if (e->nSig == AfxSig_bnotify) {
            return (this->*AfxPmsgCast<BOOL (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNMHDR, pRes);
        }
        (this->*AfxPmsgCast<void (CCmdTarget::*)(NMHDR*, LRESULT*)>(e->pfn))(pNMHDR, pRes);
        return TRUE;
    }
    // Owner-draw messages end here unless a derived class overrides OnChildNotify, so the parent's
    // handler gets them.
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
    // For a popup GetParent returns its owner, so the walk may leave a dialog and go on into the
    // window that owns it.
    for (HWND hWnd = pMsg->hwnd; hWnd != nullptr; hWnd = ::GetParent(hWnd)) {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg)) return TRUE;
        // Tested after the call, so the stop window is still offered the message.
        if (hWnd == hWndStop) break;
    }
    return FALSE;
}

// Each child gets the message before its own children do. Without bDeep only direct children are
// reached.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep) {
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        ::SendMessageA(hChild, message, wParam, lParam);
        if (bDeep) {
            // A wrapper on the stack lends the handle for the recursion without adding anything to
            // the handle map; the handle is taken out again before the wrapper is destroyed.
            CWnd child;
            child.m_hWnd = hChild;
            child.m_bTemporary = TRUE;
            child.SendMessageToDescendants(message, wParam, lParam, TRUE);
            child.m_hWnd = nullptr;
        }
    }
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD dwStyle = GetStyle();
    // Bits are removed first and added second, so a bit named in both ends up set: style 2 with
    // remove 3 and add 1 gives 1.
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    // FALSE means that nothing had to change, and no repositioning is done either.
    if (dwStyle == dwNew) return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_STYLE, static_cast<LONG>(dwNew));
    // Position, size and order stay as they are; the call only carries out nFlags, such as
    // SWP_FRAMECHANGED, which makes a new frame style show.
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// Works like ModifyStyle, on the extended style.
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
    DWORD dwStyle = GetExStyle();
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNew) return FALSE;
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, static_cast<LONG>(dwNew));
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// Looks at direct children only. Where two share an id, the one higher in the z-order is found.
HWND CWnd::GetDlgItemHwnd(int nID) const {
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        if (::GetWindowLongA(hChild, GWL_ID) == nID) return hChild;
    }
    return nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(GetDlgItemHwnd(nID)); }

CWnd* CWnd::GetOwner() const {
    // An owner set explicitly goes before the parent.
    return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent();
}

CWnd* CWnd::GetTopLevelParent() const {
    // The climb stops at the first window without WS_CHILD, so a popup is its own top-level window
    // even though another window owns it.
    HWND hWnd = m_hWnd;
    while (hWnd != nullptr && (::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD)) hWnd = ::GetParent(hWnd);
    return FromHandle(hWnd);
}

void CWnd::GetWindowText(CString& rString) const {
    // The reported length may exceed the text that is copied; ReleaseBuffer then sets the string
    // to its real length.
    int nLen = ::GetWindowTextLengthA(m_hWnd);
    ::GetWindowTextA(m_hWnd, rString.GetBufferSetLength(nLen), nLen + 1);
    rString.ReleaseBuffer();
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    HWND hCtl = ::GetDlgItem(m_hWnd, nID);
    // A missing control clears rString, so that no text from an earlier call is mistaken for the
    // answer.
    if (hCtl == nullptr) {
        rString.Empty();
        return 0;
    }
    int nLen = ::GetWindowTextLengthA(hCtl);
    int n = static_cast<int>(::GetWindowTextA(hCtl, rString.GetBufferSetLength(nLen), nLen + 1));
    rString.ReleaseBuffer();
    return n;
}

// Expects the group's ids to follow one another. 0 means none is checked, so 0 cannot serve as the
// id of a button.
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const {
    for (int nID = nIDFirstButton; nID <= nIDLastButton; ++nID) {
        if (::IsDlgButtonChecked(m_hWnd, nID) == BST_CHECKED) return nID;
    }
    return 0;
}

// The DC must go back through ReleaseDC on the same window; the CDC around it does not do that for
// the caller.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* pDC) { return pDC ? ::ReleaseDC(m_hWnd, pDC->m_hDC) : 0; }

CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }

// A null pMenu takes the menu bar away. The menu that was there before is not destroyed and
// remains the caller's to dispose of.
BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->m_hMenu : nullptr); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    return ::SetWindowPos(m_hWnd, SafeHwnd(pWndInsertAfter), x, y, cx, cy, nFlags);
}

// Treats the rectangle as two points, (left, top) and (right, bottom), relying on the order of the
// fields in RECT.
void CWnd::ClientToScreen(LPRECT lpRect) const {
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    CRect rcCenter;
    // For a popup this is its owner; without any the window is centred on the desktop.
    HWND hWndCenter = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    if (hWndCenter == nullptr) hWndCenter = ::GetDesktopWindow();
    ::GetWindowRect(hWndCenter, &rcCenter);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // With an owner 800 wide at 100 and a window 300 wide, x is 100 + 250 = 350.
    int x = rcCenter.left + (rcCenter.Width() - rcWindow.Width()) / 2;
    int y = rcCenter.top + (rcCenter.Height() - rcWindow.Height()) / 2;
    // The position was worked out in screen coordinates, but a child is placed in the client
    // coordinates of its parent.
    if (GetStyle() & WS_CHILD) {
        CPoint pt(x, y);
        ::ScreenToClient(::GetParent(m_hWnd), &pt);
        x = pt.x;
        y = pt.y;
    }
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        UINT nID = static_cast<UINT>(::GetWindowLongA(hChild, GWL_ID));
        // These ids belong to controls that stand for no command: 0xFFFF is IDC_STATIC in 16 bits.
        if (nID == 0 || nID == 0xFFFF) continue;
        CCmdUI state;
        state.m_nID = nID;
        state.m_pOther = FromHandle(hChild);
        // Only push buttons stand for commands; other controls keep their state.
        char szClass[16];
        ::GetClassNameA(hChild, szClass, sizeof(szClass));
        // The low four bits hold the button's kind: 0 is a push button and 1 the default push
        // button, while check and radio buttons start at 2.
        DWORD dwType = static_cast<DWORD>(::GetWindowLongA(hChild, GWL_STYLE)) & 0x0F;
        BOOL bPush = lstrcmpiA(szClass, "Button") == 0 && dwType <= 1;
        // Other controls are still offered to the update handlers; they are only spared from being
        // disabled when no handler exists.
        state.DoUpdate(pTarget, bDisableIfNoHndler && bPush);
    }
}

// The handlers from here on pass the recorded message to the default procedure, so an override
// that calls its base version gets the standard behaviour with the original arguments.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() {
    // Default comes first, while m_hWnd and m_pfnSuper still hold what the window's own procedure
    // needs to clean up.
    Default();
    // The main window's end is the application's end.
    CWinApp* pApp = AfxGetApp();
    if (pApp != nullptr && pApp->m_pMainWnd == this) {
        pApp->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    // Detaching before PostNcDestroy leaves m_hWnd null, so an object that deletes itself there
    // does not destroy its window a second time.
    Detach();
    PostNcDestroy();  // may delete this
}
void CWnd::OnPaint() { Default(); }
// The system's answer to WM_CLOSE is to destroy the window, so an override that does not call this
// keeps it open.
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
// A nonzero result tells Windows that the background has been erased.
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnHScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnVScroll(UINT, UINT, HWND) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnInitMenuPopup(HMENU, UINT, BOOL) { Default(); }
void CWnd::OnInitMenu(HMENU) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnSysColorChange() { Default(); }
// The default answer is TRUE, which lets the session end; an override returns FALSE to object.
BOOL CWnd::OnQueryEndSession() { return static_cast<BOOL>(Default()); }
void CWnd::OnEndSession(BOOL) { Default(); }
void CWnd::OnDrawClipboard() { Default(); }
void CWnd::OnChangeCbChain(HWND, HWND) { Default(); }
void CWnd::OnDestroyClipboard() { Default(); }
// The recorded message is still the particular WM_CTLCOLOR* one, so this returns the system's
// brush for that kind of control.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnPaletteChanged(CWnd*) { Default(); }
BOOL CWnd::OnQueryNewPalette() { return static_cast<BOOL>(Default()); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnEnterSizeMove() { Default(); }
void CWnd::OnExitSizeMove() { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnActivateApp(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
// DefWindowProcA passes an unused wheel message on to the parent, so calling this from an override
// lets an outer window scroll.
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSettingChange(UINT, LPCSTR) { Default(); }
