/*
 * Carries the terminal's selection to the clipboard and types clipboard text to the host. A copy
 * picks its route by which bands, history or screen, hold selected rows; the rows are gathered as
 * CR LF lines, optionally tabbed and translated, and handed over as text, while a screen with a
 * live graphics context is copied as a picture. The clipboard is opened before the rows are read
 * and closed by whichever function delivers the data. A paste loads the clipboard once into shared
 * state, then types it piece by piece from a timer, or line by line within one call in block mode.
 * Both directions work on the global split window and current emulator.
 */
#include "tnclpbrd.h"

#include "sixel.h"

#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "dbcs.h"
#include "keypath.h"
#include "panes.h"
#include "psmgr.h"
#include "selection.h"
#include "splitwnd.h"
#include "tncolors.h"

#include <tvregdraw.h>

#include <tvtoolbox.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Longest text of one row: 132 columns, a CR LF, room for a wide cell's glyphs.
constexpr int ROW_BUFFER = 4 * 134 + 8;
constexpr const char* kCopyCaption = "TN_Copy";


bool Connected() { return PSMGR_IsConnected(); }
int Setting(int id) { return EMU_GetIntSetting(id); }
CSelection* Sel() { return g_pSplitWnd ? g_pSplitWnd->m_pSelection : nullptr; }

void Fail(HWND window, const char* text, const char* caption, UINT icon = MB_ICONSTOP) {
    ::MessageBoxA(window, text, caption, icon | MB_OK | MB_TASKMODAL);
}

bool LineSizeDoubled(int size) { return size >= 1 && size <= 3; }

// Adds or removes a single CR LF so that the text ends as asked; text that already does is left
// alone.
void EndWithCrLf(std::string& text, bool lineEnd) {
    const bool has = text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
    if (lineEnd && !has) text += "\r\n";
    if (!lineEnd && has) text.resize(text.size() - 2);
}

// The clipboard opened and emptied for a copy; false after the message.
bool OpenForCopy(HWND window) {
    if (!::OpenClipboard(window)) {
        Fail(window, "OpenClipboard() failed!", kCopyCaption);
        return false;
    }
    if (!::EmptyClipboard()) {
        ::CloseClipboard();
        Fail(window, "EmptyClipboard() failed!", kCopyCaption);
        return false;
    }
    // The clipboard stays open on success: PutText or TNCLPBRD_CopyGraphics must follow, as they
    // close it.
    return true;
}

// The text as CF_TEXT; the clipboard is closed either way.
void PutText(HWND window, const std::string& text) {
    // SetClipboardData wants movable memory, and CF_TEXT ends at a zero byte, hence the extra one.
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, text.size() + 1);
    if (!mem) {
        ::CloseClipboard();
        Fail(window, "Could Not Get Global Memory", kCopyCaption);
        return;
    }
    char* p = static_cast<char*>(::GlobalLock(mem));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    ::GlobalUnlock(mem);
    // Once the clipboard has accepted the block the system owns it, so it is freed here only on
    // failure.
    if (!::SetClipboardData(CF_TEXT, mem)) ::GlobalFree(mem);
    ::CloseClipboard();
    if (window) ::SetFocus(window);
}

using RowText = void (*)(HWND, std::string&, int, int, int, BOOL);

// The rows of one band's result as the selection mode copies them.
void AppendRows(HWND window, std::string& text, const RECT& r, RowText rowText, int mode, bool pump,
                bool lastLineEnd) {
    const int rows = r.bottom - r.top;
    if (rows <= 0) return;
    if (rows == 1) {
        rowText(window, text, r.top, r.left, r.right, lastLineEnd);
        return;
    }
    // Mode 1 copies a rectangle: the same columns of every row, each with a line end, the last one
    // included. Modes 0 and 2 copy a stream, where an end of -1 means the row's own end. With rows
    // 3 to 5, left 10 and right 20, row 3 gives column 10 onwards, row 4 everything and row 5
    // columns 0 to 19. In any other mode several rows add no text.
    for (int row = r.top; row < r.bottom; ++row) {
        const bool last = row == r.bottom - 1;
        if (mode == 1) {
            rowText(window, text, row, r.left, r.right, TRUE);
        } else if (mode == 0 || mode == 2) {
            if (row == r.top)
                rowText(window, text, row, r.left, -1, TRUE);
            else if (last)
                rowText(window, text, row, 0, r.right, lastLineEnd);
            else
                rowText(window, text, row, 0, -1, TRUE);
        }
        if (pump) {
            // A long history copy keeps the split window's messages moving. The global is tested
            // again before every peek, because a dispatched message may have changed it.
            MSG msg;
            while (g_pSplitWnd && ::PeekMessageA(&msg, g_pSplitWnd->m_hWnd, 0, 0, PM_REMOVE)) ::DispatchMessageA(&msg);
        }
    }
}

