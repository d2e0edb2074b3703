// The line and page formatter and the printer output: characters, lines,
// tabs and double-byte characters into the page buffer; the print job
// (document, pages, end), Dot Matrix pages as the host's bytes by
// pass-through, Monospace and All pages drawn with the page font; the
// output-error dialog.
#include "prtjob.h"

#include <platform/internal/loop.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

PRT_JOB g_job;
PRT_FORMATTER g_fmt;
PRT_PAGEFORMAT g_pageFormat;
int g_pagePauseMs = 50;

namespace {

constexpr UINT kMustSetUp = 602;
constexpr UINT kOutputError = 43;  // "Output device (printer) error"
constexpr int kCodePageJapan = 10, kCodePageChina = 11, kCodePageJapanOther = 12;
constexpr size_t kJapanEntries = 12096, kChinaEntries = 28459;

int (*gFormatJobForTest)() = nullptr;
int (*gEndPageForTest)() = nullptr;
int (*gSendPageForTest)(const uint8_t* bytes, int length) = nullptr;
int (*gInterpretForTest)() = nullptr;
const uint16_t* gDbcs = nullptr;
size_t gDbcsCount = 0;
const uint8_t* gHostToLocal = nullptr;
const uint8_t* gLocalToHost = nullptr;
int gMarginTenths[4];  // left, top, right, bottom of the page being drawn

LOGFONTA& PrinterFont() { return *reinterpret_cast<LOGFONTA*>(g_session->printerFont); }
PRT_PAGEBUFFER* Page() { return g_settings.pageBuffer; }
int Kind() { return g_settings.fontKind; }

int Used() {
    PRT_PAGEBUFFER* p = Page();
    if (!p || p->writePos < offsetof(PRT_PAGEBUFFER, data)) return 0;
    return std::min<int>(static_cast<int>(p->writePos - offsetof(PRT_PAGEBUFFER, data)), kPageBytes);
}

bool Room(size_t n) { return Page() && static_cast<size_t>(Used()) + n <= static_cast<size_t>(kPageBytes); }

// Makes room for `n` bytes that must stay together: the page is sent (even
// while no session could take it, at the end of the page the job would
// send it anyway), and dropped only when it could not be.
int MakeRoom(size_t n) {
    if (!Page()) return 0;
    if (Room(n)) return 1;
    int r = PRT_OutputText(0);
    if (!Room(n)) r = PRT_OutputText(1);
    if (!Room(n)) PRT_EmptyPage();
    return r;
}

int Write(const uint8_t* bytes, size_t n) {
    int r = MakeRoom(n);
    if (!Room(n)) return 0;
    PRT_PAGEBUFFER* p = Page();
    std::memcpy(p->data + Used(), bytes, n);
    p->writePos += static_cast<uint32_t>(n);
    g_fmt.outputPending = 1;
    return r;
}

int WriteByte(int b) {
    uint8_t c = static_cast<uint8_t>(b);
    return Write(&c, 1);
}

int ColumnLimit() { return std::max(1, g_fmt.columnLimit); }
int LineLimit() { return std::max(1, g_fmt.lineLimit); }

// 13 and 10, the next line, and the page sent when it is full.
int LineBreak() {
    static const uint8_t crlf[2] = {13, 10};
    int r = Write(crlf, 2);
    g_fmt.column = 0;
    g_fmt.line += 1;
    if (g_fmt.line >= LineLimit()) r = PRT_OutputText(0);
    return r;
}

int Single(int b) {
    int c = gHostToLocal ? gHostToLocal[b & 0xFF] : (b & 0xFF);
    return PRT_PutChar(c);
}

void RedrawIcon(int state) {
    g_main.iconState = state;
    if (g_mainDlg && IsWindow(g_mainDlg)) PostMessageA(g_mainDlg, WM_COMMAND, 99, 0);
}

// The 50 ms before each page: a plain wait, which tests under the
// simulated clock do not spend.
void PagePause() {
    if (g_pagePauseMs <= 0 || platform::loop::IsClockSimulated()) return;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < static_cast<DWORD>(g_pagePauseMs)) Sleep(5);
}

