// The presenter, on X11. Damage reported by the window manager is collected
// and shown when the message loop would wait; desktop events are read when
// the display connection's descriptor wakes the loop, and turned into the
// input the window manager expects.
//
// It speaks to the X server through Xlib alone: a window's pixels go to
// its desktop window as plain images of the rows that changed, so no
// toolkit, renderer or second copy of the window's pixels is in the
// process.
#include <platform/present.h>

#include <platform/internal/gdi_support.h>
#include <platform/internal/loop.h>
#include <platform/internal/surface.h>
#include <platform/internal/user_internal.h>
#include <platform/win32.h>

#include "kernel/cp1252.h"
#include "present/keymap.h"
#include "present/selection.h"

// The typographic symbols of the program's code page have names of their own.
#define XK_PUBLISHING
#define XK_TECHNICAL
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <clocale>
#include <malloc.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

namespace platform::present {

namespace {

// Rows are compared with what the desktop window shows in pieces of this
// many pixels, so a change of a few cells sends a few cells' width.
constexpr int kPiece = 32;
// A frame scrolled when this many of its changed rows came from one offset;
// bands of fewer rows than this are sent rather than moved.
constexpr int kScrollRows = 16;
constexpr int kScrollBand = 4;

struct DesktopWindow {
    Window window = 0;
    XIC ic = nullptr;
    int width = 0;
    int height = 0;
    RECT placed{};
    std::string title;
    bool shown = false;
    // The desktop window's own pixels no longer match what it was last
    // given (first show, new size, exposed): the next show sends them all.
    bool whole = true;
    // A hash of each piece of each row, and of each whole row, as last
    // sent.
    std::vector<std::uint64_t> sent;
    std::vector<std::uint64_t> rows;
    // Sizes and places we asked for that the server has not confirmed yet:
    // their notices are our own, not the desktop's.
    std::vector<std::pair<int, int>> askedSizes, askedPlaces;
};

struct State {
    bool active = false;
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    // The server takes our pixels as they are (32-bit 0x00RRGGBB, our byte
    // order); otherwise each piece is converted.
    bool sameFormat = false;
    XIM im = nullptr;
    bool imTried = false;
    unsigned numLockMask = 0;
    Atom wmProtocols = 0, wmDelete = 0, motifHints = 0, netWmName = 0, netWmPid = 0, utf8 = 0;
    Window selectionWindow = 0;
    DesktopSelection selection;
    HWND focused = nullptr;
    int damageFd = -1;
    int damageId = 0;
    int desktopId = 0;
    // Frames are shown at most once an interval: changes that come sooner
    // wait for this one-shot timer.
    int frameFd = -1;
    int frameId = 0;
    bool frameArmed = false;
    // Once the windows have been still a moment after being drawn, memory
    // freed meanwhile (start-up, a burst of host output) goes back to the
    // system.
    int stillFd = -1;
    int stillId = 0;
    std::uint64_t lastFrameNs = 0;
    std::uint64_t lastAskNs = 0;
    std::map<HWND, DesktopWindow> windows;
    std::set<HWND> dirty;
    bool clipboardFromUs = false;
    bool importing = false;
    // The desktop connection belongs to the thread that started us; text
    // the program copies on another thread waits here for it.
    DWORD thread = 0;
    std::mutex offerLock;
    std::optional<std::string> pendingOffer;
    std::string lastDesktopText;
};

State& S() {
    static State* s = new State();
    return *s;
}

bool SwitchedOff() {
    const char* v = std::getenv("TARVIC_PRESENTER");
    if (!v) return false;
    return !strcasecmp(v, "off") || !strcmp(v, "0") || !strcasecmp(v, "no") || !strcasecmp(v, "false");
}

// The shortest time between two frames shown.
constexpr std::uint64_t kFrameNs = 16 * 1000 * 1000;
// How long an answer to whether the desktop's clipboard holds text serves.
constexpr std::uint64_t kAskNs = 100 * 1000 * 1000;
// How long a shown window may take to be mapped before it is given the
// keyboard.
constexpr int kMapMs = 500;
// How long windows stay unchanged before freed memory is given back, and
// how much must be free for that to be worth it.
constexpr long kStillNs = 250 * 1000 * 1000;
constexpr std::size_t kWorthReturning = 256 * 1024;

std::uint64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// Errors the server reports for requests about windows that went away
// meanwhile (or focus given a moment too soon) are no reason to end the
// program, which is what Xlib would otherwise do.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

HWND WindowOf(Window w) {
    for (auto& [hwnd, d] : S().windows)
        if (d.window == w) return hwnd;
    return nullptr;
}

void Destroy(DesktopWindow& d) {
    State& s = S();
    if (d.ic) XDestroyIC(d.ic);
    if (d.window) XDestroyWindow(s.display, d.window);
    d = DesktopWindow{};
}

// Code page 1252 text as UTF-8; `bareLf` makes CR LF line ends the
// desktop's LF.
std::string Cp1252ToUtf8(const std::string& text, bool bareLf) {
    if (!bareLf) return platform::kernel::Utf8FromAnsi(text);
    std::string lf;
    lf.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at)
        if (!(text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n')) lf.push_back(text[at]);
    return platform::kernel::Utf8FromAnsi(lf);
}

// A piece of a row, hashed: four lanes so the multiplies overlap. Equal
// pieces hash equal; a changed piece that hashes like the old one would
// stay unsent, which a 64-bit mix makes as good as impossible.
std::uint64_t HashPiece(const std::uint32_t* p, int pixels) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        for (int lane = 0; lane < 4; ++lane) {
            std::uint64_t w;
            std::memcpy(&w, p + i + lane * 2, sizeof w);
            h[lane] = ((h[lane] << 29 | h[lane] >> 35) ^ w) * k;
        }
    }
    for (; i < pixels; ++i) h[0] = ((h[0] << 29 | h[0] >> 35) ^ p[i]) * k;
    std::uint64_t x = h[0] ^ (h[1] * 3) ^ (h[2] * 5) ^ (h[3] * 7) ^ static_cast<std::uint64_t>(pixels);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    return x;
}

// A rectangle of the window's pixels to its desktop window.
void Put(const Surface& from, const DesktopWindow& d, int left, int top, int width, int height) {
    State& s = S();
    if (s.sameFormat) {
        XImage* image = XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(const_cast<std::uint32_t*>(from.pixels.data())),
                                     static_cast<unsigned>(from.width), static_cast<unsigned>(from.height), 32,
                                     from.stride * 4);
        if (!image) return;
        XPutImage(s.display, d.window, s.gc, image, left, top, left, top, static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
        image->data = nullptr;  // the pixels stay the surface's
        XDestroyImage(image);
        return;
    }
    // Another pixel layout: the piece goes through an image of the
    // server's own.
    XImage* image = XCreateImage(s.display, s.visual, static_cast<unsigned>(s.depth), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    if (!image->data) {
        XDestroyImage(image);
        return;
    }
    auto channel = [](std::uint32_t value, unsigned long mask) {
        if (!mask) return 0ul;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        int bits = 0;
        while ((mask >> (shift + bits)) & 1) ++bits;
        return (static_cast<unsigned long>(value >> (8 - std::min(bits, 8))) << shift) & mask;
    };
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = from.pixels.data() + static_cast<std::size_t>(top + y) * from.stride + left;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            XPutPixel(image, x, y,
                      channel((p >> 16) & 0xFF, s.visual->red_mask) | channel((p >> 8) & 0xFF, s.visual->green_mask) |
                          channel(p & 0xFF, s.visual->blue_mask));
        }
    }
    XPutImage(s.display, d.window, s.gc, image, 0, 0, left, top, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XDestroyImage(image);
}

// Where the window's rows moved to since the last frame (host output
// scrolling): the offset most rows that changed came from, found by rows
// that were unique in the last frame; 0 when the frame did not scroll.
int ScrollOffset(const std::vector<std::uint64_t>& was, const std::vector<std::uint64_t>& now) {
    const int h = static_cast<int>(now.size());
    // A caret's blink or a typed character changes a few rows: no scroll.
    int changed = 0;
    for (int y = 0; y < h; ++y) changed += now[y] != was[y];
    if (changed < kScrollRows) return 0;
    std::unordered_map<std::uint64_t, int> unique;
    for (int y = 0; y < h; ++y) {
        auto [it, fresh] = unique.emplace(was[y], y);
        if (!fresh) it->second = -1;
    }
    std::unordered_map<int, int> votes;
    int best = 0, bestVotes = 0;
    for (int y = 0; y < h; ++y) {
        if (now[y] == was[y]) continue;
        const auto it = unique.find(now[y]);
        if (it == unique.end() || it->second < 0) continue;
        const int offset = it->second - y;
        if (++votes[offset] > bestVotes) best = offset, bestVotes = votes[offset];
    }
    return bestVotes >= kScrollRows ? best : 0;
}

// Moves the bands of rows that the frame scrolled by `offset` within the
// desktop window itself, so only the rows that are new go to the server,
// and makes the record of what it shows follow.
void CopyScrolled(DesktopWindow& d, const std::vector<std::uint64_t>& now, int offset, int w, int pieces) {
    State& s = S();
    const int h = static_cast<int>(now.size());
    // Rows move up for a positive offset: bands go top to bottom, so no
    // band reads rows an earlier one wrote; the other way for negative.
    const int first = offset > 0 ? 0 : h - 1, end = offset > 0 ? h : -1, step = offset > 0 ? 1 : -1;
    auto takes = [&](int y) { return y + offset >= 0 && y + offset < h && now[y] == d.rows[y + offset]; };
    for (int y = first; y != end;) {
        if (!takes(y)) {
            y += step;
            continue;
        }
        int other = y;
        bool changes = false;
        while (other != end && takes(other)) {
            changes |= now[other] != d.rows[other];
            other += step;
        }
        const int top = std::min(y, other - step), rows = std::abs(other - y);
        if (changes && rows >= kScrollBand) {
            XCopyArea(s.display, d.window, d.window, s.gc, 0, top + offset, static_cast<unsigned>(w),
                      static_cast<unsigned>(rows), 0, top);
            for (int r = y; r != other; r += step) {
                std::copy_n(d.sent.begin() + static_cast<std::ptrdiff_t>(r + offset) * pieces, pieces,
                            d.sent.begin() + static_cast<std::ptrdiff_t>(r) * pieces);
                d.rows[r] = d.rows[r + offset];
            }
        }
        y = other;
    }
}

// Sends what differs between the window's pixels and what its desktop
// window was last sent: a burst that changed a few rows costs a few rows,
// not the window, and rows that only scrolled are moved by the server.
// `whole` sends everything (first show, new size, exposed).
void ShowChanged(const Surface& from, DesktopWindow& d, bool whole) {
    const int w = std::min(from.width, d.width), h = std::min(from.height, d.height);
    if (w <= 0 || h <= 0) return;
    const int pieces = (w + kPiece - 1) / kPiece;
    const std::size_t count = static_cast<std::size_t>(pieces) * h;
    if (d.sent.size() != count || d.rows.size() != static_cast<std::size_t>(h)) {
        d.sent.assign(count, 0);
        d.rows.assign(static_cast<std::size_t>(h), 0);
        whole = true;
    }
    // Whole rows first: a scroll is found from them, and rows that did not
    // change are not looked at again. Only changed rows are hashed a second
    // time, in pieces (keeping this frame's pieces instead would hold
    // another table the size of `sent` for each window).
    std::vector<std::uint64_t> now(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) now[y] = HashPiece(from.pixels.data() + static_cast<std::size_t>(y) * from.stride, w);
    if (!whole)
        if (const int offset = ScrollOffset(d.rows, now)) CopyScrolled(d, now, offset, w, pieces);
    int bandTop = -1, bandLeft = w, bandRight = 0;
    auto endBand = [&](int bottom) {
        if (bandTop >= 0) Put(from, d, bandLeft, bandTop, bandRight - bandLeft, bottom - bandTop);
        bandTop = -1, bandLeft = w, bandRight = 0;
    };
    for (int y = 0; y < h; ++y) {
        if (!whole && now[y] == d.rows[y]) {
            endBand(y);
            continue;
        }
        const std::uint32_t* row = from.pixels.data() + static_cast<std::size_t>(y) * from.stride;
        std::uint64_t* sent = d.sent.data() + static_cast<std::size_t>(y) * pieces;
        int first = -1, last = -1;
        for (int p = 0; p < pieces; ++p) {
            const int x = p * kPiece;
            const std::uint64_t hash = HashPiece(row + x, std::min(kPiece, w - x));
            if (whole || hash != sent[p]) {
                sent[p] = hash;
                if (first < 0) first = p;
                last = p;
            }
        }
        if (first < 0) {
            endBand(y);
            continue;
        }
        if (bandTop < 0) bandTop = y;
        bandLeft = std::min(bandLeft, first * kPiece);
        bandRight = std::max(bandRight, std::min(w, (last + 1) * kPiece));
    }
    endBand(h);
    d.rows = std::move(now);
}

// The input context of a window, made when it first needs one: opening the
// desktop's input method reads the locale's compose table, which a window
// that is never typed into has no need of.
XIC InputContext(DesktopWindow& d) {
    State& s = S();
    if (!s.imTried) {
        s.imTried = true;
        // The input method follows the user's locale, as other desktop
        // programs' do; the program's own locale is put back after.
        const char* was = std::setlocale(LC_CTYPE, nullptr);
        const std::string previous = was ? was : "C";
        if (std::setlocale(LC_CTYPE, "") && XSupportsLocale()) {
            XSetLocaleModifiers("");
            s.im = XOpenIM(s.display, nullptr, nullptr, nullptr);
        }
        std::setlocale(LC_CTYPE, previous.c_str());
    }
    if (!s.im || d.ic) return d.ic;
    d.ic = XCreateIC(s.im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, d.window,
                     XNFocusWindow, d.window, nullptr);
    if (d.ic && S().focused && S().windows[S().focused].window == d.window) XSetICFocus(d.ic);
    return d.ic;
}

// Waits until the server reports the desktop window mapped, leaving other
// events queued; a window manager may take a moment.
void WaitMapped(Window window) {
    State& s = S();
    const std::uint64_t end = NowNs() + static_cast<std::uint64_t>(kMapMs) * 1000000u;
    XEvent e;
    for (;;) {
        if (XCheckTypedWindowEvent(s.display, window, MapNotify, &e)) return;
        const std::uint64_t now = NowNs();
        if (now >= end) return;
        pollfd p{ConnectionNumber(s.display), POLLIN, 0};
        if (poll(&p, 1, static_cast<int>((end - now) / 1000000u) + 1) < 0 && errno != EINTR) return;
    }
}

// The window the program made active takes the desktop's keyboard, as a
// window manager would give it; `raise` also puts it on top.
// - A desktop window that had the keyboard went away (a dialog ended):
//   without a window manager nothing would get typed characters.
// - A window that is shown takes the keyboard. One that refuses the
//   activation gives it back at once, without raising the active window
//   over it.
void KeyboardToActive(HWND leaving, bool raise) {
    State& s = S();
    HWND active = GetActiveWindow();
    if (active == nullptr || active == leaving) return;
    auto it = s.windows.find(active);
    if (it == s.windows.end() || !it->second.window || !it->second.shown) return;
    if (raise) XRaiseWindow(s.display, it->second.window);
    XSetInputFocus(s.display, it->second.window, RevertToParent, CurrentTime);
}

// Windows that a click does not activate (menus, drop-down lists, tool
// tips answer MA_NOACTIVATE) are not made active by the desktop's focus
// either.
bool RefusesActivation(HWND hwnd) {
    const LRESULT r = SendMessageA(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                                   MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    return r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT;
}

void SetTitle(const DesktopWindow& d, const std::string& utf8, const std::string& cp1252) {
    State& s = S();
    // The legacy name is Latin-1; desktops read the UTF-8 one first.
    std::string latin1;
    for (char c : cp1252) latin1.push_back((static_cast<unsigned char>(c) & 0xE0) == 0x80 ? '?' : c);
    XStoreName(s.display, d.window, latin1.c_str());
    XChangeProperty(s.display, d.window, s.netWmName, s.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
}

Window CreateDesktopWindow(const RECT& r, int width, int height) {
    State& s = S();
    XSetWindowAttributes a{};
    // No background: the server leaves the window's pixels to us, so a
    // show or an exposure does not flash the window clear first.
    a.background_pixmap = None;
    a.bit_gravity = NorthWestGravity;
    a.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                   PointerMotionMask | StructureNotifyMask | FocusChangeMask;
    const Window w = XCreateWindow(s.display, s.root, r.left, r.top, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, s.depth, InputOutput, s.visual,
                                   CWBackPixmap | CWBitGravity | CWEventMask, &a);
    if (!w) return 0;
    XSetWMProtocols(s.display, w, &s.wmDelete, 1);
    // The window draws its own frame and caption: the desktop's are off.
    const long motif[5] = {2 /* decorations given */, 0, 0 /* none */, 0, 0};
    XChangeProperty(s.display, w, s.motifHints, s.motifHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    XSizeHints size{};
    size.flags = USPosition | PPosition;
    size.x = r.left;
    size.y = r.top;
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XClassHint cls{};
    std::string name = program_invocation_short_name ? program_invocation_short_name : "tarvic";
    cls.res_name = name.data();
    cls.res_class = name.data();
    XSetWMProperties(s.display, w, nullptr, nullptr, nullptr, 0, &size, &hints, &cls);
    const long pid = getpid();
    XChangeProperty(s.display, w, s.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    return w;
}

void Show(HWND hwnd) {
    State& s = S();
    DesktopWindow& d = s.windows[hwnd];
    const bool hadKeyboard = d.window != 0 && s.focused == hwnd;
    if (!IsWindow(hwnd)) {
        Destroy(d);
        s.windows.erase(hwnd);
        if (s.focused == hwnd) s.focused = nullptr;
        if (hadKeyboard) KeyboardToActive(hwnd, true);
        return;
    }
    bool visible = IsWindowVisible(hwnd) && !IsIconic(hwnd);
    auto surface = GetWindowSurface(hwnd);
    if (!visible || !surface || surface->width <= 0 || surface->height <= 0) {
        if (d.window && d.shown) XUnmapWindow(s.display, d.window);
        d.shown = false;
        if (hadKeyboard) KeyboardToActive(hwnd, true);
        return;
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    char title[256] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    // Titles are code page 1252; the desktop wants UTF-8.
    const std::string utf8 = Cp1252ToUtf8(title, false);
    if (!d.window) {
        d.window = CreateDesktopWindow(r, surface->width, surface->height);
        if (!d.window) return;
        SetTitle(d, utf8, title);
        d.title = utf8;
        d.placed = r;
        d.width = surface->width;
        d.height = surface->height;
        d.whole = true;
    }
    if (d.title != utf8) {
        SetTitle(d, utf8, title);
        d.title = utf8;
    }
    const bool moved = r.left != d.placed.left || r.top != d.placed.top;
    const bool resized = surface->width != d.width || surface->height != d.height;
    if (moved) d.askedPlaces.emplace_back(r.left, r.top);
    if (resized) {
        d.askedSizes.emplace_back(surface->width, surface->height);
        d.width = surface->width;
        d.height = surface->height;
        d.whole = true;
    }
    if (moved && resized)
        XMoveResizeWindow(s.display, d.window, r.left, r.top, static_cast<unsigned>(d.width),
                          static_cast<unsigned>(d.height));
    else if (moved)
        XMoveWindow(s.display, d.window, r.left, r.top);
    else if (resized)
        XResizeWindow(s.display, d.window, static_cast<unsigned>(d.width), static_cast<unsigned>(d.height));
    d.placed = r;
    if (!d.shown) {
        // An unmapped window keeps no pixels: the picture goes once the
        // server has mapped it.
        XMapRaised(s.display, d.window);
        d.shown = true;
        d.whole = true;
        WaitMapped(d.window);
        if (RefusesActivation(hwnd)) KeyboardToActive(hwnd, false);
        else XSetInputFocus(s.display, d.window, RevertToParent, CurrentTime);
    }
    ShowChanged(*surface, d, d.whole);
    d.whole = false;
}

void OnSurfaceChanged(HWND top) {
    State& s = S();
    if (!s.active) return;
    bool first = s.dirty.empty();
    s.dirty.insert(top);
    if (first && s.damageFd >= 0) {
        std::uint64_t one = 1;
        (void)!write(s.damageFd, &one, sizeof one);
    }
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{r.left + x, r.top + y};
}

// Code page 1252 text of the platform clipboard, when it holds text.
bool PlatformText(std::string& out) {
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(nullptr)) return false;
    HANDLE h = GetClipboardData(CF_TEXT);
    const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
    if (p) out = p;
    if (h) GlobalUnlock(h);
    CloseClipboard();
    return p != nullptr;
}

// The desktop's text, read on the presenter's thread.
bool DesktopText(std::string& utf8) {
    State& s = S();
    s.importing = true;
    const bool read = s.selection.Read(utf8);
    s.importing = false;
    return read;
}

void OfferPending() {
    State& s = S();
    std::optional<std::string> offer;
    {
        std::lock_guard lock(s.offerLock);
        offer.swap(s.pendingOffer);
    }
    if (offer) s.selection.Offer(*offer, CurrentTime);
}

void ClipboardChanged() {
    State& s = S();
    if (!s.active || s.clipboardFromUs) return;
    std::string text;
    // The program's copy is the newest: no desktop text may come in
    // while it is read.
    const bool wasImporting = s.importing;
    s.importing = true;
    const bool isText = PlatformText(text);
    s.importing = wasImporting;
    const bool onOurThread = GetCurrentThreadId() == s.thread;
    if (!isText) {
        // The program's newer non-text contents win over desktop text that
        // was there before them: that text counts as seen.
        if (onOurThread && !wasImporting) {
            std::string old;
            if (DesktopText(old)) s.lastDesktopText = old;
        }
        return;
    }
    const std::string utf8 = Cp1252ToUtf8(text, true);
    s.lastDesktopText = utf8;
    {
        std::lock_guard lock(s.offerLock);
        s.pendingOffer = utf8;
    }
    if (onOurThread) {
        OfferPending();
    } else if (s.damageFd >= 0) {
        std::uint64_t one = 1;
        (void)!write(s.damageFd, &one, sizeof one);
    }
}

// Desktop text becomes the platform clipboard's when the desktop's changed
// while we were not looking: checked when a window gains focus and before
// the clipboard is opened or asked for text. While we own the selection
// the desktop hands back what we gave it, which is already ours.
void ImportClipboard() {
    State& s = S();
    if (!s.active || s.importing || GetCurrentThreadId() != s.thread) return;
    OfferPending();
    std::string utf8;
    if (!DesktopText(utf8)) return;
    if (utf8.empty() || utf8 == s.lastDesktopText) return;
    s.lastDesktopText = utf8;
    // The program's lines end in CR LF.
    std::string cp;
    for (const char c : platform::kernel::AnsiFromUtf8(utf8)) {
        if (c == '\n' && (cp.empty() || cp.back() != '\r')) cp.push_back('\r');
        cp.push_back(c);
    }
    s.importing = true;
    const bool opened = OpenClipboard(nullptr);
    s.importing = false;
    if (!opened) return;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, cp.size() + 1);
    if (h) {
        char* p = static_cast<char*>(GlobalLock(h));
        std::memcpy(p, cp.c_str(), cp.size() + 1);
        GlobalUnlock(h);
        EmptyClipboard();
        s.clipboardFromUs = true;
        if (!SetClipboardData(CF_TEXT, h)) GlobalFree(h);
    }
    CloseClipboard();
    s.clipboardFromUs = false;
}

// The modifier bit the layout gives Num Lock.
unsigned NumLockMask(Display* display) {
    unsigned mask = 0;
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map) return 0;
    for (int m = 0; m < 8; ++m)
        for (int k = 0; k < map->max_keypermod; ++k)
            if (numLock && map->modifiermap[m * map->max_keypermod + k] == numLock) mask |= 1u << m;
    XFreeModifiermap(map);
    return mask;
}

// The lock keys' toggles follow the desktop's: at the start and whenever a
// window gains the focus (the desktop may have changed them meanwhile).
void AdoptDesktopLocks() {
    State& s = S();
    XkbStateRec state{};
    if (XkbGetState(s.display, XkbUseCoreKbd, &state) != Success) return;
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return;
    const auto set = [&](int vk, bool on) { keys[vk] = static_cast<BYTE>((keys[vk] & ~1) | (on ? 1 : 0)); };
    set(VK_NUMLOCK, s.numLockMask && (state.locked_mods & s.numLockMask) != 0);
    set(VK_CAPITAL, (state.locked_mods & LockMask) != 0);
    SetKeyboardState(keys);
}

// Unicode of the symbol a key typed; 0 for keys that type nothing.
std::uint32_t KeysymToUnicode(KeySym sym) {
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<std::uint32_t>(sym);
    if ((sym & 0xFF000000) == 0x01000000) return static_cast<std::uint32_t>(sym & 0x00FFFFFF);
    // The symbols of the program's code page that have older names.
    static constexpr struct {
        KeySym sym;
        std::uint16_t ucs;
    } kNamed[] = {{XK_EuroSign, 0x20AC}, {XK_Scaron, 0x0160}, {XK_scaron, 0x0161}, {XK_Zcaron, 0x017D},
                  {XK_zcaron, 0x017E}, {XK_OE, 0x0152}, {XK_oe, 0x0153}, {XK_Ydiaeresis, 0x0178},
                  {XK_function, 0x0192}, {XK_singlelowquotemark, 0x201A}, {XK_doublelowquotemark, 0x201E},
                  {XK_ellipsis, 0x2026}, {XK_dagger, 0x2020}, {XK_doubledagger, 0x2021}, {XK_permille, 0x2030},
                  {XK_leftsinglequotemark, 0x2018}, {XK_rightsinglequotemark, 0x2019},
                  {XK_leftdoublequotemark, 0x201C}, {XK_rightdoublequotemark, 0x201D},
                  {XK_enfilledcircbullet, 0x2022}, {XK_endash, 0x2013}, {XK_emdash, 0x2014},
                  {XK_trademark, 0x2122}};
    for (const auto& n : kNamed)
        if (n.sym == sym) return n.ucs;
    return 0;
}

// A key that the input method or the keyboard mapping made into text.
void TypedText(DesktopWindow& d, XKeyEvent& key) {
    // The desktop's layout makes the characters. Alt combinations other
    // than AltGr are the system's (menus), made from the key.
    const bool level3 = (key.state & Mod5Mask) != 0 || XkbGroupForCoreState(key.state) != 0;
    if ((key.state & Mod1Mask) && !(key.state & ControlMask) && !level3) return;
    // The characters typed, in the program's code page; those it lacks
    // are left out.
    std::string typed;
    char buffer[64];
    KeySym sym = NoSymbol;
    if (d.ic) {
        Status status = 0;
        int n = Xutf8LookupString(d.ic, &key, buffer, sizeof buffer, &sym, &status);
        std::string text;
        if (status == XBufferOverflow) {
            std::vector<char> big(static_cast<std::size_t>(n) + 1);
            n = Xutf8LookupString(d.ic, &key, big.data(), n + 1, &sym, &status);
            if (status == XLookupChars || status == XLookupBoth) text.assign(big.data(), static_cast<size_t>(n));
        } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, static_cast<size_t>(n));
        }
        // One character at a time: one the code page lacks is dropped, not
        // typed as the '?' a whole string's conversion would put for it.
        for (size_t i = 0; i < text.size();) {
            size_t length = 1;
            while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
                ++length;
            bool exact = false;
            const std::string c = platform::kernel::AnsiFromUtf8(std::string_view(text).substr(i, length), &exact);
            if (exact) typed += c;
            i += length;
        }
    } else {
        // Without an input method: the key's symbol, unless the mapping
        // made a control code of it.
        const int n = XLookupString(&key, buffer, sizeof buffer, &sym, nullptr);
        if (!(n == 1 && static_cast<unsigned char>(buffer[0]) < 0x20))
            if (const int c = platform::kernel::AnsiOfUnicode(KeysymToUnicode(sym)); c > 0)
                typed.push_back(static_cast<char>(c));
    }
    // Control codes are the system's, made from the key itself.
    for (const char c : typed)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) platform::user::InjectChar(static_cast<BYTE>(c));
}

