// The status bar: a row of 3-D frames along the bottom of its parent, one of
// which stretches with the bar and shows the other panes' help texts while
// the mouse is over them.
#include "controlres.h"
#include "core32_internal.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPaneHeight = 18;
constexpr int kSavedSize = 80;
constexpr int kLabelSize = 80;  // 79 characters and the terminator
constexpr int kHelpSize = 100;  // 99 characters and the terminator

// Each bar has one of these in a zero-filled global block, whose handle sits in the window's extra
// bytes. Until WM_USER + 1 brings a description, desc.count, the help ids and fixedWidth are
// therefore zero, and help ids sent before then are dropped.
struct StatusBar {
    int margin;
    int gap;
    int fixedWidth;
    int stretchId;
    BOOL helpPresent;
    WORD help[STBAR_MAXPANES];
    char saved[kSavedSize];
    // The help text the stretching pane shows now, empty when it shows a
    // status text of its own; only status texts are ever saved.
    char shownHelp[kHelpSize];
    STBARDESC desc;
};

HGLOBAL Block(HWND window) { return reinterpret_cast<HGLOBAL>(GetWindowLongPtrA(window, 0)); }

// A bar with any style beyond its border gets two pixels more.
int Border(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & ~WS_BORDER) ? 2 : 0; }

// The description carries the module as a plain integer, widened here to pointer size before it
// becomes a handle again.
HINSTANCE DescModule(const STBARDESC& desc) {
    return reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(desc.module));
}

// Works from left to right with x as the running edge, putting a pane's label before the pane
// itself. With margin 6, gap 2, no labels and widths 0, 50 and 40, the panes start at 6, 8 and 60
// and x ends at 100, so fixedWidth is 106 and a client width of 400 leaves 294 for the stretching
// pane.
void BuildPanes(HWND bar, StatusBar& sb, const STBARDESC& desc) {
    sb.desc = desc;
    const CORE_ControlResources& res = CORE_PeekControlResources();
    HINSTANCE module = DescModule(desc);
    const int count = std::clamp(desc.count, 0, STBAR_MAXPANES);
    int x = sb.margin;
    for (int i = 0; i < count; ++i) {
        const STBARPANE& pane = desc.panes[i];
        // Pane 0 and any pane of width zero take the stretch id and get no gap before them; the
        // last such pane wins.
        if (pane.width != 0 && i > 0) x += sb.gap;
        else sb.stretchId = desc.firstId + i;
        if (pane.labelId && module) {
            char label[kLabelSize] = "";
            const int n = LoadStringA(module, static_cast<UINT>(pane.labelId), label, sizeof label);
            // An id without a string yields 0, and the pane then starts where its label would have
            // been.
            if (n > 0) {
                SIZE extent{};
                HDC dc = GetDC(bar);
                // Measured in the font that WM_CTLCOLORSTATIC selects for drawing, so that the
                // label is exactly as wide as its text.
                HGDIOBJ old = res.fonts[0] ? SelectObject(dc, res.fonts[0]) : nullptr;
                GetTextExtentPoint32A(dc, label, n, &extent);
                // The shared font must be out of the DC before the DC is released.
                if (old) SelectObject(dc, old);
                ReleaseDC(bar, dc);
                CreateWindowExA(0, "static", label, WS_CHILD | WS_VISIBLE, x, (kPaneHeight - extent.cy) / 2, extent.cx,
                                extent.cy, bar, nullptr, CORE_Instance(), nullptr);
                x += extent.cx;
            }
        }
        // Disabled, so that the mouse over a pane reaches the bar.
        CreateWindowExA(0, "TV3DIMENSION", "", WS_CHILD | WS_VISIBLE | WS_DISABLED, x, 0, pane.width, kPaneHeight, bar,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(desc.firstId + i)), CORE_Instance(), nullptr);
        x += pane.width;
    }
    // The second margin is the one at the right end.
    sb.fixedWidth = sb.margin + x;
}

