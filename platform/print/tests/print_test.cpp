// Printing against a private cupsd: printer DCs, PDF pages read back with
// poppler's tools, raw jobs through a socket:// listener, the printers'
// information.
#include <platform/print.h>
#include "print/spool.h"
#include <platform/testing/cupsd.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#ifndef TV_PRINT_REFERENCE_DIR
// Without a build definition, the reference sketch is looked up in the working directory of the
// test run.
#define TV_PRINT_REFERENCE_DIR "."
#endif

namespace {

// GoogleTest builds a new fixture for each test, so the server and the listener start empty. The
// exact job counts in the tests below, such as one completed job or an empty list, depend on that.
class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed ASSERT in SetUp keeps the test body from running, so the tests can
        // take a running server and the tvraw queue for granted.
        if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(cupsd.Start()) << "the private cupsd did not start";
        // The queue's device is the listener's port, so what the server sends to tvraw comes back
        // through listener.Next. The last argument makes it the default printer, which the listing
        // test checks against tvother, added without it.
        ASSERT_TRUE(cupsd.AddRawQueue("tvraw", listener.Port(), true));
    }
    // Only builds a path and creates nothing. The same name gives the same path again, so the
    // tests use different file names.
    std::string Temp(const char* name) {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp ? tmp : "/tmp") + "/" + name;
    }
    // A file that cannot be opened yields an empty string rather than an error. The reference
    // check in the three-page test uses this to report a missing reference.
    static std::string Slurp(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string WriteTemp(const char* name, const std::string& data) {
        std::string p = Temp(name);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file. The poppler tools started afterwards therefore see the complete data.
        std::ofstream(p, std::ios::binary) << data;
        return p;
    }
    // Declared before cupsd so that it is destroyed after it: members go in reverse order, and the
    // port stays open for as long as the server object lives.
    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
};

// A negative height asks for the character height instead of the cell height. At 600 dpi, -100 is
// 100/600 inch, or 12 points. The caller owns the font and has to delete it once it is no longer
// selected.
HFONT Courier(int height, int weight = FW_NORMAL, bool underline = false, BYTE charset = ANSI_CHARSET) {
    return CreateFontA(height, 0, 0, 0, weight, FALSE, underline, FALSE, charset, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, "Courier New");
}

// A 1-bpp strip in the manner of a sixel band: six rows, a pattern of bars.
void DrawSixelStrip(HDC dc, int x, int y, int scale) {
    // BITMAPINFO declares room for a single palette entry, but a 1-bpp bitmap needs two. Placing
    // both directly behind the header gives the layout that the cast in StretchDIBits expects.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[2];
    } bmi{};
    bmi.h.biSize = sizeof bmi.h;
    bmi.h.biWidth = 64;
    // A positive height means the rows are stored bottom-up. It makes no difference here because
    // the six rows are identical.
    bmi.h.biHeight = 6;
    bmi.h.biPlanes = 1;
    bmi.h.biBitCount = 1;
    // Entry 0 is white and entry 1 black, so a set bit prints. The byte 0xF0 gives four black
    // pixels followed by four white ones.
    bmi.colors[0] = RGBQUAD{255, 255, 255, 0};
    bmi.colors[1] = RGBQUAD{0, 0, 0, 0};
    // DIB rows are padded to a multiple of four bytes. 64 pixels at one bit take 8 bytes, so no
    // padding is needed.
    unsigned char bits[6][8];
    for (auto& row : bits)
        for (unsigned char& b : row) b = 0xF0;  // four on, four off
    // With the scale of 6 used by DrawDocument, the 64 by 6 source covers 384 by 36 device units,
    // and each bar is 24 units wide.
    StretchDIBits(dc, x, y, 64 * scale, 6 * scale, 0, 0, 64, 6, bits, reinterpret_cast<BITMAPINFO*>(&bmi),
                  DIB_RGB_COLORS, SRCCOPY);
}