void HandleKey(XKeyEvent& key, bool down) {
    State& s = S();
    HWND h = WindowOf(key.window);
    if (!h) return;
    DesktopWindow& d = s.windows[h];
    // An input method hands back what it composed as a key of no code.
    if (key.keycode >= 8) {
        unsigned code = key.keycode - 8;
        const KeySym sym = XkbKeycodeToKeysym(s.display, static_cast<KeyCode>(key.keycode),
                                              XkbGroupForCoreState(key.state), 0);
        // A layout's AltGr on a key other than right Alt is right Alt, as
        // a keyboard with that layout has it.
        const bool altGrSym = sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch;
        if (altGrSym) code = KEY_RIGHTALT;
        platform::present::KeyEvent events[2];
        const int n = DesktopKeyEvents(code, down, (key.state & s.numLockMask) != 0 && s.numLockMask != 0,
                                       code == KEY_RIGHTALT && altGrSym, events);
        for (int i = 0; i < n; ++i)
            platform::user::InjectKey(events[i].vk, events[i].down, events[i].scan, events[i].extended);
    }
    if (down) TypedText(d, key);
}

// A notice of the desktop window's size or place: the desktop's own change
// is offered to the window, and one that keeps its size or place gets its
// desktop window put back.
void HandleConfigure(HWND h, const XConfigureEvent& c) {
    State& s = S();
    DesktopWindow& d = s.windows[h];
    int x = c.x, y = c.y;
    if (!c.send_event) {
        // A real notice is relative to the parent, which a window manager
        // may have put between us and the root.
        Window child;
        XTranslateCoordinates(s.display, d.window, s.root, 0, 0, &x, &y, &child);
    }
    auto ours = [](std::vector<std::pair<int, int>>& asked, std::pair<int, int> now) {
        // A window manager may have changed a request: those never match,
        // and only the latest few are kept.
        if (asked.size() > 8) asked.erase(asked.begin(), asked.end() - 8);
        auto it = std::find(asked.begin(), asked.end(), now);
        if (it == asked.end()) return false;
        asked.erase(asked.begin(), it + 1);
        return true;
    };
    const bool sizeOurs = ours(d.askedSizes, {c.width, c.height});
    const bool placeOurs = ours(d.askedPlaces, {x, y});
    RECT r{};
    GetWindowRect(h, &r);
    if (!sizeOurs && (c.width != r.right - r.left || c.height != r.bottom - r.top)) {
        // The desktop window's pixels are sent anew at its new size.
        d.whole = true;
        OnSurfaceChanged(h);
        SetWindowPos(h, nullptr, 0, 0, c.width, c.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(h, &r);
        // A window that kept its size (it limits its own size, as dialogs
        // of fixed size do) gets its desktop window put back to it.
        if (c.width != r.right - r.left || c.height != r.bottom - r.top) {
            d.askedSizes.emplace_back(r.right - r.left, r.bottom - r.top);
            XResizeWindow(s.display, d.window, static_cast<unsigned>(r.right - r.left),
                          static_cast<unsigned>(r.bottom - r.top));
        }
    }
    if (!placeOurs && (x != r.left || y != r.top)) {
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        GetWindowRect(h, &r);
        if (x != r.left || y != r.top) {
            d.askedPlaces.emplace_back(r.left, r.top);
            XMoveWindow(s.display, d.window, r.left, r.top);
        }
        d.placed = r;
    }
}

void HandleEvent(XEvent& e) {
    using namespace platform::user;
    State& s = S();
    if (s.selection.Handle(e)) return;
    switch (e.type) {
        case MotionNotify: {
            if (HWND h = WindowOf(e.xmotion.window)) InjectMouseMove(ScreenPoint(h, e.xmotion.x, e.xmotion.y));
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            HWND h = WindowOf(e.xbutton.window);
            if (!h) break;
            const unsigned b = e.xbutton.button;
            if (b == Button4 || b == Button5) {
                if (e.type != ButtonPress) break;
                HWND target = GetFocus();
                if (!target) target = h;
                PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(b == Button4 ? 120 : -120)),
                            MAKELPARAM(e.xbutton.x_root, e.xbutton.y_root));
                break;
            }
            const int button = b == Button1 ? 0 : b == Button3 ? 1 : b == Button2 ? 2 : -1;
            if (button < 0) break;
            const POINT p = ScreenPoint(h, e.xbutton.x, e.xbutton.y);
            InjectMouseMove(p);
            InjectMouseButton(button, e.type == ButtonPress, p);
            break;
        }
        case KeyPress: HandleKey(e.xkey, true); break;
        case KeyRelease: HandleKey(e.xkey, false); break;
        case FocusIn: {
            // Focus moved for a grab elsewhere (a desktop hot key), or to
            // follow the pointer, is not the window's.
            if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
            if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
            HWND h = WindowOf(e.xfocus.window);
            if (!h) break;
            s.focused = h;
            if (XIC ic = s.windows[h].ic) XSetICFocus(ic);
            if (RefusesActivation(h)) {
                KeyboardToActive(h, false);
                break;
            }
            ImportClipboard();
            AdoptDesktopLocks();
            if (GetActiveWindow() != h) SetActiveWindow(h);
            break;
        }
        case FocusOut: {
            if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
            if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
            HWND h = WindowOf(e.xfocus.window);
            if (!h) break;
            if (XIC ic = s.windows[h].ic) XUnsetICFocus(ic);
            if (s.focused == h) s.focused = nullptr;
            break;
        }
        case GraphicsExpose: {
            // A band moved from a part of the window the server did not
            // have: all of it goes again.
            HWND h = WindowOf(e.xgraphicsexpose.drawable);
            if (!h) break;
            s.windows[h].whole = true;
            OnSurfaceChanged(h);
            break;
        }
        case Expose: {
            // The desktop lost the window's picture: all of it goes again.
            HWND h = WindowOf(e.xexpose.window);
            if (!h) break;
            s.windows[h].whole = true;
            OnSurfaceChanged(h);
            break;
        }
        case ConfigureNotify:
            if (HWND h = WindowOf(e.xconfigure.window)) HandleConfigure(h, e.xconfigure);
            break;
        case ClientMessage:
            if (e.xclient.message_type == s.wmProtocols && static_cast<Atom>(e.xclient.data.l[0]) == s.wmDelete)
                if (HWND h = WindowOf(e.xclient.window)) PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(&e.xmapping);
            s.numLockMask = NumLockMask(s.display);
            break;
        default: break;
    }
}