void Finish(std::string& text, bool translate) {
    // Tabs come before the translation, since the search for gaps looks for plain blanks, which a
    // table could replace. Setting 36 is the narrowest gap that becomes a tab.
    if ((Setting(34) & 0x4) && Setting(36) > 0) text = TNCLPBRD_BlanksToTabs(text, Setting(36));
    if (const BYTE* table = translate ? TNCLPBRD_Table(1) : nullptr) TNCLPBRD_Translate(text, table);
}

// ---- The paste -------------------------------------------------------------------------

struct PasteState {
    // Set once the clipboard text is loaded, so later steps go on from position instead of reading
    // the clipboard again.
    bool inProgress = false;
    // Guards against re-entry: a step that arrives while another is still running returns at once.
    bool busy = false;
    // True until SetTimer has succeeded, so that one repeating timer serves the whole paste.
    bool timerNeeded = true;
    std::string text;
    size_t position = 0;
    int flags = 0;
    int blockMode = 0;
    // The timer's period in milliseconds; block mode pauses for a tenth of this number between
    // lines.
    int speed = 1000;
    // The emulator the paste began with, compared after each block mode pause.
    CEmulator* emulator = nullptr;
    // The last character typed was a CR: an LF right after it (the rest of
    // a CR LF, perhaps in the next piece) is not typed.
    bool afterCr = false;
};
PasteState g_paste;

// Types pasted text: a clipboard line ends in CR LF, which the host must get
// as one Return, the way the key sends it (CR, and LF after it only in
// new-line mode); typing both would end every line twice.
void TypePasted(HWND window, const char* text, size_t length) {
    std::string typed;
    typed.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        // Only an LF right after a CR is dropped: "a\r\nb" is typed as "a\rb", while a lone LF
        // goes through.
        if (!(c == '\n' && g_paste.afterCr)) typed += c;
        g_paste.afterCr = c == '\r';
    }
    if (!typed.empty()) KEYBOARD_SendToEmulator(window, typed.data(), static_cast<int>(typed.size()));
}

// Resets the whole state, including busy and afterCr, so the next paste starts afresh with a new
// reading of the settings and the clipboard.
void EndPaste(HWND window, UINT_PTR timer) {
    if (window) ::KillTimer(window, timer);
    g_paste = PasteState{};
}

}  // namespace

void TNCLPBRD_GetScreenRowText(HWND, std::string& dst, int row, int first, int end, BOOL lineEnd) {
    CEmulator* e = g_pCurrentEmulator;
    CScreenPage* page = e ? e->Page() : nullptr;
    // An empty column range or a row off the page adds nothing, not even a line end. A negative
    // end means up to the row's last used cell.
    if (!page || row < 0 || row >= page->m_rows || first == end) return;
    CScreenRow* r = page->m_pRing->RowAt(std::min(row, page->m_rows - 1));
    // On a row of doubled size each character covers two screen columns, so columns 10 to 20
    // select characters 5 to 10. An end of -1 must keep its meaning and is not halved.
    if (LineSizeDoubled(r->LineSize())) {
        first /= 2;
        if (end >= 1) end /= 2;
    }
    first = std::max(first, 0);
    if (end < 0 || end > r->m_used) end = r->m_used;
    // A row with nothing in the range still gives its line end when one is asked for, so blank
    // lines inside a selection survive.
    if (end <= first) {
        std::string empty;
        EndWithCrLf(empty, lineEnd);
        dst += empty;
        return;
    }
    char buffer[ROW_BUFFER];
    // The cap of 134 cells matches ROW_BUFFER, which allows four bytes for each of them.
    const int n = r->GetText(buffer, first, std::min(end - first, 134), false);
    std::string text(buffer, static_cast<size_t>(n));
    EndWithCrLf(text, lineEnd);
    dst += text;
}

