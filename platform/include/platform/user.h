// Windows, classes, messages and the message loop, painting protocol,
// clipboard, message boxes and system metrics: the user-interface floor.
// Drawing itself (device contexts) is the GDI floor's.
#pragma once

#include <platform/types.h>
#include <platform/user_messages.h>
#include <platform/user_styles.h>
#include <platform/user_input.h>

#ifndef TV_HAVE_PDWORD_PTR
#define TV_HAVE_PDWORD_PTR
// Several headers can test the same macro, so whichever comes first supplies the alias.
// SendMessageTimeoutA needs it because a message result is pointer-sized here and would not fit
// through an LPDWORD.
typedef DWORD_PTR* PDWORD_PTR;
#endif

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
// Shared by EnumWindows, EnumChildWindows and EnumThreadWindows. By the Windows convention a FALSE
// return ends the enumeration early, and the LPARAM is the caller's own value, wide enough to hold
// a pointer to its state.
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// There is no caller value among the parameters, so a callback that collects results has to reach
// its state some other way.
typedef BOOL(CALLBACK* PROPENUMPROCA)(HWND, LPCSTR, HANDLE);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
typedef void(CALLBACK* SENDASYNCPROC)(HWND, UINT, ULONG_PTR, LRESULT);

// ---- Window classes -------------------------------------------------------

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Counted in bytes, not slots. A class that keeps a pointer here needs sizeof(LONG_PTR), 8
    // bytes on LP64, where 32-bit code got by with 4.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Windows also accepts a COLOR_ index plus one, cast to HBRUSH. The one is added because
    // COLOR_SCROLLBAR is 0 and would look like no brush; COLOR_WINDOW, 5, is therefore passed as
    // 6.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, WNDCLASS, *LPWNDCLASSA, *LPWNDCLASS;

// On LP64 the leading cbSize fills what is padding in WNDCLASSA, so style moves from offset 0 to 4
// while the fields from lpfnWndProc to lpszClassName keep their offsets. The two are still not
// interchangeable.
typedef struct tagWNDCLASSEXA {
    // Set to sizeof(WNDCLASSEXA) before the call. That is 80 on LP64 against 48 on 32-bit Windows,
    // so a literal size carried over from there would be wrong.
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
} WNDCLASSEXA, WNDCLASSEX, *LPWNDCLASSEXA, *LPWNDCLASSEX;

// A zero ATOM reports failure. A nonzero one can stand in for the class name in later calls when
// wrapped in MAKEINTATOM.
WINUSERAPI ATOM RegisterClassA(const WNDCLASSA* lpWndClass);
WINUSERAPI ATOM RegisterClassExA(const WNDCLASSEXA* lpWndClass);
WINUSERAPI BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE hInstance);
WINUSERAPI BOOL GetClassInfoA(HINSTANCE hInstance, LPCSTR lpClassName, LPWNDCLASSA lpWndClass);
WINUSERAPI BOOL GetClassInfoExA(HINSTANCE hInstance, LPCSTR lpszClass, LPWNDCLASSEXA lpwcx);
WINUSERAPI int GetClassNameA(HWND hWnd, LPSTR lpClassName, int nMaxCount);
// The result is 32 bits wide. Handles fit, since the floor keeps their values below 2^32, but a
// code or data pointer may not; GetClassLongPtrA carries the full width.
WINUSERAPI DWORD GetClassLongA(HWND hWnd, int nIndex);
WINUSERAPI DWORD SetClassLongA(HWND hWnd, int nIndex, LONG dwNewLong);
WINUSERAPI ULONG_PTR GetClassLongPtrA(HWND hWnd, int nIndex);
WINUSERAPI ULONG_PTR SetClassLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINUSERAPI WORD GetClassWord(HWND hWnd, int nIndex);
WINUSERAPI WORD SetClassWord(HWND hWnd, int nIndex, WORD wNewWord);
// These aliases are plain token replacements, so they also rename a C++ member or local of the
// same name in code that includes this header. Declaration and use must both see the macro or the
// names will differ.
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA
#define GetClassLong GetClassLongA
#define SetClassLong SetClassLongA
#define GetClassLongPtr GetClassLongPtrA
#define SetClassLongPtr SetClassLongPtrA

