// Printing of the log window's text, page by page, each page headed by the
// window's caption and the time of the print and footed by its number.
#include "logwindow.h"
#include "pdfpages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where the pages go: the printer's device context, or the PDF file
// writer the tests read back. Units are the sink's own.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual int LineHeight() const = 0;
    virtual int PageWidth() const = 0;
    virtual int PageHeight() const = 0;
    virtual int Margin() const = 0;
    virtual int TextWidth(const std::string& text) const = 0;
    virtual void StartPage() = 0;
    virtual void EndPage() = 0;
    virtual void Text(int x, int y, const std::string& text) = 0;
};

class PdfSink : public PageSink {
public:
    explicit PdfSink(PdfTextPages& pages) : pages_(pages) {}
    int LineHeight() const override { return PdfTextPages::kLineHeight; }
    int PageWidth() const override { return PdfTextPages::kPageWidth; }
    int PageHeight() const override { return PdfTextPages::kPageHeight; }
    int Margin() const override { return PdfTextPages::kMargin; }
    int TextWidth(const std::string& text) const override {
        return static_cast<int>(text.size()) * PdfTextPages::kCharWidth;
    }
    void StartPage() override { pages_.StartPage(); }
    void EndPage() override { pages_.EndPage(); }
    void Text(int x, int y, const std::string& text) override { pages_.Text(x, y, text); }

private:
    PdfTextPages& pages_;
};