void SelectJobFont(HFONT font) {
    if (!g_job.dc || !font) return;
    HGDIOBJ old = SelectObject(g_job.dc, font);
    if (!g_job.oldFont) g_job.oldFont = old;
}

// The page font from printerFont; its width follows the printer's
// resolution when it was fixed in points.
HFONT PageFont() {
    if (!g_job.pageFont && g_job.dc) {
        LOGFONTA lf = PrinterFont();
        if (g_session->fontWidthFixed) lf.lfWidth = lf.lfWidth * GetDeviceCaps(g_job.dc, LOGPIXELSX) / 72;
        g_job.pageFont = CreateFontIndirectA(&lf);
    }
    return g_job.pageFont;
}

void DeleteJobDc() {
    if (!g_job.dc) return;
    if (g_job.oldFont) SelectObject(g_job.dc, g_job.oldFont);
    DeleteDC(g_job.dc);
    g_job.dc = nullptr;
    g_job.oldFont = nullptr;
    g_job.infoOnly = 0;
    g_job.pageOpen = 0;
    g_job.pagesEnded = 0;
}

// The margins of a drawn page in tenths of an inch: the All kind's, or for
// Monospace without fitting the character margins turned into tenths with
// the page font. They stay in the job: the stored All margins are the
// user's and are saved as such.
void MarginTenths(const TEXTMETRICA& tm, int dpiX, int dpiY) {
    if (Kind() == 1 && !g_settings.adjustFontToPage) {
        int ave = std::max<int>(1, tm.tmAveCharWidth), height = std::max<int>(1, tm.tmHeight);
        gMarginTenths[0] = g_pageFormat.left * ave * 10 / dpiX;
        gMarginTenths[1] = g_pageFormat.top * height * 10 / dpiY;
        gMarginTenths[2] = g_pageFormat.right * ave * 10 / dpiX;
        gMarginTenths[3] = g_pageFormat.bottom * height * 10 / dpiY;
    } else {
        for (int i = 0; i < 4; ++i) gMarginTenths[i] = g_settings.marginsMeasure[i];
    }
}

bool IsCode(uint8_t b) { return (b >= 1 && b <= 6) || b == 13 || b == 10; }

HFONT Variant(const LOGFONTA& base, bool bold, bool underline) {
    LOGFONTA lf = base;
    lf.lfWeight = bold ? FW_BOLD : base.lfWeight;
    lf.lfUnderline = underline ? 1 : 0;
    return CreateFontIndirectA(&lf);
}

// Every answer but Cancel starts the job again: what the failed document
// held goes with it (never printed twice), then on the destination chosen.
void DropFailedDocument() {
    if (g_job.dc && !g_job.infoOnly) AbortDoc(g_job.dc);
    DeleteJobDc();
}

INT_PTR CALLBACK RedirectProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    int id = LOWORD(wParam), answer = 4;
    if (id != 1 && id != IDCANCEL && id != 4 && id != 6) return FALSE;
    if (id == IDCANCEL) {
        g_main.printerError = 1;
        EndDialog(d, 2);
        return TRUE;
    }
    DropFailedDocument();
    if (id == 1 && PRT_AskPrintFile(d, g_settings.printFile, sizeof g_settings.printFile)) answer = 1;
    if (id == 6 && PRT_PrintSetup(d, 0)) answer = 1;
    if (answer == 1) PRT_ShowPrinterInfo();
    g_main.printerError = 0;
    PRT_OpenPrintJob(1);
    EndDialog(d, answer);
    return TRUE;
}

}  // namespace

// ---- the formatter ----

void PRT_SetDoubleByteTable(const uint16_t* entries, size_t count) {
    gDbcs = entries;
    gDbcsCount = entries ? count : 0;
}

void PRT_SetHostToLocal(const uint8_t* table256) { gHostToLocal = table256; }
void PRT_SetLocalToHost(const uint8_t* table256) { gLocalToHost = table256; }

