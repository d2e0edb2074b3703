// The presenter. Damage reported by the window manager is collected and
// shown when the message loop would wait; desktop events are read when the
// desktop connection's descriptor (or, where there is none, a short timer)
// wakes the loop, and turned into the input the window manager expects.
#include <platform/present.h>

#include <platform/internal/loop.h>
#include <platform/internal/surface.h>
#include <platform/internal/user_internal.h>
#include <platform/win32.h>

#include "present/keymap.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace platform::present {

namespace {

struct DesktopWindow {
    SDL_Window* window = nullptr;
    int width = 0;
    int height = 0;
    RECT placed{};
    std::string title;
    bool shown = false;
    // The desktop window's own pixels no longer match what it was last
    // given (first show, new size, exposed): the next show sends them all.
    bool whole = true;
};

struct State {
    bool active = false;
    int damageFd = -1;
    int damageId = 0;
    int desktopFd = -1;
    int desktopId = 0;
    int timerFd = -1;
    int timerId = 0;
    // Frames are shown at most once an interval: changes that come sooner
    // wait for this one-shot timer.
    int frameFd = -1;
    int frameId = 0;
    bool frameArmed = false;
    std::uint64_t lastFrameNs = 0;
    std::uint64_t lastAskNs = 0;
    std::map<HWND, DesktopWindow> windows;
    std::set<HWND> dirty;
    bool clipboardFromUs = false;
    bool importing = false;
    // The desktop connection belongs to the thread that started us.
    DWORD thread = 0;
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

// The user's bus where the bus library looks when the environment names
// none.
bool SessionBusInRuntimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (!dir || !*dir) return false;
    struct stat st {};
    return ::stat((std::string(dir) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// The shortest time between two frames shown.
constexpr std::uint64_t kFrameNs = 16 * 1000 * 1000;
// How long an answer to whether the desktop's clipboard holds text serves.
constexpr std::uint64_t kAskNs = 100 * 1000 * 1000;

std::uint64_t NowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

HWND WindowOf(Uint32 sdlId) {
    SDL_Window* w = SDL_GetWindowFromID(sdlId);
    for (auto& [hwnd, d] : S().windows)
        if (d.window == w) return hwnd;
    return nullptr;
}

void Destroy(DesktopWindow& d) {
    if (d.window) SDL_DestroyWindow(d.window);
    d = DesktopWindow{};
}

void WatchDesktop(SDL_Window* window) {
    State& s = S();
    if (s.desktopId || s.timerId) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        s.desktopFd = ConnectionNumber(info.info.x11.display);
        s.desktopId = loop::RegisterFd(s.desktopFd, POLLIN, [](int, short) { Pump(); });
        return;
    }
    // No descriptor to watch: look for events every 15 ms.
    s.timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (s.timerFd < 0) return;
    itimerspec spec{};
    spec.it_interval.tv_nsec = 15 * 1000 * 1000;
    spec.it_value.tv_nsec = 15 * 1000 * 1000;
    timerfd_settime(s.timerFd, 0, &spec, nullptr);
    s.timerId = loop::RegisterFd(s.timerFd, POLLIN, [](int fd, short) {
        std::uint64_t n;
        (void)!read(fd, &n, sizeof n);
        Pump();
    });
}

// Copies what differs between the window's pixels and the desktop window's
// surface into the latter and sends just those rectangles: a burst that
// changed a few rows costs a few rows, not the window. The surface is the
// desktop's own image (a shared-memory image on X11) and holds what was
// last sent, so it is the reference. `whole` sends everything (first show,
// new size, exposed). False when nothing could be sent.
bool ShowChanged(const Surface& from, SDL_Window* window, bool whole) {
    SDL_Surface* to = SDL_GetWindowSurface(window);
    if (!to) return false;
    const int w = std::min(from.width, to->w), h = std::min(from.height, to->h);
    if (w <= 0 || h <= 0) return false;
    if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) != 0) return false;
    const auto* src = from.pixels.data();
    auto* dst = static_cast<std::uint8_t*>(to->pixels);
    const std::size_t srcPitch = static_cast<std::size_t>(from.stride) * 4;
    std::vector<SDL_Rect> rects;
    if (to->format->format != SDL_PIXELFORMAT_RGB888) {
        // Another pixel layout: converted whole, as there is nothing to
        // compare against cheaply.
        SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, src, static_cast<int>(srcPitch), to->format->format, dst,
                          to->pitch);
        rects.push_back(SDL_Rect{0, 0, w, h});
    } else {
        const std::size_t rowBytes = static_cast<std::size_t>(w) * 4;
        int bandTop = -1, bandLeft = w, bandRight = 0;
        auto endBand = [&](int bottom) {
            if (bandTop >= 0) rects.push_back(SDL_Rect{bandLeft, bandTop, bandRight - bandLeft, bottom - bandTop});
            bandTop = -1, bandLeft = w, bandRight = 0;
        };
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* a = src + static_cast<std::size_t>(y) * from.stride;
            auto* b = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * to->pitch);
            if (!whole && std::memcmp(a, b, rowBytes) == 0) {
                endBand(y);
                continue;
            }
            int left = 0, right = w;
            if (!whole) {
                while (a[left] == b[left]) ++left;
                while (a[right - 1] == b[right - 1]) --right;
            }
            std::memcpy(b + left, a + left, static_cast<std::size_t>(right - left) * 4);
            if (bandTop < 0) bandTop = y;
            bandLeft = std::min(bandLeft, left);
            bandRight = std::max(bandRight, right);
        }
        endBand(h);
    }
    if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
    if (rects.empty()) return true;
    return SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size())) == 0;
}

