// The list box printed through a private print server's cups-pdf queue
// and read back with poppler: the header and rows, a cell continued atop
// the next page before the next row, titles of one and two lines, too many
// columns, an empty list, a list of 150 pages, a column too narrow for a
// character.
#include <foundation/tvlistbox.h>

#include <platform/testing/cupsd.h>
#include <tvtest/sandbox.h>

#include "widgets.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

class ListPrint : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
        if (!tvtest::PrivateCupsd::PdfAvailable()) GTEST_SKIP() << "cups-pdf needs a server run as root";
        ASSERT_TRUE(cupsd.Start());
        ASSERT_TRUE(cupsd.AddPdfQueue("tvpdf", true));
        HDC dc = ::CreateDCA(nullptr, "tvpdf", nullptr, nullptr);
        ASSERT_NE(dc, nullptr);
        SIZE p{};
        ::GetTextExtentPoint32A(dc, "P", 1, &p);
        cw = p.cx;
        lh = p.cy;
        pageWidth = ::GetDeviceCaps(dc, HORZRES);
        linesPerPage = ::GetDeviceCaps(dc, VERTRES) / lh;
        printerDC = dc;
    }
    void TearDown() override {
        if (printerDC) ::DeleteDC(printerDC);
        if (list.m_hWnd) list.DestroyWindow();
        foundtest::DeleteTempMaps();
    }
    void Make(const char* titles) { ASSERT_TRUE(list.Create(WS_VISIBLE, CRect(0, 0, 300, 200), &host, 100, titles)); }
    // Prints and gives the PDF's path, or "" when no job came.
    std::string PrintList(int waitMs = 60000) {
        const std::string title = "tvlist" + std::to_string(::getpid()) + "n" + std::to_string(++jobs);
        list.Print(title.c_str(), TRUE);
        std::string pdf;
        if (!cupsd.PdfOutput(title, pdf, waitMs)) return "";
        const std::string copy = tvtest::SandboxDir() + "/" + title + ".pdf";
        std::filesystem::copy_file(pdf, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    static std::string Text(const std::string& pdf, int page) {
        const std::string range = " -f " + std::to_string(page) + " -l " + std::to_string(page);
        return tvtest::Capture("pdftotext -layout" + range + " '" + pdf + "' - 2>/dev/null");
    }
    // The top of a word's box on a page, in points; -1 when not there.
    static double WordTop(const std::string& pdf, const std::string& word) {
        const std::string html = tvtest::Capture("pdftotext -bbox -f 1 -l 1 '" + pdf + "' - 2>/dev/null");
        const std::size_t at = html.find(">" + word + "</word>");
        if (at == std::string::npos) return -1;
        const std::size_t ymin = html.rfind("yMin=\"", at);
        return std::atof(html.c_str() + ymin + 6);
    }
    // Characters per line of the wrapping column of a two-column list
    // whose number column has a title of `k` P's.
    int SharedCharsPerLine(int numberTitleWidth) const {
        const int share = pageWidth - numberTitleWidth - 4 * cw;
        return share / cw;
    }

    tvtest::PrivateCupsd cupsd;
    platform::testing::Driver drive;
    foundtest::HostWindow host{400, 300};
    CTVListBox list;
    HDC printerDC = nullptr;
    int cw = 0, lh = 0, pageWidth = 0, linesPerPage = 0, jobs = 0;
};

TEST_F(ListPrint, HeaderThenOneBandARow) {
    Make("Name\tSize\tIcon");
    list.AddString("alpha\t%d42\t%iIDI_LEAF", 0, 0);
    list.AddString("beta\t%d-7\t%iIDI_LEAF", 1, 0);
    const std::string pdf = PrintList();
    ASSERT_FALSE(pdf.empty());
    const std::string page = Text(pdf, 1);
    std::istringstream lines(page);
    std::vector<std::string> words;
    for (std::string w; lines >> w;) words.push_back(w);
    // The icon column is left out of the header and the rows. Characters
    // a line count widths of "P": narrower letters break into pieces.
    EXPECT_EQ(words, (std::vector<std::string>{"Name", "Siz", "e", "alph", "42", "a", "beta", "-7"})) << page;
    EXPECT_EQ(tvtest::Capture("pdfinfo '" + pdf + "' | grep Pages: | tr -s ' '"), "Pages: 1\n");
    // The box around the header: its top line runs across the printable
    // width at the printable area's top (a 150 dpi grey rendering).
    const std::string ppm = tvtest::SandboxDir() + "/box";
    std::system(("pdftoppm -r 150 -gray -f 1 -l 1 '" + pdf + "' '" + ppm + "'").c_str());
    std::string image;
    for (const auto& entry : std::filesystem::directory_iterator(tvtest::SandboxDir())) {
        if (entry.path().filename().string().rfind("box", 0) == 0) image = tvtest::ReadHostFile(entry.path().string());
    }
    ASSERT_GT(image.size(), 16u);
    std::istringstream head(image);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    head >> magic >> width >> height >> maxval;
    ASSERT_EQ(magic, "P5");
    const std::size_t data = static_cast<std::size_t>(head.tellg()) + 1;
    const int dpi = ::GetDeviceCaps(printerDC, LOGPIXELSY);
    const int x0 = ::GetDeviceCaps(printerDC, PHYSICALOFFSETX) * 150 / dpi;
    const int y0 = ::GetDeviceCaps(printerDC, PHYSICALOFFSETY) * 150 / dpi;
    const int x1 = x0 + pageWidth * 150 / dpi;
    int dark = 0;
    for (int x = x0 + 2; x < x1 - 2; ++x) {
        bool any = false;
        for (int y = std::max(0, y0 - 1); y <= y0 + 1 && y < height; ++y) {
            any = any || static_cast<unsigned char>(image[data + static_cast<std::size_t>(y * width + x)]) < 200;
        }
        dark += any ? 1 : 0;
    }
    EXPECT_GT(dark, (x1 - x0 - 4) * 9 / 10) << "of " << (x1 - x0 - 4);
}

TEST_F(ListPrint, ACellTwoLinesAboveTheEndGoesOnAtopTheNextPageBeforeTheNextRow) {
    // A number column with a wide title leaves a share of about 40
    // characters to the text column, which wraps.
    const int k = pageWidth / cw - 44;
    const std::string numberTitle(static_cast<std::size_t>(k), 'P');
    SIZE extent{};
    ::GetTextExtentPoint32A(printerDC, numberTitle.c_str(), k, &extent);
    const int cpl = SharedCharsPerLine(extent.cx);
    ASSERT_GT(cpl, 10);
    ASSERT_LT(cpl * 5, 259);
    Make(("Text\t" + numberTitle).c_str());
    const int shortRows = linesPerPage - 2 - 3;  // the header takes three lines
    ASSERT_GT(shortRows, 0);
    for (int i = 0; i < shortRows; ++i) list.AddString(("r" + std::to_string(i) + "\t%d1").c_str(), i, 0);
    std::string longText;
    for (char c = 'a'; c <= 'e'; ++c) longText += std::string(static_cast<std::size_t>(cpl), c);
    list.AddString((longText + "\t%d2").c_str(), list.GetCount(), 0);
    list.AddString("after\t%d3", list.GetCount(), 0);
    const std::string pdf = PrintList();
    ASSERT_FALSE(pdf.empty());
    const std::string first = Text(pdf, 1), second = Text(pdf, 2);
    auto piece = [&](char c) { return std::string(static_cast<std::size_t>(cpl), c); };
    EXPECT_NE(first.find(piece('a')), std::string::npos) << first;
    EXPECT_NE(first.find(piece('b')), std::string::npos) << first;
    EXPECT_EQ(first.find(piece('c')), std::string::npos) << first;
    const std::size_t c = second.find(piece('c')), e = second.find(piece('e')), after = second.find("after");
    ASSERT_NE(c, std::string::npos) << second;
    ASSERT_NE(e, std::string::npos) << second;
    ASSERT_NE(after, std::string::npos) << second;
    EXPECT_LT(c, e);
    EXPECT_LT(e, after);
    EXPECT_EQ(second.find("Text"), std::string::npos) << "the header is on the first page only";
}

TEST_F(ListPrint, ATitleOfALinesLengthTakesOneLineOneMoreTwo) {
    // A text column whose widest value is 20 P's has 20 characters a line:
    // a title of 20 P's takes one header line, one with an "i" more two,
    // which puts the rows one line lower.
    std::vector<double> drops;
    for (const char* more : {"", "i"}) {
        CTVListBox one;
        const std::string title = std::string(20, 'P') + more;
        ASSERT_TRUE(one.Create(WS_VISIBLE, CRect(0, 0, 300, 200), &host, 101, (title + "\tN").c_str()));
        one.AddString((std::string(20, 'P') + "\t%d1").c_str(), 0, 0);
        one.AddString("row\t%d2", 1, 0);
        const std::string name = "tvtitle" + std::to_string(::getpid()) + "x" + std::to_string(drops.size());
        one.Print(name.c_str(), TRUE);
        one.DestroyWindow();
        std::string pdf;
        ASSERT_TRUE(cupsd.PdfOutput(name, pdf, 60000));
        const double top = WordTop(pdf, "N"), row = WordTop(pdf, "row");
        ASSERT_GT(top, 0);
        ASSERT_GT(row, top);
        drops.push_back(row - top);
    }
    const double line = lh * 72.0 / ::GetDeviceCaps(printerDC, LOGPIXELSY);
    EXPECT_NEAR(drops[1] - drops[0], line, 1.0);
    EXPECT_NEAR(drops[0], 3 * line, 1.0);
}

TEST_F(ListPrint, TooManyColumnsPrintNothing) {
    // Number columns keep their width: twenty with wide titles leave no
    // room for five characters each.
    std::string titles;
    for (int i = 0; i < 20; ++i) titles += (i ? "\t" : "") + std::string(40, 'W');
    Make(titles.c_str());
    std::string row;
    for (int i = 0; i < 20; ++i) row += (i ? "\t" : "") + std::string("%d1");
    list.AddString(row.c_str(), 0, 0);
    drive.AnswerMessageBoxesWith(IDOK);
    EXPECT_EQ(PrintList(3000), "");
    const auto boxes = drive.MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Too many colomns to print");
    EXPECT_TRUE(cupsd.Jobs().empty());
}

TEST_F(ListPrint, AnEmptyListStartsNoPage) {
    Make("Name\tSize");
    EXPECT_EQ(PrintList(3000), "");
    EXPECT_TRUE(cupsd.Jobs().empty());
}

TEST_F(ListPrint, AListOf150PagesPrints150) {
    // Numbers take one line a row; the header three.
    Make("Number");
    const int rows = 150 * linesPerPage - 3 - linesPerPage / 2;
    list.SetRedraw(FALSE);
    for (int i = 0; i < rows; ++i) list.AddString(("%d" + std::to_string(1000000 + i)).c_str(), i, 0);
    list.SetRedraw(TRUE);
    const std::string pdf = PrintList(120000);
    ASSERT_FALSE(pdf.empty());
    EXPECT_EQ(tvtest::Capture("pdfinfo '" + pdf + "' | grep Pages: | tr -s ' '"), "Pages: 150\n");
    EXPECT_NE(Text(pdf, 150).find(std::to_string(1000000 + rows - 1)), std::string::npos);
}

TEST_F(ListPrint, AColumnNarrowerThanACharacterPrints) {
    Make("i\tN");
    list.AddString("i\t%d1", 0, 0);
    list.AddString("i\t%d2", 1, 0);
    const std::string pdf = PrintList();
    ASSERT_FALSE(pdf.empty());
    const std::string page = Text(pdf, 1);
    EXPECT_NE(page.find("i"), std::string::npos) << page;
    EXPECT_NE(page.find("2"), std::string::npos) << page;
}

}  // namespace