// Whether the clipboard holds text: reading the desktop's is a round trip to
// it (several), and a program asks on every idle pass (its commands' enable
// state), so while host output streams in it would wait on the desktop
// between every two reads. One answer serves the questions of a moment;
// opening the clipboard and gaining the focus always read it.
void AskClipboard() {
    State& s = S();
    const std::uint64_t now = NowNs();
    if (s.lastAskNs && now - s.lastAskNs < kAskNs) return;
    s.lastAskNs = now;
    ImportClipboard();
}

const platform::user::ClipboardBridge kClipboard{&ClipboardChanged, &ImportClipboard, &AskClipboard};

// Whether the server takes the surface's pixels as they are.
bool SameFormat(Display* display, Visual* visual, int depth) {
    if (depth != 24 || visual->c_class != TrueColor || visual->red_mask != 0xFF0000 ||
        visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    const std::uint16_t probe = 1;
    const bool littleEndian = *reinterpret_cast<const std::uint8_t*>(&probe) == 1;
    if ((ImageByteOrder(display) == LSBFirst) != littleEndian) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool ok = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == 24) ok = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return ok;
}

}  // namespace

bool Start() {
    State& s = S();
    if (s.active) return true;
    if (SwitchedOff() || !std::getenv("DISPLAY")) return false;
    // The windows to come draw text: the system's fonts are looked up
    // meanwhile.
    platform::gdi::PrepareSystemFonts();
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XSetErrorHandler(&IgnoreError);
    s.display = display;
    const int screen = DefaultScreen(display);
    s.root = RootWindow(display, screen);
    s.visual = DefaultVisual(display, screen);
    s.depth = DefaultDepth(display, screen);
    s.sameFormat = SameFormat(display, s.visual, s.depth);
    s.gc = XCreateGC(display, s.root, 0, nullptr);
    const char* names[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "_MOTIF_WM_HINTS", "_NET_WM_NAME", "_NET_WM_PID",
                           "UTF8_STRING"};
    Atom atoms[6] = {};
    XInternAtoms(display, const_cast<char**>(names), 6, False, atoms);
    s.wmProtocols = atoms[0], s.wmDelete = atoms[1], s.motifHints = atoms[2], s.netWmName = atoms[3],
    s.netWmPid = atoms[4], s.utf8 = atoms[5];
    // A held key repeats as presses alone, as a Windows keyboard reports it.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    s.numLockMask = NumLockMask(display);
    XSetWindowAttributes a{};
    a.event_mask = PropertyChangeMask;
    s.selectionWindow = XCreateWindow(display, s.root, -1, -1, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                                      CWEventMask, &a);
    s.selection.Attach(display, s.selectionWindow);
    platform::user::SetScreenSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    s.desktopId = loop::RegisterFd(ConnectionNumber(display), POLLIN, [](int, short) { Pump(); });
    s.damageFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.damageId = loop::RegisterFd(s.damageFd, POLLIN, [](int fd, short) {
        std::uint64_t n;
        (void)!read(fd, &n, sizeof n);
        OfferPending();
        Flush();
    });
    s.frameFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (s.frameFd >= 0)
        s.frameId = loop::RegisterFd(s.frameFd, POLLIN, [](int fd, short) {
            std::uint64_t n;
            (void)!read(fd, &n, sizeof n);
            S().frameArmed = false;
            Flush();
        });
    s.stillFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (s.stillFd >= 0)
        s.stillId = loop::RegisterFd(s.stillFd, POLLIN, [](int fd, short) {
            std::uint64_t n;
            (void)!read(fd, &n, sizeof n);
            if (mallinfo2().fordblks >= kWorthReturning) malloc_trim(0);
        });
    s.active = true;
    s.thread = GetCurrentThreadId();
    SetSurfaceObserver(&OnSurfaceChanged);
    platform::user::SetClipboardBridge(&kClipboard);
    platform::user::SetKeyboardLayout(platform::user::KeyboardLayout::Desktop);
    AdoptDesktopLocks();
    // Windows shown before the presenter started appear too.
    EnumWindows([](HWND h, LPARAM) {
        OnSurfaceChanged(h);
        return TRUE;
    }, 0);
    return true;
}