// ---- Windows --------------------------------------------------------------

WINUSERAPI HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                                int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                                LPVOID lpParam);
#define CreateWindowEx CreateWindowExA
// Function-like, so it needs its eleven arguments and has no address to take; the leading 0 is the
// extended style. CreateWindow reaches it through a second expansion. An argument with a bare
// comma must be put in parentheses.
#define CreateWindowA(c, n, s, x, y, w, h, p, m, i, l) CreateWindowExA(0, c, n, s, x, y, w, h, p, m, i, l)
#define CreateWindow CreateWindowA
WINUSERAPI BOOL DestroyWindow(HWND hWnd);
WINUSERAPI BOOL IsWindow(HWND hWnd);
WINUSERAPI BOOL IsChild(HWND hWndParent, HWND hWnd);
WINUSERAPI BOOL IsWindowVisible(HWND hWnd);
WINUSERAPI BOOL IsIconic(HWND hWnd);
WINUSERAPI BOOL IsZoomed(HWND hWnd);
WINUSERAPI BOOL IsWindowUnicode(HWND hWnd);

// Returns a 32-bit LONG, which cuts the upper half off a 64-bit window procedure or data pointer.
// Use GetWindowLongPtrA for values that hold pointers.
WINUSERAPI LONG GetWindowLongA(HWND hWnd, int nIndex);
WINUSERAPI LONG SetWindowLongA(HWND hWnd, int nIndex, LONG dwNewLong);
WINUSERAPI LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex);
// Gives back the previous value, so a zero return is ambiguous: the old value may have been zero,
// or the call may have failed.
WINUSERAPI LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
WINUSERAPI WORD GetWindowWord(HWND hWnd, int nIndex);
WINUSERAPI WORD SetWindowWord(HWND hWnd, int nIndex, WORD wNewWord);
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA

// The counterpart of subclassing: the procedure replaced with SetWindowLongPtrA is saved and
// called through here for messages the new one does not handle itself.
WINUSERAPI LRESULT CallWindowProcA(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define CallWindowProc CallWindowProcA
#define DefWindowProc DefWindowProcA

// Under Windows rules the return value tells whether the window was visible before, not whether
// the call succeeded.
WINUSERAPI BOOL ShowWindow(HWND hWnd, int nCmdShow);
WINUSERAPI BOOL ShowOwnedPopups(HWND hWnd, BOOL fShow);
WINUSERAPI BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// Takes a size, not a lower right corner. To place a window at the RECT {10, 20, 110, 70}, pass
// 10, 20, 100, 50.
WINUSERAPI BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
WINUSERAPI BOOL BringWindowToTop(HWND hWnd);

// Same shape as TV_DECLARE_HANDLE produces. The struct's own tag makes HDWP a distinct pointer
// type, so the compiler rejects an HWND passed in its place.
struct HDWP__ {
    int unused;
};
typedef struct HDWP__* HDWP;
// Opens a batch of moves that EndDeferWindowPos applies together. DeferWindowPos may return a
// different handle, so carry its latest result into the next call; a null result means the batch
// is lost and must not be ended.
WINUSERAPI HDWP BeginDeferWindowPos(int nNumWindows);
WINUSERAPI HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                               UINT uFlags);
WINUSERAPI BOOL EndDeferWindowPos(HDWP hWinPosInfo);
// Despite the name, the Windows function minimizes the window and leaves it alive. DestroyWindow
// is what ends it.
WINUSERAPI BOOL CloseWindow(HWND hWnd);
WINUSERAPI BOOL OpenIcon(HWND hWnd);

