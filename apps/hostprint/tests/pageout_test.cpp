// The page formatter and the printer output against the private cupsd:
// Dot Matrix pages raw to a queue's listener, drawn pages read back from
// their PDF, the output-error dialog, the page bound and the limits.
#include "outputfixture.h"

#include <platform/testing/driver.h>

#include <algorithm>
#include <regex>
#include <vector>

namespace {

using hptest::PrinterSession;

// Characters as an interpreter writes them: one that did not fit is read
// again at the start of the next line.
int Put(const std::string& text) {
    // Stays 1 only while each PRT_PutChar call succeeds; one failing character turns the result to
    // 0, but the rest of the text is still written.
    int r = 1;
    for (size_t i = 0; i < text.size();) {
        // Cleared before each call, so a flag found set afterwards belongs to this character. It
        // then stays at the same index and is offered again. This ends because a fresh line takes
        // at least one character, even at a column limit of 0.
        g_fmt.hasPending = 0;
        r &= PRT_PutChar(static_cast<uint8_t>(text[i])) ? 1 : 0;
        if (g_fmt.hasPending) continue;
        ++i;
    }
    return r;
}

std::string PageBytes() {
    const PRT_PAGEBUFFER* p = g_settings.pageBuffer;
    // writePos counts from the start of the structure, not from data, so the offset of data comes
    // off to give the number of bytes written.
    return std::string(reinterpret_cast<const char*>(p->data), p->writePos - offsetof(PRT_PAGEBUFFER, data));
}

std::vector<std::string> PdfLines(const std::string& pdf) {
    std::vector<std::string> out;
    // A PDF that cannot be read gives an empty list, as the tool's error output is dropped.
    std::istringstream in(tvtest::Capture("pdftotext -layout '" + pdf + "' - 2>/dev/null"));
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
        // pdftotext puts a form feed before the first line of a following page, so it is stripped
        // like a blank. Blank lines are dropped and indents are lost: the result shows the text in
        // order, but not where pages break.
        size_t start = line.find_first_not_of(" \f");
        if (start != std::string::npos) out.push_back(line.substr(start));
    }
    return out;
}

int PdfPages(const std::string& pdf) {
    std::smatch m;
    std::string info = tvtest::Capture("pdfinfo '" + pdf + "' 2>/dev/null");
    // -1 stands for a file that is missing or is no readable PDF, which keeps it apart from a real
    // page count.
    return std::regex_search(info, m, std::regex("Pages: +([0-9]+)")) ? std::stoi(m[1]) : -1;
}

bool QpdfPasses(const std::string& pdf) {
    // Without qpdf installed the check counts as passed, so the tests still run on such a machine.
    if (std::system("command -v qpdf >/dev/null") != 0) return true;
    return std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()) == 0;
}

// One word and its box in points, measured from the top left corner of the page as pdftotext -bbox
// gives it.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