// Relies on the children coming in the order they were created, which is left to right: those
// before the stretching pane stay, those after it move by the change in its width. If it grows
// from 100 to 160, each later label and pane moves 60 to the right. The shift is taken from the
// current positions, so repeated calls do not add up.
void Layout(HWND bar, const StatusBar& sb, int clientWidth) {
    int delta = 0;
    bool after = false;
    for (HWND child = GetWindow(bar, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rc;
        GetWindowRect(child, &rc);
        MapWindowPoints(nullptr, bar, reinterpret_cast<POINT*>(&rc), 2);
        if (after) {
            SetWindowPos(child, nullptr, rc.left + delta, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (CORE_ControlId(child) == sb.stretchId) {
            // A bar narrower than its fixed parts leaves the stretching pane with no width, not a
            // negative one.
            const int width = std::max(0, clientWidth - sb.fixedWidth);
            delta = width - (rc.right - rc.left);
            SetWindowPos(child, nullptr, 0, 0, width, kPaneHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            after = true;
        }
    }
}

void ShowHelp(HWND bar, StatusBar& sb, LPARAM screenPoint) {
    POINT pt{GET_X_LPARAM(screenPoint), GET_Y_LPARAM(screenPoint)};
    ScreenToClient(bar, &pt);
    HWND child = ChildWindowFromPoint(bar, pt);
    // ChildWindowFromPoint finds disabled children too, returns the bar itself between them and
    // null outside it; the last two both count as id 0.
    const int id = child && child != bar ? CORE_ControlId(child) : 0;
    HWND stretch = CORE_ChildById(bar, sb.stretchId);
    if (!stretch) return;
    char current[kHelpSize] = "";
    GetWindowTextA(stretch, current, sizeof current);
    // Comparing with the text really on display shows whether the owner has replaced the help
    // since; if so, that text is a status text.
    const bool showingHelp = sb.shownHelp[0] && std::strcmp(current, sb.shownHelp) == 0;

    if (id == 0) {
        // Over the bar itself: the status text comes back, unless the owner
        // wrote a new one meanwhile.
        if (showingHelp && std::strcmp(current, sb.saved) != 0) SetWindowTextA(stretch, sb.saved);
        sb.shownHelp[0] = '\0';
        return;
    }
    const int index = id - sb.desc.firstId;
    // A pane without a help id leaves the present text alone, even when that is another pane's
    // help.
    if (index < 0 || index >= STBAR_MAXPANES || !sb.help[index]) return;
    char help[kHelpSize] = "";
    if (LoadStringA(DescModule(sb.desc), sb.help[index], help, sizeof help) <= 0) return;
    // Hit tests keep coming while the mouse rests on one pane, so the same help is not set again.
    if (std::strcmp(help, current) == 0) return;
    // Going straight from one pane's help to another's must not save the first help as the status
    // text; "Ready" stays saved until the mouse is over the bar itself.
    if (!showingHelp) {
        std::strncpy(sb.saved, current, sizeof sb.saved - 1);
        // strncpy writes no terminator when the text fills the buffer.
        sb.saved[sizeof sb.saved - 1] = '\0';
    }
    std::strcpy(sb.shownHelp, help);
    SetWindowTextA(stretch, help);
}

LRESULT Message(HWND bar, StatusBar& sb, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_USER + 1:
        if (!lParam) return 0;
        BuildPanes(bar, sb, *reinterpret_cast<const STBARDESC*>(lParam));
        SetWindowLongA(bar, GWL_STYLE, GetWindowLongA(bar, GWL_STYLE) | WS_BORDER);
        return 1;
    case WM_USER + 2:
        if (!lParam) return 0;
        // Selector 1 asks for the bar's height, 20 with the two extra pixels, and 2 for the width
        // without the stretching pane. Only a WORD is written.
        if (wParam == 1) *reinterpret_cast<WORD*>(lParam) = static_cast<WORD>(kPaneHeight + Border(bar));
        else if (wParam == 2) *reinterpret_cast<WORD*>(lParam) = static_cast<WORD>(sb.fixedWidth);
        else return 0;
        return 1;
    case WM_USER + 3: {
        const int count = std::clamp(sb.desc.count, 0, STBAR_MAXPANES);
        // An index of -1 replaces the help ids of all described panes from an array of DWORDs; any
        // other index sets one pane, if it is in range.
        if (static_cast<int>(wParam) == -1) {
            if (lParam) {
                const auto* ids = reinterpret_cast<const DWORD*>(lParam);
                for (int i = 0; i < count; ++i) sb.help[i] = static_cast<WORD>(ids[i]);
            }
        } else if (wParam < static_cast<WPARAM>(count)) {
            sb.help[wParam] = LOWORD(lParam);
        }
        // Kept up to date here so that hit tests on a bar without help texts can skip ShowHelp.
        sb.helpPresent = std::any_of(std::begin(sb.help), std::end(sb.help), [](WORD id) { return id != 0; });
        return 0;
    }
    case WM_SIZE:
        if (wParam != SIZE_MAXSHOW && wParam != SIZE_MAXHIDE) Layout(bar, sb, LOWORD(lParam));
        return 0;
    case WM_WINDOWPOSCHANGING: {
        const LRESULT result = DefWindowProcA(bar, msg, wParam, lParam);
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        HWND parent = GetParent(bar);
        RECT parentClient{};
        if (parent) GetClientRect(parent, &parentClient);
        const int b = Border(bar);
        const int h = kPaneHeight + b;
        // The caller's position is overruled. With a parent client height of 300 and b = 2, h is
        // 20 and y is 281, so the bar ends at 301; together with x = -1 and the two extra pixels
        // of width, its left, right and bottom edges lie just outside the parent's client area.
        if (!(pos->flags & SWP_NOMOVE)) {
            pos->x = -1;
            pos->y = parentClient.bottom + b / 2 - h;
        }
        // A height of zero is let through, so the bar can be collapsed.
        if (!(pos->flags & SWP_NOSIZE) && pos->cy != 0) {
            pos->cy = h;
            pos->cx = parentClient.right + 2;
        }
        return result;
    }
    case WM_CTLCOLORSTATIC: {
        const CORE_ControlResources& res = CORE_PeekControlResources();
        HDC dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        SetBkMode(dc, TRANSPARENT);
        if (res.fonts[0]) SelectObject(dc, res.fonts[0]);
        return reinterpret_cast<LRESULT>(res.face);
    }
    case WM_NCHITTEST: {
        // The panes are disabled, so hit tests over them arrive here, with the point in screen
        // coordinates.
        const LRESULT hit = DefWindowProcA(bar, msg, wParam, lParam);
        if (sb.helpPresent) ShowHelp(bar, sb, lParam);
        return hit;
    }
    default:
        return DefWindowProcA(bar, msg, wParam, lParam);
    }
}

}  // namespace

BOOL CALLBACK STDestroyChild(HWND child, LPARAM) {
    DestroyWindow(child);
    return TRUE;
}

LRESULT CALLBACK STWndProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
        HGLOBAL block = GlobalAlloc(GHND, sizeof(StatusBar));
        // -1 makes the window's creation fail. Nothing has been acquired yet, and without a block
        // the WM_DESTROY branch below is not reached.
        if (!block) return -1;
        auto* sb = static_cast<StatusBar*>(GlobalLock(block));
        sb->margin = 6;
        sb->gap = 2;
        GlobalUnlock(block);
        SetWindowLongPtrA(bar, 0, reinterpret_cast<LONG_PTR>(block));
        CORE_AcquireControlResources();
        return 0;
    }
    HGLOBAL block = Block(bar);
    // Messages before WM_CREATE and after WM_DESTROY find no block and get default handling.
    if (!block) return DefWindowProcA(bar, msg, wParam, lParam);
    if (msg == WM_DESTROY) {
        // The children go while the block still exists, as their destruction may send messages
        // here. The handle is then cleared before the block is freed, so that later messages do
        // not lock freed memory.
        EnumChildWindows(bar, STDestroyChild, 0);
        SetWindowLongPtrA(bar, 0, 0);
        GlobalFree(block);
        CORE_ReleaseControlResources();
        return 0;
    }
    // Handling a message can send further ones to this bar; locks are counted, so the block stays
    // in place until the outermost call unlocks it.
    auto* sb = static_cast<StatusBar*>(GlobalLock(block));
    const LRESULT result = Message(bar, *sb, msg, wParam, lParam);
    GlobalUnlock(block);
    return result;
}