// The three-page document of the tests: tabbed lines, bold and underlined
// runs, reverse video, a rectangle and a sixel strip.
void DrawDocument(HDC dc, int pages = 3) {
    HFONT plain = Courier(-100), bold = Courier(-100, FW_BOLD), under = Courier(-100, FW_NORMAL, true);
    // The stop is measured from the tab origin passed as the last argument of TabbedTextOutA. With
    // the origin at 300, the word "end" starts at x = 1500, clear of the line text that begins at
    // 300.
    int tabs[] = {1200};
    for (int page = 1; page <= pages; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        HGDIOBJ old = SelectObject(dc, plain);
        for (int line = 1; line <= 5; ++line) {
            std::string text = "Page " + std::to_string(page) + " line " + std::to_string(line) + "\tend";
            TabbedTextOutA(dc, 300, 300 + line * 150, text.c_str(), static_cast<int>(text.size()), 1, tabs, 300);
        }
        SelectObject(dc, bold);
        TextOutA(dc, 300, 1300, "Bold run", 8);
        SelectObject(dc, under);
        TextOutA(dc, 1500, 1300, "Underlined run", 14);
        SelectObject(dc, plain);
        // Opaque mode fills the character cells with the background colour, so white text gets its
        // black box. Colours and mode are set back afterwards, or later text would print reversed
        // too.
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutA(dc, 300, 1500, "Reverse video", 13);
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        // The null brush leaves the interior unpainted. The rectangle is drawn after the text it
        // surrounds, and a filled one would cover it.
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, 200, 200, 4000, 1800);
        if (page == 1) {
            // A pie: the upper right quarter, counter-clockwise from three to twelve o'clock.
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            // The box from 2400,2200 to 3600,3400 has its centre at 3000,2800. The first radial
            // point, 3600,2800, lies due right of it and the second, 3000,2200, straight above.
            // Only page 1 has the pie, and that is the page compared with the reference picture.
            Pie(dc, 2400, 2200, 3600, 3400, 3600, 2800, 3000, 2200);
            SelectObject(dc, GetStockObject(NULL_BRUSH));
        }
        DrawSixelStrip(dc, 300, 2000, 6);
        // Takes the test fonts out of the DC on each page, so none is still selected when they are
        // deleted after the loop.
        SelectObject(dc, old);
        ASSERT_GT(EndPage(dc), 0);
    }
    DeleteObject(plain);
    DeleteObject(bold);
    DeleteObject(under);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
        size_t start = line.find_first_not_of(" \f");
        if (start == std::string::npos) continue;
        out.push_back(line.substr(start));
    }
    return out;
}

// The text lines of a PDF in reading order.
std::vector<std::string> PdfLines(const std::string& pdf) {
    // The layout option keeps text at the same height on one line, so a tabbed column stays with
    // the text before it.
    return Lines(tvtest::Capture("pdftotext -layout '" + pdf + "' - 2>/dev/null"));
}