std::vector<Word> PdfWords(const std::string& pdf) {
    std::vector<Word> out;
    std::string html = tvtest::Capture("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

// A test calls UseKind, then Open, writes with Put and the PRT_ calls, and ends with
// PRT_ClosePrintJob before it reads the result back. Tests that force a limit in g_fmt do it after
// these calls, because PRT_PageMetrics works the limits out anew.
class Output : public PrinterSession {
protected:
    // kind 0 is Dot Matrix, whose bytes go out raw; 1 is Monospace and 2 is All, both drawn. The
    // settings must be in place before the two calls below, which derive the page format from
    // them.
    void UseKind(int kind, int mpp, int mpl, int adjust = 1) {
        g_settings.fontKind = static_cast<int16_t>(kind);
        g_settings.adjustFontToPage = static_cast<uint32_t>(adjust);
        g_settings.maxPresPos = static_cast<int16_t>(mpp);
        g_settings.maxPresLine = static_cast<int16_t>(mpl);
        PRT_CopyPageFormat();
        PRT_PageMetrics();
        g_fmt.formatChanged = 1;
    }
    // Opens the job (into `printFile` when given) and sets the limits.
    void Open(const char* printFile = nullptr) {
        // An empty name clears the print file of an earlier Open in the same test, which would
        // otherwise still take the job away from the queue.
        PRT_SetField(g_settings.printFile, printFile ? printFile : "");
        // A failed assertion leaves this helper but not the calling test, which goes on without a
        // job.
        ASSERT_NE(PRT_OpenPrintJob(1), nullptr);
        // The font size can change here, so the metrics taken in UseKind are worked out again
        // after it.
        PRT_AutoFontSize();
        PRT_PageMetrics();
    }
    // Gives back a marker text when no job arrives in time, so tests can compare for "no job" as
    // for any other result. They pass a short wait when they expect none.
    std::string NextJob(int ms = 30000) {
        std::string job;
        return hptest::Listener().Next(job, ms) ? job : std::string("<none>");
    }
};

// ---- Dot Matrix ----

TEST_F(Output, DotMatrixPagesReachTheQueueByteForByteAsOneJob) {
    UseKind(0, 132, 66);
    Open();
    // Counted with the job already open, so whatever the open job itself needs is part of the
    // baseline.
    int sockets = tvtest::OpenSockets();
    // The literal is split because E is a hex digit: written as one, the escape would swallow it.
    Put("\x1b" "EHello");
    PRT_NewLine();
    Put("World");
    EXPECT_EQ(PRT_PrintPage(), 1);
    // a job held open between pages holds no connection to the server
    EXPECT_EQ(tvtest::OpenSockets(), sockets);
    Put("Page two");
    PRT_NewLine();
    PRT_PutChar(12);
    EXPECT_EQ(PRT_PrintPage(), 1);
    EXPECT_EQ(g_settings.pagesPrinted, 2u);
    PRT_ClosePrintJob(1);
    // Nothing is put between the pages: "World" runs straight into "Page two", and the form feed
    // at the end is the one the test wrote itself.
    EXPECT_EQ(NextJob(), "\x1b" "EHello\r\nWorld" "Page two\r\n\f");
    // The listener can have the bytes before the server marks the job completed, so the count has
    // to wait.
    hptest::Cupsd()->WaitIdle();
    EXPECT_EQ(hptest::Cupsd()->Jobs("completed").size(), 1u);
    // a page of fewer than 4 bytes is not sent
    Open();
    // Two bytes are under the minimum. Four are enough, as "kept" and "head" in the tests below
    // show.
    Put("ab");
    PRT_ClosePrintJob(1);
    EXPECT_EQ(NextJob(1500), "<none>");
}

TEST_F(Output, ATransparentRunLongerThanAPageGoesWholeInPieces) {
    UseKind(0, 132, 66);
    Open();
    std::string run(65535, '\0');
    // 7 is odd, so the pattern runs through all 256 byte values before it repeats: 3, 10, 17 and
    // so on, wrapping from 255 to 6. Zeros, controls and high bytes all have to pass unchanged,
    // and a lost byte shifts the rest visibly.
    for (size_t i = 0; i < run.size(); ++i) run[i] = static_cast<char>(i * 7 + 3);
    Put("head");
    EXPECT_EQ(PRT_PutTransparent(reinterpret_cast<const uint8_t*>(run.data()), run.size()), 1);
    PRT_ClosePrintJob(1);
    std::string job = NextJob();
    EXPECT_EQ(job.size(), run.size() + 4);
    // Compared as a truth value so that a failure prints the size and not 64 KB of binary data.
    EXPECT_TRUE(job == "head" + run) << job.size();
    // "head" went alone, as the run did not fit behind it; then a full page
    EXPECT_EQ(g_settings.pagesPrinted, 3u);
}

TEST_F(Output, DotMatrixIntoAPrintFileGetsTheExactBytes) {
    UseKind(0, 132, 66);
    Open("C:\\HP\\DM.LST");
    // Holds controls and bytes above 0x7F, which must reach the file without conversion. The
    // literal is split because c, a and f would be read as part of the hex escape.
    std::string bytes = "\x1b@\x0f" "caf\xe9 \x80\xff";
    Put(bytes);
    PRT_NewLine();
    PRT_PrintPage();
    Put("second");
    PRT_ClosePrintJob(1);
    EXPECT_EQ(Slurp(Host("DM.LST")), bytes + "\r\nsecond");
    EXPECT_EQ(NextJob(1000), "<none>");  // nothing went to the queue
}

// A print file that cannot be written is said so when the job ends, not
// dropped in silence.
TEST_F(Output, APrintFileThatCannotBeWrittenIsReportedAtTheJobsEnd) {
    UseKind(0, 132, 66);
    // Boxes recorded earlier would spoil the count below.
    platform::user::ClearRecordedMessageBoxes();
    // Open asserts that the job opens, so the missing folder must not fail it at this point.
    Open("C:\\NO SUCH FOLDER\\OUT.LST");
    Put("lost?");
    PRT_PrintPage();
    PRT_ClosePrintJob(1);
    auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Output device (printer) error");
    // a print file that can be written ends without a word
    Open("C:\\HP\\OK.LST");
    Put("kept");
    PRT_ClosePrintJob(1);
    // The record keeps growing, so still one box means that the second job added none.
    EXPECT_EQ(drive.MessageBoxes().size(), 1u);
    EXPECT_EQ(Slurp(Host("OK.LST")), "kept");
}

int gEndPageCalls = 0;
// Fails the first call and succeeds from the second on. The counter has to be set to 0 before each
// use, or no call fails.
int FailOnce() { return gEndPageCalls++ > 0 ? 1 : 0; }
int FailAlways() { return 0; }

TEST_F(Output, AFailedPageEndIsRetriedAndCancelReportsAFailure) {
    UseKind(0, 132, 66);
    Open();
    gEndPageCalls = 0;
    PRT_SetEndPageForTest(FailOnce);
    std::string title;
    // Queued before the page is printed, because the error dialog comes up inside PRT_PrintPage
    // and holds it until a button is pressed.
    drive.Later(100, [&] {
        title = platform::testing::WindowText(Active());
        Click(Active(), 4);  // &Retry
    });
    Put("retry me");
    // The retry ends the same page again, so the caller sees plain success and the queue gets the
    // text once.
    EXPECT_EQ(PRT_PrintPage(), 1);
    EXPECT_EQ(title, "3270 Printer");
    PRT_ClosePrintJob(1);
    EXPECT_EQ(NextJob(), "retry me");
    // To Printer: the page goes to the queue chosen in the set-up
    tvtest::JobListener other;
    ASSERT_TRUE(hptest::Cupsd()->AddRawQueue("hpother", other.Port()));
    Open();
    // FailOnce is still installed; resetting its counter makes the next page end fail again.
    gEndPageCalls = 0;
    drive.Later(100, [&] { Click(Active(), 6); });  // To &Printer...
    // The first click opens the printer set-up, and this later step works in that second dialog,
    // so it needs the longer delay.
    drive.Later(1000, [&] {
        HWND d = Active();
        // A start index of -1 makes the search cover the whole list.
        LRESULT at = SendDlgItemMessageA(d, 0x470, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>("hpother"));
        SendDlgItemMessageA(d, 0x470, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        Click(d, IDOK);
    });
    Put("elsewhere");
    EXPECT_EQ(PRT_PrintPage(), 1);
    PRT_ClosePrintJob(1);
    std::string job;
    ASSERT_TRUE(other.Next(job));
    EXPECT_EQ(job, "elsewhere");
    EXPECT_EQ(NextJob(1000), "<none>");  // the failed document was dropped
    // Cancel gives up: the page fails and the buffer reports it
    Open();
    PRT_SetEndPageForTest(FailAlways);
    drive.Later(100, [&] { Click(Active(), IDCANCEL); });
    PRT_SetInterpreterForTest([] {
        Put("never printed");
        return PRT_PrintPage();
    });
    // A page that fails inside the interpreter gives 1. In the next test, where the queue refuses
    // the raw job, the result is 0. printerError is set in both cases, so that is the flag to test
    // for a failure.
    EXPECT_EQ(PRT_FormatJob(), 1);
    EXPECT_EQ(g_main.printerError, 1);
    PRT_SetEndPageForTest(nullptr);
}

TEST_F(Output, TheConvertingQueueRefusesRawJobsAndTheOutputErrorDialogRedirects) {
    if (!tvtest::PrivateCupsd::PdfAvailable()) GTEST_SKIP() << "cups-pdf needs a server run as root";
    ASSERT_TRUE(hptest::Cupsd()->AddPdfQueue("hppdf"));
    Select("hppdf");
    UseKind(0, 132, 66);
    PRT_SetInterpreterForTest([] {
        // This test does not call Open: PRT_FormatJob opens the job itself, so the interpreter
        // sets the metrics up.
        PRT_PageMetrics();
        Put("raw bytes \x1b(s3B");
        return PRT_PrintPage();
    });
    std::string text;
    drive.Later(100, [&] {
        HWND d = Active();
        // The first child window of the dialog is its message text.
        text = platform::testing::WindowText(GetWindow(d, GW_CHILD));
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(PRT_FormatJob(), 0);
    EXPECT_EQ(text, "Output Device (Printer) Error Encountered");
    EXPECT_EQ(g_main.printerError, 1);
    // Cancel leaves no open job behind, so the next buffer has to open the printer afresh.
    EXPECT_EQ(g_job.dc, nullptr);
    // the next buffer tries the printer again, which refuses again: the
    // dialog asks again, and Cancel drops the buffer
    text.clear();
    drive.Later(100, [&] {
        HWND d = Active();
        text = platform::testing::WindowText(GetWindow(d, GW_CHILD));
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(PRT_FormatJob(), 0);
    EXPECT_EQ(text, "Output Device (Printer) Error Encountered");
    // With the error still set, pages would be dropped without asking, so it must be cleared
    // before the dialog can come up again.
    g_main.printerError = 0;  // Resume
    drive.Later(100, [&] { Click(Active(), 1); });  // To &File...
    drive.Later(1000, [&] { SaveAs("C:\\HP\\REDIR.LST"); });
    EXPECT_EQ(PRT_FormatJob(), 0);
    EXPECT_STREQ(g_settings.printFile, "C:\\HP\\REDIR.LST");
    PRT_ClosePrintJob(1);
    // The bytes stand in the file once: neither of the two cancelled buffers turns up in it.
    EXPECT_EQ(Slurp(Host("REDIR.LST")), "raw bytes \x1b(s3B");
}

// A refused printer drops the pages until Resume, but each buffer is still
// interpreted on a printer that opens: its controls and what it carries on
// are not lost.
TEST_F(Output, BuffersAreInterpretedWhilePagesAreDroppedAfterAPrinterError) {
    UseKind(0, 132, 66);
    // Static because the interpreter is a plain function pointer, and a lambda that captures
    // cannot become one. It is set to 0 separately so that a repeated run in the same process
    // starts afresh.
    static int runs;
    runs = 0;
    PRT_SetInterpreterForTest([] {
        ++runs;
        Put("dropped page");
        return PRT_PrintPage();
    });
    g_main.printerError = 1;  // as Cancel at the output-error dialog left it
    const unsigned pages = g_settings.pagesPrinted;
    EXPECT_EQ(PRT_FormatJob(), 0);
    EXPECT_EQ(runs, 1);
    // The job is open although its pages are dropped, as the interpreter needs a device to work
    // on.
    EXPECT_NE(g_job.dc, nullptr);
    EXPECT_EQ(g_settings.pagesPrinted, pages);
    EXPECT_EQ(g_main.printerError, 1);
    // the job's end clears the error: the next job prints
    PRT_ClosePrintJob(1);
    EXPECT_EQ(g_main.printerError, 0);
    EXPECT_EQ(NextJob(1500), "<none>");
    EXPECT_EQ(PRT_FormatJob(), 0);
    EXPECT_EQ(runs, 2);
    PRT_ClosePrintJob(1);
    // The text comes once: it is the second buffer's, and the first one's page stays dropped.
    EXPECT_EQ(NextJob(), "dropped page");
}

// ---- drawn pages ----

TEST_F(Output, MonospacePagesBreakAtTheLineLimitWithTheirAttributes) {
    UseKind(1, 40, 5);
    g_settings.sendFfAtEndOfJob = 1;
    Open("C:\\HP\\MONO.PDF");
    EXPECT_EQ(g_fmt.columnLimit, 40);
    EXPECT_EQ(g_fmt.lineLimit, 5);
    for (int i = 1; i <= 7; ++i) {
        Put("line " + std::to_string(i));
        PRT_NewLine();
    }
    Put("plain ");
    PRT_PutCode(PRT_CODE_BOLD);
    Put("BOLDRUN");
    PRT_PutCode(PRT_CODE_PLAIN2);
    Put(" ");
    PRT_PutCode(PRT_CODE_UNDERLINE);
    Put("under");
    PRT_PutCode(PRT_CODE_PLAIN);
    PRT_NewLine();
    Put("a");
    // Each empty position takes up a column, so three of them read back as the three blanks in "a
    // b".
    for (int i = 0; i < 3; ++i) PRT_PutCode(PRT_CODE_EMPTY);
    Put("b");
    PRT_NewLine();
    // The setting acts while a character is written, so it can be switched off before the page is
    // drawn. Only the plain letters change: the accented ones stay small, and pdftotext gives them
    // back as two UTF-8 bytes.
    g_settings.upperCaseOnly = 1;
    Put("mixed \xe9t\xe9");
    g_settings.upperCaseOnly = 0;
    PRT_NewLine();
    Put(std::string(45, 'w'));  // five past the column limit
    PRT_ClosePrintJob(1);
    std::string pdf = Host("MONO.PDF");
    ASSERT_TRUE(QpdfPasses(pdf));
    // Twelve lines at five to a page: 5, 5 and 2. The line of 45 counts twice, as 40 and 5.
    EXPECT_EQ(PdfPages(pdf), 3);
    EXPECT_EQ(g_settings.pagesPrinted, 3u);
    std::vector<std::string> lines = PdfLines(pdf);
    std::vector<std::string> want = {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6", "line 7",
                                     "plain BOLDRUN under", "a   b", "MIXED \xc3\xa9T\xc3\xa9",
                                     std::string(40, 'w'), "wwwww"};
    EXPECT_EQ(lines, want);
    std::string fonts = tvtest::Capture("pdffonts '" + pdf + "' 2>/dev/null");
    EXPECT_NE(fonts.find("Bold"), std::string::npos) << fonts;
}

TEST_F(Output, SendFormFeedAtTheEndOfAJobEndsItsOpenPage) {
    UseKind(1, 40, 5);
    for (int sendFf : {0, 1}) {
        SCOPED_TRACE(sendFf);
        g_settings.sendFfAtEndOfJob = static_cast<uint32_t>(sendFf);
        std::string name = "FF" + std::to_string(sendFf) + ".PDF";
        Open(("C:\\HP\\" + name).c_str());
        PRT_ClosePrintJob(1);  // nothing was printed
        // With the setting on, an empty job still ends one blank page. With it off no page exists,
        // and PdfPages answers -1.
        EXPECT_EQ(PdfPages(Host(name)), sendFf ? 1 : -1);
    }
    // on the older shell into a print file, pages end with NEWFRAME
    g_settings.sendFfAtEndOfJob = 0;
    // The version is packed as major times 256 plus minor, here 3.10.
    PRT_SetWindowsVersionForTest(3 * 256 + 10, 0);
    Open("C:\\HP\\OLDFILE.PDF");
    for (int i = 0; i < 7; ++i) {
        Put("old file line");
        PRT_NewLine();
    }
    PRT_ClosePrintJob(1);
    // The limit of five lines from UseKind still holds, so seven lines make pages of 5 and 2.
    EXPECT_EQ(PdfPages(Host("OLDFILE.PDF")), 2);
}

// Whether a row of dark pixels runs under most of a word (an underline) on
// page 1 drawn at 144 dpi.
bool Underlined(const std::string& pdf, const Word& w) {
    std::string base = pdf + ".page";
    std::system(("pdftoppm -r 144 -gray -f 1 -l 1 -singlefile '" + pdf + "' '" + base + "' 2>/dev/null").c_str());
    std::string pgm = hptest::ReadFile(base + ".pgm");
    int width = 0, height = 0, max = 0, consumed = 0;
    if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &max, &consumed) != 3) return false;
    // The header ends with a single white space character after the maximum, and the pixels start
    // behind it.
    const unsigned char* pixels = reinterpret_cast<const unsigned char*>(pgm.data()) + consumed + 1;
    // 144 dpi is two pixels to the point, hence the factor 2. Two pixels come off each end so that
    // the neighbours of the word are not counted.
    int x0 = static_cast<int>(w.xMin * 2) + 2, x1 = static_cast<int>(w.xMax * 2) - 2;
    // The search goes 8 pixels, or 4 points, below the box, as an underline may lie under it.
    for (int y = static_cast<int>(w.yMin * 2); y <= static_cast<int>(w.yMax * 2) + 8 && y < height; ++y) {
        int dark = 0;
        for (int x = x0; x < x1 && x < width; ++x) dark += pixels[static_cast<size_t>(y) * width + x] < 128;
        // Nine tenths of the row must be dark. A word 30 points wide gives 60 pixels, 56 after the
        // ends come off, and so needs 51 dark ones; letters alone do not fill a row like that. The
        // test of x1 against x0 keeps a very narrow box, with nothing to count, from passing as 0
        // >= 0.
        if (x1 > x0 && dark * 10 >= (x1 - x0) * 9) return true;
    }
    return false;
}

TEST_F(Output, UnderlinedRunsAreUnderlinedAndEmptyPositionsAreNot) {
    UseKind(2, 132, 66);
    Open("C:\\HP\\UNDER.PDF");
    Put("plain ");
    PRT_PutCode(PRT_CODE_UNDERLINE);
    Put("under");
    for (int i = 0; i < 6; ++i) PRT_PutCode(PRT_CODE_EMPTY);
    Put("still");
    PRT_PutCode(PRT_CODE_PLAIN);
    PRT_ClosePrintJob(1);
    std::vector<Word> words = PdfWords(Host("UNDER.PDF"));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_FALSE(Underlined(Host("UNDER.PDF"), words[0]));
    EXPECT_TRUE(Underlined(Host("UNDER.PDF"), words[1]));
    EXPECT_TRUE(Underlined(Host("UNDER.PDF"), words[2]));
    // the blanks between them are not
    Word gap{words[1].xMax + 2, words[1].yMin, words[2].xMin - 2, words[1].yMax, ""};
    // The box starts and ends 2 points away from the words, which keeps the ends of their
    // underlines out of it.
    EXPECT_FALSE(Underlined(Host("UNDER.PDF"), gap));
}

TEST_F(Output, ALoneCarriageReturnOverprintsOnePixelToTheRight) {
    UseKind(2, 132, 66);
    g_settings.newLine = 0;  // CR
    Open("C:\\HP\\OVER.PDF");
    Put("AAAA");
    PRT_NewLine();
    Put("BBBB");
    PRT_ClosePrintJob(1);
    std::vector<Word> words = PdfWords(Host("OVER.PDF"));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "AAAA");
    // One pixel at 600 dpi is 72 / 600 = 0.12 points.
    EXPECT_NEAR(words[1].xMin - words[0].xMin, 72.0 / 600, 0.02);
    EXPECT_NEAR(words[1].yMin, words[0].yMin, 0.01);
}

TEST_F(Output, NewLineSettingsWriteTheirCodes) {
    UseKind(0, 132, 66);
    struct Case {
        int setting;
        std::string bytes;
        int line, column;
    } cases[] = {{0, "x\r", 0, 0}, {1, "x\n", 1, 1}, {2, "x\r\n", 1, 0}, {3, "x ", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // Empties the buffer and takes line and column back to 0, so each case counts from the
        // start of a page.
        PRT_EmptyPage();
        g_settings.newLine = static_cast<int16_t>(c.setting);
        Put("x");
        PRT_NewLine();
        EXPECT_EQ(PageBytes(), c.bytes);
        EXPECT_EQ(g_fmt.line, c.line);
        EXPECT_EQ(g_fmt.column, c.column);
    }
}

TEST_F(Output, FittedCellsOfAFullPageLieInsideThePrintableArea) {
    UseKind(1, 132, 66);
    Open("C:\\HP\\FULL.PDF");
    EXPECT_LE(Font().lfHeight, 197);
    for (int i = 0; i < 66; ++i) {
        Put(std::string(132, 'X'));
        PRT_NewLine();
    }
    PRT_ClosePrintJob(1);
    std::string pdf = Host("FULL.PDF");
    // The new line after the 66th row must not start a second page.
    EXPECT_EQ(PdfPages(pdf), 1);
    std::vector<Word> words = PdfWords(pdf);
    ASSERT_EQ(words.size(), 66u);
    for (const Word& w : words) {
        EXPECT_EQ(w.text.size(), 132u);
        EXPECT_GE(w.xMin, 0);
        // The bounds are the A4 sheet in points, 595.28 by 841.89.
        EXPECT_LE(w.xMax, 595.28);
        EXPECT_LE(w.yMax, 841.89);
    }
}

TEST_F(Output, MarginsInCharactersAndInTenthsOfAnInchPlaceTheText) {
    // Monospace without fitting: character margins become tenths of an inch
    // for the job, the stored All margins stay the user's
    const int32_t mono[4] = {4, 2, 0, 0}, all[4] = {10, 5, 0, 0};
    // The first entry is the left margin and the second the top one, as the positions checked
    // below show.
    std::memcpy(g_settings.marginsCharsMono, mono, sizeof mono);
    std::memcpy(g_settings.marginsMeasure, all, sizeof all);
    // Fitting is off, so the font keeps its own size and the expected position can be worked out
    // from its cell width.
    UseKind(1, 132, 66, 0);
    Open("C:\\HP\\MARGIN1.PDF");
    Put("monospace");
    PRT_ClosePrintJob(1);
    EXPECT_EQ(std::memcmp(g_settings.marginsMeasure, all, sizeof all), 0);
    // Courier at 12 points and 600 dpi is 60 pixels wide: 4 characters are
    // 4 tenths of an inch (28.8 points)
    std::vector<Word> words = PdfWords(Host("MARGIN1.PDF"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].xMin, 28.8, 0.5);
    // All: the margins are tenths of an inch as stored (1 inch, half an inch)
    UseKind(2, 132, 66);
    Open("C:\\HP\\MARGIN2.PDF");
    Put("all");
    PRT_ClosePrintJob(1);
    words = PdfWords(Host("MARGIN2.PDF"));
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NEAR(words[0].xMin, 72.0, 0.5);
    EXPECT_NEAR(words[0].yMin, 36.0, 1.0);
}

TEST_F(Output, AnOlderShellPrintsThroughTheEscapes) {
    // Set before the job opens, since the version decides how the pages are sent.
    PRT_SetWindowsVersionForTest(3 * 256 + 10, 0);
    UseKind(1, 40, 3);
    Open();
    for (int i = 1; i <= 5; ++i) {
        Put("old " + std::to_string(i));
        PRT_NewLine();
    }
    PRT_ClosePrintJob(1);
    std::string job = NextJob();
    ASSERT_EQ(job.rfind("%PDF-", 0), 0u) << job.substr(0, 32);
    std::string pdf = Host("OLD.PDF");
    std::ofstream(pdf, std::ios::binary) << job;
    // Three lines to a page, so five lines make 3 and 2.
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(PdfLines(pdf), (std::vector<std::string>{"old 1", "old 2", "old 3", "old 4", "old 5"}));
}

// Drawn pages reach a queue as a PDF: cups-pdf's (its server must run as
// root), and for every user a queue whose device is the test's own
// listener, which takes the document as the server passes it on.
TEST_F(Output, MonospaceToAQueueReadsBackFromItsPdf) {
    for (bool cupsPdf : {true, false}) {
        SCOPED_TRACE(cupsPdf ? "cups-pdf" : "the test's listener");
        // Goes on to the next round instead of skipping the test, so the listener half runs for
        // every user.
        if (cupsPdf && !tvtest::PrivateCupsd::PdfAvailable()) continue;  // needs a server run as root
        if (cupsPdf) {
            ASSERT_TRUE(hptest::Cupsd()->AddPdfQueue("hppdf"));
            Select("hppdf");
        } else {
            Select(hptest::kRawQueue);
        }
        UseKind(1, 60, 4);
        Open();
        for (int i = 1; i <= 6; ++i) {
            Put("queued line " + std::to_string(i));
            PRT_NewLine();
        }
        PRT_ClosePrintJob(1);
        std::string pdf;
        if (cupsPdf) {
            ASSERT_TRUE(hptest::Cupsd()->PdfOutput("Printer", pdf));
        } else {
            pdf = Host("LISTENED.PDF");
            std::ofstream(pdf, std::ios::binary) << NextJob();
        }
        EXPECT_EQ(PdfPages(pdf), 2);
        std::vector<std::string> lines = PdfLines(pdf);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[5], "queued line 6");
    }
}

// ---- bounds and limits ----

TEST_F(Output, AnAllKindLineLongerThanAPageAndTransparentRunsPrintOverSeveralPages) {
    UseKind(2, 132, 66);
    Open("C:\\HP\\LONG.PDF");
    // The 132 positions asked for do not apply to this kind.
    EXPECT_EQ(g_fmt.columnLimit, 32000);
    // 71,680 characters pass the column limit of 32,000 twice, with 7,680 left for a third line.
    Put(std::string(70 * 1024, 'L'));
    std::string run(64 * 1024, 'T');
    EXPECT_EQ(PRT_PutTransparent(reinterpret_cast<const uint8_t*>(run.data()), run.size()), 1);
    Put("tail");
    PRT_ClosePrintJob(1);
    std::string pdf = Host("LONG.PDF");
    EXPECT_TRUE(QpdfPasses(pdf));
    EXPECT_GE(PdfPages(pdf), 3);
}

TEST_F(Output, DoubleByteCharactersFollowTheHostCodePage) {
    UseKind(0, 132, 66);
    std::vector<uint16_t> table(12096);
    // Each entry has its own value, so the bytes written tell which entry was read: entry 1 is
    // 0x8801 and comes out as 01 88.
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint16_t>(0x8800 + i);
    PRT_SetDoubleByteTable(table.data(), table.size());
    struct Case {
        int codePage, first, second;
        std::string bytes;
    } cases[] = {
        {10, 0x40, 0x40, "\x81\x40"},
        {10, 0x00, 0x77, "\x81\x40"},
        {10, 0x40, 0x41, "\x81\x40"},          // outside the table
        {10, 0x50, 0x30, "\x81\x40"},          // outside the table
        {10, 0x41, 0x41, std::string("\x01\x88", 2)},  // entry 1, low byte first
        {10, 0x80, 0x41, "\x80\x41"},          // singly
        {12, 0x41, 0x40, std::string("\x00\x88", 2)},
        {11, 0x40, 0x40, "\xa1\xa1"},
        {11, 0xA0, 0xFF, "\xa2\xa2"},          // beyond the 12,096 entries loaded
        {11, 0x40, 0x41, std::string("\x01\x88", 2)},
        {11, 0xD5, 0x41, "\xd5\x41"},          // singly
        {5, 0x44, 0x45, "\x44\x45"},
    };
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: code page 10 with 0x40 0x40
        // shows as 10000 + 640 + 64 = 10704.
        SCOPED_TRACE(c.codePage * 1000 + c.first * 10 + c.second);
        PRT_EmptyPage();
        g_session->connSettings.hostCodePage = static_cast<int16_t>(c.codePage);
        PRT_PutDoubleByte(c.first, c.second);
        EXPECT_EQ(PageBytes(), c.bytes);
        // Two columns are used up whether the pair was looked up, replaced or written singly.
        EXPECT_EQ(g_fmt.column, 2);
    }
    // at the column limit the pair starts the next line
    PRT_EmptyPage();
    g_session->connSettings.hostCodePage = 10;
    g_fmt.columnLimit = 1;
    Put("x");
    PRT_PutDoubleByte(0x40, 0x40);
    // The pair is wider than the whole line of one column, yet it is written after a single line
    // break and not put off again.
    EXPECT_EQ(PageBytes(), "x\r\n\x81\x40");
    PRT_SetDoubleByteTable(nullptr, 0);
}

TEST_F(Output, LimitsOfZeroAndTabsPastTheLimitEndWithBoundedOutput) {
    UseKind(0, 132, 66);
    g_session->bound = 0;  // nothing is sent: the page buffer shows what was written
    g_fmt.columnLimit = 0;
    g_fmt.lineLimit = 0;
    EXPECT_EQ(Put("abc"), 1);
    // A limit of 0 acts like 1: a character is accepted at column 0, and the next one breaks the
    // line first.
    EXPECT_EQ(PageBytes(), "a\r\nb\r\nc");
    PRT_EmptyPage();
    g_fmt.columnLimit = 132;
    const int16_t stops[] = {200};
    EXPECT_EQ(PRT_Tab(0, stops, 1, '.'), 1);
    // The fill stops at the limit of 132 and ends the line; the 68 positions left to the stop at
    // 200 are not carried over.
    EXPECT_EQ(PageBytes(), std::string(132, '.') + "\r\n");
    EXPECT_EQ(g_fmt.hasPending, 0);
    // no stop ahead
    EXPECT_EQ(PRT_Tab(5, stops, 0, '.'), 1);
    // an SCS session's pending character goes back into host code
    uint8_t toHost[256];
    // A reversed table makes the conversion visible: 'b' is 98 and becomes 157.
    for (int i = 0; i < 256; ++i) toHost[i] = static_cast<uint8_t>(255 - i);
    PRT_SetLocalToHost(toHost);
    g_session->connSettings.luType = 1;
    PRT_EmptyPage();
    g_fmt.columnLimit = 1;
    PRT_PutChar('a');
    PRT_PutChar('b');
    EXPECT_EQ(g_fmt.pendingChar, 255 - 'b');
    // For this session type the pending character stays as it was given, although the table is
    // still loaded.
    g_session->connSettings.luType = 3;
    PRT_PutChar('c');
    PRT_PutChar('d');
    EXPECT_EQ(g_fmt.pendingChar, 'd');
    PRT_SetLocalToHost(nullptr);
    // a drawn page with a line limit of 0
    g_session->bound = 1;
    UseKind(2, 132, 66);
    Open("C:\\HP\\ZERO.PDF");
    // Set after Open, which would otherwise work the limit out again.
    g_fmt.lineLimit = 0;
    Put("one");
    PRT_NewLine();
    Put("two");
    PRT_ClosePrintJob(1);
    // With no room for a second line, each line gets a page of its own.
    EXPECT_EQ(PdfPages(Host("ZERO.PDF")), 2);
}

TEST_F(Output, PathsAreShortenedFolderByFolderToTheControl) {
    HWND parent = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 100, nullptr, nullptr, nullptr, nullptr);
    HWND control = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 20, parent, nullptr, nullptr, nullptr);
    HDC dc = GetDC(control);
    // The texts must be measured in the control's own font, or the widths below would not match
    // what fits in it.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    auto width = [&](const char* text) {
        SIZE s{};
        GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
        return static_cast<int>(s.cx);
    };
    struct Case {
        const char* fitsIn;
        const char* want;
    } cases[] = {{"C:\\alpha\\beta\\file.lst", "C:\\alpha\\beta\\file.lst"},
                 {"C:\\...\\beta\\file.lst", "C:\\...\\beta\\file.lst"},
                 {"C:\\...\\file.lst", "C:\\...\\file.lst"},
                 {"C:", "C:\\...\\file.lst"}};
    std::vector<int> widths;
    for (const Case& c : cases) widths.push_back(width(c.fitsIn));
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].fitsIn);
        // The control is made exactly as wide as the text, so an exact fit has to count as
        // fitting. The last case has room for "C:" alone and still gets the shortest form, with
        // drive and file name.
        MoveWindow(control, 0, 0, widths[i], 20, FALSE);
        char out[64];
        PRT_FitPath(control, "C:\\alpha\\beta\\file.lst", out, sizeof out);
        EXPECT_STREQ(out, cases[i].want);
    }
    char cut[8];
    // Without a control there is nothing to measure, and the path is cut to the buffer: seven
    // characters and the closing zero.
    PRT_FitPath(nullptr, "C:\\a\\b\\file", cut, sizeof cut);
    EXPECT_STREQ(cut, "C:\\a\\b\\");
    DestroyWindow(parent);
}