void PRT_EmptyPage() {
    if (PRT_PAGEBUFFER* p = Page()) p->writePos = offsetof(PRT_PAGEBUFFER, data);
    g_fmt.line = 0;
    g_fmt.column = 0;
}

int PRT_PutChar(int c) {
    g_fmt.outputPending = 1;
    if (g_fmt.column >= ColumnLimit() && !g_fmt.hexTransparent) {
        int r = LineBreak();
        // The SCS interpreter reads its host bytes again: the character goes
        // back into host code.
        bool scs = g_session && g_session->connSettings.luType == 1;
        g_fmt.pendingChar = scs && c >= 32 && gLocalToHost ? gLocalToHost[c & 0xFF] : c;
        g_fmt.hasPending = 1;
        return r;
    }
    if (g_settings.upperCaseOnly && c >= 0 && c < 128) c = std::toupper(c);
    int r = WriteByte(c);
    g_fmt.column += 1;
    return r;
}

int PRT_NewLine() {
    g_fmt.outputPending = 1;
    int r = 1;
    switch (g_settings.newLine) {
    case 0:
        r = WriteByte(13);
        g_fmt.column = 0;
        break;
    case 1:
        r = WriteByte(10);
        g_fmt.line += 1;
        break;
    case 3:
        // Ignored, the new line is a blank; a page whose line count already
        // reached the limit (the host lowered it) is printed as with the others.
        r = PRT_PutChar(' ');
        break;
    default: {
        static const uint8_t crlf[2] = {13, 10};
        r = Write(crlf, 2);
        g_fmt.column = 0;
        g_fmt.line += 1;
        break;
    }
    }
    if (g_fmt.line >= LineLimit()) r = PRT_OutputText(0);
    return r;
}

int PRT_Tab(int position, const int16_t* stops, int count, int fill) {
    int target = -1;
    for (int i = 0; stops && i < count; ++i)
        if (stops[i] - 1 > position) {
            target = stops[i] - 1;
            break;
        }
    if (target < 0) return 1;
    int r = 1;
    // A stop past the column limit is never reached: each wrap starts the
    // line again, so the fill ends where the step wraps.
    while (g_fmt.column < target) {
        r &= PRT_PutChar(fill) ? 1 : 0;
        if (g_fmt.hasPending) {
            g_fmt.hasPending = 0;
            break;
        }
    }
    return r;
}

int PRT_PutDoubleByte(int first, int second) {
    first &= 0xFF;
    second &= 0xFF;
    g_fmt.outputPending = 1;
    int r = 1;
    if (g_fmt.column >= ColumnLimit() && !g_fmt.hexTransparent) r = LineBreak();
    int cp = g_session ? g_session->connSettings.hostCodePage : 0;
    uint16_t value = 0;
    bool singly = false;
    if (cp == kCodePageJapan || cp == kCodePageJapanOther) {
        size_t limit = cp == kCodePageJapan ? std::min(gDbcsCount, kJapanEntries) : gDbcsCount;
        if ((first == 0x40 && second == 0x40) || first == 0) {
            value = 0x4081;
        } else if (first >= 127) {
            singly = true;
        } else {
            long entry = (first - 0x41) * 192L + (second - 0x40);
            bool inside = first >= 0x41 && second >= 0x40 && entry >= 0 && static_cast<size_t>(entry) < limit;
            value = inside ? gDbcs[entry] : 0x4081;
        }
    } else if (cp == kCodePageChina) {
        size_t limit = std::min(gDbcsCount, kChinaEntries);
        if ((first == 0x40 && second == 0x40) || first == 0) {
            value = 0xA1A1;
        } else if (first > 212) {
            singly = true;
        } else {
            long entry = (first - 0x40) * 191L + (second - 0x40);
            bool inside = first >= 0x40 && second >= 0x40 && entry >= 0 && static_cast<size_t>(entry) < limit;
            value = inside ? gDbcs[entry] : 0xA2A2;
        }
    } else {
        singly = true;
    }
    if (singly) {
        int a = Single(first);
        if (g_fmt.hasPending) return a;  // the interpreter reads the pair again on the new line
        return (Single(second) && a && r) ? 1 : 0;
    }
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    int w = Write(bytes, 2);
    g_fmt.column += 2;
    return (r && w) ? 1 : 0;
}