void TNCLPBRD_GetHistoryRowText(HWND, std::string& dst, int row, int first, int end, BOOL lineEnd) {
    CHistoryBuffer* h = g_pSplitWnd ? g_pSplitWnd->m_pHistory : nullptr;
    CHistoryRecord rec;
    if (first == end || !h || !h->ReadRecord(row, &rec) || rec.used == 0) return;
    first = std::max(first, 0);
    char buffer[ROW_BUFFER];
    // The record is always turned into text from column 0 and cut afterwards, so first and end are
    // offsets into that text.
    int n = rec.GetText(buffer, 0, HISTORY_COLUMNS);
    // A selection that runs to the end of the line loses its trailing blanks; an explicit end
    // keeps those inside it.
    if (end < 0) {
        while (n > 0 && buffer[n - 1] == ' ') --n;
        end = n;
    }
    end = std::min({end, n, 133});
    std::string text = first < end ? std::string(buffer + first, static_cast<size_t>(end - first)) : std::string();
    if (lineEnd) text += "\r\n";
    dst += text;
}

// Finds the columns that are blank in all lines and puts one tab in place of each such gap, so
// that tables paste as separate columns. With a minimum of 2, "ab   cd" above "x    yz" leaves
// columns 2 to 4 as the gap and gives "ab\tcd" and "x\tyz".
std::string TNCLPBRD_BlanksToTabs(const std::string& text, int minimum) {
    // Columns that hold text in any line; shorter gaps than the minimum stay text.
    std::array<bool, 256> isText{};
    int column = 0;
    for (char c : text) {
        if (c == '\r') {
            column = 0;
        } else if (c != '\n') {
            // Only the first 256 columns are examined; characters beyond them are copied
            // unchanged.
            if (column < 256 && c != ' ') isText[static_cast<size_t>(column)] = true;
            ++column;
        }
    }
    for (int c = 0; c < 256;) {
        if (isText[static_cast<size_t>(c)]) {
            ++c;
            continue;
        }
        int e = c;
        while (e < 256 && !isText[static_cast<size_t>(e)]) ++e;
        // A gap narrower than the minimum is marked as text, so its blanks stay. The last gap,
        // which runs to column 256, is exempt.
        if (e - c < minimum && e < 256)
            for (int k = c; k < e; ++k) isText[static_cast<size_t>(k)] = true;
        c = e;
    }
    std::string out;
    column = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out += c;
            if (c == '\r') column = 0;
            continue;
        }
        if (column >= 256 || isText[static_cast<size_t>(column)]) {
            out += c;
            ++column;
            continue;
        }
        // A gap column: the blanks just before it are taken back, and the
        // blanks of the gap become one tab.
        for (int back = column; back > 0 && !out.empty() && out.back() == ' '; --back) out.pop_back();
        while (i < text.size() && text[i] == ' ' && column < 256 && !isText[static_cast<size_t>(column)]) ++i, ++column;
        out += '\t';
        // The inner loop stopped on the first character it did not take, and the for loop will
        // step over one, so i goes back by one. It cannot fall below zero: a character at a gap
        // column is a blank, so at least one was taken.
        --i;
    }
    // Leading blanks and blanks after a tab or a line feed go.
    std::string trimmed;
    // Starting as if after a line feed makes the first line lose its leading blanks like the
    // others.
    char previous = '\n';
    for (char c : out) {
        if (c == ' ' && (previous == '\t' || previous == '\n')) continue;
        trimmed += c;
        previous = c;
    }
    return trimmed;
}

// Gives the length after expansion without building the text, so a paste can be refused before the
// memory is spent. Ten characters with two tabs at width 4 give 10 + 3 * 2 = 16. The sum is 64
// bits wide so that many tabs cannot overflow it.
long long TNCLPBRD_ExpandedLength(const std::string& text, int width) {
    const long long tabs = std::count(text.begin(), text.end(), '\t');
    return static_cast<long long>(text.size()) + (static_cast<long long>(width) - 1) * tabs;
}

// Each tab becomes a fixed number of blanks wherever it stands, not a move to the next tab stop:
// at width 4, "a\tb" gets four blanks between the letters.
std::string TNCLPBRD_ExpandTabs(const std::string& text, int width) {
    std::string out;
    out.reserve(static_cast<size_t>(std::max<long long>(TNCLPBRD_ExpandedLength(text, width), 0)));
    for (char c : text) {
        if (c == '\t')
            out.append(static_cast<size_t>(std::max(width, 0)), ' ');
        else
            out += c;
    }
    return out;
}

