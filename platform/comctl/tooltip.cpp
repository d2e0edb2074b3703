// The tool tip control ("tooltips_class32"): tools given by a rectangle of
// a window or by a whole window; mouse messages relayed to it (or seen by
// subclassing) show the tip after the initial delay, move it at once to the
// next tool while it is up, and take it down when the mouse leaves, a
// button goes down or the autopop time runs out.
#include "common.h"

#include <algorithm>
#include <string>
#include <vector>

namespace platform::comctl {

namespace {

// SetTimer with an id that is already running restarts that timer, so the three can run side by
// side and each is begun afresh by setting it again.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
constexpr UINT kLeaveCheckMs = 100;
// The first property holds the window procedure that was replaced and also marks the window as
// subclassed; the second holds the tip to relay to. SubclassProc removes both when the window is
// destroyed.
constexpr char kSubclassProp[] = "tv.tooltip.proc";
constexpr char kSubclassTip[] = "tv.tooltip.tip";

// A tool is known by the pair of hwnd and id. With TTF_IDISHWND the id is itself a window handle,
// that whole window is the tool, and rect plays no part in the hit test.
struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    // When set, text stays empty and TextFor asks the owner for it at the time of use.
    bool callback = false;
    std::string text;
    LPARAM lParam = 0;
};

// `current` is an index into `tools`, so code that removes a tool must adjust it. It can be set
// while `shown` is false: the show timer is still running, or the tip was taken down with the
// mouse still on the tool.
struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int current = -1;  // the tool under the mouse
    bool shown = false;
    int delayInitial = -1;  // -1: from the double-click time
    int delayReshow = -1;
    int delayAutopop = -1;
    // Paint draws this copy, so a repaint does not have to ask the owner for the text again.
    std::string shownText;
    HFONT font = nullptr;
};

TipState* St(HWND h) { return StateOf<TipState>(h); }

// A stored 0 is a real delay; a negative value means that the delay is derived. Reshow and autopop
// build on the initial delay, so setting that one shifts them too: with 500 ms from the system
// they are 100 and 5000, with an initial delay of 200 they are 40 and 2000.
int Initial(TipState* s) { return s->delayInitial >= 0 ? s->delayInitial : static_cast<int>(GetDoubleClickTime()); }
int Reshow(TipState* s) { return s->delayReshow >= 0 ? s->delayReshow : Initial(s) / 5; }
int Autopop(TipState* s) { return s->delayAutopop >= 0 ? s->delayAutopop : Initial(s) * 10; }

bool Same(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

// A null ti finds nothing, so a result of 0 or more also tells the message handlers that ti can be
// read.
int Find(TipState* s, const TTTOOLINFOA* ti) {
    if (!ti) return -1;
    for (size_t i = 0; i < s->tools.size(); ++i)
        if (Same(s->tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
    return -1;
}

// The V1 structure ends before lParam. It is accepted here, so code that touches lParam has to
// look at cbSize again.
bool SizeOk(const TTTOOLINFOA* ti) { return ti && ti->cbSize >= TTTOOLINFOA_V1_SIZE; }

// The callback marker is a special pointer value and a resource id is a small number held in a
// pointer, so both are tested before the text is read as a string. A null text leaves the tool
// with an empty one.
void SetText(Tool& t, LPSTR text, HINSTANCE hinst) {
    t.hinst = hinst;
    t.callback = text == LPSTR_TEXTCALLBACKA;
    t.text.clear();
    if (t.callback || !text) return;
    if (IS_INTRESOURCE(text)) {
        char buf[512] = "";
        LoadStringA(hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(text)), buf, sizeof buf);
        t.text = buf;
    } else {
        t.text = text;
    }
}

void Fill(const Tool& t, TTTOOLINFOA* ti, bool withText) {
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->hinst = t.hinst;
    // The message carries no buffer length, so the caller's buffer must hold 80 bytes: 79
    // characters and the terminator. For a callback tool the pointer is replaced by the marker and
    // the buffer is left alone.
    if (withText && ti->lpszText) {
        if (t.callback) ti->lpszText = LPSTR_TEXTCALLBACKA;
        else lstrcpynA(ti->lpszText, t.text.c_str(), 80);
    }
    if (ti->cbSize >= sizeof(TTTOOLINFOA)) ti->lParam = t.lParam;
}

// The text to show: the tool's own, or what TTN_GETDISPINFO answers from
// the window that owns the tool.
std::string TextFor(HWND tip, const Tool& t) {
    if (!t.callback) return t.text;
    NMTTDISPINFOA di{};
    // The owner may write into szText, point lpszText at its own string, or put a resource id
    // there together with hinst. Presetting the pointer makes the first way work without further
    // steps.
    di.lpszText = di.szText;
    di.uFlags = t.flags;
    di.lParam = t.lParam;
    di.hdr.hwndFrom = tip;
    di.hdr.idFrom = t.id;
    di.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
    if (!di.lpszText) return {};
    if (IS_INTRESOURCE(di.lpszText)) {
        char buf[512] = "";
        LoadStringA(di.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(di.lpszText)), buf, sizeof buf);
        return buf;
    }
    // The pointer may still refer to szText inside di, so the text is copied into the returned
    // string before di goes away.
    return di.lpszText;
}

void NotifyOwner(HWND tip, const Tool& t, UINT code) {
    NMHDR hdr{tip, t.id, code};
    SendMessageA(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr));
}

