// The message box a user sees: a modal dialog of the floor's own, made from
// an in-memory template and laid out to its text and buttons when it starts.
#include "msgbox_dialog.h"

#include "state.h"

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::user {

namespace {

// Layout in dialog units of the 8-point dialog font.
constexpr int kMargin = 7;      // around everything
constexpr int kIconGap = 7;     // between the icon and the text
constexpr int kButtonW = 50;    // the narrowest button
constexpr int kButtonH = 14;
constexpr int kButtonGap = 4;
constexpr int kTextToButtons = 10;
constexpr int kIconSize = 32;   // pixels, as the system's icons
constexpr int kTextId = 0xFFFF;

struct Box {
    std::string text;
    std::string caption;
    UINT type = 0;
    std::vector<int> buttons;
    int defaultId = IDOK;
    int result = 0;
};

const char* ButtonText(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
    }
}

bool Has(const Box& b, int id) { return std::find(b.buttons.begin(), b.buttons.end(), id) != b.buttons.end(); }

// Escape, the close box and Alt+F4 answer Cancel where there is one, and
// close a box that has only OK; a box that asks Yes or No (or Abort, Retry,
// Ignore) must be answered by one of its buttons.
int EscapeAnswer(const Box& b) {
    if (Has(b, IDCANCEL)) return IDCANCEL;
    if (b.buttons.size() == 1 && b.buttons[0] == IDOK) return IDOK;
    return 0;
}

SIZE TextExtent(HDC dc, const std::string& text, int maxWidth, UINT format) {
    RECT r{0, 0, maxWidth, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    return {r.right - r.left, r.bottom - r.top};
}

// The icon kinds drawn simply: a red disc with a cross (stop), a yellow
// triangle with "!" (warning), blue discs with "?" or "i".
void DrawBoxIcon(HDC dc, UINT icon, int x, int y) {
    const int s = kIconSize;
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    COLORREF fill = icon == MB_ICONHAND ? RGB(0xE0, 0x20, 0x20)
                    : icon == MB_ICONEXCLAMATION ? RGB(0xFF, 0xD8, 0x00)
                                                 : RGB(0x20, 0x50, 0xD0);
    HBRUSH brush = CreateSolidBrush(fill);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    if (icon == MB_ICONEXCLAMATION) {
        POINT tri[3] = {{x + s / 2, y + 1}, {x + s - 1, y + s - 2}, {x + 1, y + s - 2}};
        Polygon(dc, tri, 3);
    } else {
        Ellipse(dc, x + 1, y + 1, x + s - 1, y + s - 1);
    }
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    if (icon == MB_ICONHAND) {
        HPEN white = CreatePen(PS_SOLID, 4, RGB(0xFF, 0xFF, 0xFF));
        HGDIOBJ p = SelectObject(dc, white);
        MoveToEx(dc, x + 10, y + 10, nullptr);
        LineTo(dc, x + s - 10, y + s - 10);
        MoveToEx(dc, x + s - 10, y + 10, nullptr);
        LineTo(dc, x + 10, y + s - 10);
        SelectObject(dc, p);
        DeleteObject(white);
    } else {
        const char* mark = icon == MB_ICONEXCLAMATION ? "!" : icon == MB_ICONQUESTION ? "?" : "i";
        HFONT bold = CreateFontA(-20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
        HGDIOBJ f = SelectObject(dc, bold);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, icon == MB_ICONEXCLAMATION ? RGB(0, 0, 0) : RGB(0xFF, 0xFF, 0xFF));
        RECT r{x, y + (icon == MB_ICONEXCLAMATION ? 6 : 0), x + s, y + s};
        DrawTextA(dc, mark, 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, f);
        DeleteObject(bold);
    }
    SelectObject(dc, oldPen);
}

RECT IconRect(HWND dlg) {
    RECT r{kMargin, kMargin, 0, 0};
    MapDialogRect(dlg, &r);
    return {r.left, r.top, r.left + kIconSize, r.top + kIconSize};
}

void Layout(HWND dlg, Box& b) {
    SetWindowTextA(dlg, b.caption.c_str());
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
    RECT du{kMargin, kMargin, kButtonW, kButtonH};
    MapDialogRect(dlg, &du);
    const int margin = du.left, marginY = du.top, minButtonW = du.right, buttonH = du.bottom;
    RECT gaps{kIconGap, kTextToButtons, kButtonGap, 0};
    MapDialogRect(dlg, &gaps);
    const UINT icon = b.type & MB_ICONMASK;
    const bool hasIcon = icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION ||
                         icon == MB_ICONASTERISK;

    HDC dc = GetDC(dlg);
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    // Long texts wrap at about half the screen, as users are used to.
    const int maxText = std::max(200, GetSystemMetrics(SM_CXSCREEN) / 2);
    const UINT format = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    SIZE text = TextExtent(dc, b.text.empty() ? std::string(" ") : b.text, maxText, format);
    std::vector<int> widths;
    for (int id : b.buttons) {
        SIZE t = TextExtent(dc, ButtonText(id), 1000, DT_SINGLELINE);
        widths.push_back(std::max(minButtonW, static_cast<int>(t.cx) + 2 * margin));
    }
    SIZE caption = TextExtent(dc, b.caption, 10000, DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) SelectObject(dc, oldFont);
    ReleaseDC(dlg, dc);

    int rowW = 0;
    for (int w : widths) rowW += w;
    rowW += gaps.right * static_cast<int>(widths.size() - 1);
    const int textX = margin + (hasIcon ? kIconSize + gaps.left : 0);
    const int topH = std::max(static_cast<int>(text.cy), hasIcon ? kIconSize : 0);
    int clientW = std::max({textX + static_cast<int>(text.cx) + margin, rowW + 2 * margin,
                            std::min(static_cast<int>(caption.cx) + 60, maxText)});
    const int buttonsY = marginY + topH + gaps.top;
    const int clientH = buttonsY + buttonH + marginY;
    // A text shorter than the icon sits level with its middle.
    const int textY = marginY + (hasIcon && text.cy < kIconSize ? (kIconSize - text.cy) / 2 : 0);

    HWND label = CreateWindowExA(0, "STATIC", b.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textX,
                                 textY, text.cx, text.cy, dlg, reinterpret_cast<HMENU>(kTextId), nullptr, nullptr);
    if (label && font) SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    int x = (clientW - rowW) / 2;
    for (std::size_t i = 0; i < b.buttons.size(); ++i) {
        const int id = b.buttons[i];
        DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (id == b.defaultId ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        if (i == 0) style |= WS_GROUP;
        HWND button = CreateWindowExA(0, "BUTTON", ButtonText(id), style, x, buttonsY, widths[i], buttonH, dlg,
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        if (button && font) SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        x += widths[i] + gaps.right;
    }
    // A box that cannot be escaped shows no close box.
    if (EscapeAnswer(b) == 0) SetWindowLongA(dlg, GWL_STYLE, GetWindowLongA(dlg, GWL_STYLE) & ~WS_SYSMENU);

    const DWORD style = static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE));
    const DWORD ex = static_cast<DWORD>(GetWindowLongA(dlg, GWL_EXSTYLE));
    RECT frame{0, 0, clientW, clientH};
    AdjustWindowRectEx(&frame, style, FALSE, ex);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Over the middle of its owner when the owner shows, else of the screen.
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = GetWindow(dlg, GW_OWNER);
    RECT ownerRect;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner) && GetWindowRect(owner, &ownerRect)) area = ownerRect;
    int left = area.left + (area.right - area.left - w) / 2;
    int top = area.top + (area.bottom - area.top - h) / 2;
    left = std::max(0, std::min(left, GetSystemMetrics(SM_CXSCREEN) - w));
    top = std::max(0, std::min(top, GetSystemMetrics(SM_CYSCREEN) - h));
    SetWindowPos(dlg, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

INT_PTR CALLBACK BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    Box* b = reinterpret_cast<Box*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        b = reinterpret_cast<Box*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        Layout(dlg, *b);
        SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(b->defaultId), 0);
        if (HWND def = GetDlgItem(dlg, b->defaultId)) SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(def), TRUE);
        return FALSE;  // the focus is set
    }
    case WM_COMMAND: {
        if (!b || HIWORD(wParam) > BN_CLICKED) return FALSE;
        int id = LOWORD(wParam);
        if (id == IDCANCEL && !Has(*b, IDCANCEL)) id = EscapeAnswer(*b);
        if (id == 0 || !Has(*b, id)) return TRUE;
        b->result = id;
        EndDialog(dlg, id);
        return TRUE;
    }
    case WM_PAINT: {
        if (!b) return FALSE;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(dlg, &ps);
        const UINT icon = b->type & MB_ICONMASK;
        if (icon == MB_ICONHAND || icon == MB_ICONQUESTION || icon == MB_ICONEXCLAMATION || icon == MB_ICONASTERISK) {
            RECT r = IconRect(dlg);
            DrawBoxIcon(dc, icon, r.left, r.top);
        }
        EndPaint(dlg, &ps);
        return TRUE;
    }
    default: return FALSE;
    }
}