typedef struct tagWINDOWPLACEMENT {
    // Must hold sizeof(WINDOWPLACEMENT) before either call. With three UINTs, two POINTs and a
    // RECT that is 12 + 16 + 16 = 44, the same as on 32-bit Windows because there are no pointers
    // inside.
    UINT length;
    UINT flags;
    UINT showCmd;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
} WINDOWPLACEMENT, *PWINDOWPLACEMENT, *LPWINDOWPLACEMENT;
WINUSERAPI BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
WINUSERAPI BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);

// The result is relative to the client area itself, so left and top are 0 and right and bottom are
// the width and height. GetWindowRect answers in screen coordinates instead.
WINUSERAPI BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
WINUSERAPI BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
WINUSERAPI BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);
WINUSERAPI BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
// A RECT can be converted as two points with cPoints of 2. The return packs the horizontal shift
// in the low word and the vertical in the high word: a shift of (10, 20) gives 0x0014000A. Read
// the words as SHORT, since shifts can be negative.
WINUSERAPI int MapWindowPoints(HWND hWndFrom, HWND hWndTo, LPPOINT lpPoints, UINT cPoints);
// Works backwards from a wanted client rectangle to the window rectangle, in place. The style
// cannot tell whether there is a menu bar, hence bMenu.
WINUSERAPI BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
WINUSERAPI BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

WINUSERAPI HWND SetParent(HWND hWndChild, HWND hWndNewParent);
WINUSERAPI HWND GetParent(HWND hWnd);
WINUSERAPI HWND GetWindow(HWND hWnd, UINT uCmd);
WINUSERAPI HWND GetTopWindow(HWND hWnd);
#define GetNextWindow(hWnd, wCmd) GetWindow(hWnd, wCmd)
WINUSERAPI HWND GetDesktopWindow(void);
WINUSERAPI HWND GetLastActivePopup(HWND hWnd);
// These are alternatives, not bits, although GA_ROOTOWNER equals GA_PARENT | GA_ROOT in value.
// Compare them with ==.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
WINUSERAPI HWND GetAncestor(HWND hwnd, UINT gaFlags);
WINUSERAPI BOOL EnumWindows(WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINUSERAPI BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
WINUSERAPI BOOL EnumThreadWindows(DWORD dwThreadId, WNDENUMPROC lpfn, LPARAM lParam);
WINUSERAPI HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName);
WINUSERAPI HWND FindWindowExA(HWND hWndParent, HWND hWndChildAfter, LPCSTR lpszClass, LPCSTR lpszWindow);
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
WINUSERAPI HWND WindowFromPoint(POINT Point);
// Expects the point in the parent's client coordinates, while WindowFromPoint expects screen
// coordinates. Convert with ScreenToClient when going from one to the other.
WINUSERAPI HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);
WINUSERAPI HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
WINUSERAPI DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);

WINUSERAPI BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString);
WINUSERAPI int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount);
// The length leaves out the terminating null, whereas nMaxCount of GetWindowTextA includes it. A
// five-character title needs a buffer and count of 6.
WINUSERAPI int GetWindowTextLengthA(HWND hWnd);
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA

// The value is a HANDLE, that is a void*, so a full 64-bit pointer survives, unlike in
// SetWindowLongA. The window does not own what it points to; remove the property and free the data
// before the window goes away.
WINUSERAPI BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData);
WINUSERAPI HANDLE GetPropA(HWND hWnd, LPCSTR lpString);
WINUSERAPI HANDLE RemovePropA(HWND hWnd, LPCSTR lpString);
WINUSERAPI int EnumPropsA(HWND hWnd, PROPENUMPROCA lpEnumFunc);
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define EnumProps EnumPropsA

WINUSERAPI BOOL FlashWindow(HWND hWnd, BOOL bInvert);