int PRT_PutCode(int code) {
    if (Kind() == 0) return 1;
    g_fmt.outputPending = 1;
    return WriteByte(code);
}

int PRT_PutTransparent(const uint8_t* data, size_t length) {
    if (!data || !length) return 1;
    g_fmt.outputPending = 1;
    int r = 1;
    bool raw = Kind() == 0;
    size_t piece = raw ? static_cast<size_t>(kPageBytes) : static_cast<size_t>(kPageBytes - 3);
    while (length > 0) {
        size_t n = std::min(length, piece);
        if (raw) {
            r &= Write(data, n) ? 1 : 0;
        } else {
            r &= MakeRoom(3 + n) ? 1 : 0;
            const uint8_t head[3] = {PRT_CODE_TRANSPARENT, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)};
            if (Room(3 + n)) {
                Write(head, 3);
                Write(data, n);
            }
        }
        data += n;
        length -= n;
    }
    return r;
}

int PRT_PrintPage() {
    g_fmt.outputPending = 1;
    return PRT_OutputText(0);
}

void PRT_CopyPageFormat() {
    PRT_PAGEFORMAT& f = g_pageFormat;
    std::memset(&f, 0, sizeof f);
    f.mpp = g_settings.maxPresPos;
    f.mpl = g_settings.maxPresLine;
    const int32_t* m = Kind() == 0 ? g_settings.marginsCharsDefault : g_settings.marginsCharsMono;
    f.left = static_cast<int16_t>(m[0]);
    f.top = static_cast<int16_t>(m[1]);
    f.right = static_cast<int16_t>(m[2]);
    f.bottom = static_cast<int16_t>(m[3]);
    f.eightLpi = static_cast<int>(g_settings.eightLpi);
    f.active = 1;
}

void PRT_PageMetrics() {
    HDC dc = g_job.dc;
    const PRT_PAGEFORMAT& f = g_pageFormat;
    bool fitted = Kind() == 0 || (Kind() == 1 && g_settings.adjustFontToPage);
    if (fitted) {
        g_fmt.columnLimit = std::max(1, f.mpp - f.left - f.right);
        g_fmt.lineLimit = std::max(1, f.mpl - f.top - f.bottom);
        return;
    }
    if (!dc) return;
    HFONT made = nullptr;
    HGDIOBJ old = nullptr;
    if (!g_job.pageFont) {
        made = CreateFontIndirectA(&PrinterFont());
        old = SelectObject(dc, made);
    } else {
        old = SelectObject(dc, g_job.pageFont);
    }
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    if (made) DeleteObject(made);
    int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
    int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    MarginTenths(tm, dpiX, dpiY);
    if (Kind() == 1)
        g_fmt.columnLimit =
            std::max(1, (width - (gMarginTenths[0] + gMarginTenths[2]) * dpiX / 10) / std::max<int>(1, tm.tmAveCharWidth));
    else
        g_fmt.columnLimit = 32000;
    g_fmt.lineLimit =
        std::max(1, (height - (gMarginTenths[1] + gMarginTenths[3]) * dpiY / 10) / std::max<int>(1, tm.tmHeight));
}

void PRT_AutoFontSize() {
    if (Kind() != 1 || !g_settings.adjustFontToPage || !g_fmt.formatChanged || !g_job.dc) return;
    const PRT_PAGEFORMAT& f = g_pageFormat;
    int best = PRT_FitFontHeight(g_job.dc, PrinterFont(), f.mpp - f.right - f.left, f.mpl - f.bottom - f.top + 1);
    if (best > 0) {
        PrinterFont().lfHeight = best;
        g_fmt.formatChanged = 0;
        if (g_job.pageFont) {
            SelectObject(g_job.dc, g_job.printerFont ? static_cast<HGDIOBJ>(g_job.printerFont) : g_job.oldFont);
            DeleteObject(g_job.pageFont);
            g_job.pageFont = nullptr;
        }
    }
}