// Drops what lies beyond the width rather than wrapping it: at width 4, "abcdef\r\ngh" becomes
// "abcd\r\ngh". Only CR LF ends a line; a lone CR or LF counts as a character of the line.
std::string TNCLPBRD_CutLinesToWidth(const std::string& text, int width) {
    width = std::max(width, 0);
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t crlf = text.find("\r\n", start);
        const bool ended = crlf != std::string::npos;
        const size_t lineEnd = ended ? crlf : text.size();
        const size_t length = lineEnd - start;
        out.append(text, start, std::min(length, static_cast<size_t>(width)));
        if (ended) out += "\r\n";
        start = ended ? crlf + 2 : text.size();
    }
    return out;
}

// Expects the clipboard open and emptied, and closes it on every path. The cells are given in
// columns and rows, with right and bottom exclusive.
void TNCLPBRD_CopyGraphics(HWND window, TVREGCONTEXT* context, const RECT& cells, BOOL dib) {
    CSplitWnd* w = g_pSplitWnd;
    const int cw = w ? w->CellWidth() : 1, ch = w ? w->CellHeight() : 1;
    const int rows = cells.bottom - cells.top;
    // A stream selection over several rows is taken at full width and its unselected corners are
    // painted over below. With cells of 8 by 16, 80 columns, rows 3 to 5, left 10 and right 20,
    // the picture is 640 by 48; the first 80 pixels of the top row and everything from pixel 160
    // on in the bottom row are blanked.
    const bool line = Setting(24) != 1 && rows > 1;
    const int columns = context->columns > 0 ? context->columns : cells.right;
    RECT px{cells.left * cw, cells.top * ch, cells.right * cw, cells.bottom * ch};
    if (line) px.left = 0, px.right = columns * cw;
    const int width = px.right - px.left, height = px.bottom - px.top;
    HDC screen = ::GetDC(nullptr);
    HDC mem = ::CreateCompatibleDC(screen);
    // An empty area makes no bitmap, and the function then ends with nothing placed on the
    // clipboard.
    HBITMAP bitmap = width > 0 && height > 0 ? ::CreateCompatibleBitmap(screen, width, height) : nullptr;
    ::ReleaseDC(nullptr, screen);
    if (!bitmap) {
        ::DeleteDC(mem);
        ::CloseClipboard();
        return;
    }
    HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap);
    HPALETTE palette = TVREG_GetPalette(context);
    HPALETTE oldPalette = palette ? ::SelectPalette(mem, palette, FALSE) : nullptr;
    if (palette) ::RealizePalette(mem);
    // The text goes into the graphics pages first, so the picture has both.
    if (w) {
        DISPLAYOP refresh;
        refresh.code = DOP_GRAPHICS_REFRESH;
        w->Dispatch(&refresh);
    }
    if (HDC page = TVREG_GetMemDC(context, 1)) ::BitBlt(mem, 0, 0, width, height, page, px.left, px.top, SRCCOPY);
    if (line) {
        // A stream selection leaves out the first row's start and the last
        // row's end.
        COLORREF fg = 0, bg = 0;
        TNCOLORS_GetNormalColors(&fg, &bg);
        HBRUSH brush = ::CreateSolidBrush(bg);
        const RECT head{0, 0, cells.left * cw, ch}, tail{cells.right * cw, height - ch, width, height};
        ::FillRect(mem, &head, brush);
        ::FillRect(mem, &tail, brush);
        ::DeleteObject(brush);
    }
    if (oldPalette) ::SelectPalette(mem, oldPalette, FALSE);
    ::SelectObject(mem, oldBitmap);
    ::DeleteDC(mem);
    // Both forms come from the one packed picture, read through the
    // graphics palette.
    HGLOBAL packed = SIXEL_BitmapToDib(bitmap, palette);
    ::DeleteObject(bitmap);
    // As CF_DIB the packed block itself goes to the clipboard, which then owns it. Otherwise it
    // only serves to build a device bitmap for CF_BITMAP and is freed afterwards.
    if (packed && dib) {
        if (!::SetClipboardData(CF_DIB, packed)) ::GlobalFree(packed);
    } else if (packed) {
        auto* head = static_cast<BITMAPINFOHEADER*>(::GlobalLock(packed));
        HDC screenDC = ::GetDC(nullptr);
        HBITMAP copy = head ? ::CreateDIBitmap(screenDC, head, CBM_INIT, SIXEL_DibBits(head),
                                               reinterpret_cast<BITMAPINFO*>(head), DIB_RGB_COLORS)
                            : nullptr;
        ::ReleaseDC(nullptr, screenDC);
        if (head) ::GlobalUnlock(packed);
        ::GlobalFree(packed);
        // The clipboard owns the bitmap once it took it.
        if (copy && !::SetClipboardData(CF_BITMAP, copy)) ::DeleteObject(copy);
    }
    ::CloseClipboard();
    if (window) ::SetFocus(window);
}