// Takes the tip down but keeps `current` and the leave timer. As Relay ignores moves within the
// current tool, a tip that was clicked away or timed out stays down until the mouse has left the
// tool.
void Pop(HWND tip, TipState* s) {
    KillTimer(tip, kShowTimer);
    KillTimer(tip, kPopTimer);
    if (s->shown) {
        // Cleared before the window is hidden and the owner told, so that a Pop reached from the
        // owner's handler does not send a second TTN_POP.
        s->shown = false;
        ShowWindow(tip, SW_HIDE);
        if (s->current >= 0 && s->current < static_cast<int>(s->tools.size()))
            NotifyOwner(tip, s->tools[static_cast<size_t>(s->current)], TTN_POP);
    }
}

void Leave(HWND tip, TipState* s) {
    // Pop comes first because it needs `current` to find the owner for TTN_POP.
    Pop(tip, s);
    KillTimer(tip, kLeaveTimer);
    s->current = -1;
}

void Show(HWND tip, TipState* s) {
    KillTimer(tip, kShowTimer);
    if (s->current < 0 || s->current >= static_cast<int>(s->tools.size())) return;
    // A copy, not a reference: the owner is sent messages below and may add or delete tools in
    // reply, which would move or free the element.
    const Tool t = s->tools[static_cast<size_t>(s->current)];
    std::string text = TextFor(tip, t);
    // Without text there is no tip. `current` stays set, so further moves inside the same tool do
    // not ask again.
    if (text.empty()) return;
    s->shownText = text;
    SetWindowTextA(tip, text.c_str());
    NotifyOwner(tip, t, TTN_SHOW);
    SIZE sz = TextExtent(s->font, text);
    POINT at;
    GetCursorPos(&at);
    // Puts the tip below the pointer: a cursor 32 pixels high gives an offset of 20. The 8 and 4
    // added to the size are twice the text offsets (4, 2) used in Paint, so a text of 60 by 13
    // gets a window of 68 by 17.
    at.y += GetSystemMetrics(SM_CYCURSOR) / 2 + 4;
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, sz.cx + 8, sz.cy + 4, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    s->shown = true;
    SetTimer(tip, kPopTimer, static_cast<UINT>(Autopop(s)), nullptr);
}

