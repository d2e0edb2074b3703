// What the window tests share: a visible top-level host window for child
// windows on the headless screen.
#pragma once

#include <framework/afxwin.h>
#include <platform/testing/driver.h>

namespace foundtest {

class HostWindow : public CWnd {
public:
    explicit HostWindow(int width = 400, int height = 300) {
        CreateEx(0, AfxRegisterWndClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))), "Host",
                 WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr);
    }
    ~HostWindow() override {
        if (m_hWnd != nullptr) DestroyWindow();
    }
};

// What an idle pass of an application would free: the temporary wrappers
// of windows, device contexts and GDI objects.
inline void DeleteTempMaps() {
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
}

inline CSize ClientSize(HWND hwnd) {
    RECT r;
    ::GetClientRect(hwnd, &r);
    return CSize(r.right - r.left, r.bottom - r.top);
}

inline bool HasStyle(HWND hwnd, DWORD bits) { return (::GetWindowLongA(hwnd, GWL_STYLE) & bits) != 0; }

}  // namespace foundtest
