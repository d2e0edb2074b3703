// Keyboard and mouse input, focus, activation, capture, cursor and caret.
#pragma once

#include <platform/types.h>

// Declares the input side of the Windows user interface: virtual-key codes, mouse and key message
// flags, stock cursor ids, and the calls for keyboard state, focus, capture, cursor and caret. Key
// messages carry a VK_ code in wParam, and the same codes index the keyboard state array. Capture
// and caret calls come in pairs: SetCapture with ReleaseCapture, CreateCaret with DestroyCaret.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
// The digits run on without gaps, so a keypad digit is the code minus VK_NUMPAD0: 0x67 - 0x60 = 7.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_F13 0x7C
#define VK_F14 0x7D
#define VK_F15 0x7E
#define VK_F16 0x7F
#define VK_F17 0x80
#define VK_F18 0x81
#define VK_F19 0x82
#define VK_F20 0x83
#define VK_F21 0x84
#define VK_F22 0x85
#define VK_F23 0x86
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The sided codes serve state queries such as GetKeyState; key messages carry the unsided
// VK_SHIFT, VK_CONTROL and VK_MENU in wParam.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_8 0xDF
#define VK_OEM_102 0xE2
#define VK_PROCESSKEY 0xE5
#define VK_ATTN 0xF6
#define VK_CRSEL 0xF7
#define VK_EXSEL 0xF8
#define VK_EREOF 0xF9
#define VK_PLAY 0xFA
#define VK_ZOOM 0xFB
#define VK_NONAME 0xFC
#define VK_PA1 0xFD
#define VK_OEM_CLEAR 0xFE

// Bits of a mouse message's wParam. Several can be set together, so test with a mask: a left drag
// with Shift held gives 0x0001 | 0x0004 = 0x0005.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// WM_KEYDOWN lParam bits.
#define KF_EXTENDED 0x0100
// The KF_ masks apply to the high word of lParam, not to the whole value: 0x0800 here is bit 27 of
// lParam, and KF_UP is bit 31.
#define KF_DLGMODE 0x0800
#define KF_MENUMODE 0x1000
#define KF_ALTDOWN 0x2000
#define KF_REPEAT 0x4000
#define KF_UP 0x8000

// The system cursors are numbers in pointer form, not text, and LoadCursor takes them with a null
// instance.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// Keyboard state.
WINUSERAPI SHORT GetKeyState(int nVirtKey);
// Reads the key as it is now, while GetKeyState follows the messages the thread has taken from its
// queue. In both, the high bit means down, so a held key gives a negative SHORT.
WINUSERAPI SHORT GetAsyncKeyState(int vKey);
// The buffer must hold 256 bytes, one for each virtual-key code.
WINUSERAPI BOOL GetKeyboardState(PBYTE lpKeyState);
WINUSERAPI BOOL SetKeyboardState(LPBYTE lpKeyState);
WINUSERAPI UINT MapVirtualKeyA(UINT uCode, UINT uMapType);
#define MapVirtualKey MapVirtualKeyA
// The low byte of the result is the key and the high byte the shift state, where 1 is Shift; on a
// US layout 'A' gives 0x0141. A character with no key gives -1.
WINUSERAPI SHORT VkKeyScanA(CHAR ch);
#define VkKeyScan VkKeyScanA
// A negative result means a dead key, so test for more than zero before using lpChar, which needs
// room for two characters.
WINUSERAPI int ToAscii(UINT uVirtKey, UINT uScanCode, const BYTE* lpKeyState, LPWORD lpChar, UINT uFlags);
WINUSERAPI int GetKeyNameTextA(LONG lParam, LPSTR lpString, int cchSize);
#define GetKeyNameText GetKeyNameTextA
WINUSERAPI int GetKeyboardType(int nTypeFlag);

// Focus and activation.
WINUSERAPI HWND SetFocus(HWND hWnd);
WINUSERAPI HWND GetFocus(void);
WINUSERAPI HWND SetActiveWindow(HWND hWnd);
WINUSERAPI HWND GetActiveWindow(void);
WINUSERAPI BOOL SetForegroundWindow(HWND hWnd);
WINUSERAPI HWND GetForegroundWindow(void);
// Returns the earlier state, not success: nonzero if the window was disabled before the call.
WINUSERAPI BOOL EnableWindow(HWND hWnd, BOOL bEnable);
WINUSERAPI BOOL IsWindowEnabled(HWND hWnd);

// Mouse capture, cursor.
WINUSERAPI HWND SetCapture(HWND hWnd);
WINUSERAPI BOOL ReleaseCapture(void);
WINUSERAPI HWND GetCapture(void);
// The cursor is shared by the whole desktop, so a confinement must be undone; a null rectangle
// frees it.
WINUSERAPI BOOL ClipCursor(const RECT* lpRect);
WINUSERAPI BOOL GetClipCursor(LPRECT lpRect);
WINUSERAPI BOOL GetCursorPos(LPPOINT lpPoint);
WINUSERAPI BOOL SetCursorPos(int X, int Y);
WINUSERAPI HCURSOR SetCursor(HCURSOR hCursor);
WINUSERAPI HCURSOR GetCursor(void);
WINUSERAPI HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName);
#define LoadCursor LoadCursorA
// Moves a display counter up or down and returns its new value; the cursor shows while that is
// zero or more, so calls must balance.
WINUSERAPI int ShowCursor(BOOL bShow);
WINUSERAPI UINT GetDoubleClickTime(void);
WINUSERAPI BOOL SetDoubleClickTime(UINT uInterval);
WINUSERAPI BOOL SwapMouseButton(BOOL fSwap);

// The system caret: one per thread, owned by a window.
WINUSERAPI BOOL CreateCaret(HWND hWnd, HBITMAP hBitmap, int nWidth, int nHeight);
WINUSERAPI BOOL DestroyCaret(void);
WINUSERAPI BOOL ShowCaret(HWND hWnd);
// Hiding is cumulative: two HideCaret calls need two ShowCaret calls before the caret is seen
// again.
WINUSERAPI BOOL HideCaret(HWND hWnd);
// The position is in client coordinates of the window that owns the caret.
WINUSERAPI BOOL SetCaretPos(int X, int Y);
WINUSERAPI BOOL GetCaretPos(LPPOINT lpPoint);
WINUSERAPI UINT GetCaretBlinkTime(void);
WINUSERAPI BOOL SetCaretBlinkTime(UINT uMSeconds);
