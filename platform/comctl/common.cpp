// Class registration and notifications shared by the common controls.
#include "common.h"

#include <mutex>

namespace platform::comctl {

// Supplies the plumbing the controls share: putting their window classes in place, sending
// WM_NOTIFY, and choosing and measuring fonts. Registration is reached from two sides, the
// registrar handed over during static initialisation and the InitCommonControls calls, and both
// end in RegisterEverything.
void RegisterTreeViewClass();
void RegisterToolbarClass();
void RegisterToolTipClass();
void RegisterStatusClass();
void RegisterProgressClass();
void RegisterUpDownClass();
void RegisterHeaderClass();

namespace {

void RegisterEverything() {
    RegisterTreeViewClass();
    RegisterToolbarClass();
    RegisterToolTipClass();
    RegisterStatusClass();
    RegisterProgressClass();
    RegisterUpDownClass();
    RegisterHeaderClass();
}

// The classes exist from the first window created, as if the library had
// been loaded; InitCommonControls(Ex) only has to succeed.
[[maybe_unused]] const bool kRegistered = (platform::user::AddSystemClassRegistrar(&RegisterEverything), true);

}  // namespace

void RegisterControlClass(const char* name, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    // Room for the state pointer that AttachState stores at offset 0 and StateOf reads back.
    wc.cbWndExtra = sizeof(void*);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    platform::user::RegisterSystemClass(wc);
}

void RegisterAllClasses() { RegisterEverything(); }

LRESULT SendNotify(HWND control, UINT code, NMHDR* hdr, HWND target) {
    hdr->hwndFrom = control;
    hdr->idFrom = static_cast<UINT_PTR>(GetWindowLongA(control, GWL_ID));
    hdr->code = code;
    if (!target) target = GetParent(control);
    // With neither a target nor a parent the answer is 0, which the header control takes as
    // consent.
    if (!target) return 0;
    return SendMessageA(target, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

LRESULT SendSimpleNotify(HWND control, UINT code, HWND target) {
    NMHDR hdr{};
    return SendNotify(control, code, &hdr, target);
}

HFONT ControlFont(HFONT given) {
    return given ? given : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

SIZE TextExtent(HFONT font, const std::string& text) {
    SIZE sz{0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ControlFont(font));
    // Empty text yields width 0 and the font's line height; the header's HDM_LAYOUT relies on this
    // to size itself.
    if (text.empty()) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        sz.cy = tm.tmHeight;
    } else {
        GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &sz);
    }
    // The font must be out of the DC before the DC is deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    return sz;
}

}  // namespace platform::comctl

extern "C" {

WINUSERAPI void InitCommonControls(void) { platform::comctl::RegisterAllClasses(); }

WINUSERAPI BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
    // Only the exact structure size is accepted. dwICC is not consulted, as the same full set is
    // registered for any request.
    if (!picce || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
    platform::comctl::RegisterAllClasses();
    return TRUE;
}
}
