// Printing of the log window's text, page by page, each page headed by the
// window's caption and the time of the print and footed by its number.
#include "logwindow.h"
#include "pdfpages.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Pages = PdfTextPages;

std::string ExpandTabs(const std::string& line) {
    std::string out;
    for (char c : line) {
        if (c == '\t') out.append(8 - out.size() % 8, ' ');
        else out += c;
    }
    return out;
}

// One line of the view broken at spaces to fit `columns` characters (words
// longer than a line are cut).
std::vector<std::string> Wrap(const std::string& line, size_t columns) {
    std::vector<std::string> out;
    std::string rest = ExpandTabs(line);
    while (rest.size() > columns) {
        size_t cut = rest.rfind(' ', columns);
        if (cut == std::string::npos || cut == 0) cut = columns;
        out.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    }
    out.push_back(rest);
    return out;
}

class Printer {
public:
    Printer(Pages& pages, std::string caption, std::string stamp)
        : pages_(pages), caption_(std::move(caption)), stamp_(std::move(stamp)) {}

    void Start() {
        page_ = 1;
        NewPage();
    }
    // Draws one text line (an empty text advances one line).
    void Line(const std::string& text) {
        if (y_ + Pages::kLineHeight > bottom_) Break();
        if (!text.empty()) pages_.Text(Pages::kMargin, y_, text);
        y_ += Pages::kLineHeight;
    }
    void Finish(const std::string& endMark) {
        if (y_ + Pages::kLineHeight > bottom_) Break();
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
        y_ = Pages::kMargin;
        Line(caption_);
        Line(stamp_);
        Line("");
    }
    void Foot() {
        char text[32];
        std::snprintf(text, sizeof text, CORE_String(IDS_CORE_LOG_PAGE).c_str(), page_);
        const std::string foot = text;
        const int width = static_cast<int>(foot.size()) * Pages::kCharWidth;
        // Centred in the band one to three lines below the page rectangle.
        pages_.Text((Pages::kPageWidth - width) / 2, bottom_ + Pages::kLineHeight + Pages::kLineHeight / 2, foot);
    }
    void Break() {
        Foot();
        pages_.EndPage();
        ++page_;
        NewPage();
    }

    Pages& pages_;
    std::string caption_;
    std::string stamp_;
    int page_ = 0;
    int y_ = 0;
    // The page rectangle: the printable height less three lines.
    const int bottom_ = Pages::kPageHeight - Pages::kMargin - 3 * Pages::kLineHeight;
};

}  // namespace

int CORE_LogPrint(HWND log, PdfTextPages& pages) {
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
    const size_t columns = (PdfTextPages::kPageWidth - 2 * PdfTextPages::kMargin) / PdfTextPages::kCharWidth;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        for (const std::string& piece : Wrap(text.substr(start, end - start), columns)) printer.Line(piece);
        start = end + 2;
    }
    printer.Finish(CORE_String(IDS_CORE_LOG_END));
    return printer.Page();
}

BOOL CORE_LogPrintToFile(HWND log, const char* hostPath) {
    PdfTextPages pages;
    if (!hostPath || !CORE_LogPrint(log, pages)) return FALSE;
    return pages.Save(hostPath) ? TRUE : FALSE;
}
