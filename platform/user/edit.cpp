// The "EDIT" class: single- and multi-line text with selection, limits,
// password characters, read-only state, undo and the clipboard.
#include "controls.h"

#include "state.h"

#include <platform/gdi.h>
#include <platform/kernel.h>

#include <algorithm>
#include <array>
#include <map>
#include <cstring>
#include <unordered_map>

namespace platform::user::controls {

namespace {

// Characters are as wide as the control's font draws them (6 pixels where
// it cannot be measured); lines are the dialog font's 13 pixels apart.
constexpr int kCharWidth = 6;
constexpr int kLineHeight = 13;

// The advance of each character in a font, measured once per face, size and
// style (a font handle may be deleted and its number used again).
const std::array<int, 256>& Widths(HFONT font) {
    // Left allocated for the life of the process. References into a std::map outlive later
    // insertions, so callers may hold on to the returned table.
    static auto* cache = new std::map<std::string, std::array<int, 256>>;
    LOGFONTA lf{};
    std::string key;
    // The raw bytes of the LOGFONTA are the key. A font that cannot be described leaves it empty
    // and shares one table of default widths.
    if (GetObjectA(font, sizeof lf, &lf) == sizeof lf) key.assign(reinterpret_cast<const char*>(&lf), sizeof lf);
    auto it = cache->find(key);
    if (it != cache->end()) return it->second;
    std::array<int, 256> w{};
    w.fill(kCharWidth);
    if (!key.empty()) {
        if (HDC dc = CreateCompatibleDC(nullptr)) {
            HGDIOBJ old = SelectObject(dc, font);
            for (int c = 1; c < 256; ++c) {
                const char ch = static_cast<char>(c);
                SIZE size{};
                if (GetTextExtentPoint32A(dc, &ch, 1, &size) && size.cx > 0) w[static_cast<std::size_t>(c)] = size.cx;
            }
            SelectObject(dc, old);
            DeleteDC(dc);
        }
    }
    return cache->emplace(key, w).first->second;
}

// Everything one edit window remembers between messages. Positions are byte offsets into text, and
// the code that sets anchor and caret keeps both within its size. The anchor may lie after the
// caret, so SelMin and SelMax give the ordered range. The two scroll values count lines and
// characters, not pixels.
struct EditState {
    std::string text;
    std::size_t anchor = 0;  // selection start as the user made it
    std::size_t caret = 0;   // selection end, where the caret is
    // In bytes. It holds back typing, pasting and EM_REPLACESEL through ReplaceSelection;
    // WM_SETTEXT does not consult it.
    std::size_t limit = 30000;
    bool modified = false;
    char passwordChar = 0;
    // One snapshot of the whole text and selection. Undo swaps it with the present state, so it
    // then serves as the redo.
    std::string undoText;
    std::size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    // An index into the lines LinesOf lays out, wrapped ones included, not a count of hard line
    // breaks.
    int firstLine = 0;
    int firstColumn = 0;
    WORD leftMargin = 0, rightMargin = 0;
    RECT format{};
    bool formatSet = false;
    bool focus = false;
    bool selecting = false;
    std::vector<int> tabStops;
};

// References to elements of an unordered_map survive insertions, so an EditState& stays good while
// other edits are created. It dies when WM_NCDESTROY erases the entry, which a parent can bring
// about from within a notification.
std::unordered_map<HWND, EditState>& States() {
    static auto* m = new std::unordered_map<HWND, EditState>;
    return *m;
}

// Creates a default entry for an unknown handle, so calling it after the window is gone would
// leave a stale state behind. UpdateCaret tests IsWindow first for that reason.
EditState& StateOf(HWND e) { return States()[e]; }
LONG StyleOf(HWND e) { return GetWindowLongA(e, GWL_STYLE); }
bool Multi(HWND e) { return (StyleOf(e) & ES_MULTILINE) != 0; }

std::size_t SelMin(const EditState& s) { return std::min(s.anchor, s.caret); }
std::size_t SelMax(const EditState& s) { return std::max(s.anchor, s.caret); }

// Hard line ends of the text: "\r\n" or a lone "\n".
std::size_t HardLineEnd(const std::string& t, std::size_t start) {
    std::size_t e = start;
    while (e < t.size() && t[e] != '\r' && t[e] != '\n') ++e;
    return e;
}

// One pixel is kept clear beside each margin: a client width of 100 with margins of 4 gives a
// rectangle from 5 to 95. A rectangle set by the program is used as it is.
RECT FormatRect(HWND e, const EditState& s) {
    if (s.formatSet) return s.format;
    RECT r;
    GetClientRect(e, &r);
    r.left += s.leftMargin + 1;
    r.right -= s.rightMargin + 1;
    return r;
}

// The pixel advance of the character at `i` as the edit shows it, and the
// width of text[from, to).
using Advances = std::array<int, 256>;
const Advances& AdvancesOf(HWND e) { return Widths(ControlFont(e)); }
// A password edit measures the mask instead of the text, matching what Paint draws. The unsigned
// cast keeps bytes from 0x80 up from becoming negative indexes.
int Advance(const Advances& w, const EditState& s, std::size_t i) {
    return w[static_cast<unsigned char>(s.passwordChar ? s.passwordChar : s.text[i])];
}
int Span(const Advances& w, const EditState& s, std::size_t from, std::size_t to) {
    int x = 0;
    for (std::size_t i = from; i < to && i < s.text.size(); ++i) x += Advance(w, s, i);
    return x;
}

// The lines a multi-line edit shows: each hard line, and, unless the edit
// scrolls sideways (ES_AUTOHSCROLL or a horizontal bar), each hard line
// broken into lines that fit the formatting rectangle: after the last blank
// that fits (blanks stay at the end of their line), or within a word that
// is wider than the whole line.
struct Lines {
    std::vector<std::size_t> starts, ends;  // ends: the shown text's end, before any line break
    int Count() const { return static_cast<int>(starts.size()); }
    // The line holding `pos`; a position where a line was broken belongs to
    // the line after it.
    int Of(std::size_t pos) const {
        int line = 0;
        for (std::size_t i = 0; i < starts.size(); ++i)
            if (starts[i] <= pos) line = static_cast<int>(i);
        return line;
    }
    std::size_t Start(int line) const { return starts[static_cast<std::size_t>(line)]; }
    std::size_t End(int line) const { return ends[static_cast<std::size_t>(line)]; }
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Works the layout out afresh from text, font, style and rectangle, so nothing has to be
// invalidated when one of them changes; a Lines kept by a caller is stale after an edit. There is
// at least one line even for empty text, which Of, Start and the clamps rely on.
Lines LinesOf(HWND e, const EditState& s) {
    Lines lines;
    const std::string& t = s.text;
    if (!Multi(e)) {
        lines.starts.push_back(0);
        lines.ends.push_back(t.size());
        return lines;
    }
    const LONG style = StyleOf(e);
    const bool wrap = !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    const RECT f = FormatRect(e, s);
    const int width = std::max(1, static_cast<int>(f.right - f.left));
    const Advances& w = AdvancesOf(e);
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = HardLineEnd(t, start);
        // One turn per wrapped line. With a width of 30 and 6-pixel characters, "hello big world"
        // is cut at 6 and 10, giving "hello ", "big " and "world".
        while (wrap) {
            // The most characters from `start` that fit.
            std::size_t fit = start;
            for (int x = 0; fit < end && x + Advance(w, s, fit) <= width; ++fit) x += Advance(w, s, fit);
            if (fit >= end) break;
            // Without this step start would stay put and the loop would not end.
            if (fit == start) fit = start + 1;  // one character wider than the line
            std::size_t cut = fit;
            // If the first character that does not fit is a blank, the word before it fits whole;
            // otherwise the cut moves back to just after the previous blank.
            if (!IsBlank(t[cut])) {
                while (cut > start && !IsBlank(t[cut - 1])) --cut;
                if (cut == start) cut = fit;  // one word wider than the line
            }
            while (cut < end && IsBlank(t[cut])) ++cut;
            // Just blanks were left over, so they stay on this line instead of forming one of
            // their own.
            if (cut >= end) break;
            lines.starts.push_back(start);
            lines.ends.push_back(cut);
            start = cut;
        }
        lines.starts.push_back(start);
        lines.ends.push_back(end);
        if (end >= t.size()) break;
        // Steps over the break, two bytes for "\r\n" and one otherwise. A text that ends in a
        // break gets one more, empty line: "a\r\n" gives starts 0 and 3.
        start = end + (t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void Changed(HWND e) {
    Notify(e, EN_UPDATE);
    // The parent may destroy the edit while handling EN_UPDATE.
    if (IsWindow(e)) Notify(e, EN_CHANGE);
}

POINT CaretPoint(HWND e, const EditState& s) {
    const Lines lines = LinesOf(e, s);
    int line = lines.Of(s.caret);
    std::size_t start = lines.Start(line);
    RECT f = FormatRect(e, s);
    const Advances& w = AdvancesOf(e);
    const std::size_t origin = start + static_cast<std::size_t>(s.firstColumn);
    // A caret left of the first visible character gets a negative offset: on the first line, with
    // firstColumn 3, the caret at 1 and 6-pixel characters, x is -12.
    const int x = s.caret >= origin ? Span(w, s, origin, s.caret) : -Span(w, s, s.caret, origin);
    return {f.left + x, f.top + (Multi(e) ? line - s.firstLine : 0) * kLineHeight};
}

// Keeps the caret in view, scrolling by whole characters or lines.
void ScrollToCaret(HWND e, EditState& s) {
    RECT f = FormatRect(e, s);
    const int width = std::max(1, static_cast<int>(f.right - f.left));
    int rows = std::max(1, static_cast<int>((f.bottom - f.top) / kLineHeight));
    const Lines lines = LinesOf(e, s);
    int line = lines.Of(s.caret);
    std::size_t start = lines.Start(line);
    int col = static_cast<int>(s.caret - start);
    int oldLine = s.firstLine, oldCol = s.firstColumn;
    const Advances& w = AdvancesOf(e);
    if (col < s.firstColumn) s.firstColumn = col;
    // Drops characters at the left until the stretch up to the caret fits: from firstColumn 0, a
    // caret at column 20 in a width of 60 with 6-pixel characters gives firstColumn 10.
    while (s.firstColumn < col && Span(w, s, start + static_cast<std::size_t>(s.firstColumn), s.caret) > width)
        ++s.firstColumn;
    if (Multi(e)) {
        if (line < s.firstLine) s.firstLine = line;
        if (line >= s.firstLine + rows) s.firstLine = line - rows + 1;
    }
    if (oldLine != s.firstLine) Notify(e, EN_VSCROLL);
    if (oldCol != s.firstColumn && IsWindow(e)) Notify(e, EN_HSCROLL);
}

void UpdateCaret(HWND e) {
    if (!IsWindow(e)) return;
    EditState& s = StateOf(e);
    // The caret is shared by the windows of a thread, so an edit without the focus must not move
    // it.
    if (!s.focus) return;
    POINT p = CaretPoint(e, s);
    SetCaretPos(p.x, p.y);
}

void Redraw(HWND e) {
    InvalidateRect(e, nullptr, TRUE);
    UpdateCaret(e);
}

// Here end becomes the caret, even when it lies before start. 0 and -1 select the whole text with
// the caret at its end; a start of -1 drops the selection and leaves the caret in place. Offsets
// past the text are cut to its size.
void SetSel(HWND e, EditState& s, LONG_PTR start, LONG_PTR end) {
    std::size_t n = s.text.size();
    if (start == -1) {
        s.anchor = s.caret;
    } else {
        if (end < 0) end = static_cast<LONG_PTR>(n);
        if (start < 0) start = static_cast<LONG_PTR>(n);
        s.anchor = std::min<std::size_t>(static_cast<std::size_t>(start), n);
        s.caret = std::min<std::size_t>(static_cast<std::size_t>(end), n);
    }
    ScrollToCaret(e, s);
    Redraw(e);
}

// Must run before the text is altered, because it copies the state as it stands.
void SaveUndo(EditState& s) {
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
    s.canUndo = true;
}

// Replaces the selection by `in` (limit and case rules applied). Returns
// false when nothing could be inserted.
bool ReplaceSelection(HWND e, std::string in, bool canUndo) {
    EditState& s = StateOf(e);
    LONG style = StyleOf(e);
    // A single-line edit joins pasted lines: "ab\r\ncd" becomes "abcd".
    if (!Multi(e)) {
        std::string flat;
        for (char c : in)
            if (c != '\r' && c != '\n') flat += c;
        in = std::move(flat);
    }
    if (style & ES_UPPERCASE)
        for (char& c : in) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (style & ES_LOWERCASE)
        for (char& c : in) c = Lower(c);
    std::size_t a = SelMin(s), b = SelMax(s);
    // The selected text is about to go, so it counts as room: limit 10, 9 characters and 2
    // selected leave 3. The comparison comes first because the text may already exceed the limit,
    // and the unsigned subtraction would then wrap.
    std::size_t room = s.limit > s.text.size() - (b - a) ? s.limit - (s.text.size() - (b - a)) : 0;
    bool truncated = false;
    if (in.size() > room) {
        in.resize(room);
        truncated = true;
    }
    // An empty insertion with a selection is a deletion and goes on; with neither there is nothing
    // to do.
    if (in.empty() && a == b) {
        if (truncated) Notify(e, EN_MAXTEXT);
        return false;
    }
    if (canUndo) SaveUndo(s);
    s.text.replace(a, b - a, in);
    s.anchor = s.caret = a + in.size();
    s.modified = true;
    ScrollToCaret(e, s);
    // The parent runs here and may destroy the edit, which ends the life of s; hence the IsWindow
    // tests below and no further use of s.
    Changed(e);
    if (IsWindow(e)) Redraw(e);
    if (truncated && IsWindow(e)) Notify(e, EN_MAXTEXT);
    return true;
}

bool IsWordChar(char c) { return c != ' ' && c != '\t' && c != '\r' && c != '\n'; }

// Skips blanks first, then the word before them: in "one two", 4 goes to 0.
std::size_t WordLeft(const std::string& t, std::size_t p) {
    while (p > 0 && !IsWordChar(t[p - 1])) --p;
    while (p > 0 && IsWordChar(t[p - 1])) --p;
    return p;
}

// Skips the rest of the word, then the blanks after it, to stop where the next word starts: in
// "one two", 0 goes to 4.
std::size_t WordRight(const std::string& t, std::size_t p) {
    while (p < t.size() && IsWordChar(t[p])) ++p;
    while (p < t.size() && !IsWordChar(t[p])) ++p;
    return p;
}

void Copy(HWND e) {
    EditState& s = StateOf(e);
    // Masked text stays off the clipboard, and an empty selection leaves the clipboard's contents
    // alone.
    if (s.passwordChar || SelMin(s) == SelMax(s)) return;
    std::string sel = s.text.substr(SelMin(s), SelMax(s) - SelMin(s));
    if (!OpenClipboard(e)) return;
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, sel.size() + 1);
    if (g) {
        auto* p = static_cast<char*>(GlobalLock(g));
        std::memcpy(p, sel.c_str(), sel.size() + 1);
        GlobalUnlock(g);
        // Once SetClipboardData succeeds the system owns the memory; it is freed here just when
        // the call fails.
        if (!SetClipboardData(CF_TEXT, g)) GlobalFree(g);
    }
    CloseClipboard();
}

void Paste(HWND e) {
    if (StyleOf(e) & ES_READONLY) return;
    if (!OpenClipboard(e)) return;
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (auto* p = static_cast<const char*>(GlobalLock(h))) {
            std::size_t n = GlobalSize(h);
            // Bounded by the block's size, as a terminator is not certain. The text is copied out
            // because the handle stays the clipboard's.
            text.assign(p, strnlen(p, n));
            GlobalUnlock(h);
        }
    }
    // Closed before the text goes in, since ReplaceSelection notifies the parent, which may want
    // the clipboard itself.
    CloseClipboard();
    if (!text.empty()) ReplaceSelection(e, text, true);
}

void Undo(HWND e) {
    EditState& s = StateOf(e);
    if (!s.canUndo) return;
    // Swapping keeps the replaced state, so a second undo brings it back; canUndo stays set for
    // that.
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    s.anchor = std::min(s.anchor, s.text.size());
    s.caret = std::min(s.caret, s.text.size());
    s.modified = true;
    Changed(e);
    if (IsWindow(e)) Redraw(e);
}

// Caret moves by key and mouse come through here. Leaving the anchor where it is extends the
// selection. Offsets past the end are cut, so callers may pass caret + 1 unchecked.
void MoveCaret(HWND e, std::size_t to, bool extend) {
    EditState& s = StateOf(e);
    s.caret = std::min(to, s.text.size());
    if (!extend) s.anchor = s.caret;
    ScrollToCaret(e, s);
    Redraw(e);
}

void OnKeyDown(HWND e, WPARAM vk) {
    EditState& s = StateOf(e);
    bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    const Lines lines = LinesOf(e, s);
    int line = lines.Of(s.caret);
    std::size_t lineStart = lines.Start(line);
    switch (vk) {
    case VK_LEFT:
        // A plain arrow first collapses a selection to the side it points to, without a further
        // step.
        if (!shift && SelMin(s) != SelMax(s) && !ctrl) MoveCaret(e, SelMin(s), false);
        else if (ctrl) MoveCaret(e, WordLeft(s.text, s.caret), shift);
        else if (s.caret > 0) {
            std::size_t to = s.caret - 1;
            // Treats "\r\n" as one stop: in "a\r\nb", Left from 3 goes to 1.
            if (to > 0 && s.text[to] == '\n' && s.text[to - 1] == '\r') --to;
            MoveCaret(e, to, shift);
        }
        break;
    case VK_RIGHT:
        if (!shift && SelMin(s) != SelMax(s) && !ctrl) MoveCaret(e, SelMax(s), false);
        else if (ctrl) MoveCaret(e, WordRight(s.text, s.caret), shift);
        else if (s.caret < s.text.size()) {
            std::size_t to = s.caret + 1;
            if (s.text[s.caret] == '\r' && to < s.text.size() && s.text[to] == '\n') ++to;
            MoveCaret(e, to, shift);
        }
        break;
    case VK_HOME: MoveCaret(e, ctrl ? 0 : lineStart, shift); break;
    case VK_END: MoveCaret(e, ctrl ? s.text.size() : lines.End(line), shift); break;
    case VK_UP:
    case VK_DOWN: {
        if (!Multi(e)) {
            if (vk == VK_UP) MoveCaret(e, s.caret > 0 ? s.caret - 1 : 0, shift);
            else MoveCaret(e, s.caret + 1, shift);
            break;
        }
        int target = line + (vk == VK_UP ? -1 : 1);
        if (target < 0 || target >= lines.Count()) break;
        std::size_t col = s.caret - lineStart;
        std::size_t ts = lines.Start(target);
        MoveCaret(e, std::min(ts + col, lines.End(target)), shift);
        break;
    }
    case VK_DELETE:
        if (StyleOf(e) & ES_READONLY) break;
        if (shift) {
            // Sent as a message, as are copy and paste below, so a procedure that subclasses the
            // edit sees it too.
            SendMessageA(e, WM_CUT, 0, 0);
            break;
        }
        if (SelMin(s) == SelMax(s)) {
            if (s.caret >= s.text.size()) break;
            // Selects the next character, or both bytes of a "\r\n", and lets ReplaceSelection
            // remove it as a selection.
            s.anchor = s.caret + ((s.text[s.caret] == '\r' && s.caret + 1 < s.text.size() && s.text[s.caret + 1] == '\n') ? 2 : 1);
        }
        ReplaceSelection(e, "", true);
        break;
    case VK_INSERT:
        if (ctrl) SendMessageA(e, WM_COPY, 0, 0);
        else if (shift) SendMessageA(e, WM_PASTE, 0, 0);
        break;
    default: break;
    }
}

void OnChar(HWND e, WPARAM ch) {
    EditState& s = StateOf(e);
    LONG style = StyleOf(e);
    switch (ch) {
    // Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z arrive as these control characters. They come before the
    // read-only test because copying must still work there; the cut and paste handlers test the
    // style themselves.
    case 3: SendMessageA(e, WM_COPY, 0, 0); return;
    case 22: SendMessageA(e, WM_PASTE, 0, 0); return;
    case 24: SendMessageA(e, WM_CUT, 0, 0); return;
    case 26: SendMessageA(e, WM_UNDO, 0, 0); return;
    default: break;
    }
    if (style & ES_READONLY) {
        MessageBeep(0);
        return;
    }
    if (ch == 8) {
        if (SelMin(s) == SelMax(s)) {
            if (s.caret == 0) return;
            s.anchor = s.caret - ((s.caret >= 2 && s.text[s.caret - 1] == '\n' && s.text[s.caret - 2] == '\r') ? 2 : 1);
        }
        ReplaceSelection(e, "", true);
        return;
    }
    if (ch == '\r') {
        if (Multi(e)) ReplaceSelection(e, "\r\n", true);
        return;
    }
    if (ch == '\t' && !Multi(e)) return;
    if (ch < ' ' && ch != '\t') return;
    // Typed characters alone meet this test; pasted text goes straight to ReplaceSelection.
    if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) {
        MessageBeep(0);
        return;
    }
    ReplaceSelection(e, std::string(1, static_cast<char>(ch)), true);
}

std::size_t CharFromPoint(HWND e, const EditState& s, POINT p) {
    RECT f = FormatRect(e, s);
    const Lines lines = LinesOf(e, s);
    // Points beyond the text are held to its first or last line.
    int line = Multi(e) ? std::clamp(s.firstLine + static_cast<int>((p.y - f.top) / kLineHeight), 0, lines.Count() - 1)
                        : 0;
    const Advances& w = AdvancesOf(e);
    std::size_t at = std::min(lines.Start(line) + static_cast<std::size_t>(s.firstColumn), lines.End(line));
    for (int x = f.left; at < lines.End(line); ++at) {
        const int advance = Advance(w, s, at);
        // The middle of a character divides it: one 6 pixels wide at x = 10 gives the offset
        // before it up to 12 and the one after it from 13.
        if (p.x < x + advance / 2) break;
        x += advance;
    }
    return at;
}

void Paint(HWND e) {
    UINT msg = (StyleOf(e) & ES_READONLY) || !IsWindowEnabled(e) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    // A copy, so what the parent does while answering the colour message cannot change the text
    // being drawn.
    const EditState s = StateOf(e);
    bool multi = Multi(e), enabled = IsWindowEnabled(e) != FALSE;
    bool showSel = s.focus || (StyleOf(e) & ES_NOHIDESEL);
    PaintControl(e, msg, true, [&](HDC hdc, const RECT&, HBRUSH) {
        if (!hdc) return;
        HGDIOBJ old = SelectObject(hdc, ControlFont(e));
        SetBkMode(hdc, TRANSPARENT);
        const COLORREF textColor = GetTextColor(hdc);  // what the parent's WM_CTLCOLOR* answer chose
        RECT f = FormatRect(e, s);
        const Lines lines = LinesOf(e, s);
        for (int line = multi ? s.firstLine : 0; line < lines.Count(); ++line) {
            int y = f.top + (line - (multi ? s.firstLine : 0)) * kLineHeight;
            if (y >= f.bottom) break;
            std::size_t a = lines.Start(line), b = lines.End(line);
            std::string shown = s.text.substr(a, b - a);
            if (s.passwordChar) shown.assign(shown.size(), s.passwordChar);
            std::size_t from = std::min<std::size_t>(static_cast<std::size_t>(s.firstColumn), shown.size());
            const Advances& w = AdvancesOf(e);
            int x = f.left;
            for (std::size_t i = from; i < shown.size(); ++i) {
                if (x >= f.right) break;
                const int advance = w[static_cast<unsigned char>(shown[i])];
                bool selected = showSel && a + i >= SelMin(s) && a + i < SelMax(s);
                if (selected) {
                    RECT cell{x, y, x + advance, y + kLineHeight};
                    FillRect(hdc, &cell, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
                }
                SetTextColor(hdc, !enabled ? GetSysColor(COLOR_GRAYTEXT)
                                  : selected ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                             : textColor);
                // Drawn one at a time at the summed advances, so the characters sit where
                // CaretPoint and CharFromPoint expect them.
                TextOutA(hdc, x, y, &shown[i], 1);
                x += advance;
            }
        }
        SelectObject(hdc, old);
    });
}

// Answers the messages of the class, with text and selection kept in EditState and the read-only
// and multi-line settings in the window's style bits. Handlers send messages back to the same
// window while lock is alive, so whatever Locked holds must let the same thread enter again.
LRESULT CALLBACK EditProc(HWND e, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked lock;
    switch (msg) {
    case WM_NCCREATE: {
        EditState& s = StateOf(e);
        auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // lpszName may be a resource ordinal in place of a pointer, which must not be read as a
        // string.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.text = cs->lpszName;
        if (!(cs && (cs->style & ES_MULTILINE))) {
            auto nl = s.text.find_first_of("\r\n");
            if (nl != std::string::npos) s.text.resize(nl);
        }
        if (cs && (cs->style & ES_PASSWORD) && !(cs->style & ES_MULTILINE)) s.passwordChar = '*';
        s.limit = (cs && (cs->style & ES_MULTILINE)) ? 0xFFFFFFFEu : 30000;
        return DefWindowProcA(e, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
        States().erase(e);
        return DefWindowProcA(e, msg, wParam, lParam);
    case WM_GETDLGCODE: {
        // These flags steer IsDialogMessageA: letters do not start mnemonics, and arrows move the
        // caret rather than the focus.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Multi(e)) {
            // DLGC_WANTALLKEYS is the same bit as DLGC_WANTMESSAGE, so a multi-line edit keeps its
            // keys. It is given up for Esc, for Enter without ES_WANTRETURN and for Tab without
            // Ctrl, which then serve the dialog.
            code |= DLGC_WANTALLKEYS;
            auto* m = reinterpret_cast<const MSG*>(lParam);
            if (m && m->message == WM_KEYDOWN) {
                if (m->wParam == VK_ESCAPE) code &= ~DLGC_WANTALLKEYS;
                if (m->wParam == VK_RETURN && !(StyleOf(e) & ES_WANTRETURN)) code &= ~DLGC_WANTALLKEYS;
                if (m->wParam == VK_TAB && !(GetKeyState(VK_CONTROL) & 0x8000)) code &= ~DLGC_WANTALLKEYS;
            }
        }
        return code;
    }
    case WM_SETTEXT: {
        EditState& s = StateOf(e);
        std::string t = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (!Multi(e)) {
            auto nl = t.find_first_of("\r\n");
            if (nl != std::string::npos) t.resize(nl);
        }
        s.text = std::move(t);
        // Offsets and scrolling that belong to the old text are reset before the parent hears of
        // the change or a redraw lays the new text out.
        s.anchor = s.caret = 0;
        s.firstLine = s.firstColumn = 0;
        s.modified = false;
        s.canUndo = false;
        DefWindowProcA(e, msg, wParam, reinterpret_cast<LPARAM>(s.text.c_str()));
        if (!Multi(e)) Changed(e);
        if (IsWindow(e)) Redraw(e);
        return TRUE;
    }
    case WM_GETTEXT: {
        const EditState& s = StateOf(e);
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        if (!buf || !wParam) return 0;
        // wParam counts the terminator: a buffer of 5 takes "hell" from "hello" and returns 4.
        std::size_t n = std::min<std::size_t>(s.text.size(), wParam - 1);
        std::memcpy(buf, s.text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(StateOf(e).text.size());
    case WM_SETFONT:
        SetWindowFontField(e, reinterpret_cast<HFONT>(wParam));
        if (lParam) Redraw(e);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(GetWindowFontField(e));
    case WM_SETFOCUS: {
        EditState& s = StateOf(e);
        // Set before UpdateCaret, which does nothing without it; the caret must exist before it is
        // placed and shown.
        s.focus = true;
        CreateCaret(e, nullptr, 1, kLineHeight);
        UpdateCaret(e);
        ShowCaret(e);
        InvalidateRect(e, nullptr, FALSE);
        Notify(e, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS: {
        EditState& s = StateOf(e);
        s.focus = false;
        s.selecting = false;
        DestroyCaret();
        InvalidateRect(e, nullptr, FALSE);
        Notify(e, EN_KILLFOCUS);
        return 0;
    }
    case WM_ENABLE: InvalidateRect(e, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(e); return 0;
    case WM_SIZE: UpdateCaret(e); return 0;
    case WM_KEYDOWN: OnKeyDown(e, wParam); return 0;
    case WM_CHAR: OnChar(e, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(e);
        // Moving the focus runs other windows' code, which may destroy this one.
        if (!IsWindow(e)) return 0;
        EditState& s = StateOf(e);
        // The signed cast matters while the mouse is captured: left of or above the window the
        // coordinates are negative.
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        std::size_t at = CharFromPoint(e, s, p);
        if (msg == WM_LBUTTONDBLCLK) {
            // Grows to the blanks on both sides: offset 5 in "one two" selects 4 to 7.
            std::size_t a = at, b = at;
            while (a > 0 && IsWordChar(s.text[a - 1])) --a;
            while (b < s.text.size() && IsWordChar(s.text[b])) ++b;
            SetSel(e, s, static_cast<LONG_PTR>(a), static_cast<LONG_PTR>(b));
            return 0;
        }
        MoveCaret(e, at, (wParam & MK_SHIFT) != 0);
        StateOf(e).selecting = true;
        SetCapture(e);
        return 0;
    }
    case WM_MOUSEMOVE: {
        EditState& s = StateOf(e);
        if (!s.selecting || GetCapture() != e) return 0;
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        MoveCaret(e, CharFromPoint(e, s, p), true);
        return 0;
    }
    case WM_LBUTTONUP:
        if (StateOf(e).selecting) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this procedure.
            StateOf(e).selecting = false;
            if (GetCapture() == e) ReleaseCapture();
        }
        return 0;
    case WM_CAPTURECHANGED: StateOf(e).selecting = false; return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_CUT:
        if (StyleOf(e) & ES_READONLY) return 0;
        Copy(e);
        if (SelMin(StateOf(e)) != SelMax(StateOf(e))) ReplaceSelection(e, "", true);
        return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR:
        if (!(StyleOf(e) & ES_READONLY) && SelMin(StateOf(e)) != SelMax(StateOf(e))) ReplaceSelection(e, "", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO: Undo(e); return TRUE;
    case EM_CANUNDO: return StateOf(e).canUndo;
    case EM_EMPTYUNDOBUFFER: StateOf(e).canUndo = false; return 0;
    case EM_GETSEL: {
        const EditState& s = StateOf(e);
        auto a = static_cast<DWORD>(SelMin(s)), b = static_cast<DWORD>(SelMax(s));
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = a;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = b;
        // The packed result has 16 bits per offset and stops at 65535; the pointers receive the
        // 32-bit values.
        return MAKELONG(std::min<DWORD>(a, 0xFFFF), std::min<DWORD>(b, 0xFFFF));
    }
    // Narrowing to int first restores the sign when a 32-bit -1 arrives in a 64-bit wParam.
    case EM_SETSEL: SetSel(e, StateOf(e), static_cast<LONG_PTR>(static_cast<int>(wParam)), static_cast<int>(lParam)); return 0;
    case EM_REPLACESEL: {
        ReplaceSelection(e, lParam ? reinterpret_cast<LPCSTR>(lParam) : "", wParam != 0);
        return 0;
    }
    case EM_GETMODIFY: return StateOf(e).modified;
    case EM_SETMODIFY: StateOf(e).modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return Multi(e) ? LinesOf(e, StateOf(e)).Count() : 1;
    case EM_LINEINDEX: {
        const EditState& s = StateOf(e);
        const Lines lines = LinesOf(e, s);
        int line = static_cast<int>(wParam);
        if (line == -1) line = lines.Of(s.caret);
        if (line < 0 || line >= lines.Count()) return -1;
        return static_cast<LRESULT>(lines.Start(line));
    }
    case EM_LINEFROMCHAR: {
        const EditState& s = StateOf(e);
        if (!Multi(e)) return 0;
        auto pos = static_cast<int>(wParam);
        return LinesOf(e, s).Of(pos < 0 ? SelMin(s) : std::min<std::size_t>(static_cast<std::size_t>(pos), s.text.size()));
    }
    case EM_LINELENGTH: {
        const EditState& s = StateOf(e);
        const Lines lines = LinesOf(e, s);
        auto pos = static_cast<int>(wParam);
        if (pos < 0) {
            // The unselected part of the lines the selection touches.
            std::size_t a = lines.Start(lines.Of(SelMin(s)));
            std::size_t b = std::max(lines.End(lines.Of(SelMax(s))), SelMax(s));
            // For "hello world" with 3 to 5 selected this is 3 + 6 = 9.
            return static_cast<LRESULT>((SelMin(s) - a) + (b - SelMax(s)));
        }
        const int line = lines.Of(std::min<std::size_t>(static_cast<std::size_t>(pos), s.text.size()));
        return static_cast<LRESULT>(lines.End(line) - lines.Start(line));
    }
    case EM_GETLINE: {
        const EditState& s = StateOf(e);
        auto* buf = reinterpret_cast<LPSTR>(lParam);
        if (!buf) return 0;
        WORD cap;
        // The caller puts the buffer's size in its first two bytes. They are read before the line
        // overwrites them, by memcpy because the buffer need not be aligned.
        std::memcpy(&cap, buf, sizeof cap);
        const Lines lines = LinesOf(e, s);
        std::size_t line = Multi(e) ? wParam : 0;
        if (line >= lines.starts.size()) return 0;
        std::size_t start = lines.starts[line];
        std::size_t n = std::min<std::size_t>(lines.ends[line] - start, cap);
        // No terminator is added; the caller goes by the returned length.
        std::memcpy(buf, s.text.data() + start, n);
        return static_cast<LRESULT>(n);
    }
    case EM_LIMITTEXT: {
        EditState& s = StateOf(e);
        // Zero asks for the largest limit. Text already longer is kept; the limit acts on later
        // insertions.
        s.limit = wParam ? wParam : (Multi(e) ? 0xFFFFFFFEu : 0x7FFFFFFEu);
        return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(StateOf(e).limit);
    case EM_SETREADONLY: {
        LONG st = StyleOf(e);
        // The style bit is the state itself: the key, paste and paint code read it from the window
        // each time.
        SetWindowLongA(e, GWL_STYLE, wParam ? (st | ES_READONLY) : (st & ~ES_READONLY));
        InvalidateRect(e, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETPASSWORDCHAR:
        if (Multi(e)) return 0;
        StateOf(e).passwordChar = static_cast<char>(wParam);
        {
            LONG st = StyleOf(e);
            SetWindowLongA(e, GWL_STYLE, wParam ? (st | ES_PASSWORD) : (st & ~ES_PASSWORD));
        }
        InvalidateRect(e, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR: return static_cast<BYTE>(StateOf(e).passwordChar);
    case EM_GETFIRSTVISIBLELINE: return Multi(e) ? StateOf(e).firstLine : StateOf(e).firstColumn;
    case EM_LINESCROLL: {
        if (!Multi(e)) return FALSE;
        EditState& s = StateOf(e);
        int lines = LinesOf(e, s).Count();
        s.firstLine = std::clamp(s.firstLine + static_cast<int>(lParam), 0, std::max(0, lines - 1));
        // No upper bound is needed: Paint and CharFromPoint cut the column to the line's length.
        s.firstColumn = std::max(0, s.firstColumn + static_cast<int>(wParam));
        Redraw(e);
        return TRUE;
    }
    case EM_SCROLL: {
        if (!Multi(e)) return 0;
        EditState& s = StateOf(e);
        RECT f = FormatRect(e, s);
        int page = std::max(1, static_cast<int>((f.bottom - f.top) / kLineHeight));
        int delta = 0;
        switch (wParam) {
        case SB_LINEUP: delta = -1; break;
        case SB_LINEDOWN: delta = 1; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        default: return 0;
        }
        int lines = LinesOf(e, s).Count();
        int old = s.firstLine;
        s.firstLine = std::clamp(s.firstLine + delta, 0, std::max(0, lines - 1));
        Redraw(e);
        return MAKELRESULT(s.firstLine - old, TRUE);
    }
    case EM_SCROLLCARET: ScrollToCaret(e, StateOf(e)); Redraw(e); return TRUE;
    case EM_SETMARGINS: {
        EditState& s = StateOf(e);
        // The low bit selects the left margin and the next bit the right, so one can change while
        // the other stays.
        if (wParam & 1) s.leftMargin = LOWORD(lParam);
        if (wParam & 2) s.rightMargin = HIWORD(lParam);
        Redraw(e);
        return 0;
    }
    case EM_GETMARGINS: return MAKELONG(StateOf(e).leftMargin, StateOf(e).rightMargin);
    case EM_GETRECT:
        if (lParam) *reinterpret_cast<RECT*>(lParam) = FormatRect(e, StateOf(e));
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP: {
        EditState& s = StateOf(e);
        if (lParam) {
            s.format = *reinterpret_cast<const RECT*>(lParam);
            s.formatSet = true;
        } else {
            s.formatSet = false;
        }
        if (msg == EM_SETRECT) Redraw(e);
        return 0;
    }
    case EM_SETTABSTOPS: {
        EditState& s = StateOf(e);
        s.tabStops.clear();
        const auto* stops = reinterpret_cast<const int*>(lParam);
        for (WPARAM i = 0; stops && i < wParam; ++i) s.tabStops.push_back(stops[i]);
        return TRUE;
    }
    case EM_POSFROMCHAR: {
        EditState& s = StateOf(e);
        std::size_t keep = s.caret;
        // CaretPoint works from s.caret, so the offset is lent to it and the real caret put back;
        // nothing in between sends a notification.
        s.caret = std::min<std::size_t>(wParam, s.text.size());
        POINT p = CaretPoint(e, s);
        s.caret = keep;
        return MAKELONG(p.x, p.y);
    }
    case EM_CHARFROMPOS: {
        EditState& s = StateOf(e);
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        std::size_t at = CharFromPoint(e, s, p);
        return MAKELONG(at, LinesOf(e, s).Of(at));
    }
    case EM_GETHANDLE:
    case EM_SETHANDLE:
    case EM_FMTLINES:
    case EM_GETTHUMB: return 0;
    default: return DefWindowProcA(e, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterEditClass() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without CS_DBLCLKS the window gets no WM_LBUTTONDBLCLK, and selecting a word by mouse would
    // stop working.
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = EditProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = "Edit";
    RegisterSystemClass(wc);
}

}  // namespace platform::user::controls
