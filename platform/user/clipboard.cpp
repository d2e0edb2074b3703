// The clipboard and its viewer chain. Data are opaque handles (global
// memory blocks or GDI objects) that the clipboard keeps but never copies.
#include "state.h"

#include <platform/kernel.h>

#include <algorithm>
#include <cstring>

#ifndef ERROR_CLIPBOARD_NOT_OPEN
#define ERROR_CLIPBOARD_NOT_OPEN 1418L
#endif

namespace platform::user {

namespace {

// OpenClipboard fills the open fields, EmptyClipboard turns the opening window into the owner, and
// CloseClipboard clears the open fields but keeps owner and contents. Access goes through Board()
// under the Locked guard.
struct Clipboard {
    bool open = false;
    DWORD openThread = 0;
    HWND openWindow = nullptr;
    HWND owner = nullptr;
    // Set by EmptyClipboard and SetClipboardData and used up by CloseClipboard, so several changes
    // in one session are announced once.
    bool changed = false;
    // One entry per format, in the order first set, which is the order EnumClipboardFormats
    // reports. A null handle marks data promised but not yet rendered.
    std::vector<std::pair<UINT, HANDLE>> formats;
    // CF_TEXT made from CF_OEMTEXT or the other way round: the clipboard's
    // own memory, freed when the contents change.
    std::vector<std::pair<UINT, HANDLE>> converted;
    // Only the head of the chain is kept; the viewers themselves must remember their successors
    // and pass messages on.
    HWND viewer = nullptr;
    // Kept as a pointer, so the bridge object must live as long as it is set here.
    const ClipboardBridge* bridge = nullptr;
};

// Allocated once and not deleted, so code that runs during static destruction can still use it.
Clipboard& Board() {
    static Clipboard* c = new Clipboard;
    return *c;
}

// A handle that GetClipboardData returned from this list is dead after this call.
void DropConverted(Clipboard& c) {
    for (auto& [f, h] : c.converted) GlobalFree(h);
    c.converted.clear();
}

// The text format that can stand in for `format` (CF_TEXT <-> CF_OEMTEXT).
UINT TextCounterpart(UINT format) {
    if (format == CF_TEXT) return CF_OEMTEXT;
    if (format == CF_OEMTEXT) return CF_TEXT;
    return 0;
}

// Converts text between the ANSI and OEM code pages into new global memory.
HANDLE ConvertText(HANDLE from, UINT fromFormat) {
    if (!from) return nullptr;
    const auto* src = static_cast<const char*>(GlobalLock(from));
    if (!src) return nullptr;
    std::size_t size = GlobalSize(from);
    // The block size bounds the search, so text without a terminator ends at the end of the block.
    int n = static_cast<int>(strnlen(src, size));
    UINT fromCp = fromFormat == CF_TEXT ? CP_ACP : CP_OEMCP, toCp = fromFormat == CF_TEXT ? CP_OEMCP : CP_ACP;
    // A character never needs more UTF-16 units than it had bytes, so n units are enough; the
    // extra one keeps the buffer non-empty when n is 0.
    std::vector<WCHAR> wide(static_cast<std::size_t>(n) + 1);
    int w = n ? MultiByteToWideChar(fromCp, 0, src, n, wide.data(), n) : 0;
    GlobalUnlock(from);
    // This call only measures. If the text is empty or cannot be converted, out stays 0 and the
    // result is a one-byte block holding an empty string.
    int out = w ? WideCharToMultiByte(toCp, 0, wide.data(), w, nullptr, 0, nullptr, nullptr) : 0;
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(out) + 1);
    if (!g) return nullptr;
    auto* dst = static_cast<char*>(GlobalLock(g));
    if (out) WideCharToMultiByte(toCp, 0, wide.data(), w, dst, out, nullptr, nullptr);
    dst[out] = 0;
    GlobalUnlock(g);
    return g;
}

// Checks the opening thread, not the window, and sets the last error itself, so callers can simply
// return their failure value.
bool OpenedByMe() {
    auto& c = Board();
    if (!c.open || c.openThread != GetCurrentThreadId()) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return false;
    }
    return true;
}

// Lets the desktop's newer text in before the clipboard is read. Runs
// outside the clipboard's lock (the bridge opens the clipboard itself) and
// never while the clipboard is open: the one who opened it sees what it saw.
void RefreshFromDesktop(bool asking = false) {
    void (*refresh)() = nullptr;
    {
        Locked lock;
        auto& c = Board();
        if (c.open || !c.bridge) return;
        // A caller that is only asking gets the bridge's `ask` if it has one, otherwise the plain
        // `refresh`. The pointer is copied here so that the call can happen after the lock is
        // released.
        refresh = asking && c.bridge->ask ? c.bridge->ask : c.bridge->refresh;
    }
    if (refresh) refresh();
}

}  // namespace