// The template: a captioned modal frame in the dialog font, no items (they
// are made to measure when it starts), its caption set then too.
std::vector<WORD> Template(UINT type) {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    DWORD ex = WS_EX_DLGMODALFRAME;
    if (type & (MB_TOPMOST | MB_SYSTEMMODAL)) ex |= WS_EX_TOPMOST;
    std::vector<WORD> t;
    auto dword = [&](DWORD d) {
        t.push_back(LOWORD(d));
        t.push_back(HIWORD(d));
    };
    dword(style);
    dword(ex);
    t.push_back(0);  // no items
    for (int i = 0; i < 4; ++i) t.push_back(0);  // placed and sized to measure
    t.push_back(0);  // no menu
    t.push_back(0);  // the dialog class
    t.push_back(0);  // no title yet
    t.push_back(8);
    for (const char* c = "MS Sans Serif"; *c; ++c) t.push_back(static_cast<WORD>(static_cast<unsigned char>(*c)));
    t.push_back(0);
    return t;
}

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM lParam) {
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
    return TRUE;
}

}  // namespace

int ShowMessageBoxWindow(HWND owner, const std::string& text, const std::string& caption, UINT type,
                         const std::vector<int>& buttons, int defaultId) {
    Box b{text, caption, type, buttons, defaultId, 0};
    // A task-modal box, or a system-modal one without an owner, holds every
    // window of the program still until it is answered, not just one owner.
    std::vector<HWND> held;
    const UINT mode = type & MB_MODEMASK;
    if (mode == MB_TASKMODAL || (mode == MB_SYSTEMMODAL && !owner)) {
        EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&held));
        for (HWND h : held) EnableWindow(h, FALSE);
    }
    std::vector<WORD> t = Template(type);
    INT_PTR r = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(t.data()), owner, BoxProc,
                                        reinterpret_cast<LPARAM>(&b));
    for (HWND h : held)
        if (IsWindow(h)) EnableWindow(h, TRUE);
    if (r <= 0 || std::find(buttons.begin(), buttons.end(), static_cast<int>(r)) == buttons.end()) return 0;
    return static_cast<int>(r);
}

}  // namespace platform::user