// Without TTS_ALWAYSTIP a tool counts only while its top-level window is the active one.
bool ActiveFor(HWND tip, const Tool& t) {
    if (GetWindowLongA(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
    HWND top = GetAncestor(t.hwnd, GA_ROOT);
    return top && GetActiveWindow() == top;
}

// The tool under a point given in the client coordinates of `hwnd`.
int HitTool(TipState* s, HWND hwnd, POINT p) {
    // The tools are tried in the order of the list, so the earlier one wins where rectangles
    // overlap. PtInRect leaves out the right and bottom edges: a rectangle from 0 to 10 covers 0
    // to 9.
    for (size_t i = 0; i < s->tools.size(); ++i) {
        const Tool& t = s->tools[i];
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd) return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Relay(HWND tip, TipState* s, const MSG& m) {
    switch (m.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        Pop(tip, s);
        return;
    case WM_MOUSEMOVE: break;
    default: return;
    }
    int hit = HitTool(s, m.hwnd, PointOf(m.lParam));
    // A tool that may not show is treated as no tool, so it takes the same way out as a mouse that
    // has left.
    if (hit >= 0 && (!s->active || !ActiveFor(tip, s->tools[static_cast<size_t>(hit)]))) hit = -1;
    if (hit == s->current) return;
    // Read before Pop clears it. Pop in turn runs before `current` changes, so that TTN_POP goes
    // to the owner of the old tool.
    bool wasShown = s->shown;
    Pop(tip, s);
    s->current = hit;
    if (hit < 0) {
        KillTimer(tip, kLeaveTimer);
        return;
    }
    // Going straight from a tool with its tip up to another uses the shorter reshow delay; coming
    // from empty ground uses the initial one.
    SetTimer(tip, kShowTimer, static_cast<UINT>(wasShown ? Reshow(s) : Initial(s)), nullptr);
    SetTimer(tip, kLeaveTimer, kLeaveCheckMs, nullptr);
}

// The mouse may leave the tool's window without another message to it.
void CheckLeave(HWND tip, TipState* s) {
    if (s->current < 0 || s->current >= static_cast<int>(s->tools.size())) {
        Leave(tip, s);
        return;
    }
    const Tool& t = s->tools[static_cast<size_t>(s->current)];
    POINT p;
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    HWND owner = (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd;
    // The tip itself under the pointer does not count as leaving, otherwise it would be hidden as
    // soon as it covered the mouse.
    if (under == tip) return;
    if (under != owner) {
        Leave(tip, s);
        return;
    }
    // A tool given by a rectangle can be left while the mouse stays in its window, so the point is
    // tested again in client coordinates.
    if (!(t.flags & TTF_IDISHWND)) {
        ScreenToClient(owner, &p);
        if (!PtInRect(&t.rect, p)) Leave(tip, s);
    }
}

LRESULT CALLBACK SubclassProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Both are read up front because WM_NCDESTROY removes the properties, yet that message must
    // still reach the original procedure at the end.
    auto orig = reinterpret_cast<WNDPROC>(GetPropA(h, kSubclassProp));
    auto tip = reinterpret_cast<HWND>(GetPropA(h, kSubclassTip));
    // The tip may be destroyed before the windows it subclassed, hence the IsWindow test.
    if (tip && IsWindow(tip) && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        // Time and screen point are left at zero, as Relay reads only the window, the message and
        // lParam.
        MSG m{h, msg, wParam, lParam, 0, {}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (msg == WM_NCDESTROY) {
        RemovePropA(h, kSubclassProp);
        RemovePropA(h, kSubclassTip);
        if (orig) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(orig));
    }
    return orig ? CallWindowProcA(orig, h, msg, wParam, lParam) : DefWindowProcA(h, msg, wParam, lParam);
}

void Subclass(HWND tip, HWND target) {
    // A second pass would store SubclassProc as its own original and make it call itself without
    // end. A window already marked therefore keeps its first tip.
    if (!target || GetPropA(target, kSubclassProp)) return;
    LONG_PTR orig = SetWindowLongPtrA(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
    SetPropA(target, kSubclassProp, reinterpret_cast<HANDLE>(orig));
    SetPropA(target, kSubclassTip, tip);
}

void Paint(HWND h, TipState* s) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT r;
    GetClientRect(h, &r);
    FillRect(dc, &r, SysBrush(COLOR_INFOBK));
    FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    HGDIOBJ old = SelectObject(dc, ControlFont(s->font));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    TextOutA(dc, 4, 2, s->shownText.c_str(), static_cast<int>(s->shownText.size()));
    SelectObject(dc, old);
    EndPaint(h, &ps);
}

LRESULT CALLBACK TipProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TipState* s = St(h);
    // Some messages, WM_GETMINMAXINFO for one, arrive before WM_NCCREATE has attached the state;
    // they go to the default procedure.
    if (!s && msg != WM_NCCREATE) return DefWindowProcA(h, msg, wParam, lParam);
    switch (msg) {
    case WM_NCCREATE: AttachState<TipState>(h); break;
    case WM_NCDESTROY: DetachState<TipState>(h); break;
    case WM_PAINT: Paint(h, s); return 0;
    case WM_SETFONT: s->font = reinterpret_cast<HFONT>(wParam); return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Lets the mouse through to the window beneath, so the tool goes on getting its moves even
    // where the tip covers it.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_TIMER:
        if (wParam == kShowTimer) Show(h, s);
        else if (wParam == kPopTimer) Pop(h, s);
        else if (wParam == kLeaveTimer) CheckLeave(h, s);
        return 0;
    case TTM_ACTIVATE:
        s->active = wParam != 0;
        if (!s->active) Leave(h, s);
        return 0;
    case TTM_SETDELAYTIME: {
        // The low word is read as signed, so 0xFFFF becomes -1 and brings back the derived delay.
        // With TTDT_AUTOMATIC a value of 300 sets 300, 60 and 3000.
        int v = static_cast<short>(LOWORD(lParam));
        switch (wParam) {
        case TTDT_AUTOMATIC:
            s->delayInitial = v;
            s->delayReshow = v < 0 ? -1 : v / 5;
            s->delayAutopop = v < 0 ? -1 : v * 10;
            break;
        case TTDT_INITIAL: s->delayInitial = v; break;
        case TTDT_RESHOW: s->delayReshow = v; break;
        case TTDT_AUTOPOP: s->delayAutopop = v; break;
        default: break;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        switch (wParam) {
        case TTDT_INITIAL: return Initial(s);
        case TTDT_RESHOW: return Reshow(s);
        case TTDT_AUTOPOP: return Autopop(s);
        default: return 0;
        }
    case TTM_ADDTOOLA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        if (!SizeOk(ti)) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        if (ti->cbSize >= sizeof(TTTOOLINFOA)) t.lParam = ti->lParam;
        SetText(t, ti->lpszText, ti->hinst);
        // Adding a known tool again replaces it in place, so the indexes, and with them `current`,
        // stay right.
        int at = Find(s, ti);
        if (at >= 0) s->tools[static_cast<size_t>(at)] = t;
        else s->tools.push_back(t);
        if (t.flags & TTF_SUBCLASS) Subclass(h, (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd);
        return TRUE;
    }
    case TTM_DELTOOLA: {
        int at = Find(s, reinterpret_cast<const TTTOOLINFOA*>(lParam));
        if (at < 0) return 0;
        // Leave must run while the tool is still in the list, for its TTN_POP. Deleting a tool
        // before the current one shifts the index: with current 3, deleting tool 1 makes it 2.
        if (at == s->current) Leave(h, s);
        else if (at < s->current) --s->current;
        s->tools.erase(s->tools.begin() + at);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int at = Find(s, ti);
        if (at >= 0) s->tools[static_cast<size_t>(at)].rect = ti->rect;
        return 0;
    }
    case TTM_GETTOOLINFOA:
    case TTM_GETCURRENTTOOLA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        // The current tool is reported only while its tip is up. With a null structure the answer
        // is just whether there is one.
        int at = msg == TTM_GETCURRENTTOOLA ? (s->shown ? s->current : -1) : Find(s, ti);
        if (!ti) return at >= 0;
        if (at < 0) return FALSE;
        Fill(s->tools[static_cast<size_t>(at)], ti, true);
        return TRUE;
    }
    case TTM_SETTOOLINFOA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int at = Find(s, ti);
        if (at < 0) return 0;
        Tool& t = s->tools[static_cast<size_t>(at)];
        // The window and the id are the key the tool was found by, so they stay as they are.
        t.flags = ti->uFlags;
        t.rect = ti->rect;
        SetText(t, ti->lpszText, ti->hinst);
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        auto* ti = reinterpret_cast<const TTTOOLINFOA*>(lParam);
        int at = Find(s, ti);
        if (at < 0) return 0;
        SetText(s->tools[static_cast<size_t>(at)], ti->lpszText, ti->hinst);
        // A tip that is up takes the new text at once; a hidden one picks it up in Show.
        if (s->shown && at == s->current) {
            s->shownText = TextFor(h, s->tools[static_cast<size_t>(at)]);
            SetWindowTextA(h, s->shownText.c_str());
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case TTM_GETTEXTA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        int at = Find(s, ti);
        if (at < 0 || !ti->lpszText) return 0;
        lstrcpynA(ti->lpszText, TextFor(h, s->tools[static_cast<size_t>(at)]).c_str(), 80);
        return 0;
    }
    case TTM_HITTESTA: {
        auto* hi = reinterpret_cast<TTHITTESTINFOA*>(lParam);
        if (!hi) return FALSE;
        int at = HitTool(s, hi->hwnd, hi->pt);
        if (at < 0) return FALSE;
        if (hi->ti.cbSize >= TTTOOLINFOA_V1_SIZE) Fill(s->tools[static_cast<size_t>(at)], &hi->ti, false);
        return TRUE;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s->tools.size());
    case TTM_ENUMTOOLSA: {
        auto* ti = reinterpret_cast<TTTOOLINFOA*>(lParam);
        if (wParam >= s->tools.size() || !ti) return FALSE;
        Fill(s->tools[wParam], ti, true);
        return TRUE;
    }
    case TTM_RELAYEVENT: {
        auto* m = reinterpret_cast<const MSG*>(lParam);
        if (m) Relay(h, s, *m);
        return 0;
    }
    case TTM_WINDOWFROMPOINT: {
        auto* p = reinterpret_cast<const POINT*>(lParam);
        return p ? reinterpret_cast<LRESULT>(WindowFromPoint(*p)) : 0;
    }
    case TTM_POP: Pop(h, s); return 0;
    case TTM_UPDATE:
        if (s->shown) InvalidateRect(h, nullptr, TRUE);
        return 0;
    default: break;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

// CS_GLOBALCLASS makes the class usable from other modules of the process. CS_SAVEBITS keeps the
// pixels under the tip, so that hiding it seldom makes the windows below repaint.
void RegisterToolTipClass() { RegisterControlClass(TOOLTIPS_CLASSA, TipProc, CS_GLOBALCLASS | CS_SAVEBITS); }

}  // namespace platform::comctl