// Icons: the standard ones have fixed handles; a module's icons get stable
// handles by name (their images come with the resources).
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
// The identifier itself travels as the pointer value: 32513 becomes 0x7F01. IS_INTRESOURCE
// recognises it because nothing is left above bit 15. It is not the address of a string and must
// not be read as one.
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
#define IDI_WINLOGO MAKEINTRESOURCE(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK
WINUSERAPI HICON LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
#define LoadIcon LoadIconA
WINUSERAPI BOOL DestroyIcon(HICON hIcon);
WINUSERAPI BOOL DestroyCursor(HCURSOR hCursor);

// ---- Messages and the loop -------------------------------------------------

#define PM_NOREMOVE 0x0000
// A flag bit, whereas PM_NOREMOVE is 0 and can only be recognised by this bit being absent.
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
// Comes to 0xBF: input 0x07, posted 0x08, timer 0x10, paint 0x20 and hotkey 0x80. QS_ALLINPUT adds
// QS_SENDMESSAGE, 0x40, for 0xFF. QS_ALLPOSTMESSAGE is in neither.
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

#define ISMEX_NOSEND 0x00000000
#define ISMEX_SEND 0x00000001
#define ISMEX_NOTIFY 0x00000002
#define ISMEX_CALLBACK 0x00000004
// Can come together with ISMEX_SEND, so a sender is still blocked only if SEND is set and REPLIED
// is not: 0x1 means waiting, 0x9 means already released.
#define ISMEX_REPLIED 0x00000008

WINUSERAPI LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The return value reports success or timeout; the message's own result arrives through lpdwResult
// and means nothing if the call failed.
WINUSERAPI LRESULT SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,
                                       UINT uTimeout, PDWORD_PTR lpdwResult);