// ---- the print job ----

HDC PRT_OpenPrintJob(int start) {
    PRT_ClosePrintJob(1);
    while (!g_settings.devNames) {
        if (PRT_PrintSetup(g_mainDlg, kMustSetUp)) continue;
        // Without a printer the program cannot go on.
        if (!g_mainDlg)
            g_quitting = 1;
        else
            PostMessageA(g_mainDlg, WM_CLOSE, 0, 0);
        return nullptr;
    }
    std::string driver = PRT_SelectedName(0), device = PRT_SelectedName(1), port = PRT_SelectedName(2);
    if (!start) {
        if (!g_job.dc) {
            g_job.dc = CreateICA(driver.c_str(), device.c_str(), nullptr, nullptr);
            g_job.infoOnly = 1;
        }
        return g_job.dc;
    }
    const auto* dm = g_settings.devMode ? static_cast<const DEVMODEA*>(GlobalLock(g_settings.devMode)) : nullptr;
    g_job.dc = CreateDCA(driver.c_str(), device.c_str(), port.c_str(), dm);
    if (g_settings.devMode) GlobalUnlock(g_settings.devMode);
    if (!g_job.dc) {
        g_main.printerError = 1;
        return nullptr;
    }
    g_job.infoOnly = 0;
    g_job.pageOpen = 0;
    g_job.pagesEnded = 0;
    if (!g_job.printerFont) g_job.printerFont = PRT_CreatePrintFont(&PrinterFont());
    SelectJobFont(g_job.pageFont ? g_job.pageFont : g_job.printerFont);
    int r = 0;
    if (!g_settings.printFile[0]) {
        r = PRT_StartDoc();
    } else {
        DOCINFOA di{sizeof di, g_title, g_settings.printFile, Kind() == 0 && g_win95 ? "RAW" : nullptr, 0};
        r = StartDocA(g_job.dc, &di) > 0;
        // The older shell's pages end with NEWFRAME, which needs a page as
        // the STARTDOC escape would have opened one.
        if (r > 0 && !g_newShell) {
            r = StartPage(g_job.dc) > 0;
            g_job.pageOpen = r;
        }
    }
    if (r > 0) r = PRT_StartPage();
    if (r <= 0) {
        DeleteJobDc();
        g_main.printerError = 1;
        return nullptr;
    }
    return g_job.dc;
}

void PRT_ClosePrintJob(int endOfJob) {
    if (!g_job.dc || !g_session) return;
    if (endOfJob) {
        if (!g_job.infoOnly) {
            if (!g_job.outputting && g_fmt.outputPending) PRT_OutputText(1);
            if (g_settings.sendFfAtEndOfJob) PRT_EndPage();
            // The document is written out (to the print file, or handed to
            // the server) only now: a failure must not pass unseen.
            if (!PRT_EndDoc()) PRT_ErrorBox(kOutputError, g_mainDlg);
        }
    } else if (!g_job.infoOnly) {
        return;
    }
    DeleteJobDc();
    g_main.printerError = 0;
}

int PRT_JobIsOpen() { return g_job.dc != nullptr && !g_job.infoOnly; }
int PRT_Outputting() { return g_job.outputting; }

void PRT_DeletePageFonts() {
    if (g_job.dc && g_job.oldFont) SelectObject(g_job.dc, g_job.oldFont);
    g_job.oldFont = nullptr;
    if (g_job.pageFont) DeleteObject(g_job.pageFont);
    if (g_job.printerFont && g_job.printerFont != GetStockObject(DEVICE_DEFAULT_FONT)) DeleteObject(g_job.printerFont);
    g_job.pageFont = nullptr;
    g_job.printerFont = nullptr;
}