void TNCLPBRD_CopyScreenSelection(HWND window, void* graphics) {
    CSelection* sel = Sel();
    if (!sel) return;
    const int mode = Setting(24);
    RECT r = DBCS_IsLanguageSystem() && mode != 1 ? sel->GetScreenRectDbcs(255) : sel->GetScreenRect(255);
    // Tested before the clipboard is opened, because opening for a copy empties it and an empty
    // selection would wipe what was there.
    if (r.bottom <= r.top) return;
    if (!OpenForCopy(window)) return;
    // An initialised graphics context turns the copy into a picture, and no text is placed beside
    // it. The right edge is held to the context's columns so the picture does not reach past its
    // page.
    if (auto* context = static_cast<TVREGCONTEXT*>(graphics); context && context->initialised) {
        if (context->columns > 0) r.right = std::min<LONG>(r.right, context->columns);
        TNCLPBRD_CopyGraphics(window, context, r, FALSE);
        return;
    }
    std::string text;
    AppendRows(window, text, r, TNCLPBRD_GetScreenRowText, mode, false, false);
    Finish(text, true);
    PutText(window, text);
}

void TNCLPBRD_CopyHistorySelection(HWND window) {
    CSelection* sel = Sel();
    if (!sel) return;
    const int mode = Setting(24);
    const RECT r = DBCS_IsLanguageSystem() && mode != 1 ? sel->GetHistoryRectDbcs(255) : sel->GetHistoryRect(255);
    if (r.bottom <= r.top) return;
    if (!OpenForCopy(window)) return;
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    std::string text;
    // The history may be long, so this copy shows the wait cursor and lets the window handle
    // messages between rows.
    AppendRows(window, text, r, TNCLPBRD_GetHistoryRowText, mode, true, false);
    Finish(text, false);
    PutText(window, text);
    ::SetCursor(old);
}

void TNCLPBRD_CopyHistoryAndScreenSelection(HWND window, HWND) {
    CSelection* sel = Sel();
    if (!sel) return;
    const int mode = Setting(24);
    const RECT h = sel->GetHistoryRect(255);
    const RECT s = sel->GetScreenRect(255);
    // There is no test for an empty selection here: TNCLPBRD_Copy comes this way only when both
    // bands have rows.
    if (!OpenForCopy(window)) return;
    HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
    std::string text;
    // The history's last row ends its line: the screen's rows follow it.
    AppendRows(window, text, h, TNCLPBRD_GetHistoryRowText, mode, true, s.bottom > s.top);
    const int rows = s.bottom - s.top;
    if (rows == 1) {
        TNCLPBRD_GetScreenRowText(window, text, s.top, 0, s.right, FALSE);
    } else if (rows > 1) {
        // The selection flows down from the history, so in the stream modes even the first screen
        // row starts at column 0; only mode 1 keeps the left edge.
        for (int row = s.top; row < s.bottom; ++row) {
            const bool last = row == s.bottom - 1;
            if (mode == 1)
                TNCLPBRD_GetScreenRowText(window, text, row, s.left, s.right, TRUE);
            else if (mode == 0 || mode == 2)
                TNCLPBRD_GetScreenRowText(window, text, row, 0, last ? s.right : -1, last ? FALSE : TRUE);
        }
    }
    Finish(text, false);
    PutText(window, text);
    ::SetCursor(old);
}