void Stop() {
    State& s = S();
    if (!s.active) return;
    SetSurfaceObserver(nullptr);
    platform::user::SetClipboardBridge(nullptr);
    platform::user::SetKeyboardLayout(platform::user::KeyboardLayout::Us);
    for (auto& [hwnd, d] : s.windows) Destroy(d);
    s.windows.clear();
    s.dirty.clear();
    s.focused = nullptr;
    for (int* id : {&s.damageId, &s.desktopId, &s.frameId, &s.stillId})
        if (*id) {
            loop::UnregisterFd(*id);
            *id = 0;
        }
    if (s.damageFd >= 0) close(s.damageFd);
    if (s.frameFd >= 0) close(s.frameFd);
    if (s.stillFd >= 0) close(s.stillFd);
    s.damageFd = s.frameFd = s.stillFd = -1;
    s.frameArmed = false;
    s.lastAskNs = 0;
    s.selection.Detach();
    if (s.im) XCloseIM(s.im);
    s.im = nullptr;
    s.imTried = false;
    if (s.gc) XFreeGC(s.display, s.gc);
    s.gc = nullptr;
    XDestroyWindow(s.display, s.selectionWindow);
    s.selectionWindow = 0;
    XCloseDisplay(s.display);
    s.display = nullptr;
    {
        std::lock_guard lock(s.offerLock);
        s.pendingOffer.reset();
    }
    s.active = false;
}

