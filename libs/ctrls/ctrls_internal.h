// What the parts of tvctrls share: the class names, the superclass
// registration and the objects behind the windows.
#pragma once

#include "tvctrls.h"

#include <framework/afxwin.h>

#include <string>
#include <vector>

namespace tvctrls {

inline constexpr char kListBoxClass[] = "TVListBox";
inline constexpr char kBitmapButtonClass[] = "TVBitmapButton";

// The library's module handle (null when not attached).
HINSTANCE Module();

// Registers `name` in the library's instance as a global superclass of the
// system class `system`, with `classProc` as its procedure; keeps the system
// class's procedure in `*super`. A class of that name already registered
// there is accepted only when its procedure is `classProc`.
TV_INTERNAL BOOL RegisterSuperclass(LPCSTR system, LPCSTR name, WNDPROC classProc, WNDPROC* super);

// The class procedure of a superclass: the first message of a window makes
// its object, binds it to the handle and hands the window to the framework.
template <class T>
LRESULT CALLBACK ClassProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (CWnd::FromHandlePermanent(hWnd) == nullptr) {
        T* pObject = new T;
        pObject->Attach(hWnd);
        pObject->SetSuper(T::s_pfnSuper);
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
    }
    return AfxWndProc(hWnd, message, wParam, lParam);
}

class TV_INTERNAL CTVBitmapButton : public CButton {
public:
    static WNDPROC s_pfnSuper;
    void SetSuper(WNDPROC pfn) { m_pfnSuper = pfn; }

    // Deletes the four bitmaps, then loads text + "U" and, when it exists,
    // text + "D", "F" and "X" through the resource chain.
    BOOL LoadFromText();
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void PostNcDestroy() override { delete this; }

    CBitmap m_bitmapUp;
    CBitmap m_bitmapDown;
    CBitmap m_bitmapFocus;
    CBitmap m_bitmapDisabled;
};

// Register the classes (under another name for the tests).
TV_INTERNAL BOOL RegisterBitmapButton(LPCSTR name = kBitmapButtonClass);
TV_INTERNAL BOOL RegisterListBox(LPCSTR name = kListBoxClass);

}  // namespace tvctrls