// Takes no lock of its own, so the caller has to hold it. The clipboard stays open for its thread
// and the contents stay; only the references to the dead window go.
void ClipboardWindowDestroyed(HWND hwnd) {
    auto& c = Board();
    if (c.openWindow == hwnd && c.open) c.openWindow = nullptr;
    if (c.owner == hwnd) c.owner = nullptr;
    if (c.viewer == hwnd) c.viewer = nullptr;
}

void SetClipboardBridge(const ClipboardBridge* bridge) {
    Locked lock;
    Board().bridge = bridge;
}

void ClipboardTakeDesktopText() { RefreshFromDesktop(); }

std::vector<UINT> ClipboardFormats() {
    Locked lock;
    std::vector<UINT> out;
    for (auto& [f, h] : Board().formats) out.push_back(f);
    return out;
}

}  // namespace platform::user

using namespace platform::user;

BOOL OpenClipboard(HWND hWndNewOwner) {
    // Must come before the lock is taken, because the bridge opens the clipboard itself.
    RefreshFromDesktop();
    Locked lock;
    auto& c = Board();
    if (hWndNewOwner && !Need(hWndNewOwner)) return FALSE;
    if (c.open) {
        // Opening again with the same thread and window succeeds without counting: a single
        // CloseClipboard still closes it.
        if (c.openThread == GetCurrentThreadId() && c.openWindow == hWndNewOwner) return TRUE;
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.open = true;
    c.openThread = GetCurrentThreadId();
    c.openWindow = hWndNewOwner;
    c.changed = false;
    return TRUE;
}

BOOL CloseClipboard(void) {
    Locked lock;
    if (!OpenedByMe()) return FALSE;
    auto& c = Board();
    c.open = false;
    c.openWindow = nullptr;
    c.openThread = 0;
    // The open state is already cleared, so a viewer can open the clipboard from its handler. The
    // flag is reset first so that a nested close does not announce the same change again.
    if (c.changed) {
        c.changed = false;
        if (c.viewer && Find(c.viewer)) Send(c.viewer, WM_DRAWCLIPBOARD, 0, 0);
        if (c.bridge && c.bridge->changed) c.bridge->changed();
    }
    return TRUE;
}

BOOL EmptyClipboard(void) {
    Locked lock;
    if (!OpenedByMe()) return FALSE;
    auto& c = Board();
    // The old owner is told while its formats are still listed.
    if (c.owner && Find(c.owner)) Send(c.owner, WM_DESTROYCLIPBOARD, 0, 0);
    c.formats.clear();
    DropConverted(c);
    // If the clipboard was opened with a null window there is no owner afterwards, and nobody can
    // be asked to render promised data.
    c.owner = c.openWindow;
    c.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT uFormat, HANDLE hMem) {
    Locked lock;
    if (!OpenedByMe() || uFormat == 0) {
        if (uFormat == 0) SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& c = Board();
    // Replacing the handle in place keeps the format's position in the enumeration order.
    auto it = std::find_if(c.formats.begin(), c.formats.end(), [&](const auto& e) { return e.first == uFormat; });
    if (it != c.formats.end())
        it->second = hMem;
    else
        c.formats.emplace_back(uFormat, hMem);
    // New text in either format makes a converted copy stale.
    if (TextCounterpart(uFormat)) DropConverted(c);
    c.changed = true;
    // A null handle promises the data later (WM_RENDERFORMAT); the call
    // then reports success with the null it was given.
    if (!hMem) SetLastError(ERROR_SUCCESS);
    return hMem;
}

HANDLE GetClipboardData(UINT uFormat) {
    Locked lock;
    if (!OpenedByMe()) return nullptr;
    auto& c = Board();
    // The lookup is repeated after WM_RENDERFORMAT, because the owner answers with
    // SetClipboardData, which can change the vector and invalidate iterators.
    auto find = [&] {
        return std::find_if(c.formats.begin(), c.formats.end(), [&](const auto& e) { return e.first == uFormat; });
    };
    auto it = find();
    if (it == c.formats.end()) {
        UINT other = TextCounterpart(uFormat);
        if (!other) return nullptr;
        // A repeated request gets the block converted earlier, not a new one.
        for (auto& [f, h] : c.converted)
            if (f == uFormat) return h;
        auto src = std::find_if(c.formats.begin(), c.formats.end(), [&](const auto& e) { return e.first == other; });
        if (src == c.formats.end()) return nullptr;
        if (!src->second && c.owner && Find(c.owner)) {
            // The owner is asked for the format it promised: if CF_TEXT is wanted and only
            // CF_OEMTEXT is listed, it renders CF_OEMTEXT, which is converted below.
            Send(c.owner, WM_RENDERFORMAT, other, 0);
            src = std::find_if(c.formats.begin(), c.formats.end(), [&](const auto& e) { return e.first == other; });
            if (src == c.formats.end()) return nullptr;
        }
        HANDLE made = ConvertText(src->second, other);
        // A failed conversion is not remembered, so the next call tries again.
        if (made) c.converted.emplace_back(uFormat, made);
        return made;
    }
    if (!it->second && c.owner && Find(c.owner)) {
        Send(c.owner, WM_RENDERFORMAT, uFormat, 0);
        it = find();
        if (it == c.formats.end()) return nullptr;
    }
    return it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (format == CF_TEXT || format == CF_OEMTEXT) RefreshFromDesktop(true);
    Locked lock;
    UINT other = TextCounterpart(format);
    // Promised formats count as available, and so does text that could be converted from its
    // counterpart.
    for (auto& [f, h] : Board().formats)
        if (f == format || (other && f == other)) return TRUE;
    return FALSE;
}

UINT EnumClipboardFormats(UINT format) {
    Locked lock;
    if (!OpenedByMe()) return 0;
    auto& list = Board().formats;
    // Zero means both the end of the list and failure; the cleared error lets the caller tell them
    // apart. With CF_TEXT and CF_BITMAP listed, 0 gives CF_TEXT, CF_TEXT gives CF_BITMAP and
    // CF_BITMAP gives 0.
    SetLastError(ERROR_SUCCESS);
    if (format == 0) return list.empty() ? 0 : list.front().first;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == format) return i + 1 < list.size() ? list[i + 1].first : 0;
    return 0;
}

int CountClipboardFormats(void) {
    Locked lock;
    return static_cast<int>(Board().formats.size());
}

UINT RegisterClipboardFormatA(LPCSTR lpszFormat) {
    Locked lock;
    if (!lpszFormat || !*lpszFormat) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return UserAtom(lpszFormat);
}

int GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
    Locked lock;
    std::string name;
    // The range check is needed because the cast keeps only 16 bits: 0x1C001 would otherwise be
    // looked up as 0xC001.
    if (!lpszFormatName || cchMaxCount <= 0 || !UserAtomName(static_cast<ATOM>(format), name) || format > 0xffff) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // One place is kept for the terminator: a 10-character name and a buffer of 5 give 4
    // characters and the result 4.
    int n = std::min<int>(static_cast<int>(name.size()), cchMaxCount - 1);
    std::memcpy(lpszFormatName, name.data(), static_cast<std::size_t>(n));
    lpszFormatName[n] = 0;
    return n;
}