TEST_F(Output, ThePrinterLinesShowTheDriverTheSpoolerAndTheDestination) {
    HWND dlg = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    for (int id : {1016, 1018, 1020, 1009})
        CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 0, id - 1000, 60, 16, dlg,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    // PRT_ShowPrinterInfo writes into this window, so the pointer is taken back before the window
    // is destroyed.
    g_mainDlg = dlg;
    g_settings.onlineInfo = 1;
    g_settings.spooled = 1;
    PRT_ShowPrinterInfo();
    char type[128], spooled[16], to[128];
    GetDlgItemTextA(dlg, 1016, type, sizeof type);
    GetDlgItemTextA(dlg, 1018, spooled, sizeof spooled);
    GetDlgItemTextA(dlg, 1020, to, sizeof to);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>(hptest::kRawQueue), &printer, nullptr));
    DWORD needed = 0;
    // The first call has no buffer and just asks for the size needed.
    GetPrinterDriverA(printer, nullptr, 1, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    ASSERT_TRUE(GetPrinterDriverA(printer, nullptr, 1, info.data(), needed, &needed));
    ClosePrinter(printer);
    EXPECT_STREQ(type, reinterpret_cast<DRIVER_INFO_1A*>(info.data())->pName);
    EXPECT_STREQ(spooled, "Yes");
    EXPECT_STREQ(to, hptest::kRawQueue);
    g_settings.pagesPrinted = 7;
    PRT_ShowPrinterInfo();
    char total[64];
    GetDlgItemTextA(dlg, 1009, total, sizeof total);
    EXPECT_STREQ(total, "7 pages printed");
    PRT_SetField(g_settings.printFile, "C:\\a\\very\\long\\folder\\path\\out.lst");
    PRT_ShowPrinterInfo();
    GetDlgItemTextA(dlg, 1018, spooled, sizeof spooled);
    GetDlgItemTextA(dlg, 1020, to, sizeof to);
    // A print file overrides the spooled setting, which is still 1 here.
    EXPECT_STREQ(spooled, "No");
    // The control is 60 pixels wide, too narrow for the full path, so folders are left out but the
    // file name is kept.
    EXPECT_EQ(std::string(to).rfind("C:\\...\\", 0), 0u) << to;
    EXPECT_NE(std::string(to).find("out.lst"), std::string::npos) << to;
    g_mainDlg = nullptr;
    DestroyWindow(dlg);
}

}  // namespace