WINUSERAPI BOOL SendNotifyMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so lParam must not point to the caller's stack or to
// memory freed right afterwards. SendMessageA waits for the result and has no such limit.
WINUSERAPI BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The resulting MSG has a null hwnd, so DispatchMessageA finds no window procedure for it. The
// receiving loop must handle it before dispatching.
WINUSERAPI BOOL PostThreadMessageA(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
WINUSERAPI void PostQuitMessage(int nExitCode);
// Not a plain BOOL in Windows: positive for a message, 0 for WM_QUIT, -1 for an error such as a
// bad window handle. A loop that tests for nonzero keeps running on -1 with an unfilled MSG. Two
// zero filters let everything through.
WINUSERAPI BOOL GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
// Returns at once when nothing is waiting. Even with PM_REMOVE a WM_PAINT stays due until its
// update region is cleared by BeginPaint or a validate call.
WINUSERAPI BOOL PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Belongs between GetMessageA and DispatchMessageA. It leaves the MSG as it is and posts character
// messages derived from the key messages.
WINUSERAPI BOOL TranslateMessage(const MSG* lpMsg);
WINUSERAPI LRESULT DispatchMessageA(const MSG* lpMsg);
WINUSERAPI BOOL WaitMessage(void);
// Two sets of QS_ bits in one DWORD: the high word has what is in the queue now, the low word what
// arrived since the last check. 0x00280020 means posted messages and paint are pending, and paint
// is new.
WINUSERAPI DWORD GetQueueStatus(UINT flags);
WINUSERAPI BOOL GetInputState(void);
WINUSERAPI LONG GetMessageTime(void);
// Screen x is in the low word and y in the high word, both signed. Cast to SHORT: 0x0010FFF6 is x
// = -10, y = 16, while LOWORD alone would give 65526.
WINUSERAPI DWORD GetMessagePos(void);
WINUSERAPI LPARAM GetMessageExtraInfo(void);
WINUSERAPI BOOL InSendMessage(void);
WINUSERAPI DWORD InSendMessageEx(LPVOID lpReserved);
WINUSERAPI BOOL ReplyMessage(LRESULT lResult);
// The same string yields the same number while the system runs, which lets separate programs agree
// on a message. The number is known only at run time, so it cannot be a case label.
WINUSERAPI UINT RegisterWindowMessageA(LPCSTR lpString);
WINUSERAPI BOOL CallMsgFilterA(LPMSG lpMsg, int nCode);
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define SendNotifyMessage SendNotifyMessageA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define RegisterWindowMessage RegisterWindowMessageA
#define CallMsgFilter CallMsgFilterA

// With a null hWnd the id passed in is not used as given, and the returned one must be kept for
// KillTimer. The timer repeats until killed.
WINUSERAPI UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
WINUSERAPI BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Hooks.
#define WH_MSGFILTER (-1)
// Hook numbers run from WH_MSGFILTER at -1 to 12, so a table indexed by them needs an offset of
// one and 14 slots.
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define WH_MOUSE 7
#define WH_DEBUG 9
#define WH_SHELL 10
#define WH_FOREGROUNDIDLE 11
#define WH_CALLWNDPROCRET 12

#define HC_ACTION 0
#define HC_GETNEXT 1
#define HC_SKIP 2
#define HC_NOREMOVE 3
#define HC_NOREM HC_NOREMOVE

#define HCBT_MOVESIZE 0
#define HCBT_MINMAX 1
#define HCBT_QS 2
#define HCBT_CREATEWND 3
#define HCBT_DESTROYWND 4
#define HCBT_ACTIVATE 5
#define HCBT_CLICKSKIPPED 6
#define HCBT_KEYSKIPPED 7
#define HCBT_SYSCOMMAND 8
#define HCBT_SETFOCUS 9

#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_USER 4096

// The members stand in the reverse of the window procedure's parameter order. Fill and read them
// by name; a positional initializer in the usual order would swap them.
typedef struct tagCWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;

typedef struct tagCBT_CREATEWNDA {
    LPCREATESTRUCTA lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDA, CBT_CREATEWND, *LPCBT_CREATEWNDA, *LPCBT_CREATEWND;

typedef struct tagCBTACTIVATESTRUCT {
    BOOL fMouse;
    HWND hWndActive;
} CBTACTIVATESTRUCT, *LPCBTACTIVATESTRUCT;

WINUSERAPI HHOOK SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
WINUSERAPI BOOL UnhookWindowsHookEx(HHOOK hhk);
// Hooks form a chain, and a hook procedure that does not call this keeps the hooks installed
// before it from seeing the event.
WINUSERAPI LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
#define SetWindowsHookEx SetWindowsHookExA

// ---- Painting protocol -------------------------------------------------------

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    // Nonzero after BeginPaint means the background has not been erased and the painting code must
    // do so.
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// The flags come in opposing pairs: INVALIDATE and VALIDATE, INTERNALPAINT and NOINTERNALPAINT,
// NOCHILDREN and ALLCHILDREN. RDW_INVALIDATE | RDW_UPDATENOW, 0x0101, marks an area and repaints
// it before returning.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800

#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_NORESETATTRS 0x00000004L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L

// Flags for ScrollWindowEx. They share the SW_ prefix with the ShowWindow commands but mean
// something else, so the compiler will not catch a mix-up.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004

// For use while handling WM_PAINT, paired with EndPaint. It clears the update region; a handler
// that neither calls it nor validates is sent WM_PAINT again and again.
WINUSERAPI HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
WINUSERAPI BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
WINUSERAPI HDC GetDC(HWND hWnd);
WINUSERAPI HDC GetDCEx(HWND hWnd, HRGN hrgnClip, DWORD flags);
WINUSERAPI HDC GetWindowDC(HWND hWnd);
// Balances GetDC, GetDCEx and GetWindowDC. A context from BeginPaint goes back through EndPaint
// instead.
WINUSERAPI int ReleaseDC(HWND hWnd, HDC hDC);
WINUSERAPI HWND WindowFromDC(HDC hDC);
// Adds to the update region without painting; a null lpRect means the whole client area. The
// painting follows when the loop gets to WM_PAINT, or at once through UpdateWindow.
WINUSERAPI BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
WINUSERAPI BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
WINUSERAPI BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
WINUSERAPI BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
// Ask before BeginPaint, which empties the region this reports on.
WINUSERAPI BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
WINUSERAPI int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
WINUSERAPI BOOL UpdateWindow(HWND hWnd);
WINUSERAPI BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
WINUSERAPI BOOL LockWindowUpdate(HWND hWndLock);
WINUSERAPI BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
WINUSERAPI int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                              LPRECT prcUpdate, UINT flags);

// Rectangles.
WINUSERAPI BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
WINUSERAPI BOOL SetRectEmpty(LPRECT lprc);
WINUSERAPI BOOL CopyRect(LPRECT lprcDst, const RECT* lprcSrc);
// Moves both opposite edges, so the size changes by twice the amount: {10, 10, 20, 20} with 2 and
// 3 becomes {8, 7, 22, 23}. Negative values shrink.
WINUSERAPI BOOL InflateRect(LPRECT lprc, int dx, int dy);
WINUSERAPI BOOL OffsetRect(LPRECT lprc, int dx, int dy);
WINUSERAPI BOOL IsRectEmpty(const RECT* lprc);
WINUSERAPI BOOL EqualRect(const RECT* lprc1, const RECT* lprc2);
// Right and bottom edges are outside: {0, 0, 10, 10} contains (9, 9) but not (10, 9).
WINUSERAPI BOOL PtInRect(const RECT* lprc, POINT pt);
WINUSERAPI BOOL IntersectRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
WINUSERAPI BOOL UnionRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);
// The result must be a rectangle, so a cut counts only if it spans a full side. Taking {0, 0, 4,
// 10} from {0, 0, 10, 10} leaves {4, 0, 10, 10}; taking {0, 0, 4, 4} leaves it unchanged.
WINUSERAPI BOOL SubtractRect(LPRECT lprcDst, const RECT* lprcSrc1, const RECT* lprcSrc2);

