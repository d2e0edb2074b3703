/*
 * Collects lines of text as PDF content streams, one string per page, and assembles them into a
 * complete PDF 1.4 document with its cross-reference table. StartPage opens a page, Text appends
 * to the newest page until EndPage, and text outside an open page is dropped. Document builds the
 * bytes afresh from the pages without changing them, and Save writes that result to a file.
 */
#include "pdfpages.h"

#include <cstdio>
#include <fstream>

namespace {

// Parentheses and backslashes delimit or escape in a PDF string, so they get a backslash: a(b
// becomes a\(b. A tab or line end turns into one space, which keeps one cell per character.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
        out += c;
    }
    return out;
}

}  // namespace

void PdfTextPages::StartPage() {
    pages_.emplace_back();
    open_ = true;
}

void PdfTextPages::EndPage() { open_ = false; }

void PdfTextPages::Text(int x, int y, const std::string& text) {
    if (!open_) return;
    // PDF counts from the bottom; the baseline sits a font size below the top.
    char head[64];
    // With y at 36 the baseline lands at 792 - 36 - 10 = 746.
    std::snprintf(head, sizeof head, "BT /F1 %d Tf %d %d Td (", kFontSize, x, kPageHeight - y - kFontSize);
    pages_.back() += head + Escaped(text) + ") Tj ET\n";
}

std::string PdfTextPages::Document() const {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // An object's number is its place in `offsets`, so the calls below must come in the order of
    // the numbers the references use. The offset is taken before the object's header is appended.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const int count = static_cast<int>(pages_.size());
    // 1 catalog, 2 page tree, 3 font, then a page and its contents per page.
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    // Page i is object 4 + 2i and its contents 5 + 2i: two pages have the numbers 4 and 6, their
    // contents 5 and 7.
    for (int i = 0; i < count; ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    object("<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>");
    for (int i = 0; i < count; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(kPageWidth) + " " +
               std::to_string(kPageHeight) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
               std::to_string(5 + 2 * i) + " 0 R >>");
        const std::string& stream = pages_[static_cast<size_t>(i)];
        // The length covers the stream up to and including its last line end; "endstream" follows
        // directly.
        object("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream");
    }
    const size_t xref = out.size();
    // The count is one higher than the number of objects because the table begins with the free
    // entry 0.
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[24];
        // A cross-reference entry must be exactly 20 bytes, which is why a space stands before the
        // line end.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

bool PdfTextPages::Save(const std::string& hostPath) const {
    // Binary mode keeps line ends at one byte; a translated line end would shift the offsets in
    // the table.
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    const std::string document = Document();
    file.write(document.data(), static_cast<std::streamsize>(document.size()));
    return static_cast<bool>(file);
}