int PRT_StartDoc() {
    if (!g_job.dc) return 0;
    g_job.pageOpen = 0;
    if (g_newShell) {
        DOCINFOA di{sizeof di, g_title, nullptr, Kind() == 0 ? "RAW" : nullptr, 0};
        return StartDocA(g_job.dc, &di) > 0 ? 1 : 0;
    }
    // The older shell's escape opens the first page as well.
    int r = Escape(g_job.dc, STARTDOC, static_cast<int>(std::strlen(g_title)), g_title, nullptr);
    g_job.pageOpen = r > 0;
    return r > 0 ? 1 : 0;
}

int PRT_StartPage() {
    if (!g_job.dc) return 0;
    if (!g_newShell || Kind() == 0) return 1;
    if (g_job.pageOpen) return 1;
    if (g_job.pageFont) SelectJobFont(g_job.pageFont);
    int r = StartPage(g_job.dc);
    g_job.pageOpen = r > 0;
    return r > 0 ? 1 : 0;
}

int PRT_EndPage() {
    if (gEndPageForTest) return gEndPageForTest();
    if (!g_job.dc) return 0;
    if (g_newShell) {
        if (Kind() == 0 || !g_job.pageOpen) return 1;
        int r = EndPage(g_job.dc);
        g_job.pageOpen = 0;
        if (r > 0) ++g_job.pagesEnded;
        return r > 0 ? 1 : 0;
    }
    int r = Escape(g_job.dc, NEWFRAME, 0, nullptr, nullptr);
    if (r > 0) ++g_job.pagesEnded;
    return r > 0 ? 1 : 0;
}

int PRT_EndDoc() {
    if (!g_job.dc) return 0;
    // A document on a print file was started with StartDoc on either shell.
    if (!g_newShell && !g_settings.printFile[0]) return Escape(g_job.dc, ENDDOC, 0, nullptr, nullptr) > 0 ? 1 : 0;
    if (g_job.pageOpen) {
        // A drawn job that ended no page prints nothing, not an empty sheet.
        if (g_job.pagesEnded == 0 && Kind() != 0) {
            g_job.pageOpen = 0;
            AbortDoc(g_job.dc);
            return 1;
        }
        // The page NEWFRAME opened is left to EndDoc, which drops it when empty.
        if (g_newShell) EndPage(g_job.dc);
        g_job.pageOpen = 0;
    }
    return EndDoc(g_job.dc) > 0 ? 1 : 0;
}