BOOL TNCLPBRD_CanCopy() {
    CSelection* sel = Sel();
    if (!sel) return FALSE;
    // The same test by which TNCLPBRD_Copy picks its route, so a TRUE here means that Copy finds
    // rows to work on.
    const RECT h = sel->GetHistoryRect(255), s = sel->GetScreenRect(255);
    return h.bottom > h.top || s.bottom > s.top;
}

void TNCLPBRD_Copy(HWND window, HWND frame) {
    CSelection* sel = Sel();
    if (!sel) return;
    const RECT h = sel->GetHistoryRect(255), s = sel->GetScreenRect(255);
    const bool history = h.bottom > h.top, screen = s.bottom > s.top;
    if (history && screen) {
        TNCLPBRD_CopyHistoryAndScreenSelection(window, frame);
    } else if (screen) {
        // The graphics context comes from the active view's screen pane; without a view or pane a
        // null is passed and the rows are copied as text.
        CPSMgr* view = g_pSplitWnd ? g_pSplitWnd->ActiveView() : nullptr;
        CPane* pane = view ? view->ScreenPane() : nullptr;
        TNCLPBRD_CopyScreenSelection(window, pane ? pane->GetGraphicsContext() : nullptr);
    } else if (history) {
        TNCLPBRD_CopyHistorySelection(window);
    }
}

void TNCLPBRD_SelectAll(UINT command) {
    CSelection* sel = Sel();
    CEmulator* e = g_pCurrentEmulator;
    CScreenPage* page = e ? e->Page() : nullptr;
    if (!sel || !page || !Connected()) return;
    const int lines = g_pSplitWnd && g_pSplitWnd->m_pHistory ? g_pSplitWnd->m_pHistory->m_count : 0;
    // 229 selects the screen, 230 the history, and 231 starts in the history and ends on the
    // screen. The screen part stops at the page's highest row, not at its last one.
    if (command == 229) {
        sel->Begin(1, SELBAND_SCREEN, POINT{0, 0});
        sel->Extend(1, SELBAND_SCREEN, POINT{page->m_columns, page->m_highestRow});
    } else if (command == 230 || command == 231) {
        // With no history lines both commands leave the present selection as it is.
        if (lines == 0) return;
        sel->Begin(1, SELBAND_HISTORY, POINT{0, 0});
        if (command == 230)
            sel->Extend(1, SELBAND_HISTORY, POINT{SEL_END_OF_LINE, lines - 1});
        else
            sel->Extend(1, SELBAND_SCREEN, POINT{SEL_END_OF_LINE, page->m_highestRow});
    } else {
        return;
    }
    sel->StopTracking(1, POINT{0, 0});
}

BOOL TNCLPBRD_CanPaste() { return ::IsClipboardFormatAvailable(CF_TEXT); }
BOOL TNCLPBRD_IsPasting() { return g_paste.inProgress ? TRUE : FALSE; }

// Runs the first step directly instead of waiting for a timer. If a paste is already under way,
// the step does not reload the clipboard but types that paste's next piece.
void TNCLPBRD_Paste(HWND window) {
    if (!Connected()) return;
    if (CSelection* sel = Sel()) sel->Clear(0, 0, TRUE);
    TNCLPBRD_PasteStep(window, TNCLPBRD_PASTE_TIMER);
}