TEST_F(Printing, DeviceCapsComeFromTheDestinationAndTheDevMode) {
    HDC dc = CreateDCA("WINSPOOL", "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
    // A4 at 600 dpi.
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALWIDTH), 4961, 1);
    // 297 mm / 25.4 * 600 is 7015.7, and 210 mm gives 4960.6. The tolerance of one allows for
    // rounding in either direction.
    EXPECT_NEAR(GetDeviceCaps(dc, PHYSICALHEIGHT), 7016, 1);
    int width = GetDeviceCaps(dc, HORZRES), height = GetDeviceCaps(dc, VERTRES);
    // The printable area starts at the physical offset, so offset plus printable size must not run
    // past the edge of the sheet.
    EXPECT_LE(width + GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALWIDTH));
    EXPECT_LE(height + GetDeviceCaps(dc, PHYSICALOFFSETY), GetDeviceCaps(dc, PHYSICALHEIGHT));
    EXPECT_GT(width, 4000);
    // HORZSIZE is in millimetres while HORZRES is in device units, hence the factor 25.4 / 600.
    EXPECT_NEAR(GetDeviceCaps(dc, HORZSIZE), width * 25.4 / 600, 1);
    RECT clip{};
    EXPECT_NE(GetClipBox(dc, &clip), ERROR);
    EXPECT_EQ(clip.right, width);
    // MM_LOENGLISH counts hundredths of an inch at the printer's resolution.
    SetMapMode(dc, MM_LOENGLISH);
    // In this mapping mode y grows upwards, so -100 is one inch below the origin and comes out as
    // 600 in device units, where y grows downwards.
    POINT p{100, -100};
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 600);
    EXPECT_EQ(p.y, 600);
    DeleteDC(dc);

    DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    // Only members flagged in dmFields count as set. The resolution is not flagged, and the check
    // below still expects the printer's 600 dpi.
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
    dm.dmOrientation = DMORIENT_LANDSCAPE;
    dm.dmPaperSize = DMPAPER_LETTER;
    HDC ic = CreateICA(nullptr, "tvraw", nullptr, &dm);
    ASSERT_NE(ic, nullptr);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 600);
    // Landscape exchanges the sides of the 8.5 by 11 inch sheet: 11 * 600 = 6600 across and 8.5 *
    // 600 = 5100 down.
    EXPECT_NEAR(GetDeviceCaps(ic, PHYSICALWIDTH), 6600, 1);  // 11 inches across
    EXPECT_NEAR(GetDeviceCaps(ic, PHYSICALHEIGHT), 5100, 1);
    EXPECT_GT(GetDeviceCaps(ic, HORZRES), GetDeviceCaps(ic, VERTRES));
    DOCINFOA di{sizeof di, "ic", nullptr, nullptr, 0};
    EXPECT_EQ(StartDocA(ic, &di), SP_ERROR);  // an information context prints nothing
    DeleteDC(ic);

    // Cleared first, so that the code read after the failing call cannot be left over from an
    // earlier one.
    SetLastError(0);
    EXPECT_EQ(CreateDCA("WINSPOOL", "no such printer", nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(Printing, TextPrintsWhereItWasMeasured) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = Temp("measured.pdf");
    // The third member names an output file, so the PDF is read from there and the listener plays
    // no part in the test.
    DOCINFOA di{sizeof di, "measured", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT font = Courier(-100);
    SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SIZE size{};
    GetTextExtentPoint32A(dc, "ABCDEFGH", 8, &size);
    EXPECT_EQ(size.cx, 8 * tm.tmAveCharWidth);  // a fixed-pitch face, widths at 600 dpi
    // The positions include values that are not whole points. Leaving the page offset aside, 1237
    // units are 148.44 points; rounded to 148 they would come back as 1233.3, well outside the
    // tolerance of one unit.
    struct Placed {
        int x, y;
        const char* text;
    } placed[] = {{0, 0, "Origin"}, {600, 600, "Inch"}, {1237, 2411, "Odd"}, {3001, 5003, "Far"}};
    for (const Placed& p : placed) TextOutA(dc, p.x, p.y, p.text, static_cast<int>(std::strlen(p.text)));
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteObject(font);
    // Read before DeleteDC because the conversion from PDF coordinates further down still needs
    // them.
    int offX = GetDeviceCaps(dc, PHYSICALOFFSETX), offY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    DeleteDC(dc);

    std::string html = tvtest::Capture("pdftotext -bbox '" + out + "' - 2>/dev/null");
    // Groups 1 to 4 hold the box and group 5 the word. The loop uses the left edge, the bottom
    // edge and the text.
    std::regex word(R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">([^<]*)</word>)re");
    int found = 0;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[5];
        // The box is in points from the upper left corner of the sheet, whereas the DC counts from
        // the printable area. So 72 points become 72 * 600 / 72 = 600 units, less the offset. Both
        // measure downwards, so y needs no flip.
        double xMin = std::stod((*it)[1]) * 600 / 72 - offX, yMax = std::stod((*it)[4]) * 600 / 72 - offY;
        for (const Placed& p : placed) {
            if (text != p.text) continue;
            ++found;
            EXPECT_NEAR(xMin, p.x, 1.0) << text;
            // The baseline sits the ascent below the top; poppler's box ends at the descent.
            EXPECT_NEAR(yMax, p.y + tm.tmHeight, tm.tmHeight * 0.15) << text;
        }
    }
    // The comparisons in the loop run only for words that were recognised. Without the count,
    // empty output or a missing word would pass.
    EXPECT_EQ(found, 4) << html;
    std::string fonts = tvtest::Capture("pdffonts '" + out + "' 2>/dev/null");
    EXPECT_NE(fonts.find("Liberation"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;  // embedded, subset, Unicode map
}

// Page 1 at 10 dpi as text: '#' where it is dark.
std::string PageSketch(const std::string& pdf) {
    // Renders page 1 in grey at 16 dpi, which makes an A4 sheet about 132 by 187 cells. At that
    // size the sketch shows the arrangement of the page rather than the shapes of letters.
    std::string pgm = tvtest::Capture("pdftoppm -f 1 -l 1 -r 16 -gray '" + pdf + "' 2>/dev/null");
    // P5 header: magic, width, height, maxval.
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    // Exactly one whitespace byte separates the header from the pixels. From here on get() is used
    // instead of >>, which would skip pixel bytes that happen to have a whitespace value.
    in.get();
    std::string sketch;
    for (int y = 0; y < h; ++y) {
        // Anything below 224 counts as dark, so faint grey from thin strokes still shows. Past the
        // end of the data get() returns a negative value, so truncated pixels turn into '#' and
        // show up in the comparison.
        for (int x = 0; x < w; ++x) sketch += in.get() < 224 ? '#' : '.';
        sketch += '\n';
    }
    // Output without the P5 magic, such as none at all when the tool fails, gives an empty sketch.
    return magic == "P5" ? sketch : std::string();
}

// Counts the cells that differ. Pictures of different size give the larger length instead, so an
// empty sketch or another page size lands far above the tolerance and is not compared cell by cell
// out of step.
int Differences(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return static_cast<int>(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST_F(Printing, AThreePageJobReachesTheQueueAsPdf) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{sizeof di, "three pages", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    DrawDocument(dc);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    ASSERT_EQ(job.rfind("%PDF-", 0), 0u) << job.substr(0, 64);
    std::string pdf = WriteTemp("job.pdf", job);
    // qpdf is optional: the structural check runs only where the shell finds the command.
    if (std::system("command -v qpdf >/dev/null") == 0) {
        EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
    }
    std::string info = tvtest::Capture("pdfinfo '" + pdf + "' 2>/dev/null");
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\n"))) << info;
    // 297 mm / 25.4 * 72 is 841.89 points, the height of upright A4.
    EXPECT_NE(info.find("x 841.89 pts (A4)"), std::string::npos) << info;
    EXPECT_NE(info.find("three pages"), std::string::npos) << info;
    std::vector<std::string> want;
    for (int page = 1; page <= 3; ++page)
        for (int line = 1; line <= 5; ++line)
            want.push_back("Page " + std::to_string(page) + " line " + std::to_string(line));
    std::vector<std::string> lines = PdfLines(pdf);
    // Index of the next expected line. It moves on only when that line turns up, so the fifteen
    // lines must appear in page and line order while other text, such as the bold run, is passed
    // over. A missing line stops it short of the full count.
    size_t at = 0;
    for (const std::string& l : lines)
        if (at < want.size() && l.rfind(want[at], 0) == 0) {
            EXPECT_NE(l.find("end"), std::string::npos) << l;  // the tabbed column
            ++at;
        }
    EXPECT_EQ(at, want.size()) << tvtest::Capture("pdftotext -layout '" + pdf + "' -");
    std::string text = tvtest::Capture("pdftotext '" + pdf + "' - 2>/dev/null");
    for (const char* run : {"Bold run", "Underlined run", "Reverse video"})
        EXPECT_NE(text.find(run), std::string::npos) << run;
    std::string fonts = tvtest::Capture("pdffonts '" + pdf + "' 2>/dev/null");
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
    // Page 1 as a small picture, against the reference.
    std::string sketch = PageSketch(pdf);
    std::string reference = std::string(TV_PRINT_REFERENCE_DIR) + "/three_pages_p1.txt";
    // With the variable set, this run's sketch replaces the reference and is read straight back,
    // so the comparison then measures the run against itself.
    if (std::getenv("TV_PRINT_REGENERATE")) std::ofstream(reference) << sketch;
    std::string expected = Slurp(reference);
    ASSERT_FALSE(expected.empty()) << "no reference " << reference;
    EXPECT_LE(Differences(sketch, expected), 12) << sketch;
    // The listener can have the bytes before the server has marked the job as completed, so the
    // count has to wait.
    cupsd.WaitIdle();
    EXPECT_EQ(cupsd.Jobs("completed").size(), 1u);
}

TEST_F(Printing, TheCupsPdfQueuePrintsTheSameText) {
    if (!tvtest::PrivateCupsd::PdfAvailable()) GTEST_SKIP() << "cups-pdf needs a server run as root";
    ASSERT_TRUE(cupsd.AddPdfQueue("tvpdf"));
    // The papers its driver lists, known ones only.
    std::vector<std::string> papers;
    for (const auto& p : platform::print::DestinationPapers("tvpdf")) papers.push_back(p.name);
    EXPECT_NE(std::find(papers.begin(), papers.end(), "A4"), papers.end());
    EXPECT_NE(std::find(papers.begin(), papers.end(), "Letter"), papers.end());
    HDC dc = CreateDCA(nullptr, "tvpdf", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // The process id keeps the title distinct from that of another run, because the output is
    // looked up by title below.
    std::string title = "tvprint" + std::to_string(getpid());
    DOCINFOA di{sizeof di, title.c_str(), nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    DrawDocument(dc, 2);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::string pdf;
    ASSERT_TRUE(cupsd.PdfOutput(title, pdf)) << "no output of cups-pdf";
    std::string copy = Temp("cups-pdf.pdf");
    std::filesystem::copy_file(pdf, copy);
    std::string text = tvtest::Capture("pdftotext '" + copy + "' - 2>/dev/null");
    for (const char* line : {"Page 1 line 1", "Page 1 line 5", "Page 2 line 3", "Reverse video"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << pdf << "\n"
                                                      << tvtest::Capture("pdfinfo '" + copy + "'");
}

TEST_F(Printing, RawJobsArriveByteForByte) {
    std::string all;
    // Includes zero bytes, line ends and values above 127, so a text conversion or a string cut at
    // the first zero would show up in the comparison.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("tvraw"), &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("raw bytes"), nullptr, const_cast<LPSTR>("RAW")};
    ASSERT_GT(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    ASSERT_TRUE(StartPagePrinter(printer));
    DWORD written = 0;
    // In two writes: the job is the bytes as written, in order.
    ASSERT_TRUE(WritePrinter(printer, all.data(), 100, &written));
    EXPECT_EQ(written, 100u);
    // 100 and 156 bytes make up the 256. The second write has to continue at offset 100, as the
    // job is compared as a whole.
    ASSERT_TRUE(WritePrinter(printer, all.data() + 100, 156, &written));
    ASSERT_TRUE(EndPagePrinter(printer));
    ASSERT_TRUE(EndDocPrinter(printer));
    ASSERT_TRUE(ClosePrinter(printer));
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, all);

    // PASSTHROUGH on a printer DC: a blank drawn first is not output.
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // QUERYESCSUPPORT takes a pointer to the number of the escape in question. PASSTHROUGH must be
    // reported as supported, and the second number as not supported.
    int code = PASSTHROUGH;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 1);
    code = 4242;
    EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof code, reinterpret_cast<LPCSTR>(&code), nullptr), 0);
    DOCINFOA di{sizeof di, "passthrough", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 0, 0, " ", 1);
    std::string host = "%!PS\n\x1b%-12345X@PJL\r\n" + all;
    std::string packet(2, '\0');
    // A passthrough packet is a 16-bit byte count followed by the data. Here host has 20 + 256 =
    // 276 bytes and the packet 278; the escape is expected to return 276, the data without the
    // count.
    WORD n = static_cast<WORD>(host.size());
    std::memcpy(packet.data(), &n, 2);
    packet += host;
    EXPECT_EQ(Escape(dc, PASSTHROUGH, static_cast<int>(packet.size()), packet.data(), nullptr), n);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, host);

    // Passthrough after drawn output fails: the page is PDF already.
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "drawn", 5);
    EXPECT_EQ(Escape(dc, PASSTHROUGH, static_cast<int>(packet.size()), packet.data(), nullptr), SP_ERROR);
    // Closes the document that the refused escape left open, so its drawn page is not sent.
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
}

TEST_F(Printing, RawJobsToAConvertingQueueAreRefused) {
    if (!tvtest::PrivateCupsd::PdfAvailable()) GTEST_SKIP() << "cups-pdf needs a server run as root";
    ASSERT_TRUE(cupsd.AddPdfQueue("tvpdf"));
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("tvpdf"), &printer, nullptr));
    DOC_INFO_1A doc{const_cast<LPSTR>("raw"), nullptr, const_cast<LPSTR>("RAW")};
    SetLastError(0);
    EXPECT_EQ(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
    ClosePrinter(printer);
    // Nor through a printer DC's passthrough or a RAW document.
    HDC dc = CreateDCA(nullptr, "tvpdf", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFOA di{sizeof di, "raw", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    // The count 3 in little-endian order, followed by three data bytes.
    char packet[] = {3, 0, 'a', 'b', 'c'};
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof packet, packet, nullptr), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
    // The refused escape does not end the document. It is dropped here so that the RAW document
    // below starts on a free DC.
    AbortDoc(dc);
    DOCINFOA raw{sizeof raw, "raw", nullptr, "RAW", 0};
    EXPECT_EQ(StartDocA(dc, &raw), SP_ERROR);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
    DeleteDC(dc);
    // Other data types are refused everywhere.
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("tvraw"), &printer, nullptr));
    DOC_INFO_1A emf{const_cast<LPSTR>("emf"), nullptr, const_cast<LPSTR>("NT EMF 1.008")};
    EXPECT_EQ(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&emf)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
    ClosePrinter(printer);
    // Covers both queues: neither the refusals nor the aborted document may leave a job behind on
    // the server.
    EXPECT_TRUE(cupsd.Jobs().empty());
}

// Globals because the abort procedure receives no pointer to user data. A test has to set both
// before installing the procedure, or the count continues from the last use.
int g_abortCalls = 0;
int g_abortOnCall = 0;
// Returns FALSE only on the call whose number equals g_abortOnCall. With 2, call 1 continues, call
// 2 aborts and a third would continue again.
BOOL CALLBACK AbortOnSecond(HDC, int) { return ++g_abortCalls != g_abortOnCall; }

TEST_F(Printing, AnAbortedDocumentLeavesNoJob) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    g_abortCalls = 0;
    g_abortOnCall = 2;
    SetAbortProc(dc, AbortOnSecond);
    DOCINFOA di{sizeof di, "aborted", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "page 1", 6);
    // The first call of the abort procedure is spent on this page and lets it through; the second
    // falls on the next EndPage, which reports SP_APPABORT.
    EXPECT_GT(EndPage(dc), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "page 2", 6);
    EXPECT_EQ(EndPage(dc), SP_APPABORT);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);  // nothing left to end
    // AbortDoc drops a document too.
    SetAbortProc(dc, nullptr);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "dropped", 7);
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
    EXPECT_TRUE(cupsd.Jobs().empty());
    EXPECT_EQ(listener.Received(), 0u);

    // Cancelled while spooling (the first block after the page): the job
    // made on the server is cancelled and nothing prints.
    dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    g_abortCalls = 0;
    g_abortOnCall = 2;
    SetAbortProc(dc, AbortOnSecond);
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    TextOutA(dc, 100, 100, "spooling", 8);
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_APPABORT);
    DeleteDC(dc);
    cupsd.WaitIdle();
    std::string job;
    // Absence can only be shown by waiting, here for up to a second.
    EXPECT_FALSE(listener.Next(job, 1000));
    // CUPS counts a cancelled job among the completed ones, so it may remain on record. What must
    // be empty is the list of jobs still to be printed.
    EXPECT_TRUE(cupsd.Jobs("not-completed").empty());
}

