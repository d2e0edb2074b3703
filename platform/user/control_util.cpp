// Small helpers the dialog manager and the standard controls share.
#include "controls.h"

#include "state.h"

#include <algorithm>

namespace platform::user::controls {

namespace {

// UTF-16 units of the characters 0x80..0x9F of code page 1252 (0 where
// the code page has none).
constexpr WORD kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void RegisterAll() {
    RegisterDialogClass();
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterScrollBarClass();
}

// The value itself is unused: its initialiser hands RegisterAll over during static initialisation,
// with no explicit call elsewhere in this code.
[[maybe_unused]] const bool kRegistered = (AddSystemClassRegistrar(&RegisterAll), true);

}  // namespace

void Notify(HWND control, WORD code) {
    HWND parent = GetParent(control);
    if (!parent) return;
    // Sent, not posted: the parent's handler runs before this returns and may destroy the control,
    // so a caller must check the handle before using it again.
    SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetWindowLongA(control, GWL_ID)), code),
                 reinterpret_cast<LPARAM>(control));
}

char FromUtf16(WORD unit) {
    // These ranges equal their code page bytes. Unit 0 leaves here too, so it cannot match the
    // table's 0 entries below.
    if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) return static_cast<char>(unit);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == unit) return static_cast<char>(0x80 + i);
    return '?';
}

char Lower(char c) {
    auto u = static_cast<unsigned char>(c);
    // Capitals lie 32 below their small letters, except 0xD7, the multiplication sign. The letters
    // in 0x80..0x9F follow other distances: 0x8A becomes 0x9A, 0x9F becomes 0xFF.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) return static_cast<char>(u + 32);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
    if (u == 0x9F) return static_cast<char>(0xFF);
    return c;
}

int CompareNoCase(std::string_view a, std::string_view b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so accented letters sort after ASCII instead of before it as
        // negative chars.
        auto x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

char Mnemonic(std::string_view text) {
    // The bound leaves a character after the '&', so a trailing one names nothing. In "A&&B&x" the
    // pair is stepped over and 'x' is returned.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return Lower(text[i + 1]);
    }
    return 0;
}

HBRUSH ControlBrush(HWND hwnd, HDC hdc, UINT ctlColorMsg) {
    HWND parent = GetParent(hwnd);
    LRESULT r = 0;
    if (parent) r = SendMessageA(parent, ctlColorMsg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
    // A parent that answers 0 has declined; the default answer may also set the colours in the DC.
    if (!r) r = DefWindowProcA(hwnd, ctlColorMsg, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(r);
}

void Fill(HDC hdc, const RECT& r, HBRUSH brush) {
    const PaintBridge* p = Painting();
    if (p && p->fillRect && hdc && brush) p->fillRect(hdc, &r, brush);
}

void DrawItem(HWND control, UINT ctlType, UINT itemId, UINT action, UINT state, HDC hdc, const RECT& rect,
              ULONG_PTR data) {
    HWND parent = GetParent(control);
    if (!parent) return;
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ctlType;
    dis.CtlID = static_cast<UINT>(GetWindowLongA(control, GWL_ID));
    dis.itemID = itemId;
    dis.itemAction = action;
    dis.itemState = state;
    dis.hwndItem = control;
    dis.hDC = hdc;
    dis.rcItem = rect;
    dis.itemData = data;
    // The structure lives on this stack frame, so the parent can use the pointer only while it
    // handles the message.
    SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

std::string TextOf(HWND hwnd) {
    auto n = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    auto got = SendMessageA(hwnd, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    // The buffer had room for the terminator, which is cut off here. The clamp covers an answer
    // that differs from the announced length: 5 announced and 3 copied gives 3 characters.
    s.resize(static_cast<std::size_t>(std::clamp<LRESULT>(got, 0, n)));
    return s;
}

}  // namespace platform::user::controls