int PRT_RenderPage(HDC dc, const PRT_PAGEBUFFER* page, const RECT* margins) {
    if (!dc || !page || !margins) return 0;
    int used = page->writePos > offsetof(PRT_PAGEBUFFER, data)
                   ? std::min<int>(static_cast<int>(page->writePos - offsetof(PRT_PAGEBUFFER, data)), kPageBytes)
                   : 0;
    const uint8_t* data = page->data;
    int lineHeight = std::max(1, static_cast<int>((margins->bottom - margins->top) / LineLimit()));
    HFONT plain = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    LOGFONTA base{};
    GetObjectA(plain, sizeof base, &base);
    HFONT under = Variant(base, false, true), bold = Variant(base, true, false), boldUnder = Variant(base, true, true);
    auto pick = [&](bool b, bool u) { return b ? (u ? boldUnder : bold) : (u ? under : plain); };
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    UINT align = SetTextAlign(dc, TA_BASELINE | TA_LEFT);
    int x = margins->left, y = margins->top + tm.tmAscent + tm.tmExternalLeading, offset = 0;
    bool isBold = false, isUnder = false, ok = true;
    // Some drivers need to have been drawn on before they take pass-through.
    TextOutA(dc, 0, 0, " ", 1);
    SetBkMode(dc, OPAQUE);
    for (int i = 0; i < used && ok;) {
        uint8_t b = data[i];
        if (!IsCode(b)) {
            int j = i;
            while (j < used && !IsCode(data[j])) ++j;
            const char* run = reinterpret_cast<const char*>(data + i);
            ok = TextOutA(dc, x + offset, y, run, j - i) != 0;
            SIZE size{};
            GetTextExtentPoint32A(dc, run, j - i, &size);
            x += size.cx;
            i = j;
            continue;
        }
        switch (b) {
        case PRT_CODE_UNDERLINE:
            isUnder = true;
            SelectObject(dc, pick(isBold, isUnder));
            ++i;
            break;
        case PRT_CODE_BOLD:
            isBold = true;
            SelectObject(dc, pick(isBold, isUnder));
            ++i;
            break;
        case PRT_CODE_PLAIN:
        case PRT_CODE_PLAIN2:
            isBold = isUnder = false;
            SelectObject(dc, plain);
            ++i;
            break;
        case PRT_CODE_EMPTY: {
            int j = i;
            while (j < used && data[j] == PRT_CODE_EMPTY) ++j;
            std::string blanks(static_cast<size_t>(j - i), ' ');
            SelectObject(dc, pick(isBold, false));
            ok = TextOutA(dc, x + offset, y, blanks.c_str(), j - i) != 0;
            SIZE size{};
            GetTextExtentPoint32A(dc, blanks.c_str(), j - i, &size);
            x += size.cx;
            SelectObject(dc, pick(isBold, isUnder));
            i = j;
            break;
        }
        case PRT_CODE_TRANSPARENT: {
            if (i + 3 > used) {
                i = used;
                break;
            }
            int n = data[i + 1] | (data[i + 2] << 8);
            // A run cut short by the page's end passes what there is.
            std::string escape(reinterpret_cast<const char*>(data + i + 1), 2);
            n = std::min(n, used - i - 3);
            escape[0] = static_cast<char>(n & 0xFF);
            escape[1] = static_cast<char>(n >> 8);
            escape.append(reinterpret_cast<const char*>(data + i + 3), static_cast<size_t>(n));
            // A drawn page takes no printer bytes: they are left out.
            if (Escape(dc, PASSTHROUGH, n + 2, escape.data(), nullptr) < 0) {
                char note[96];
                std::snprintf(note, sizeof note, "hostprint: %d bytes of transparent data left out of a drawn page\n", n);
                OutputDebugStringA(note);
            }
            i += 3 + n;
            break;
        }
        case 13:
            x = margins->left;
            SetBkMode(dc, TRANSPARENT);
            offset ^= 1;
            ++i;
            break;
        case 10:
            y += lineHeight;
            SetBkMode(dc, OPAQUE);
            offset = 0;
            isBold = isUnder = false;
            SelectObject(dc, plain);
            ++i;
            break;
        default: ++i; break;
        }
    }
    SelectObject(dc, plain);
    SetTextAlign(dc, align);
    DeleteObject(under);
    DeleteObject(bold);
    DeleteObject(boldUnder);
    return ok ? 1 : 0;
}

int PRT_OutputText(int jobEnd) {
    if (!g_session) return 1;
    if (!jobEnd && (g_session->closeReason == 2 || !g_session->bound)) return 1;
    if (!g_fmt.outputPending && Kind() != 0) return 1;
    g_fmt.outputPending = 0;
    if (g_main.printerError || g_main.cancelMark) {
        PRT_EmptyPage();
        return 1;
    }
    g_job.outputting = 1;
    int length = Used();
    if ((Kind() == 0 && length < 4) || ((g_main.lastStatus & 8) && g_settings.onPrintError == 2)) {
        PRT_EmptyPage();
        g_job.outputting = 0;
        return 1;
    }
    RedrawIcon(2);
    if (g_settings.sound) MessageBeep(static_cast<UINT>(-1));
    PagePause();
    // A test's own page output stands for the job and its pages.
    if (!gSendPageForTest) {
        if (g_job.dc && !g_job.infoOnly)
            PRT_StartPage();
        else
            PRT_OpenPrintJob(1);
    }
    g_settings.pagesPrinted += 1;
    // Sess.Total follows every page: the last one of a job goes out at the
    // job's end, after the buffer that held it was formatted.
    PRT_ShowPagesPrinted();
    PRT_PAGEBUFFER* page = Page();
    int result = 0;
    for (;;) {
        HDC dc = g_job.dc && !g_job.infoOnly ? g_job.dc : nullptr;
        if (gSendPageForTest) {
            result = gSendPageForTest(page->data, length);
        } else if (dc && Kind() != 0) {
            int dpiX = std::max(1, GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, GetDeviceCaps(dc, LOGPIXELSY));
            SelectJobFont(PageFont());
            TEXTMETRICA tm{};
            GetTextMetricsA(dc, &tm);
            MarginTenths(tm, dpiX, dpiY);
            RECT margins{gMarginTenths[0] * dpiX / 10, gMarginTenths[1] * dpiY / 10,
                         GetDeviceCaps(dc, HORZRES) - gMarginTenths[2] * dpiX / 10,
                         GetDeviceCaps(dc, VERTRES) - gMarginTenths[3] * dpiY / 10};
            result = PRT_RenderPage(dc, page, &margins) ? PRT_EndPage() : 0;
        } else if (dc) {
            TextOutA(dc, 0, 0, " ", 1);
            page->passCount = static_cast<uint16_t>(length);
            int sent = Escape(dc, PASSTHROUGH, length + 2, reinterpret_cast<const char*>(&page->passCount), nullptr);
            result = sent == length && PRT_EndPage() ? 1 : 0;
        }
        if (result > 0) break;
        if (!g_session->bound) break;
        if (PRT_OutputErrorDialog(g_mainDlg) == 2) break;
        if (g_job.dc && !g_job.infoOnly) PRT_StartPage();
    }
    RedrawIcon(1);
    PRT_EmptyPage();
    g_job.outputting = 0;
    return result > 0 ? 1 : 0;
}

