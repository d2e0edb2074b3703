// Command targets and message maps.
//
// A message map is a static table per class, chained to its base class's
// table. Each entry names a message (or WM_COMMAND/WM_NOTIFY with a code and
// an id range), a handler signature and the handler. Dispatch walks the
// tables of the class chain once and remembers the answer in a small fixed
// cache, so a message costs a table look-up and never allocates.
#pragma once

#include <framework/afx.h>

#include <bit>

class CCmdTarget;
class CCmdUI;
class CWnd;

typedef void (CCmdTarget::*AFX_PMSG)();

// Handlers of every signature are stored as AFX_PMSG and turned back into
// their own type at dispatch (all member-function pointers have one size).
template <class To, class From>
inline To AfxPmsgCast(From pfn) {
    static_assert(sizeof(To) == sizeof(From));
    return std::bit_cast<To>(pfn);
}

// Handler signatures: the letters say what the handler returns and takes.
enum AfxSig : UINT {
    AfxSig_end = 0,
    AfxSig_vv,          // void ()
    AfxSig_bv,          // BOOL ()
    AfxSig_lwl,         // LRESULT (WPARAM, LPARAM)
    AfxSig_vw,          // void (UINT id)                      command ranges
    AfxSig_bw,          // BOOL (UINT id)                      ON_COMMAND_EX
    AfxSig_cmdui,       // void (CCmdUI*)
    AfxSig_cmduiw,      // void (CCmdUI*, UINT id)
    AfxSig_notify,      // void (NMHDR*, LRESULT*)
    AfxSig_notifyw,     // void (UINT id, NMHDR*, LRESULT*)
    AfxSig_bnotify,     // BOOL (NMHDR*, LRESULT*)             reflected, FALSE lets the parent see it
    AfxSig_is,          // int (LPCREATESTRUCT)                WM_CREATE
    AfxSig_vwii,        // void (UINT, int, int)               WM_SIZE
    AfxSig_vii,         // void (int, int)                     WM_MOVE
    AfxSig_vwp,         // void (UINT, CPoint)                 mouse buttons and moves
    AfxSig_vwww,        // void (UINT, UINT, UINT)             keys and characters
    AfxSig_vW,          // void (CWnd*)                        focus changes
    AfxSig_vt,          // void (UINT_PTR)                     WM_TIMER
    AfxSig_bh,          // BOOL (HDC)                          WM_ERASEBKGND
    AfxSig_vwwh,        // void (UINT code, UINT pos, HWND)    scrolling
    AfxSig_vbw,         // void (BOOL, UINT)                   WM_SHOWWINDOW
    AfxSig_vwl,         // void (UINT, LPARAM)                 WM_SYSCOMMAND
    AfxSig_vpos,        // void (WINDOWPOS*)                   WM_WINDOWPOSCHANGED
    AfxSig_vmmi,        // void (MINMAXINFO*)                  WM_GETMINMAXINFO
    AfxSig_bWww,        // BOOL (CWnd*, UINT, UINT)            WM_SETCURSOR
    AfxSig_vhwb,        // void (HMENU, UINT, BOOL)            WM_INITMENUPOPUP
    AfxSig_vD,          // void (HDROP)                        WM_DROPFILES
    AfxSig_hv,          // HCURSOR ()                          WM_QUERYDRAGICON
    AfxSig_vb,          // void (BOOL)                         WM_ENDSESSION, WM_ENABLE
    AfxSig_bb,          // BOOL (BOOL)                         WM_NCACTIVATE
    AfxSig_vHH,         // void (HWND, HWND)                   WM_CHANGECBCHAIN
    AfxSig_vbncs,       // void (BOOL, NCCALCSIZE_PARAMS*)     WM_NCCALCSIZE
    AfxSig_vwWb,        // void (UINT, CWnd*, BOOL)            WM_ACTIVATE
    AfxSig_lp,          // LRESULT (CPoint)                    WM_NCHITTEST
    AfxSig_vWp,         // void (CWnd*, CPoint)                WM_CONTEXTMENU
    AfxSig_bwsp,        // BOOL (UINT, short, CPoint)          WM_MOUSEWHEEL
    AfxSig_vwwm,        // void (UINT, UINT, HMENU)            WM_MENUSELECT
    AfxSig_vm,          // void (HMENU)                        WM_INITMENU
    AfxSig_bWcds,       // BOOL (CWnd*, COPYDATASTRUCT*)       WM_COPYDATA
    AfxSig_vws,         // void (UINT, LPCSTR)                 WM_SETTINGCHANGE
    AfxSig_hDWw,        // HBRUSH (CDC*, CWnd*, UINT)          WM_CTLCOLOR*
};

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;        // window message, or WM_COMMAND/WM_NOTIFY (+ WM_REFLECT_BASE)
    UINT nCode;           // control or notification code, CN_COMMAND, CN_UPDATE_COMMAND_UI
    UINT nID;             // first control id
    UINT nLastID;         // last control id (== nID for one)
    UINT nSig;            // AfxSig
    const UINT* pnRegisteredMessage;  // ON_REGISTERED_MESSAGE: the variable holding the number
    AFX_PMSG pfn;
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