// ---- Scroll bars of a window ----------------------------------------------------

#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
// Equals 0x17. SIF_DISABLENOSCROLL, 0x08, is left out because it selects a behaviour rather than a
// field, and has to be added by hand.
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)

#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT

typedef struct tagSCROLLINFO {
    // Set to sizeof(SCROLLINFO), seven 4-byte fields or 28, before calling in either direction;
    // fMask then says which other fields count.
    UINT cbSize;
    UINT fMask;
    int nMin;
    // Inclusive. For 100 lines use 0 to 99; with nPage of 20 the highest position the thumb
    // reaches is 99 - 20 + 1 = 80.
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;

// Scroll bar control messages (SB_CTL calls go to the control through them).
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA

WINUSERAPI int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
WINUSERAPI int GetScrollPos(HWND hWnd, int nBar);
WINUSERAPI BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
WINUSERAPI BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
WINUSERAPI int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
WINUSERAPI BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
WINUSERAPI BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
WINUSERAPI BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);

// ---- Clipboard ---------------------------------------------------------------------

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_PENDATA 10
#define CF_RIFF 11
#define CF_WAVE 12
#define CF_UNICODETEXT 13
#define CF_ENHMETAFILE 14
#define CF_HDROP 15
#define CF_LOCALE 16
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
// Handles stored under formats from here to CF_PRIVATELAST are not freed by the clipboard; their
// owner must do it. Those in the CF_GDIOBJFIRST range are deleted as GDI objects.
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// To write: open, EmptyClipboard, SetClipboardData, close. Emptying is what makes the opening
// window the owner. A missing CloseClipboard keeps other programs out.
WINUSERAPI BOOL OpenClipboard(HWND hWndNewOwner);
WINUSERAPI BOOL CloseClipboard(void);
WINUSERAPI BOOL EmptyClipboard(void);
// On success the memory belongs to the clipboard and the caller must not free it; on failure it
// remains the caller's. A null hMem promises the data for later, on request.
WINUSERAPI HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The handle stays the clipboard's property. Copy the contents before CloseClipboard and do not
// free it.
WINUSERAPI HANDLE GetClipboardData(UINT uFormat);
WINUSERAPI BOOL IsClipboardFormatAvailable(UINT format);
// Start with 0 and pass each result back in; 0 marks the end.
WINUSERAPI UINT EnumClipboardFormats(UINT format);
WINUSERAPI int CountClipboardFormats(void);
WINUSERAPI UINT RegisterClipboardFormatA(LPCSTR lpszFormat);
WINUSERAPI int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount);
WINUSERAPI HWND GetClipboardOwner(void);
WINUSERAPI HWND GetOpenClipboardWindow(void);
WINUSERAPI HWND SetClipboardViewer(HWND hWndNewViewer);
WINUSERAPI HWND GetClipboardViewer(void);
WINUSERAPI BOOL ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext);
#define RegisterClipboardFormat RegisterClipboardFormatA
#define GetClipboardFormatName GetClipboardFormatNameA