HWND GetClipboardOwner(void) {
    Locked lock;
    auto& c = Board();
    return c.owner && Find(c.owner) ? c.owner : nullptr;
}

HWND GetOpenClipboardWindow(void) {
    Locked lock;
    auto& c = Board();
    // Null can also mean that the clipboard was opened without a window.
    return c.open ? c.openWindow : nullptr;
}

HWND SetClipboardViewer(HWND hWndNewViewer) {
    Locked lock;
    if (!Need(hWndNewViewer)) return nullptr;
    auto& c = Board();
    HWND next = c.viewer && Find(c.viewer) ? c.viewer : nullptr;
    c.viewer = hWndNewViewer;
    // Sent before the call returns, so the new viewer does not yet know its successor while
    // handling this message.
    Send(hWndNewViewer, WM_DRAWCLIPBOARD, 0, 0);
    SetLastError(ERROR_SUCCESS);
    return next;
}

HWND GetClipboardViewer(void) {
    Locked lock;
    auto& c = Board();
    return c.viewer && Find(c.viewer) ? c.viewer : nullptr;
}

BOOL ChangeClipboardChain(HWND hWndRemove, HWND hWndNewNext) {
    Locked lock;
    auto& c = Board();
    HWND first = c.viewer && Find(c.viewer) ? c.viewer : nullptr;
    if (first == hWndRemove) {
        c.viewer = hWndNewNext;
        // The head leaves the chain; nobody before it needs telling.
        return TRUE;
    }
    if (!first) return FALSE;
    // For a window further down, the head gets the message and must pass it on; its answer becomes
    // the result.
    return static_cast<BOOL>(
        Send(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(hWndRemove), reinterpret_cast<LPARAM>(hWndNewNext)));
}