#ifndef CN_COMMAND
#define CN_COMMAND 0
#endif
#define CN_UPDATE_COMMAND_UI (static_cast<UINT>(-1))
#define CN_EVENT 0xFFFA
#define WM_REFLECT_BASE 0xBC00
#define WM_SETMESSAGESTRING 0x0362  // wParam a string id, or lParam a text
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_SIZEPARENT 0x0361
#define WM_KICKIDLE 0x036A
#define WM_QUERYAFXWNDPROC 0x0360

// When asked for, OnCmdMsg reports the handler it would call without calling it.
struct AFX_CMDHANDLERINFO {
    CCmdTarget* pTarget;
    AFX_PMSG pmf;
};

class AFX_EXPORT CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    ~CCmdTarget() override = default;

    // Finds and calls the handler of a command (nCode CN_COMMAND), an update
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI*), a control notification
    // (nCode the notification code) or a WM_NOTIFY (nCode MAKELONG(code,
    // WM_NOTIFY), pExtra an AFX_NOTIFY*). TRUE when handled.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The application's wait cursor (CWinApp::DoWaitCursor).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    // The entry of this object's maps for a message, or null; cached.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID);

    friend class CWnd;
};

struct AFX_NOTIFY {
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// The state a command's update handler sets: enable, check, radio, text.
// The base class updates a control window (m_pOther); menus, tool bars and
// status bars use their own kinds.
class AFX_EXPORT CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Routes the update through pTarget; with no handler, a command that has
    // no command handler either is disabled when bDisableIfNoHndler.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    HMENU m_hMenu = nullptr;
    HMENU m_hSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    UINT m_nIndexMax = 0;
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }      \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
        typedef theClass ThisClass;                                                         \
        typedef baseClass TheBaseClass;                                                     \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                 \
    {0, 0, 0, 0, AfxSig_end, nullptr, nullptr}};                                         \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
    return &messageMap;                                                                  \
    }

// Handlers are stored in one pointer type and cast back to their signature
// at dispatch; the static_cast checks the signature here.
#define AFX_HANDLER(sigtype, fn) AfxPmsgCast<AFX_PMSG>(static_cast<sigtype>(&ThisClass::fn))

#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, nullptr, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_COMMAND_EX(id, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_bw, nullptr, AFX_HANDLER(BOOL (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, nullptr, AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_COMMAND, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_bw, nullptr, AFX_HANDLER(BOOL (CCmdTarget::*)(UINT), memberFxn)},
#define ON_UPDATE_COMMAND_UI(id, memberFxn) \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_cmdui, nullptr, AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn) \
    {WM_COMMAND, CN_UPDATE_COMMAND_UI, static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_cmdui, nullptr, AFX_HANDLER(void (CCmdTarget::*)(CCmdUI*), memberFxn)},
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_vv, nullptr, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_vw, nullptr, AFX_HANDLER(void (CCmdTarget::*)(UINT), memberFxn)},
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), AfxSig_notify, nullptr, AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
    {WM_NOTIFY, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(idLast), AfxSig_notifyw, nullptr, AFX_HANDLER(void (CCmdTarget::*)(UINT, NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_notify, nullptr, AFX_HANDLER(void (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_NOTIFY + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_bnotify, nullptr, AFX_HANDLER(BOOL (CCmdTarget::*)(NMHDR*, LRESULT*), memberFxn)},
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_vv, nullptr, AFX_HANDLER(void (CCmdTarget::*)(), memberFxn)},
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn) \
    {WM_COMMAND + WM_REFLECT_BASE, static_cast<UINT>(wNotifyCode), 0, 0, AfxSig_bv, nullptr, AFX_HANDLER(BOOL (CCmdTarget::*)(), memberFxn)},
#define ON_MESSAGE(message, memberFxn) \
    {static_cast<UINT>(message), 0, 0, 0, AfxSig_lwl, nullptr, AFX_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    {0xC000, 0, 0, 0, AfxSig_lwl, &nMessageVariable, AFX_HANDLER(LRESULT (CCmdTarget::*)(WPARAM, LPARAM), memberFxn)},
#define ON_THREAD_MESSAGE(message, memberFxn) ON_MESSAGE(message, memberFxn)

// Control notifications by name.
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(0 /* BN_CLICKED */, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(5 /* BN_DOUBLECLICKED */, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(0x0300 /* EN_CHANGE */, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(0x0400 /* EN_UPDATE */, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(0x0100 /* EN_SETFOCUS */, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(0x0200 /* EN_KILLFOCUS */, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(1 /* LBN_SELCHANGE */, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(2 /* LBN_DBLCLK */, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(1 /* CBN_SELCHANGE */, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(5 /* CBN_EDITCHANGE */, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(7 /* CBN_DROPDOWN */, id, memberFxn)