// ---- Message boxes, beeps, help ----------------------------------------------------

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_USERICON 0x00000080L
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_DEFBUTTON4 0x00000300L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_HELP 0x00004000L
#define MB_NOFOCUS 0x00008000L
#define MB_SETFOREGROUND 0x00010000L
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000L
#define MB_TOPMOST 0x00040000L
#define MB_RIGHT 0x00080000L
#define MB_RTLREADING 0x00100000L
// The style word is a set of fields, so mask before comparing. 0x0124 splits into type 4 (yes and
// no), icon 0x20 (question) and default 0x100 (second button). Testing bits fails:
// MB_ICONEXCLAMATION, 0x30, contains both MB_ICONHAND and MB_ICONQUESTION.
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONMASK 0x000000F0L
#define MB_DEFMASK 0x00000F00L
#define MB_MODEMASK 0x00003000L
#define MB_MISCMASK 0x0000C000L

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9

// Runs its own message loop until answered, so the caller's window procedures can be entered again
// meanwhile. Returns one of the ID values above, or 0 on failure.
WINUSERAPI int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
WINUSERAPI int MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId);
WINUSERAPI BOOL MessageBeep(UINT uType);
// The 3-D controls library of the older shell: every control already draws
// in 3-D here, so registering with it does nothing.
WINUSERAPI BOOL Ctl3dRegister(HINSTANCE instance);
WINUSERAPI BOOL Ctl3dAutoSubclass(HINSTANCE instance);
WINUSERAPI BOOL Ctl3dUnregister(HINSTANCE instance);
#define MessageBox MessageBoxA
#define MessageBoxEx MessageBoxExA

#define HELP_CONTEXT 0x0001L
#define HELP_QUIT 0x0002L
#define HELP_INDEX 0x0003L
// Same value as HELP_INDEX, as HELP_SETCONTENTS is to HELP_SETINDEX; a switch naming both of a
// pair does not compile.
#define HELP_CONTENTS 0x0003L
#define HELP_HELPONHELP 0x0004L
#define HELP_SETINDEX 0x0005L
#define HELP_SETCONTENTS 0x0005L
#define HELP_CONTEXTPOPUP 0x0008L
#define HELP_FORCEFILE 0x0009L
#define HELP_KEY 0x0101L
#define HELP_COMMAND 0x0102L
#define HELP_PARTIALKEY 0x0105L
#define HELP_MULTIKEY 0x0201L
#define HELP_SETWINPOS 0x0203L
#define HELP_CONTEXTMENU 0x000a
#define HELP_FINDER 0x000b
#define HELP_WM_HELP 0x000c
#define HELP_SETPOPUP_POS 0x000d
WINUSERAPI BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);
#define WinHelp WinHelpA

// File drag and drop.
WINUSERAPI void DragAcceptFiles(HWND hWnd, BOOL fAccept);
// With iFile of 0xFFFFFFFF it returns the number of files; with a null buffer, the length of one
// name without its terminator. The HDROP is valid until DragFinish.
WINUSERAPI UINT DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
WINUSERAPI BOOL DragQueryPoint(HDROP hDrop, POINT* ppt);
WINUSERAPI void DragFinish(HDROP hDrop);
#define DragQueryFile DragQueryFileA