TEST_F(Printing, ADocumentHeldOpenHoldsNoConnectionAndPrintsOnce) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Taken before the document starts, so the later checks measure only what printing adds,
    // whatever sockets the process already holds.
    int before = tvtest::OpenSockets();
    DOCINFOA di{sizeof di, "held open", nullptr, nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    for (int page = 1; page <= 2; ++page) {
        ASSERT_GT(StartPage(dc), 0);
        std::string text = "held page " + std::to_string(page);
        TextOutA(dc, 100, 100, text.c_str(), static_cast<int>(text.size()));
        ASSERT_GT(EndPage(dc), 0);
        // Checked after each page while the document is open: no further socket and no job on the
        // server. Both may come only with EndDoc.
        EXPECT_EQ(tvtest::OpenSockets(), before);
        EXPECT_TRUE(cupsd.Jobs().empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    // A second job would arrive within this wait, so the two pages must have gone out as one job.
    EXPECT_FALSE(listener.Next(job, 500));
    cupsd.WaitIdle();
    EXPECT_EQ(cupsd.Jobs().size(), 1u);
    EXPECT_EQ(tvtest::OpenSockets(), before);
}


TEST_F(Printing, PrintersAreListedWithTheirSettings) {
    ASSERT_TRUE(cupsd.AddRawQueue("tvother", listener.Port()));
    DWORD needed = 0, count = 0;
    // The usual two calls: the first, with no buffer, fails and reports the size in needed; the
    // second fills a buffer of that size.
    EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // More than two structures, because their strings and device modes are stored in the same
    // buffer.
    ASSERT_GT(needed, 2 * sizeof(PRINTER_INFO_2A));
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 2u);
    // The structures lie at the front of the buffer and their pointers lead into it, so info is
    // valid only until the buffer is refilled below.
    auto* info = reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
    EXPECT_STREQ(info[0].pPrinterName, "tvraw");  // the default first
    EXPECT_TRUE(info[0].Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_STREQ(info[1].pPrinterName, "tvother");
    EXPECT_FALSE(info[1].Attributes & PRINTER_ATTRIBUTE_DEFAULT);
    EXPECT_STREQ(info[0].pDriverName, "cups");
    EXPECT_STREQ(info[0].pPortName, "CUPS:");
    ASSERT_NE(info[0].pDevMode, nullptr);
    EXPECT_EQ(info[0].pDevMode->dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(info[0].pDevMode->dmPrintQuality, 600);
    EXPECT_STREQ(reinterpret_cast<const char*>(info[0].pDevMode->dmDeviceName), "tvraw");
    // Every string lies inside the caller's buffer.
    for (DWORD i = 0; i < count; ++i)
        for (const char* p : {info[i].pPrinterName, info[i].pDriverName, info[i].pPortName, info[i].pDatatype})
            EXPECT_TRUE(p >= reinterpret_cast<char*>(buffer.data()) && p < reinterpret_cast<char*>(buffer.data()) + needed);

    ASSERT_FALSE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, nullptr, 0, &needed, &count));
    buffer.assign(needed, 0);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_DEFAULT, nullptr, 4, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_4A*>(buffer.data())->pPrinterName, "tvraw");

    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("TVOTHER"), &printer, nullptr));  // names in any case
    GetPrinterA(printer, 5, nullptr, 0, &needed);
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterA(printer, 5, buffer.data(), needed, &needed));
    EXPECT_STREQ(reinterpret_cast<PRINTER_INFO_5A*>(buffer.data())->pPrinterName, "tvother");
    GetPrinterDriverA(printer, nullptr, 1, nullptr, 0, &needed);
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 1, buffer.data(), needed, &needed));
    EXPECT_STRNE(reinterpret_cast<DRIVER_INFO_1A*>(buffer.data())->pName, "");
    EXPECT_FALSE(GetPrinterDriverA(printer, nullptr, 3, buffer.data(), needed, &needed));

    // With mode 0 the function returns the size of the device mode. Being exactly
    // sizeof(DEVMODEA), it has no private driver data behind it.
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, nullptr, nullptr, 0), static_cast<LONG>(sizeof(DEVMODEA)));
    DEVMODEA in{}, out{};
    in.dmSize = sizeof in;
    in.dmFields = DM_ORIENTATION | DM_COPIES | DM_PAPERSIZE;
    in.dmOrientation = DMORIENT_LANDSCAPE;
    in.dmCopies = 3;
    in.dmPaperSize = 999;  // unknown: the printer's own stays
    // Merges the flagged members of the input into the printer's own settings and writes the
    // result to out.
    EXPECT_EQ(DocumentPropertiesA(nullptr, printer, nullptr, &out, &in, DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(out.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(out.dmCopies, 3);
    EXPECT_EQ(out.dmPaperSize, DMPAPER_A4);
    ClosePrinter(printer);
    EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("missing"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

    char name[64];
    // "tvraw" needs five characters and the terminator. Three is too small, so the call fails and
    // stores 6 in size, which the second call then passes on.
    DWORD size = 3;
    EXPECT_FALSE(GetDefaultPrinterA(name, &size));
    EXPECT_EQ(size, 6u);
    ASSERT_TRUE(GetDefaultPrinterA(name, &size));
    EXPECT_STREQ(name, "tvraw");
    // The system profile names the default printer as the spooler has it.
    char device[128];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "tvraw,cups,CUPS:");
    GetProfileStringA("windows", "Spooler", "", device, sizeof device);
    EXPECT_STREQ(device, "yes");
    // In the devices section the printer name is the key, so the value holds only driver and port.
    GetProfileStringA("devices", "tvother", "", device, sizeof device);
    EXPECT_STREQ(device, "cups,CUPS:");
}


TEST_F(Printing, CharacterSetsPrintTheirCodePages) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = Temp("charsets.pdf");
    DOCINFOA di{sizeof di, "charsets", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    // Pairs bytes in a character set's code page with the UTF-8 text that pdftotext must return.
    // In the first row 0xE9 is U+00E9, which is c3 a9 in UTF-8, and 0x80 is the euro sign, e2 82
    // ac.
    struct Case {
        BYTE charset;
        const char* bytes;
        const char* utf8;
    } cases[] = {
        {ANSI_CHARSET, "caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},
        {161, "\xe1\xe2\xe3", "\xce\xb1\xce\xb2\xce\xb3"},          // Greek: alpha beta gamma
        {204, "\xc4\xe0", "\xd0\x94\xd0\xb0"},                        // Cyrillic: De, a
        {238, "\x9a\xe8", "\xc5\xa1\xc4\x8d"},                        // Central European: s, c with caron
        {OEM_CHARSET, "\xb0\xdb", "\xe2\x96\x91\xe2\x96\x88"},      // the PC's shade and block
    };
    int y = 200;
    for (const Case& c : cases) {
        // The font's character set decides how the bytes of TextOutA are read, so each case needs
        // its own font.
        HFONT font = Courier(-100, FW_NORMAL, false, c.charset);
        HGDIOBJ old = SelectObject(dc, font);
        TextOutA(dc, 200, y, c.bytes, static_cast<int>(std::strlen(c.bytes)));
        SelectObject(dc, old);
        DeleteObject(font);
        // Steps of 200 under a character height of 100 keep the cases on separate lines, which the
        // comparison by index relies on.
        y += 200;
    }
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    std::vector<std::string> lines = PdfLines(out);
    ASSERT_EQ(lines.size(), std::size(cases)) << tvtest::Capture("pdftotext '" + out + "' -");
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], cases[i].utf8) << i;
}


TEST_F(Printing, PrivateFontsAreEmbedded) {
    // Renamed, so that only the private registration finds it.
    if (!tvtest::WriteRenamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "DejaVu Sans Mono",
                                  "Tarvic Test Face", tvtest::DriveC() + "/FONTS/TVTEST.TTF"))
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    // The path names the file written above in different case, so registration also depends on a
    // lookup that ignores case. The result is the number of fonts added.
    ASSERT_EQ(AddFontResourceA("C:\\fonts\\tvtest.ttf"), 1);
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = Temp("private.pdf");
    DOCINFOA di{sizeof di, "private", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    HFONT font = CreateFontA(-100, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tarvic Test Face");
    HGDIOBJ old = SelectObject(dc, font);
    char face[64] = "";
    // Asks for the face really selected. A substitute for an unknown name would be reported here
    // under its own name.
    GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "Tarvic Test Face");
    TextOutA(dc, 100, 100, "Private face", 12);
    SelectObject(dc, old);
    DeleteObject(font);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // Unregistered only after EndDoc, when the PDF with its embedded font is finished.
    RemoveFontResourceA("C:\\fonts\\tvtest.ttf");
    std::string fonts = tvtest::Capture("pdffonts '" + out + "' 2>/dev/null");
    EXPECT_NE(fonts.find("DejaVuSansMono"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("yes yes yes"), std::string::npos) << fonts;
    EXPECT_NE(tvtest::Capture("pdftotext '" + out + "' -").find("Private face"), std::string::npos);
}


TEST_F(Printing, IconsKeepTheirColoursOnPaper) {
    // A 4x4 icon: a red square inside a transparent border.
    HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC screen = CreateCompatibleDC(display);
    HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr), color = CreateCompatibleBitmap(display, 4, 4);
    DeleteDC(display);
    HGDIOBJ old = SelectObject(screen, mask);
    // In an icon mask white means transparent and black opaque. The border stays white, and the 2
    // by 2 middle is set to black.
    PatBlt(screen, 0, 0, 4, 4, WHITENESS);
    PatBlt(screen, 1, 1, 2, 2, BLACKNESS);
    SelectObject(screen, color);
    // The colour bitmap has to be black where the mask is transparent, because its pixels are
    // XORed onto the background there.
    PatBlt(screen, 0, 0, 4, 4, BLACKNESS);
    // The right and bottom edges are exclusive, so the red covers pixels 1 and 2 both ways, the
    // same square as in the mask.
    RECT inner{1, 1, 3, 3};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(screen, &inner, red);
    // Both bitmaps must be out of the DC before the icon is made from them. CreateIconIndirect
    // copies them, so the test still owns mask and color and deletes them at the end.
    SelectObject(screen, old);
    DeleteDC(screen);
    ICONINFO ii{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);

    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    std::string out = Temp("icon.pdf");
    DOCINFOA di{sizeof di, "icon", out.c_str(), nullptr, 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    ASSERT_GT(StartPage(dc), 0);
    DrawIconEx(dc, 0, 0, icon, 600, 600, 0, nullptr, DI_NORMAL);  // an inch square
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // At 8 dpi the page's first 8x8 pixels are the icon's (the queue has no
    // margins): a white border, a red middle.
    std::string ppm = tvtest::Capture("pdftoppm -f 1 -l 1 -r 8 -x 0 -y 0 -W 8 -H 8 '" + out + "' 2>/dev/null");
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    in.get();
    ASSERT_EQ(magic, "P6");
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    auto at = [&](int x, int y) {
        // Rows follow one another without padding, three bytes to a pixel. In an 8 pixel wide
        // picture, pixel 3,3 starts at (3 * 8 + 3) * 3 = 81.
        size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    };
    EXPECT_EQ(at(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(at(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(at(4, 4), RGB(255, 0, 0));
    EXPECT_EQ(at(7, 7), RGB(255, 255, 255));
    DestroyIcon(icon);
    DeleteObject(mask);
    DeleteObject(color);
    DeleteObject(red);
}

}  // namespace

namespace {

// A queue whose device is a file has the port FILE: wherever printers are
// listed, so that a program choosing it asks for its output file.
TEST_F(Printing, AFileQueueHasThePortFile) {
    std::string target = Temp("filequeue.out");
    // Made the default, it takes that place from tvraw and is therefore expected first in the
    // list.
    ASSERT_TRUE(cupsd.AddFileQueue("tvfile", target, true));
    DWORD needed = 0, count = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 5, buffer.data(), needed, &needed, &count));
    ASSERT_EQ(count, 2u);
    auto* info = reinterpret_cast<PRINTER_INFO_5A*>(buffer.data());
    EXPECT_STREQ(info[0].pPrinterName, "tvfile");
    EXPECT_STREQ(info[0].pPortName, "FILE:");
    EXPECT_STREQ(info[1].pPortName, "CUPS:");
    char device[128];
    GetProfileStringA("windows", "device", "", device, sizeof device);
    EXPECT_STREQ(device, "tvfile,cups,FILE:");
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    // PD_RETURNDEFAULT fills in the default printer without showing a dialog. It requires hDevMode
    // and hDevNames to be null on entry, which the zeroed structure provides. Both blocks come
    // back allocated and are freed by the caller.
    pd.Flags = PD_RETURNDEFAULT | PD_PRINTSETUP;
    ASSERT_TRUE(PrintDlgA(&pd));
    // DEVNAMES holds offsets from its own start, counted in characters, which are bytes in the
    // ANSI version. The strings can be read only while the block is locked.
    auto* names = static_cast<const char*>(GlobalLock(pd.hDevNames));
    auto* dn = reinterpret_cast<const DEVNAMES*>(names);
    EXPECT_STREQ(names + dn->wDeviceOffset, "tvfile");
    EXPECT_STREQ(names + dn->wOutputOffset, "FILE:");
    GlobalUnlock(pd.hDevNames);
    GlobalFree(pd.hDevNames);
    GlobalFree(pd.hDevMode);
    // A document with its output named goes there, raw bytes too.
    HDC dc = CreateDCA("cups", "tvfile", "FILE:", nullptr);
    ASSERT_NE(dc, nullptr);
    std::string out = Temp("filequeue.lst");
    DOCINFOA di{sizeof di, "to a file", out.c_str(), "RAW", 0};
    ASSERT_GT(StartDocA(dc, &di), 0);
    // The count 5 in little-endian order, then five data bytes. The array is 7 bytes long, while
    // the escape returns 5 and the file must hold just those five.
    char data[] = {5, 0, 'a', 'b', '\x1b', 'c', '\f'};
    EXPECT_EQ(Escape(dc, PASSTHROUGH, sizeof data, data, nullptr), 5);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the c
    // would otherwise become part of it.
    EXPECT_EQ(Slurp(out), std::string("ab\x1b" "c\f"));
}

// The older shell's escapes make the same document as StartDoc ... EndDoc.
TEST_F(Printing, StartDocNewFrameAndEndDocEscapesPrintPages) {
    HDC dc = CreateDCA(nullptr, "tvraw", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    const char name[] = "escapes";
    // The STARTDOC escape takes the document name with its length, without the terminator. The
    // name comes back as the PDF title below.
    ASSERT_GT(Escape(dc, STARTDOC, static_cast<int>(std::strlen(name)), name, nullptr), 0);
    HFONT font = Courier(-100);
    HGDIOBJ old = SelectObject(dc, font);
    // No StartPage comes first: after STARTDOC and after each NEWFRAME a page is already open for
    // drawing.
    TextOutA(dc, 300, 300, "first frame", 11);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    TextOutA(dc, 300, 300, "second frame", 12);
    ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    std::string pdf = WriteTemp("escapes.pdf", job);
    std::string info = tvtest::Capture("pdfinfo '" + pdf + "' 2>/dev/null");
    // NEWFRAME ends a page and starts the next; ENDDOC drops the empty last.
    EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +2\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +escapes\n"))) << info;
    std::string text = tvtest::Capture("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    EXPECT_NE(text.find("first frame"), std::string::npos);
    EXPECT_NE(text.find("second frame"), std::string::npos);
}

}  // namespace