int PRT_OutputErrorDialog(HWND owner) {
    return static_cast<int>(DialogBoxParamA(g_instance, "RedirectDialog", owner, RedirectProc, 0));
}

int PRT_FormatJob() {
    if (gFormatJobForTest) return gFormatJobForTest();
    // Even while a refused printer drops the pages (until Resume), the buffer
    // is interpreted: its controls change the page format and what it
    // carries into the next buffer.
    if (!g_job.dc || g_job.infoOnly) PRT_OpenPrintJob(1);
    while (!g_job.dc) {
        if (g_quitting || !g_session->bound) return 1;
        if (PRT_OutputErrorDialog(g_mainDlg) == 2) return 0;
    }
    PRT_AutoFontSize();
    int ok = gInterpretForTest ? gInterpretForTest() : PRT_InterpretStream();
    PRT_ShowPagesPrinted();
    return ok ? 0 : 1;
}

void PRT_ShowPagesPrinted() {
    if (!g_mainDlg || !IsWindow(g_mainDlg)) return;
    char text[64];
    std::snprintf(text, sizeof text, PRT_String(927).c_str(), g_settings.pagesPrinted);
    SetDlgItemTextA(g_mainDlg, 1009, text);
}

void PRT_FitPath(HWND control, const char* path, char* out, size_t size) {
    if (!out || !size) return;
    PRT_CopyField(out, size, path ? path : "");
    if (!control) return;
    RECT client{};
    GetClientRect(control, &client);
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    auto fits = [&](const std::string& text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &s);
        return s.cx <= client.right - client.left;
    };
    std::string full = out;
    size_t first = full.find('\\');
    if (!fits(full) && first != std::string::npos) {
        std::string head = full.substr(0, first + 1), rest = full.substr(first + 1);
        // Folders go one at a time from the first on.
        for (size_t cut = rest.find('\\'); cut != std::string::npos; cut = rest.find('\\')) {
            rest = rest.substr(cut + 1);
            std::string shortened = head + "...\\" + rest;
            PRT_CopyField(out, size, shortened.c_str());
            if (fits(shortened)) break;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
}

void PRT_SetFormatJobForTest(int (*formatJob)()) { gFormatJobForTest = formatJob; }
void PRT_SetEndPageForTest(int (*endPage)()) { gEndPageForTest = endPage; }
void PRT_SetSendPageForTest(int (*sendPage)(const uint8_t* bytes, int length)) { gSendPageForTest = sendPage; }
void PRT_SetInterpreterForTest(int (*interpret)()) { gInterpretForTest = interpret; }