// The window the program made active takes the desktop's keyboard, as a
// window manager would give it; `raise` also puts it on top.
// - A desktop window that had the keyboard went away (a dialog ended):
//   without a window manager nothing would get typed characters.
// - Without a window manager a window that is shown takes the keyboard. One
//   that refuses the activation gives it back at once, without raising the
//   active window over it: SDL grabs the pointer for the window with the
//   keyboard while a button is held, so a menu's popup holding it got the
//   release of the press that closed it, and lost it with itself (SDL then
//   held the button for ever pressed and took the next click on the menu
//   bar for no change).
void KeyboardToActive(HWND leaving, bool raise) {
    HWND active = GetActiveWindow();
    if (active == nullptr || active == leaving) return;
    auto it = S().windows.find(active);
    if (it == S().windows.end() || !it->second.window || !it->second.shown) return;
    if (raise) SDL_RaiseWindow(it->second.window);
    SDL_SetWindowInputFocus(it->second.window);
}

// Windows that a click does not activate (menus, drop-down lists, tool
// tips answer MA_NOACTIVATE) are not made active by the desktop's focus
// either.
bool RefusesActivation(HWND hwnd) {
    const LRESULT r = SendMessageA(hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(hwnd),
                                   MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    return r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT;
}

void Show(HWND hwnd) {
    State& s = S();
    DesktopWindow& d = s.windows[hwnd];
    const bool hadKeyboard = d.window != nullptr && SDL_GetKeyboardFocus() == d.window;
    if (!IsWindow(hwnd)) {
        Destroy(d);
        s.windows.erase(hwnd);
        if (hadKeyboard) KeyboardToActive(hwnd, true);
        return;
    }
    bool visible = IsWindowVisible(hwnd) && !IsIconic(hwnd);
    auto surface = GetWindowSurface(hwnd);
    if (!visible || !surface || surface->width <= 0 || surface->height <= 0) {
        if (d.window && d.shown) SDL_HideWindow(d.window);
        d.shown = false;
        if (hadKeyboard) KeyboardToActive(hwnd, true);
        return;
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    char title[256] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    // Titles are code page 1252; the desktop wants UTF-8.
    std::string utf8;
    for (const char* p = title; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    if (!d.window) {
        d.window = SDL_CreateWindow(utf8.c_str(), r.left, r.top, surface->width, surface->height,
                                    SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN);
        if (!d.window) return;
        d.title = utf8;
        d.placed = r;
        d.width = surface->width;
        d.height = surface->height;
        d.whole = true;
        WatchDesktop(d.window);
    }
    if (d.title != utf8) {
        SDL_SetWindowTitle(d.window, utf8.c_str());
        d.title = utf8;
    }
    if (r.left != d.placed.left || r.top != d.placed.top) SDL_SetWindowPosition(d.window, r.left, r.top);
    if (surface->width != d.width || surface->height != d.height) {
        SDL_SetWindowSize(d.window, surface->width, surface->height);
        d.width = surface->width;
        d.height = surface->height;
        d.whole = true;
    }
    d.placed = r;
    if (!d.shown) {
        SDL_ShowWindow(d.window);
        d.shown = true;
        d.whole = true;
        if (RefusesActivation(hwnd)) KeyboardToActive(hwnd, false);
    }
    if (ShowChanged(*surface, d.window, d.whole)) d.whole = false;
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
    if (!isText) {
        // The program's newer non-text contents win over desktop text that
        // was there before them: that text counts as seen.
        if (GetCurrentThreadId() == s.thread && !wasImporting) {
            s.importing = true;
            if (char* old = SDL_GetClipboardText()) {
                s.lastDesktopText = old;
                SDL_free(old);
            }
            s.importing = false;
        }
        return;
    }
    std::string utf8;
    for (size_t at = 0; at < text.size(); ++at) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // The desktop's lines end in a bare LF.
        if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
            continue;
        }
        static constexpr std::uint16_t kHigh[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
                                                    0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
        std::uint32_t u = (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
        if (u < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | (u >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    s.lastDesktopText = utf8;
    SDL_SetClipboardText(utf8.c_str());
}

// One character of UTF-8 at `i`, moving `i` past it; bad bytes are taken
// one at a time.
std::uint32_t DecodeUtf8(const std::string& s, size_t& i) {
    auto byte = [&](size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k])); };
    std::uint32_t c = byte(i);
    size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return c;
    }
    std::uint32_t u = c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) u = (u << 6) | (byte(i + k) & 0x3F);
    i += extra + 1;
    return u;
}

// Desktop text becomes the platform clipboard's when the desktop's changed
// while we were not looking: checked when a window gains focus and before
// the clipboard is opened or asked for text. While we own the selection
// the desktop hands back what we gave it, which is already ours.
void ImportClipboard() {
    State& s = S();
    if (!s.active || s.importing || GetCurrentThreadId() != s.thread) return;
    s.importing = true;
    char* text = SDL_GetClipboardText();
    s.importing = false;
    if (!text) return;
    std::string utf8 = text;
    SDL_free(text);
    if (utf8.empty() || utf8 == s.lastDesktopText) return;
    s.lastDesktopText = utf8;
    std::string cp;
    for (size_t i = 0; i < utf8.size();) {
        std::uint32_t u = DecodeUtf8(utf8, i);
        unsigned char b = ToCp1252(u);
        if (u == '\n' && (cp.empty() || cp.back() != '\r')) cp.push_back('\r');
        cp.push_back(static_cast<char>(b ? b : '?'));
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

// Whether the desktop's layout makes the right Alt key AltGr. SDL reports
// it as right Alt either way, so on X11 the layout's own symbol for the
// key (evdev keycode 108) decides: ISO_Level3_Shift or Mode_switch.
bool RightAltIsAltGr(Uint32 windowId) {
    using KeycodeToKeysym = unsigned long (*)(void*, unsigned char, int, int);
    static KeycodeToKeysym toKeysym = [] {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        return x11 ? reinterpret_cast<KeycodeToKeysym>(dlsym(x11, "XkbKeycodeToKeysym")) : nullptr;
    }();
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!toKeysym || !window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    constexpr unsigned char kRightAltKeycode = 108;
    constexpr unsigned long kIsoLevel3Shift = 0xFE03, kModeSwitch = 0xFF7E;
    const unsigned long sym = toKeysym(info.info.x11.display, kRightAltKeycode, 0, 0);
    return sym == kIsoLevel3Shift || sym == kModeSwitch;
}

// The lock keys' toggles follow the desktop's: at the start and whenever a
// window gains the focus (the desktop may have changed them meanwhile).
void AdoptDesktopLocks() {
    const SDL_Keymod mod = SDL_GetModState();
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return;
    const auto set = [&](int vk, bool on) { keys[vk] = static_cast<BYTE>((keys[vk] & ~1) | (on ? 1 : 0)); };
    set(VK_NUMLOCK, (mod & KMOD_NUM) != 0);
    set(VK_CAPITAL, (mod & KMOD_CAPS) != 0);
    SetKeyboardState(keys);
}

void HandleEvent(const SDL_Event& e) {
    using namespace platform::user;
    switch (e.type) {
        case SDL_MOUSEMOTION: {
            HWND h = WindowOf(e.motion.windowID);
            if (h) InjectMouseMove(ScreenPoint(h, e.motion.x, e.motion.y));
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND h = WindowOf(e.button.windowID);
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                       : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            if (h && button >= 0) {
                POINT p = ScreenPoint(h, e.button.x, e.button.y);
                InjectMouseMove(p);
                InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, p);
            }
            break;
        }
        case SDL_MOUSEWHEEL: {
            HWND target = GetFocus();
            if (!target) target = WindowOf(e.wheel.windowID);
            int mx = 0, my = 0;
            SDL_GetGlobalMouseState(&mx, &my);
            if (target && e.wheel.y)
                PostMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(e.wheel.y * 120)),
                            MAKELPARAM(mx, my));
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keysym& key = e.key.keysym;
            const bool altGr = key.scancode == SDL_SCANCODE_RALT &&
                               (key.sym == SDLK_MODE || (key.mod & KMOD_MODE) != 0 || RightAltIsAltGr(e.key.windowID));
            KeyEvent events[2];
            const int n = DesktopKeyEvents(key.scancode, e.type == SDL_KEYDOWN, (SDL_GetModState() & KMOD_NUM) != 0,
                                           altGr, events);
            for (int i = 0; i < n; ++i) InjectKey(events[i].vk, events[i].down, events[i].scan, events[i].extended);
            break;
        }
        case SDL_TEXTINPUT: {
            // The desktop's layout makes the characters. Alt combinations
            // other than AltGr are the system's (menus), made from the key.
            const SDL_Keymod mod = SDL_GetModState();
            if ((mod & KMOD_ALT) && !(mod & (KMOD_MODE | KMOD_CTRL))) break;
            std::string text = e.text.text;
            for (size_t i = 0; i < text.size();) {
                std::uint32_t u = DecodeUtf8(text, i);
                if (unsigned char c = ToCp1252(u)) InjectChar(c);
            }
            break;
        }
        case SDL_WINDOWEVENT: {
            HWND h = WindowOf(e.window.windowID);
            if (!h) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: PostMessage(h, WM_SYSCOMMAND, SC_CLOSE, 0); break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (RefusesActivation(h)) {
                        KeyboardToActive(h, false);
                        break;
                    }
                    ImportClipboard();
                    AdoptDesktopLocks();
                    if (GetActiveWindow() != h) SetActiveWindow(h);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    // The desktop lost the window's picture: all of it goes again.
                    if (auto it = S().windows.find(h); it != S().windows.end()) it->second.whole = true;
                    OnSurfaceChanged(h);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: {
                    // The desktop window's surface is made anew at its new size.
                    if (auto it = S().windows.find(h); it != S().windows.end()) it->second.whole = true;
                    OnSurfaceChanged(h);
                    RECT r{};
                    GetWindowRect(h, &r);
                    if (e.window.data1 != r.right - r.left || e.window.data2 != r.bottom - r.top)
                        SetWindowPos(h, nullptr, 0, 0, e.window.data1, e.window.data2,
                                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    // A window that kept its size (it limits its own size,
                    // as dialogs of fixed size do) gets its desktop window
                    // put back to it.
                    GetWindowRect(h, &r);
                    auto it = S().windows.find(h);
                    if (it != S().windows.end() && it->second.window &&
                        (e.window.data1 != r.right - r.left || e.window.data2 != r.bottom - r.top))
                        SDL_SetWindowSize(it->second.window, r.right - r.left, r.bottom - r.top);
                    break;
                }
                case SDL_WINDOWEVENT_MOVED: {
                    // The same for a move: the window is offered the new
                    // place, and one that stays where it is gets its desktop
                    // window put back there.
                    RECT r{};
                    GetWindowRect(h, &r);
                    if (e.window.data1 != r.left || e.window.data2 != r.top)
                        SetWindowPos(h, nullptr, e.window.data1, e.window.data2, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                    GetWindowRect(h, &r);
                    auto it = S().windows.find(h);
                    if (it != S().windows.end() && it->second.window &&
                        (e.window.data1 != r.left || e.window.data2 != r.top))
                        SDL_SetWindowPosition(it->second.window, r.left, r.top);
                    break;
                }
                default: break;
            }
            break;
        }
        default: break;
    }
}

// Whether the clipboard holds text: reading the desktop's is a round trip to
// it (several, on X11), and a program asks on every idle pass (its
// commands' enable state), so while host output streams in it would wait on
// the desktop between every two reads. One answer serves the questions of a
// moment; opening the clipboard and gaining the focus always read it.
void AskClipboard() {
    State& s = S();
    const std::uint64_t now = NowNs();
    if (s.lastAskNs && now - s.lastAskNs < kAskNs) return;
    s.lastAskNs = now;
    ImportClipboard();
}

const platform::user::ClipboardBridge kClipboard{&ClipboardChanged, &ImportClipboard, &AskClipboard};

}  // namespace