// ---- System metrics, colours, parameters -------------------------------------------

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
#define SM_CMOUSEBUTTONS 43
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_SECURE 44
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINSPACING 47
#define SM_CYMINSPACING 48
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_ARRANGE 56
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_NETWORK 63
#define SM_CLEANBOOT 67
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_SHOWSOUNDS 70
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_SLOWMACHINE 73
#define SM_MIDEASTENABLED 74
#define SM_MOUSEWHEELPRESENT 75
// One past the highest index above, 75, so it serves as a bound and is not itself a metric. The
// numbering has gaps, for example 24 to 27.
#define SM_CMETRICS 76

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT

WINUSERAPI int GetSystemMetrics(int nIndex);
// The colour has red in the low byte, then green, then blue. Zero is black, so it cannot be told
// apart from a failure.
WINUSERAPI DWORD GetSysColor(int nIndex);
WINUSERAPI BOOL SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues);
// Width in the low word, height in the high word. Dialog units are quarters of the width and
// eighths of the height: with 0x00100008, 40 units across are 40 * 8 / 4 = 80 pixels and 10 down
// are 10 * 16 / 8 = 20.
WINUSERAPI LONG GetDialogBaseUnits(void);

#define SPI_GETBEEP 0x0001
#define SPI_SETBEEP 0x0002
#define SPI_GETBORDER 0x0005
#define SPI_GETKEYBOARDSPEED 0x000A
#define SPI_ICONHORIZONTALSPACING 0x000D
#define SPI_GETSCREENSAVETIMEOUT 0x000E
#define SPI_GETKEYBOARDDELAY 0x0016
#define SPI_ICONVERTICALSPACING 0x0018
#define SPI_GETICONTITLEWRAP 0x0019
#define SPI_GETMENUDROPALIGNMENT 0x001B
#define SPI_SETDOUBLECLKWIDTH 0x001D
#define SPI_SETDOUBLECLKHEIGHT 0x001E
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_SETDOUBLECLICKTIME 0x0020
#define SPI_GETFASTTASKSWITCH 0x0023
#define SPI_GETDRAGFULLWINDOWS 0x0026
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETMINIMIZEDMETRICS 0x002B
#define SPI_GETICONMETRICS 0x002D
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_GETHIGHCONTRAST 0x0042
#define SPI_GETKEYBOARDPREF 0x0044
#define SPI_GETSCREENREADER 0x0046
#define SPI_GETANIMATION 0x0048
#define SPI_GETFONTSMOOTHING 0x004A
#define SPI_GETSHOWSOUNDS 0x0038
#define SPI_GETMOUSEHOVERWIDTH 0x0062
#define SPI_GETMOUSEHOVERHEIGHT 0x0064
#define SPI_GETMOUSEHOVERTIME 0x0066
#define SPI_GETWHEELSCROLLLINES 0x0068
#define SPIF_UPDATEINIFILE 0x0001
#define SPIF_SENDCHANGE 0x0002

// uiAction decides what pvParam points to, and void* hides a mismatch from the compiler:
// SPI_GETWORKAREA writes a RECT, SPI_GETBEEP a 4-byte BOOL. A buffer of the wrong size is overrun
// without warning.
WINUSERAPI BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);
#define SystemParametersInfo SystemParametersInfoA

// Dialogs, standard controls and menus build on this header in their own.
#if __has_include(<platform/user_dialogs.h>)
#include <platform/user_dialogs.h>
#endif
#if __has_include(<platform/user_controls.h>)
#include <platform/user_controls.h>
#endif
#if __has_include(<platform/user_menus.h>)
#include <platform/user_menus.h>
#endif
#if __has_include(<platform/msgwait.h>)
#include <platform/msgwait.h>
#endif