// One step of a paste: the first call loads and prepares the text, and each call types one piece,
// or the whole text in block mode. A lost connection ends the paste before anything more is typed.
void TNCLPBRD_PasteStep(HWND window, UINT_PTR timer) {
    if (!Connected()) {
        EndPaste(window, timer);
        return;
    }
    if (g_paste.busy) return;
    g_paste.busy = true;
    if (!g_paste.inProgress) {
        if (CSelection* sel = Sel()) sel->Clear(0, 0, FALSE);
        g_paste.flags = Setting(34);
        g_paste.blockMode = Setting(37) == 1;
        g_paste.speed = Setting(12) > 0 ? Setting(12) : 1000;
        int tabWidth = Setting(35);
        // When tabs are to be expanded they must not vanish, so a width that is not positive
        // becomes one blank.
        if (tabWidth <= 0 && (g_paste.flags & 0x2)) tabWidth = 1;
        // The text is copied and the clipboard closed at once, so that other
        // programs are not locked out for the paste's length.
        if (!::OpenClipboard(window)) {
            EndPaste(window, timer);
            return;
        }
        HANDLE data = ::GetClipboardData(CF_TEXT);
        const char* p = data ? static_cast<const char*>(::GlobalLock(data)) : nullptr;
        if (!p) {
            ::CloseClipboard();
            // The state is reset and the timer stopped before the message box opens, since the box
            // runs its own message loop, in which a further step could arrive.
            EndPaste(window, timer);
            Fail(window, "Unable to Get ClipBoard Data", "PasteTimerProc :: Error", MB_ICONEXCLAMATION);
            return;
        }
        // The copy must be made while the memory is locked; it ends at the first zero byte, as
        // CF_TEXT does.
        std::string text(p);
        ::GlobalUnlock(data);
        ::CloseClipboard();
        if (TNCLPBRD_ExpandedLength(text, tabWidth) > TNCLPBRD_MAX_PASTE) {
            EndPaste(window, timer);
            Fail(window, "Too much data in the clipboard.", "Telnet - Paste", MB_ICONEXCLAMATION);
            return;
        }
        // The table is applied while the tabs are still tabs, so it sees the clipboard's own
        // characters and not the blanks put in for them.
        if (const BYTE* table = TNCLPBRD_Table(0)) TNCLPBRD_Translate(text, table);
        if (g_paste.flags & 0x2) text = TNCLPBRD_ExpandTabs(text, tabWidth);
        g_paste.text = std::move(text);
        g_paste.position = 0;
        g_paste.inProgress = true;
        g_paste.emulator = g_pCurrentEmulator;
    }
    std::string piece = g_paste.text.substr(g_paste.position);
    if (!g_paste.blockMode && piece.size() > TNCLPBRD_PIECE) piece.resize(TNCLPBRD_PIECE);
    // Taken before the lines are cut. The position must move past the cut-off characters too: if
    // 200 characters shrink to 80, it still advances by 200, or the dropped rest would be typed by
    // the next step.
    const size_t advance = piece.size();
    if (g_paste.flags & 0x1) {
        CEmulator* e = g_pCurrentEmulator;
        const int columns = e && e->Page() ? e->Page()->m_columns : 80;
        // A block paste starts at the cursor, so every line has only the columns to its right: at
        // column 10 of 80, lines are cut to 70. Other pastes use the full width.
        const int start = g_paste.blockMode && e && e->Page() ? e->CursorColumn() : 0;
        piece = TNCLPBRD_CutLinesToWidth(piece, columns - start);
    }
    if (g_paste.blockMode) {
        // Line by line (at most 132 characters a call) with a pause after
        // each; a disconnect or another emulator during a pause ends it.
        size_t at = 0;
        while (at < piece.size()) {
            size_t end = piece.find("\r\n", at);
            end = end == std::string::npos ? piece.size() : end + 2;
            // The limit can fall between a CR and its LF, as with 131 characters and their CR LF.
            // The LF then opens the next call, where afterCr keeps it from being typed.
            end = std::min(end, at + 132);
            TypePasted(window, piece.data() + at, end - at);
            at = end;
            // No pause follows the last line, so the paste ends without a wait.
            if (at >= piece.size()) break;
            TV_TimeOut(TN_GetMainWindow() ? TN_GetMainWindow() : window, static_cast<DWORD>(g_paste.speed / 10),
                       nullptr);
            if (!Connected() || g_pCurrentEmulator != g_paste.emulator) {
                EndPaste(window, timer);
                return;
            }
        }
    } else if (!piece.empty()) {
        TypePasted(window, piece.data(), piece.size());
    }
    g_paste.position += advance;
    // Block mode has typed everything by now; otherwise the paste ends with the step that reaches
    // the end of the text.
    if (g_paste.blockMode || g_paste.position >= g_paste.text.size()) {
        EndPaste(window, timer);
    } else if (g_paste.timerNeeded) {
        // The timer repeats by itself until EndPaste kills it, so later steps need not set it
        // again.
        if (!::SetTimer(window, TNCLPBRD_PASTE_TIMER, static_cast<UINT>(g_paste.speed), nullptr))
            Fail(window, "Too many clocks or timers!", "TN_Paste", MB_ICONEXCLAMATION);
        else
            g_paste.timerNeeded = false;
    }
    g_paste.busy = false;
    // The window may have gone while text was typed or a pause ran, so it is checked before it
    // gets the focus.
    if (window && ::IsWindow(window)) ::SetFocus(window);
}