bool Start() {
    State& s = S();
    if (s.active) return true;
    if (SwitchedOff() || (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))) return false;
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // SIGINT and SIGTERM stay the program's: SDL would turn them into a quit
    // event that nothing reads, so a program on a desktop could not be ended
    // by them as it can without one.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Window surfaces go straight to the window system's image path: left to
    // itself SDL would show them through an accelerated renderer, which on a
    // machine without a graphics processor is a software OpenGL stack that
    // costs the start-up, tens of megabytes and a pool of threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // SDL joins the desktop's session bus as it starts. Where the
    // environment names none (a bare X server, a display forwarded from
    // another machine) the bus library would fork and run a launcher to
    // start one, costing the start-up a child process and leaving a bus
    // daemon behind; a window needs no bus, so there it is told none is to
    // be had, for the start alone: the programs we run still see the
    // environment as it was.
    const bool noBus = !std::getenv("DBUS_SESSION_BUS_ADDRESS") && !SessionBusInRuntimeDir();
    if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (started != 0) return false;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) platform::user::SetScreenSize(mode.w, mode.h);
    s.damageFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    s.damageId = loop::RegisterFd(s.damageFd, POLLIN, [](int fd, short) {
        std::uint64_t n;
        (void)!read(fd, &n, sizeof n);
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
    s.active = true;
    s.thread = GetCurrentThreadId();
    SetSurfaceObserver(&OnSurfaceChanged);
    platform::user::SetClipboardBridge(&kClipboard);
    SDL_StartTextInput();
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
    for (int* id : {&s.damageId, &s.desktopId, &s.timerId, &s.frameId})
        if (*id) {
            loop::UnregisterFd(*id);
            *id = 0;
        }
    if (s.damageFd >= 0) close(s.damageFd);
    if (s.timerFd >= 0) close(s.timerFd);
    if (s.frameFd >= 0) close(s.frameFd);
    s.damageFd = s.timerFd = s.desktopFd = s.frameFd = -1;
    s.frameArmed = false;
    s.lastAskNs = 0;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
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
    Pump();
}

void Pump() {
    State& s = S();
    if (!s.active) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
}

unsigned long DesktopWindowId(HWND hwnd) {
    State& s = S();
    auto it = s.windows.find(hwnd);
    if (it == s.windows.end() || !it->second.window) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(it->second.window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
}

}  // namespace platform::present