bool Active() { return S().active; }

void Flush() {
    State& s = S();
    if (!s.active) return;
    // While the program keeps drawing (host output streaming in) a frame is
    // shown at most once an interval; what comes sooner waits for the frame
    // timer, so the last change is on screen an interval after the burst at
    // the latest. A change after a pause shows at once.
    const std::uint64_t now = NowNs();
    if (s.frameFd >= 0 && now - s.lastFrameNs < kFrameNs) {
        if (!s.frameArmed) {
            itimerspec spec{};
            const std::uint64_t wait = kFrameNs - (now - s.lastFrameNs);
            spec.it_value.tv_sec = static_cast<time_t>(wait / 1000000000u);
            spec.it_value.tv_nsec = static_cast<long>(wait % 1000000000u);
            if (timerfd_settime(s.frameFd, 0, &spec, nullptr) == 0) s.frameArmed = true;
        }
        if (s.frameArmed) {
            Pump();
            return;
        }
    }
    s.lastFrameNs = now;
    // Windows that draw lazily draw what they owe before they are shown.
    for (HWND h : std::vector<HWND>(s.dirty.begin(), s.dirty.end()))
        if (IsWindow(h)) ReadingSurface(h);
    std::set<HWND> dirty;
    dirty.swap(s.dirty);
    // Windows that are gone are noticed here as well.
    for (auto& [hwnd, d] : s.windows)
        if (!IsWindow(hwnd)) dirty.insert(hwnd);
    for (HWND h : dirty) Show(h);
    if (!dirty.empty() && s.stillFd >= 0) {
        itimerspec spec{};
        spec.it_value.tv_nsec = kStillNs;
        timerfd_settime(s.stillFd, 0, &spec, nullptr);
    }
    Pump();
}

void Pump() {
    State& s = S();
    if (!s.active) return;
    // Reading with XPending also sends what waits to be sent.
    while (XPending(s.display)) {
        XEvent e;
        XNextEvent(s.display, &e);
        // A key of a window that was never typed into brings its input
        // context first, so the input method sees the key.
        if (e.type == KeyPress)
            if (HWND h = WindowOf(e.xkey.window)) InputContext(s.windows[h]);
        if (XFilterEvent(&e, None)) continue;
        HandleEvent(e);
    }
}

unsigned long DesktopWindowId(HWND hwnd) {
    State& s = S();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || !it->second.window) return 0;
    return static_cast<unsigned long>(it->second.window);
}

}  // namespace platform::present