// A printer device context: the printable area in device units, lines as
// high as the printer font plus its external leading.
class DcSink : public PageSink {
public:
    explicit DcSink(HDC dc) : dc_(dc) {
        // The device's stock font is sized in device units, unreadably small
        // at printer resolutions: the log prints in a 10-point fixed face.
        LOGFONTA face{};
        face.lfHeight = -(10 * GetDeviceCaps(dc_, LOGPIXELSY) + 36) / 72;
        face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        std::strcpy(face.lfFaceName, "Courier New");
        font_ = CreateFontIndirectA(&face);
        if (font_) old_ = SelectObject(dc_, font_);
        TEXTMETRICA metrics{};
        GetTextMetricsA(dc_, &metrics);
        lineHeight_ = metrics.tmHeight + metrics.tmExternalLeading;
        if (lineHeight_ <= 0) lineHeight_ = 1;
        width_ = GetDeviceCaps(dc_, HORZRES);
        height_ = GetDeviceCaps(dc_, VERTRES);
    }
    int LineHeight() const override { return lineHeight_; }
    int PageWidth() const override { return width_; }
    int PageHeight() const override { return height_; }
    int Margin() const override { return 0; }
    int TextWidth(const std::string& text) const override {
        SIZE size{};
        GetTextExtentPoint32A(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size.cx;
    }
    void StartPage() override { ::StartPage(dc_); }
    void EndPage() override { ::EndPage(dc_); }
    void Text(int x, int y, const std::string& text) override {
        TextOutA(dc_, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    ~DcSink() override {
        if (old_) SelectObject(dc_, old_);
        if (font_) DeleteObject(font_);
    }
    DcSink(const DcSink&) = delete;
    DcSink& operator=(const DcSink&) = delete;

private:
    HDC dc_;
    HFONT font_ = nullptr;
    HGDIOBJ old_ = nullptr;
    int lineHeight_ = 1;
    int width_ = 0;
    int height_ = 0;
};

std::string ExpandTabs(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') out.append(8 - out.size() % 8, ' ');
        else out += c;
    }
    return out;
}

// One line of the view broken at spaces to fit `width` (words longer than
// a line are cut where they stop fitting).
std::vector<std::string> Wrap(const PageSink& sink, const std::string& line, int width) {
    std::vector<std::string> out;
    std::string rest = ExpandTabs(line);
    while (sink.TextWidth(rest) > width) {
        size_t fit = 1;
        while (fit < rest.size() && sink.TextWidth(rest.substr(0, fit + 1)) <= width) ++fit;
        size_t cut = rest.rfind(' ', fit);
        if (cut == std::string::npos || cut == 0) cut = fit;
        out.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    out.push_back(rest);
    return out;
}

class Printer {
public:
    Printer(PageSink& pages, std::string caption, std::string stamp)
        : pages_(pages),
          caption_(std::move(caption)),
          stamp_(std::move(stamp)),
          bottom_(pages.PageHeight() - pages.Margin() - 3 * pages.LineHeight()) {}

    void Start() {
        page_ = 1;
        NewPage();
    }
    // Draws one text line (an empty text advances one line).
    void Line(const std::string& text) {
        if (y_ + pages_.LineHeight() > bottom_) Break();
        if (!text.empty()) pages_.Text(pages_.Margin(), y_, text);
        y_ += pages_.LineHeight();
    }
    void Finish(const std::string& endMark) {
        if (y_ + pages_.LineHeight() > bottom_) Break();
        size_t start = 0;
        while (start <= endMark.size()) {
            const size_t end = endMark.find("\r\n", start);
            Line(endMark.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        Foot();
        pages_.EndPage();
    }
    int Page() const { return page_; }

private:
    void NewPage() {
        pages_.StartPage();
        y_ = pages_.Margin();
        Line(caption_);
        Line(stamp_);
        Line("");
    }
    void Foot() {
        char text[32];
        std::snprintf(text, sizeof text, CORE_String(IDS_CORE_LOG_PAGE).c_str(), page_);
        const std::string foot = text;
        const int width = pages_.TextWidth(foot);
        // Centred in the band one to three lines below the page rectangle.
        const int line = pages_.LineHeight();
        pages_.Text((pages_.PageWidth() - width) / 2, bottom_ + line + line / 2, foot);
    }
    void Break() {
        Foot();
        pages_.EndPage();
        ++page_;
        NewPage();
    }

    PageSink& pages_;
    std::string caption_;
    std::string stamp_;
    int page_ = 0;
    int y_ = 0;
    // The page rectangle: the printable height less three lines.
    const int bottom_;
};

int PrintLog(HWND log, PageSink& pages) {
    if (!IsWindow(log)) return 0;
    HWND view = GetDlgItem(log, IDC_LOG_VIEW);
    std::string text(static_cast<size_t>(GetWindowTextLengthA(view)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(view, text.data(), static_cast<int>(text.size()))));
    char caption[161] = "";
    GetWindowTextA(log, caption, sizeof caption);
    char stamp[80] = "";
    TVLogGetDT_TM(stamp, sizeof stamp);

    Printer printer(pages, caption, stamp);
    printer.Start();
    const int width = pages.PageWidth() - 2 * pages.Margin();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        for (const std::string& piece : Wrap(pages, text.substr(start, end - start), width)) printer.Line(piece);
        start = end + 2;
    }
    printer.Finish(CORE_String(IDS_CORE_LOG_END));
    return printer.Page();
}

}  // namespace

int CORE_LogPrint(HWND log, PdfTextPages& pages) {
    PdfSink sink(pages);
    return PrintLog(log, sink);
}

BOOL CORE_LogPrintToFile(HWND log, const char* hostPath) {
    PdfTextPages pages;
    if (!hostPath || !CORE_LogPrint(log, pages)) return FALSE;
    return pages.Save(hostPath) ? TRUE : FALSE;
}

int CORE_LogPrintToPrinter(HWND log) {
    PRINTDLGA record{};
    record.lStructSize = sizeof record;
    record.hwndOwner = log;
    record.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION;
    if (!PrintDlgA(&record) || record.hDC == nullptr) {
        // Silent for a cancel; anything else is named.
        TVCDErrReport(nullptr);
        if (record.hDevMode) GlobalFree(record.hDevMode);
        if (record.hDevNames) GlobalFree(record.hDevNames);
        return 0;
    }
    HDC dc = record.hDC;
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "";
    int pages = 0;
    if (StartDocA(dc, &doc) > 0) {
        DcSink sink(dc);
        pages = PrintLog(log, sink);
        if (EndDoc(dc) <= 0) pages = 0;
    }
    DeleteDC(dc);
    if (record.hDevMode) GlobalFree(record.hDevMode);
    if (record.hDevNames) GlobalFree(record.hDevNames);
    return pages;
}
