// The terminal printer in the frame of this process against a private
// cupsd: printer-controller data raw to a queue's listener and drawn as
// PDF, the exit sequence, the delayed close, a vanished queue, the print
// dialog's choices, paging and the VT print extent.
#include "../mainfrm.h"
#include "../resource.h"
#include "../printer.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "../tvstatus.h"
#include "pagerecorder.h"
#include "telnetprocess.h"

#include "peers.h"

#include "core/emulator.h"
#include "core/history.h"
#include "core/neighbours/display.h"
#include "core/neighbours/graphics.h"
#include "core/rowring.h"
#include "core/screenpage.h"
#include "core/screenrow.h"
#include "view/selection.h"
#include "view/splitwnd.h"

#include <platform/testing/cupsd.h>
#include <platform/testing/controls.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The emulations' factory (its header clashes with the session's).
void EMINIT_DeleteEmulator();

namespace {

void SetInt(UINT id, int value) {
    DWORD v = static_cast<DWORD>(value);
    PORTING_SetSetting(id, &v);
}

class TerminalPrinter : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(cupsd.Start());
        ASSERT_TRUE(cupsd.AddRawQueue("tvraw", listener.Port(), true));
        tntest::UseSandboxInstallFolder();
        ::DeleteFileA("C:\\TELNET.CFG");
        Configure();
        if (HasFatalFailure() || IsSkipped()) return;
        app = std::make_unique<CTnApp>();
        app->m_lpCmdLine = commandLine.data();
        ASSERT_TRUE(app->InitInstance());
        drive.Idle();
        frame = MAINFRM_GetFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(g_pCurrentEmulator, nullptr);
        drive.AnswerMessageBoxesWith(IDOK);
        PORTING_SetSetting(27, "");
        SetInt(30, 0);
        SetInt(42, 0);
        SetInt(22, 0);
        SetInt(50, 1);
        SetInt(57, 66);
    }
    void TearDown() override {
        // The emulator and its printer outlive the frame: nothing of this
        // test's jobs may reach the next.
        if (CTermPrinterBase* printer = Printer()) {
            printer->CloseDelayedJob();
            int any = 0;
            printer->EndJob(0, &any, TRUE);
        }
        TN_SessionFlags(nullptr, TNSF_CLEAR, TNS_CONNECTED);
        // The next test's program makes the emulator its settings name; the
        // emulator goes while the window its graphics live in is there.
        if (g_pCurrentEmulator != nullptr) EMINIT_DeleteEmulator();
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
    // Before the program starts: a derived fixture's peers and command line.
    virtual void Configure() {}
    static void Feed(const std::string& bytes) {
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                                          1);
        g_pCurrentEmulator->FlushDisplay();
    }
    static CTermPrinterBase* Printer() { return TNPRINT_CurrentPrinter(); }
    static std::string StatusMessage() {
        char text[256] = "";
        TVSTATUS_GetPaneText(0, text, sizeof text);
        return text;
    }
    // Whether a row of the screen holds `text`.
    static bool ScreenShows(const char* text) {
        CEmulator* e = g_pCurrentEmulator;
        if (e == nullptr || e->Page() == nullptr || e->Ring() == nullptr) return false;
        for (int r = 0; r < e->Page()->m_rows; ++r) {
            CScreenRow* row = e->Ring()->RowAt(r);
            std::string line(static_cast<size_t>(row->Capacity()) + 2, ' ');
            const int n = row->GetPaddedText(line.data(), 0, row->Capacity(), false, false);
            line.resize(static_cast<size_t>(n > 0 ? n : 0));
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    // The text pdftotext reads from a job's PDF, pages cut at form feeds.
    std::vector<std::string> PdfPages(const std::string& pdf) {
        const std::string path = cupsd.Dir() + "/job.pdf";
        std::ofstream(path, std::ios::binary) << pdf;
        const std::string text = tvtest::Capture("pdftotext -raw '" + path + "' - 2>/dev/null");
        std::vector<std::string> pages;
        std::string page;
        for (char c : text) {
            if (c == '\f') {
                pages.push_back(page);
                page.clear();
            } else {
                page += c;
            }
        }
        if (!page.empty()) pages.push_back(page);
        return pages;
    }
    // The words of a job's PDF and where they start, in reading order.
    struct Word {
        std::string text;
        double x, y, right;
    };
    std::vector<Word> PdfWords(const std::string& pdf) {
        const std::string path = cupsd.Dir() + "/words.pdf";
        std::ofstream(path, std::ios::binary) << pdf;
        const std::string html = tvtest::Capture("pdftotext -bbox '" + path + "' - 2>/dev/null");
        std::vector<Word> words;
        for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
            Word w;
            w.x = std::atof(html.c_str() + html.find("xMin=\"", at) + 6);
            w.y = std::atof(html.c_str() + html.find("yMin=\"", at) + 6);
            w.right = std::atof(html.c_str() + html.find("xMax=\"", at) + 6);
            const size_t text = html.find('>', at) + 1;
            w.text = html.substr(text, html.find("</word>", text) - text);
            words.push_back(w);
        }
        return words;
    }
    static std::vector<std::string> Lines(const std::string& page) {
        std::vector<std::string> lines;
        std::istringstream in(page);
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (!line.empty()) lines.push_back(line.substr(line.find_first_not_of(' ')));
        }
        return lines;
    }
    // Answers the print dialog once it shows: the range button checked
    // when it opened, then `choose` (0 keep) and `copies`, then OK.
    void AnswerPrintDialog(int* preselected, int choose = 0, int copies = 1) {
        drive.Later(100, [this, preselected, choose, copies] {
            HWND dialog = ::GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            for (int id : {1056, 1057, 1058})
                if (::IsDlgButtonChecked(dialog, id) == BST_CHECKED) *preselected = id;
            if (choose != 0) ::CheckRadioButton(dialog, 1056, 1058, choose);
            ::SetDlgItemInt(dialog, 1154, static_cast<UINT>(copies), FALSE);
            ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
    }

    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
    platform::testing::Driver drive;
    std::unique_ptr<CTnApp> app;
    std::string commandLine;
    CMainFrame* frame = nullptr;
};

// 4 KB of printer codes: every 7-bit byte but ESC, with NUL, XON, XOFF and
// 0xFF among them.
std::string PrinterCodes() {
    std::string data;
    for (int i = 0; data.size() < 4096; ++i) {
        const char c = static_cast<char>(i % 128);
        if (c != '\033') data += c;
        if (i % 97 == 0) data += '\xff';
    }
    return data;
}

TEST_F(TerminalPrinter, RawControllerDataReachesTheQueueExactlyAndTheSplitExitSequenceEndsIt) {
    SetInt(30, 1);
    const std::string data = PrinterCodes();
    Feed("\033[5i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_CONTROLLER);
    Feed(data);
    // The exit sequence in two received blocks.
    Feed("\033[");
    Feed("4i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, data);
    // The screen saw none of it.
    EXPECT_FALSE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_PRINTREDIRECT));
}

TEST_F(TerminalPrinter, AnEscapeBeforeTheExitSequenceIsPrintedAndTheSequenceStillEndsTheMode) {
    SetInt(30, 1);
    Feed("\033[5iabc\033\033[4i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "abc\033");
    // A broken match prints what was held and goes on.
    Feed("\033[5ix\033[5y\033[4i");
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "x\033[5y");
}

TEST_F(TerminalPrinter, GdiControllerDataLeavesOutNulXonAndXoff) {
    Feed(std::string("\033[5iHELLO\x11 \x13WORLD\r\nsecond\x00 line\r\n\033[4i", 37));
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    ASSERT_EQ(job.rfind("%PDF", 0), 0u) << job.substr(0, 20);
    const std::vector<std::string> pages = PdfPages(job);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<std::string> lines = Lines(pages[0]);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "HELLO WORLD");
    EXPECT_EQ(lines[1], "second line");
    EXPECT_EQ(pages[0].find_first_of(std::string("\x00\x11\x13", 3)), std::string::npos);
}

TEST_F(TerminalPrinter, OverstrikingTheSameLettersPrintsThemBold) {
    auto fonts = [this](const std::string& data) {
        Feed("\033[5i" + data + "\033[4i");
        std::string job;
        if (!listener.Next(job)) return std::string("no job");
        const std::string path = cupsd.Dir() + "/fonts.pdf";
        std::ofstream(path, std::ios::binary) << job;
        return tvtest::Capture("pdffonts '" + path + "' 2>/dev/null") + tvtest::Capture("pdftotext '" + path + "' -");
    };
    const std::string plain = fonts("abc\r\n");
    EXPECT_EQ(plain.find("Bold"), std::string::npos) << plain;
    EXPECT_NE(plain.find("abc"), std::string::npos) << plain;
    const std::string bold = fonts("abc\rabc\r\n");
    EXPECT_NE(bold.find("Bold"), std::string::npos) << bold;
    EXPECT_NE(bold.find("abc"), std::string::npos) << bold;
}

TEST_F(TerminalPrinter, VtAutoPrintLeavesTheBytesToTheScreenAndPrintsEachFinishedRow) {
    ASSERT_NE(dynamic_cast<CVtTermPrinter*>(Printer()), nullptr);
    SetInt(30, 1);
    Feed("\033[2J\033[H\033[?5i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_AUTO);
    Feed("first row\r\nsecond \033[1mrow\033[m\r\nunfinished");
    EXPECT_TRUE(ScreenShows("first row"));
    EXPECT_TRUE(ScreenShows("second row")) << "the sequences were the screen's";
    Feed("\033[?4i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "first row\r\nsecond row\r\n");
}

// What the overstrike renderer draws, per print font slot, on the page.
TEST_F(TerminalPrinter, OverstrikeDrawsUnderlinedAndBoldRunsInTheirFontSlots) {
    struct Case {
        const char* data;
        std::vector<std::pair<int, std::string>> drawn;  // slot, text
    } cases[] = {
        {"abc\r___", {{2, "abc"}}},
        {"abc\rabc", {{1, "abc"}}},
        {"abc\r_b_", {{2, "a"}, {1, "b"}, {2, "c"}}},
        {"abc\r_b_\r___", {{2, "a"}, {3, "b"}, {2, "c"}}},
        // Another letter replaces the first; a blank leaves it.
        {"ab d\r a", {{0, "aa d"}}},
        // Bold carries over the blanks after a bold letter.
        {"xy  z\r y", {{0, "x"}, {1, "y  "}, {0, "z"}}},
        {"plain", {{0, "plain"}}},
    };
    for (const Case& c : cases) {
        // The slots' fonts while the job has them.
        Feed("\033[5i");
        HFONT fonts[PRINTFONT_SLOTS];
        for (int slot = 0; slot < PRINTFONT_SLOTS; ++slot) fonts[slot] = Printer()->PrintFont(slot);
        ASSERT_NE(fonts[3], nullptr);
        tntest::RecordPageText();
        Feed(std::string(c.data) + "\r\n\033[4i");
        tntest::StopRecordingPageText();
        std::string job;
        ASSERT_TRUE(listener.Next(job)) << c.data;
        std::vector<std::pair<int, std::string>> drawn;
        for (const tntest::RecordedText& t : tntest::TakeRecordedText()) {
            for (int slot = 0; slot < PRINTFONT_SLOTS; ++slot) {
                if (t.font != nullptr && t.font == fonts[slot]) {
                    drawn.emplace_back(slot, t.text);
                    break;
                }
            }
        }
        EXPECT_EQ(drawn, c.drawn) << c.data;
    }
}

TEST_F(TerminalPrinter, TheStatusBarTellsWhereTheDataGoesWhileAJobRuns) {
    SetInt(30, 1);
    Feed("\033[5i");
    EXPECT_EQ(StatusMessage(), "Data redirected to printer only");
    Feed("\033[4i\033[?5i");
    EXPECT_EQ(StatusMessage(), "Data redirected to printer and screen");
    Feed("\033[?4i");
}

// Lines per page from setting 57 (66 when out of range), one less on the
// page; the print font is the largest that gives the page that many lines
// and the screen's columns.
TEST_F(TerminalPrinter, TheLinesPerPageSettingSetsThePageAndTheFontFitsIt) {
    std::string ruler;
    for (int i = 0; i < 80; ++i) ruler += static_cast<char>('0' + i % 10);
    struct Case {
        int setting, perPage;
    } cases[] = {{0, 65}, {250, 65}, {66, 65}, {40, 39}, {120, 119}};
    for (const Case& c : cases) {
        SetInt(57, c.setting);
        std::string data = ruler + "\r\n";
        for (int i = 1; i < 150; ++i) data += "line " + std::to_string(i) + "\r\n";
        Feed("\033[5i" + data + "\033[4i");
        std::string job;
        ASSERT_TRUE(listener.Next(job)) << c.setting;
        const std::vector<std::string> pages = PdfPages(job);
        ASSERT_GE(pages.size(), 2u) << c.setting;
        EXPECT_EQ(Lines(pages[0]).size(), static_cast<size_t>(c.perPage)) << c.setting;
        EXPECT_EQ(Lines(pages[1]).front(), "line " + std::to_string(c.perPage)) << c.setting;
        const std::vector<Word> words = PdfWords(job);
        ASSERT_FALSE(words.empty());
        ASSERT_EQ(words[0].text, ruler);
        const std::string path = cupsd.Dir() + "/words.pdf";
        const std::string info = tvtest::Capture("pdfinfo '" + path + "' 2>/dev/null");
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(info.c_str() + info.find("Page size:"), "Page size: %lf x %lf", &width, &height), 2)
            << info;
        // The rows' pitch from two "line" words on the first page.
        std::vector<double> rows;
        for (const Word& w : words)
            if (w.text == "line" && rows.size() < 2) rows.push_back(w.y);
        ASSERT_EQ(rows.size(), 2u);
        const double pitch = rows[1] - rows[0];
        const int target = (c.setting <= 0 || c.setting > 200 ? 66 : c.setting) + 1;
        EXPECT_LE(words[0].right, width) << c.setting << ": the columns fit the width";
        EXPECT_LT(pitch * target, height) << c.setting << ": the lines fit the height";
        EXPECT_TRUE(words[0].right > 0.97 * width || pitch * target > 0.97 * height)
            << c.setting << ": the largest font that fits, ruler " << words[0].right << " of " << width << ", "
            << pitch * target << " of " << height;
    }
}

TEST_F(TerminalPrinter, DelayedCloseGathersHostPrintsIntoOneJob) {
    SetInt(30, 1);
    SetInt(42, 3);
    for (const char* line : {"one", "two", "three"}) {
        Feed(std::string("\r\n") + line + "\033[?1i");
    }
    std::string job;
    EXPECT_FALSE(listener.Next(job, 300)) << "still open for the delayed close";
    drive.Advance(3100);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "one\r\ntwo\r\nthree\r\n");
    EXPECT_FALSE(listener.Next(job, 300));
    // Unlimited: kept until Print Setup (or another command) closes it.
    SetInt(42, -1);
    Feed("\r\nfour\033[?1i");
    drive.Advance(60000);
    EXPECT_FALSE(listener.Next(job, 300));
    Printer()->CloseDelayedJob();
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "four\r\n");
}

TEST_F(TerminalPrinter, AVanishedQueueIsReportedAndNoJobOpens) {
    ASSERT_TRUE(cupsd.AddRawQueue("tvgone", listener.Port()));
    PORTING_SetSetting(27, "tvgone,cups,CUPS:");
    ASSERT_TRUE(cupsd.DeleteQueue("tvgone"));
    const size_t before = drive.MessageBoxes().size();
    Feed("\033[?1i");
    ASSERT_EQ(drive.MessageBoxes().size(), before + 1);
    EXPECT_EQ(drive.MessageBoxes().back().text, "Can't open tvgone printer\r\nPlease check your Printer Settings");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    EXPECT_FALSE(Printer()->IsOpen());
    EXPECT_FALSE(TN_SessionFlags(nullptr, TNSF_TEST, TNS_PRINTREDIRECT));
    // A text without all three parts opens nothing and says nothing.
    PORTING_SetSetting(27, "tvraw,cups");
    Feed("\033[?1i");
    EXPECT_EQ(drive.MessageBoxes().size(), before + 1);
    EXPECT_FALSE(Printer()->IsOpen());
}

TEST_F(TerminalPrinter, AllOfTheHistoryOfflinePrintsPagesOfSixtyFiveAndCopiesRestart) {
    // Ten screens of twenty lines go to the history.
    auto* window = dynamic_cast<CSplitWnd*>(TN_GetTerminalWindow());
    ASSERT_NE(window, nullptr);
    for (int block = 0; block < 10; ++block) {
        Feed("\033[2J\033[H");
        for (int i = 0; i < 20; ++i)
            Feed((i ? "\r\n" : "") + std::string("history line ") + std::to_string(block * 20 + i));
        window->PushScreenToHistory();
    }
    Feed("\033[2J\033[H");
    CHistoryBuffer* history = window->History();
    ASSERT_NE(history, nullptr);
    ASSERT_GE(history->m_count, 200);
    const int count = history->m_count;
    int preselected = 0;
    AnswerPrintDialog(&preselected, 0, 2);
    Printer()->PrintScreenCommand(0);
    EXPECT_EQ(preselected, 1056) << "History is the choice while disconnected";
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    const std::vector<std::string> pages = PdfPages(job);
    const size_t perCopy = static_cast<size_t>((count + 64) / 65);
    ASSERT_EQ(pages.size(), 2 * perCopy);
    for (size_t copy = 0; copy < 2; ++copy) {
        for (size_t p = 0; p < perCopy; ++p) {
            const std::vector<std::string> lines = Lines(pages[copy * perCopy + p]);
            // Each record takes a printed line; pdftotext shows the ones with text.
            auto text = [&](int n) {
                char buffer[HISTORY_COLUMNS + 4] = "";
                history->GetRowText(n, buffer);
                std::string t = buffer;
                while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\r')) t.pop_back();
                return t;
            };
            size_t expected = 0;
            for (int n = static_cast<int>(65 * p); n < std::min(count, static_cast<int>(65 * p) + 65); ++n)
                if (!text(n).empty()) ++expected;
            EXPECT_EQ(lines.size(), expected) << "copy " << copy << " page " << p;
            ASSERT_FALSE(lines.empty());
            int firstWithText = static_cast<int>(65 * p);
            while (text(firstWithText).empty()) ++firstWithText;
            EXPECT_EQ(lines[0], text(firstWithText)) << "copy " << copy << " page " << p;
        }
    }
}

TEST_F(TerminalPrinter, VtPrintScreenFollowsTheScrollingRegionOrThePrintExtent) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    Feed("\033[2J\033[H");
    for (int row = 0; row < 24; ++row) Feed("\033[" + std::to_string(row + 1) + ";1Hrow " + std::to_string(row));
    Feed("\033[6;20r\033[?19l");
    int preselected = 0;
    AnswerPrintDialog(&preselected);
    Feed("\033[0i");
    EXPECT_EQ(preselected, 1058) << "Terminal Page is the choice while connected";
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    std::vector<std::string> lines = Lines(PdfPages(job).at(0));
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "row 5");
    EXPECT_EQ(lines.back(), "row 19");
    // With print extent the whole page.
    Feed("\033[?19h");
    AnswerPrintDialog(&preselected);
    Feed("\033[0i");
    ASSERT_TRUE(listener.Next(job));
    lines = Lines(PdfPages(job).at(0));
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines.front(), "row 0");
}

// Command 284's Advanced Printer Settings: what it shows for the settings,
// how its delay boxes follow each other, what OK writes and Cancel keeps.
TEST_F(TerminalPrinter, AdvancedPrinterSettingsShowAndWriteThePrintingSettings) {
    auto run = [this](const std::function<void(HWND)>& answer) {
        bool seen = false;
        drive.Later(100, [&] {
            HWND dialog = ::GetActiveWindow();
            char caption[64] = "";
            ::GetWindowTextA(dialog, caption, sizeof caption);
            if (std::string(caption) != "Advanced Printer Settings") return;
            seen = true;
            answer(dialog);
        });
        frame->SendMessage(WM_COMMAND, 284, 0);
        EXPECT_TRUE(seen) << "the dialog opened";
    };
    auto enabled = [](HWND d, int id) { return ::IsWindowEnabled(::GetDlgItem(d, id)) != 0; };
    auto checked = [](HWND d, int id) { return ::IsDlgButtonChecked(d, id) == BST_CHECKED; };
    auto click = [](HWND d, int id) { ::SendMessageA(::GetDlgItem(d, id), BM_CLICK, 0, 0); };
    auto number = [](HWND d, int id) { return static_cast<int>(::GetDlgItemInt(d, id, nullptr, FALSE)); };

    // No delayed close: the remembered 10 seconds, greyed; Cancel writes nothing.
    SetInt(42, 0);
    SetInt(22, 1);
    SetInt(57, 60);
    run([&](HWND d) {
        EXPECT_FALSE(checked(d, 1006));
        EXPECT_EQ(number(d, 1008), 10);
        for (int id : {1007, 1008, 1010, 1009}) EXPECT_FALSE(enabled(d, id)) << id;
        EXPECT_FALSE(checked(d, 1009));
        EXPECT_TRUE(checked(d, 1002)) << "form feed before";
        EXPECT_TRUE(checked(d, 1014));
        EXPECT_EQ(number(d, 1013), 60);
        click(d, 1004);
        click(d, 1006);
        ::SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(PORTING_GetInt(42), 0u);
    EXPECT_EQ(PORTING_GetInt(22), 1u);

    // Unlimited: off and on again brings it back checked, the seconds greyed.
    SetInt(42, -1);
    run([&](HWND d) {
        EXPECT_TRUE(checked(d, 1006));
        EXPECT_TRUE(checked(d, 1009));
        EXPECT_FALSE(enabled(d, 1008));
        click(d, 1006);
        EXPECT_FALSE(checked(d, 1006));
        EXPECT_FALSE(checked(d, 1009));
        EXPECT_FALSE(enabled(d, 1009));
        click(d, 1006);
        EXPECT_TRUE(checked(d, 1006));
        EXPECT_TRUE(checked(d, 1009));
        EXPECT_TRUE(enabled(d, 1009));
        EXPECT_FALSE(enabled(d, 1008));
        ::SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(static_cast<int>(PORTING_GetInt(42)), -1);

    // Seconds: Unlimited off again takes the seconds box; OK writes everything.
    SetInt(42, 5);
    run([&](HWND d) {
        EXPECT_TRUE(checked(d, 1006));
        EXPECT_FALSE(checked(d, 1009));
        EXPECT_EQ(number(d, 1008), 5);
        click(d, 1009);
        EXPECT_TRUE(checked(d, 1009));
        EXPECT_FALSE(enabled(d, 1008));
        click(d, 1009);
        EXPECT_FALSE(checked(d, 1009));
        EXPECT_TRUE(enabled(d, 1008));
        ::SetDlgItemInt(d, 1008, 25, FALSE);
        click(d, 1003);
        click(d, 1000);
        click(d, 1014);
        EXPECT_FALSE(enabled(d, 1013)) << "lines in page go with the TrueType fonts";
        ::SendMessageA(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(PORTING_GetInt(42), 25u);
    EXPECT_EQ(PORTING_GetInt(22), 2u);
    EXPECT_EQ(PORTING_GetInt(30), 1u);
    EXPECT_EQ(PORTING_GetInt(50), 0u);
    EXPECT_EQ(PORTING_GetInt(57), 60u);
    // The seconds are remembered for a dialog opened without a delay.
    SetInt(42, 0);
    run([&](HWND d) {
        EXPECT_EQ(number(d, 1008), 25);
        ::SendMessageA(d, WM_COMMAND, IDCANCEL, 0);
    });
}

// Command 208: a kept job ends first; a saved printer that is gone opens
// the dialog on the default; the chosen printer is saved and later host
// prints go to the DC the dialog returned; "Advanced" opens the settings.
TEST_F(TerminalPrinter, PrintSetupSavesTheChosenPrinterAndHostPrintsGoThere) {
    tvtest::JobListener second;
    ASSERT_TRUE(cupsd.AddRawQueue("tvsecond", second.Port()));
    ASSERT_TRUE(cupsd.AddRawQueue("tvgone", second.Port()));
    SetInt(42, -1);
    Feed("kept\033[?1i");
    std::string job;
    EXPECT_FALSE(listener.Next(job, 300)) << "kept open";
    PORTING_SetSetting(27, "tvgone,cups,CUPS:");
    ASSERT_TRUE(cupsd.DeleteQueue("tvgone"));

    std::vector<std::string> listed;
    std::string shown;
    bool advanced = false;
    drive.Later(100, [&] {
        HWND dialog = ::GetActiveWindow();
        HWND list = ::GetDlgItem(dialog, 1136);
        ASSERT_NE(list, nullptr);
        listed = platform::testing::ListItems(list);
        char text[64] = "";
        ::GetWindowTextA(list, text, sizeof text);
        shown = text;
        // "Advanced" opens the Advanced Printer Settings over the dialog.
        drive.Later(100, [&] {
            HWND inner = ::GetActiveWindow();
            char caption[64] = "";
            ::GetWindowTextA(inner, caption, sizeof caption);
            advanced = std::string(caption) == "Advanced Printer Settings";
            ::SendMessageA(inner, WM_COMMAND, IDCANCEL, 0);
        });
        ::SendMessageA(::GetDlgItem(dialog, 1026), BM_CLICK, 0, 0);
        const auto at = std::find(listed.begin(), listed.end(), "tvsecond");
        ASSERT_NE(at, listed.end());
        ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(at - listed.begin()), 0);
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, 208, 0);
    // The kept job was ended before the dialog.
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(Lines(PdfPages(job).at(0)), std::vector<std::string>{"kept"});
    EXPECT_EQ(shown, "tvraw") << "the default printer, the saved one being gone";
    EXPECT_TRUE(advanced);
    EXPECT_STREQ(PORTING_SettingText(27), "tvsecond,cups,CUPS:");

    // A host print opens on the Print Setup DC.
    SetInt(42, 0);
    Feed("\r\nto the second\033[?1i");
    ASSERT_TRUE(second.Next(job));
    EXPECT_EQ(Lines(PdfPages(job).at(0)), std::vector<std::string>{"to the second"});
    EXPECT_FALSE(listener.Next(job, 300));
    // The print dialog starts on the saved printer.
    std::string printer;
    drive.Later(100, [&] {
        HWND dialog = ::GetActiveWindow();
        char text[64] = "";
        ::GetDlgItemTextA(dialog, stc1, text, sizeof text);
        printer = text;
        ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    Printer()->PrintScreenCommand(0);
    EXPECT_EQ(printer, "tvsecond");
}

// The printer of another emulation, the program started on a settings
// file that names it.
class EmulationPrinter : public TerminalPrinter {
protected:
    void Configure() override {
        tvtest::WriteHostFile(tvtest::DriveC() + "/EMU.CFG",
                              std::string("[TELNET]\nEmulation=") + Name() + "\n" + MoreSettings());
        commandLine = "-F C:\\EMU.CFG";
    }
    virtual const char* Name() const = 0;
    virtual std::string MoreSettings() const { return ""; }
};

// The Wyse 60: ESC d # starts transparent print, DC2 copy print; DC4 ends
// either.
class WysePrinter : public EmulationPrinter {
protected:
    const char* Name() const override { return "WYSE60"; }
};

TEST_F(WysePrinter, TransparentAndCopyPrintEndAtDc4) {
    ASSERT_NE(dynamic_cast<CAsciiPagePrinter*>(Printer()), nullptr);
    SetInt(30, 1);
    Feed("\033d#hidden\r\n\x14");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "hidden\r\n");
    EXPECT_FALSE(ScreenShows("hidden"));
    Feed("\x12shown\r\n\x14");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    EXPECT_TRUE(ScreenShows("shown"));
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "shown\r\n");
}

// The print fonts' character set comes from the font script, matched as
// written.
class ScriptPrinter : public EmulationPrinter, public ::testing::WithParamInterface<std::pair<const char*, int>> {
protected:
    const char* Name() const override { return "VT100"; }
    std::string MoreSettings() const override {
        return std::string("[Printer Options]\nFontScript=") + GetParam().first + "\n";
    }
};

TEST_P(ScriptPrinter, ThePrintFontsTakeTheScriptsCharacterSet) {
    Feed("\033[5i");
    ASSERT_NE(Printer()->PrintFont(0), nullptr);
    for (int slot : {0, 1, 2, 3}) {
        LOGFONTA lf{};
        ASSERT_EQ(::GetObjectA(Printer()->PrintFont(slot), sizeof lf, &lf), static_cast<int>(sizeof lf));
        EXPECT_EQ(lf.lfCharSet, GetParam().second) << slot;
    }
    Feed("x\033[4i");
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptPrinter,
                         ::testing::Values(std::make_pair("Cyrillic", 204), std::make_pair("cyrillic", 255),
                                           std::make_pair("Greek", 161), std::make_pair("Hebrew", 177),
                                           std::make_pair("", 0)));

class TeleVideoPrinter : public EmulationPrinter {
protected:
    const char* Name() const override { return "TVI950"; }
};

TEST_F(TeleVideoPrinter, TransparentPrintTakesTheBytesAndCopyPrintLeavesThemToTheScreen) {
    ASSERT_NE(dynamic_cast<CAsciiPagePrinter*>(Printer()), nullptr);
    SetInt(30, 1);
    // Transparent print: everything up to ESC a is the printer's.
    Feed("\033`secret\r\n\033a");
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "secret\r\n");
    EXPECT_FALSE(ScreenShows("secret"));
    // Copy print: the screen shows the bytes and each finished row is printed.
    Feed("\033@shown one\r\nshown two\r\n\033A");
    EXPECT_TRUE(ScreenShows("shown one"));
    EXPECT_TRUE(ScreenShows("shown two"));
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "shown one\r\nshown two\r\n");
}

TEST_F(TeleVideoPrinter, APrintOfTheUnprotectedFieldsPrintsThemAtTheirColumnsAndNothingElse) {
    // Row 2: a protected label, a field, another label and a second field;
    // then protect mode on.
    Feed("\033*\033=! \033)Name:\033( alice \033)Age:\033( 42\033&");
    ASSERT_TRUE(ScreenShows("Name: alice Age: 42"));
    std::string job;
    Feed("\033P");
    ASSERT_TRUE(listener.Next(job));
    const std::vector<Word> fields = PdfWords(job);
    Feed("\033L");
    ASSERT_TRUE(listener.Next(job));
    const std::vector<Word> page = PdfWords(job);
    ASSERT_EQ(fields.size(), 2u);
    ASSERT_EQ(page.size(), 4u);
    EXPECT_EQ(page[0].text, "Name:");
    // The fields at the columns the whole page has them, on one line, the
    // labels left blank.
    for (int i : {0, 1}) {
        EXPECT_EQ(fields[i].text, page[2 * i + 1].text);
        EXPECT_NEAR(fields[i].x, page[2 * i + 1].x, 0.5) << fields[i].text;
    }
    EXPECT_NEAR(fields[0].y, fields[1].y, 0.5);
    // Raw, each field is a line of its own.
    SetInt(30, 1);
    Feed("\033P");
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job.find("Name"), std::string::npos) << job;
    EXPECT_EQ(job.find("Age"), std::string::npos) << job;
    EXPECT_NE(job.find("\r\n alice \r\n 42 "), std::string::npos) << job;
}

// The VT220 family keeps the eighth bit (the VT100 sees 7-bit data), so
// its printer-controller data reaches the printer with every byte.
class Vt220Printer : public EmulationPrinter {
protected:
    const char* Name() const override { return "VT220"; }
};

TEST_F(Vt220Printer, EightBitPrinterCodesPassUnchanged) {
    SetInt(30, 1);
    std::string data = PrinterCodes().substr(0, 1000);
    for (int b = 0x80; b < 0xFF; ++b) data += static_cast<char>(b);
    Feed("\033[5i" + data + "\033[4i");
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, data);
}

class Vt340Printer : public EmulationPrinter {
protected:
    const char* Name() const override { return "VT340"; }
};

// The graphics engine's print request: rows of text, then a ReGIS picture.
TEST_F(Vt340Printer, TheGraphicsAreaPrintsAsTheSelectionAsTextRawAndAsThePictureOtherwise) {
    ASSERT_NE(dynamic_cast<CVtGraphicsPrinter*>(Printer()), nullptr);
    TVREGCONTEXT* context = TN_GetTerminalWindow()->GetGraphicsContext();
    ASSERT_NE(context, nullptr);
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    Feed("\033[2J");
    for (int row = 0; row < 24; ++row) {
        char text[40];
        std::snprintf(text, sizeof text, "\033[%d;1Hline %02d tail", row + 1, row);
        Feed(text);
    }
    // The area is the context's text area, not the screen's.
    context->rows = 10;
    context->columns = 7;
    SetInt(24, 1);
    SetInt(30, 1);
    GFX_OnPrintRequest(1);
    std::string job, expected;
    for (int row = 0; row < 10; ++row) expected += "line 0" + std::to_string(row) + "\r\n";
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, expected);

    // A ReGIS picture: raw still prints the text, only the characters reach
    // the printer.
    Feed("\033P0pS(E)V[100,100][300,300]\033\\");
    ASSERT_NE(context->pageDrawn, 0);
    context->rows = 10;
    context->columns = 40;
    GFX_OnPrintRequest(1);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_NE(job.find("line 00 tail"), std::string::npos) << job;

    // On a printer DC the picture of those cells is the page; block
    // selection keeps the area's columns, line selection the full width.
    SetInt(30, 0);
    auto images = [&](int selection) {
        SetInt(24, selection);
        context->rows = 10;
        context->columns = 40;
        GFX_OnPrintRequest(1);
        std::string pdf;
        if (!listener.Next(pdf)) return std::string("no job");
        const std::string path = cupsd.Dir() + "/regis.pdf";
        std::ofstream(path, std::ios::binary) << pdf;
        const std::string text = tvtest::Capture("pdftotext '" + path + "' - 2>/dev/null");
        EXPECT_EQ(text.find_first_not_of(" \r\n\f"), std::string::npos) << "no text beside the picture: " << text;
        // "page num type width height ...": the width and height of each image.
        std::string sizes;
        std::istringstream list(tvtest::Capture("pdfimages -list '" + path + "' 2>/dev/null"));
        std::string line;
        std::getline(list, line);
        std::getline(list, line);
        while (std::getline(list, line)) {
            std::istringstream fields(line);
            std::string page, num, type, width, height;
            fields >> page >> num >> type >> width >> height;
            sizes += width + "x" + height + " ";
        }
        return sizes;
    };
    const int cw = context->cellWidth, ch = context->cellHeight;
    ASSERT_GT(cw, 0);
    ASSERT_GT(ch, 0);
    EXPECT_EQ(images(1), std::to_string(40 * cw) + "x" + std::to_string(10 * ch) + " ");
    const std::string full = images(0);
    EXPECT_EQ(full.substr(0, full.find('x')), std::to_string(80 * cw)) << full;
}

// A row with sixel images prints as their picture on a printer DC and as
// its text raw; a row without prints its text.
TEST_F(Vt340Printer, ARowWithSixelImagesPrintsThePictureAndRawItsText) {
    Feed("\033[2J\033[Hrow zero\033[6;1Hrow five\033[H");
    Feed("\033Pq#1;2;100;0;0!800~\033\\");
    TVREGCONTEXT* context = TN_GetTerminalWindow()->GetGraphicsContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->sixelImage, nullptr);
    auto printRow = [&](int row) {
        Feed("\033[" + std::to_string(row + 1) + ";1H\033[?1i");
        std::string job;
        return listener.Next(job) ? job : std::string("no job");
    };
    auto imagesAndText = [&](const std::string& pdf) {
        const std::string path = cupsd.Dir() + "/sixel.pdf";
        std::ofstream(path, std::ios::binary) << pdf;
        std::istringstream list(tvtest::Capture("pdfimages -list '" + path + "' 2>/dev/null"));
        int images = -2;  // the two heading lines
        for (std::string line; std::getline(list, line);) ++images;
        return std::make_pair(images, Lines(tvtest::Capture("pdftotext '" + path + "' - 2>/dev/null")));
    };
    const auto zero = imagesAndText(printRow(0));
    EXPECT_GE(zero.first, 1);
    EXPECT_TRUE(zero.second.empty() || zero.second == std::vector<std::string>{"\f"}) << zero.second.front();
    const auto five = imagesAndText(printRow(5));
    EXPECT_EQ(five.first, 0);
    ASSERT_FALSE(five.second.empty());
    EXPECT_EQ(five.second.front(), "row five");
    SetInt(30, 1);
    EXPECT_EQ(printRow(0).substr(0, 8), "row zero");
}

// Media copy 11: every page of the page memory, each on a sheet of its own.
TEST_F(Vt340Printer, PrintingAllPagesStartsEachPageOnANewSheet) {
    ASSERT_NE(g_pCurrentEmulator->m_pPageSet, nullptr);
    const int count = g_pCurrentEmulator->m_pPageSet->m_count;
    ASSERT_GE(count, 2);
    for (int page = 0; page < count; ++page) {
        Feed("\033[2J\033[Hpage " + std::to_string(page) + "\r\nsecond row");
        if (page + 1 < count) Feed("\033[1U");
    }
    Feed("\033[11i");
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    const std::vector<std::string> sheets = PdfPages(job);
    ASSERT_EQ(sheets.size(), static_cast<size_t>(count));
    for (int page = 0; page < count; ++page)
        EXPECT_EQ(Lines(sheets[static_cast<size_t>(page)]),
                  (std::vector<std::string>{"page " + std::to_string(page), "second row"}))
            << page;
}

// The host a shell script on the real Telnet server behind a binary
// connection: its terminal raw and without flow control, it writes the
// printer-controller data when the client sends a byte.
class HostPrinter : public TerminalPrinter {
protected:
    void Configure() override {
        if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
        MAINFRM_ResetSessionCalls();
        const std::string data = tvtest::SandboxDir() + "/codes.bin";
        tvtest::WriteHostFile(data, PrinterCodes());
        const std::string gdi = tvtest::SandboxDir() + "/gdi.bin";
        tvtest::WriteHostFile(gdi, std::string("\033[5iHELLO\x11 \x13WORLD\r\nsecond\x00 line\r\n\033[4i", 37));
        // One byte from the client starts each step; the sleeps put the
        // parts of an exit sequence into TCP segments of their own.
        const std::string script = tvtest::SandboxDir() + "/host.sh";
        tvtest::WriteHostFile(script,
                              "#!/bin/sh\n"
                              "stty raw -ixon -echo\n"
                              "step() { dd bs=1 count=1 >/dev/null 2>&1; }\n"
                              "step\n"
                              "printf '\\033[5i'; cat '" + data + "'; printf '\\033['; sleep 0.5; printf '4i'\n"
                              "sleep 0.3; printf 'screen one'\n"
                              "step\n"
                              "printf '\\033[5iabc\\033'; sleep 0.5; printf '\\033[4i'\n"
                              "sleep 0.3; printf 'screen two'\n"
                              "step\n"
                              "cat '" + gdi + "'; sleep 0.3; printf 'screen three'\n"
                              "step\n");
        ::chmod(script.c_str(), 0700);
        ASSERT_TRUE(server.Start(script));
        tvtest::WriteHostFile(tvtest::DriveC() + "/PRINTER.CFG",
                              "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n");
        commandLine = "-F C:\\PRINTER.CFG 127.0.0.1 " + std::to_string(server.port());
    }
    void TearDown() override {
        if (frame != nullptr && ::IsWindow(frame->m_hWnd) && TN_SessionFlags(frame->m_hWnd, TNSF_TEST, TNS_CONNECTED))
            MAINFRM_SessionCalls().Disconnect(frame->m_hWnd, 0, 1);
        TerminalPrinter::TearDown();
    }
    // Pumps while the host works, the simulated clock keeping pace with the
    // real one, so the frame's deferral timers fire as they would.
    bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            drive.Advance(5);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    static void Step() {
        const BYTE go = 'g';
        TN_SendToHost(MAINFRM_GetFrame()->m_hWnd, &go, 1);
    }
    peers::TelnetServer server;
};

TEST_F(HostPrinter, ControllerDataFromARealHostReachesTheQueueExactlyOrIsDrawnWithoutNulXonXoff) {
    HWND w = frame->m_hWnd;
    ASSERT_TRUE(PumpUntil([&] { return TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED) != 0; }));
    // Binary both ways, as the user turns it on; then the printer's bytes raw.
    PumpUntil([] { return false; }, 300);
    frame->SendMessage(WM_COMMAND, IDM_BINARY_7BIT, 0);
    ASSERT_TRUE(PREFERIO_TestOption(TNOPT_BINARY));
    PumpUntil([] { return false; }, 500);
    SetInt(30, 1);

    Step();
    ASSERT_TRUE(PumpUntil([] { return Printer()->GetJobKind() == PRINTJOB_CONTROLLER; }));
    EXPECT_EQ(StatusMessage(), "Data redirected to printer only");
    // The exit sequence comes in two segments, half a second apart.
    ASSERT_TRUE(PumpUntil([] { return Printer()->GetJobKind() == PRINTJOB_NONE; }));
    EXPECT_EQ(StatusMessage().find("redirected"), std::string::npos) << "the connection's state again";
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job.size(), PrinterCodes().size());
    EXPECT_EQ(job, PrinterCodes());
    // What follows the mode is the screen's again.
    EXPECT_TRUE(PumpUntil([] { return ScreenShows("screen one"); }));

    // An escape just before the exit sequence is data; the sequence still ends the mode.
    Step();
    ASSERT_TRUE(PumpUntil([] { return ScreenShows("screen two"); }));
    EXPECT_EQ(Printer()->GetJobKind(), PRINTJOB_NONE);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "abc\033");

    // Drawn on pages, NUL, XON and XOFF are left out.
    SetInt(30, 0);
    Step();
    ASSERT_TRUE(PumpUntil([] { return ScreenShows("screen three"); }));
    ASSERT_TRUE(listener.Next(job));
    ASSERT_EQ(job.rfind("%PDF", 0), 0u);
    const std::vector<std::string> pages = PdfPages(job);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Lines(pages[0]), (std::vector<std::string>{"HELLO WORLD", "second line"}));
    EXPECT_EQ(pages[0].find_first_of(std::string("\x00\x11\x13", 3)), std::string::npos);
    Step();
}

TEST_F(TerminalPrinter, TurningRawOnEndsTheKeptDocumentAndTheNextJobIsRaw) {
    SetInt(42, 3);
    Feed("drawn\033[?1i");
    std::string job;
    EXPECT_FALSE(listener.Next(job, 300)) << "kept open";
    SetInt(30, 1);
    Feed("\r\nraw\033[?1i");
    ASSERT_TRUE(listener.Next(job));
    ASSERT_EQ(job.rfind("%PDF", 0), 0u);
    EXPECT_EQ(Lines(PdfPages(job).at(0)), std::vector<std::string>{"drawn"});
    drive.Advance(3100);
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "raw\r\n");
}

// The print dialog's "Selection": a stream selection runs from its first
// cell to the end of the first row, over whole middle rows and into the
// last; a block takes the same columns of every row.
TEST_F(TerminalPrinter, ASelectionPrintsAsAStreamOrAsABlock) {
    TN_SessionFlags(nullptr, TNSF_SET, TNS_CONNECTED);
    auto* window = dynamic_cast<CSplitWnd*>(TN_GetTerminalWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->m_pSelection, nullptr);
    Feed("\033[2J\033[H");
    for (int row = 0; row < 5; ++row) Feed("\033[" + std::to_string(row + 1) + ";1Hrow" + std::to_string(row) + " abcdefgh");
    SetInt(30, 1);
    auto print = [&](int mode) {
        SetInt(24, mode);
        CSelection* selection = window->m_pSelection;
        const POINT from{5, 1}, to{8, 3};
        selection->Begin(255, SELBAND_SCREEN, from);
        selection->Extend(255, SELBAND_SCREEN, to);
        selection->StopTracking(255, to);
        int preselected = 0;
        AnswerPrintDialog(&preselected);
        Printer()->PrintScreenCommand(0);
        EXPECT_EQ(preselected, 1057) << "Selection is the choice with a selection";
        std::string job;
        return listener.Next(job) ? job : std::string("no job");
    };
    EXPECT_EQ(print(0), "abcdefgh\r\nrow2 abcdefgh\r\nrow3 abcd\r\n");
    EXPECT_EQ(print(1), "abcd\r\nabcd\r\nabcd\r\n");
}

// A window that presses the printing box's Abort when its message comes:
// posted while the print dialog closes, it is handled by the first pass of
// the abort procedure, as a user's click in the middle of the job would be.
LRESULT CALLBACK PressAbort(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) {
        // Until the job has its box, the message waits for the next pass.
        if (HWND box = TNPRINT_AbortBox()) {
            ::SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
        } else {
            ::PostMessageA(w, message, wParam, lParam);
        }
        return 0;
    }
    return ::DefWindowProcA(w, message, wParam, lParam);
}

// Watches the printing box: the first pass of the abort procedure finds
// it and from then on every text its page and copy numbers are given is
// kept, in order.
std::vector<std::string>& BoxNumbers() {
    static std::vector<std::string> numbers;
    return numbers;
}
WNDPROC gStaticProc = nullptr;
LRESULT CALLBACK RecordNumber(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETTEXT && lParam != 0)
        BoxNumbers().push_back(std::to_string(::GetDlgCtrlID(w)) + ":" + reinterpret_cast<const char*>(lParam));
    return ::CallWindowProcA(gStaticProc, w, message, wParam, lParam);
}
LRESULT CALLBACK WatchBox(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 8) {
        HWND box = TNPRINT_AbortBox();
        if (box == nullptr) {
            ::PostMessageA(w, message, wParam, lParam);
            return 0;
        }
        for (int id : {1005, 1006}) {
            HWND item = ::GetDlgItem(box, id);
            char text[16] = "";
            ::GetWindowTextA(item, text, sizeof text);
            BoxNumbers().push_back(std::to_string(id) + ":" + text);
            gStaticProc = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrA(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordNumber)));
        }
        return 0;
    }
    return ::DefWindowProcA(w, message, wParam, lParam);
}

TEST_F(TerminalPrinter, ThePrintingBoxCountsPagesAndCopies) {
    auto* window = dynamic_cast<CSplitWnd*>(TN_GetTerminalWindow());
    ASSERT_NE(window, nullptr);
    for (int block = 0; block < 7; ++block) {
        Feed("\033[2J\033[H");
        for (int i = 0; i < 20; ++i) Feed((i ? "\r\n" : "") + std::string("line ") + std::to_string(block * 20 + i));
        window->PushScreenToHistory();
    }
    const int count = window->History()->m_count;
    const int perCopy = (count + 64) / 65;
    ASSERT_GE(perCopy, 2);
    WNDCLASSA wc{};
    wc.lpfnWndProc = WatchBox;
    wc.lpszClassName = "TvWatchBox";
    ::RegisterClassA(&wc);
    HWND watcher = ::CreateWindowA("TvWatchBox", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(watcher, nullptr);
    BoxNumbers().clear();
    // Two copies; the watcher's message is handled once the job runs.
    drive.Later(100, [watcher] {
        HWND dialog = ::GetActiveWindow();
        ::SetDlgItemInt(dialog, 1154, 2, FALSE);
        ::PostMessageA(watcher, WM_USER + 8, 0, 0);
        ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    Printer()->PrintScreenCommand(0);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(PdfPages(job).size(), static_cast<size_t>(2 * perCopy));
    // Page 1 of copy 1 when the box is first seen, then each new page, and
    // the second copy from page 1 again.
    std::vector<std::string> expected = {"1005:1", "1006:1"};
    for (int copy = 1; copy <= 2; ++copy) {
        for (int page = copy == 1 ? 2 : 1; page <= perCopy; ++page) {
            expected.push_back("1005:" + std::to_string(page));
            expected.push_back("1006:" + std::to_string(copy));
        }
    }
    std::vector<std::string> seen = BoxNumbers();
    // The same number given again changes nothing.
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(seen, expected);
    ::DestroyWindow(watcher);
}

TEST_F(TerminalPrinter, AbortStopsTheJobWithoutAFormFeedAndALaterHostPrintPrints) {
    auto* window = dynamic_cast<CSplitWnd*>(TN_GetTerminalWindow());
    ASSERT_NE(window, nullptr);
    for (int block = 0; block < 10; ++block) {
        Feed("\033[2J\033[H");
        for (int i = 0; i < 20; ++i) Feed((i ? "\r\n" : "") + std::string("line ") + std::to_string(block * 20 + i));
        window->PushScreenToHistory();
    }
    Feed("\033[2J\033[H");
    SetInt(22, 2);  // a form feed after each job, which an abort leaves out
    WNDCLASSA wc{};
    wc.lpfnWndProc = PressAbort;
    wc.lpszClassName = "TvPressAbort";
    ::RegisterClassA(&wc);
    HWND presser = ::CreateWindowA("TvPressAbort", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(presser, nullptr);
    drive.Later(100, [presser] {
        ::PostMessageA(presser, WM_USER + 7, 0, 0);
        ::SendMessageA(::GetActiveWindow(), WM_COMMAND, IDOK, 0);
    });
    Printer()->PrintScreenCommand(0);
    EXPECT_TRUE(TNPRINT_AbortFlag());
    EXPECT_EQ(TNPRINT_AbortBox(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(frame->m_hWnd)) << "the main window is usable again";
    EXPECT_FALSE(Printer()->IsOpen());
    std::string job;
    EXPECT_FALSE(listener.Next(job, 1000)) << "the stopped document is dropped";
    // The next host print opens a job of its own and prints.
    SetInt(22, 0);
    Feed("after the stop\033[?1i");
    ASSERT_TRUE(listener.Next(job));
    const std::vector<std::string> lines = Lines(PdfPages(job).at(0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "after the stop");
    ::DestroyWindow(presser);
}

}  // namespace

namespace {

// A print job the delayed close keeps open (setting 42 = -1) ends whole
// before Disconnect or Open Configuration closes the connection that fed it.
class KeptJobAtDisconnect : public HostPrinter {
protected:
    void Configure() override {
#ifdef TN_SESSION_STANDIN
        GTEST_SKIP() << "the session layer's connection is a stand-in in this build";
#endif
        if (!peers::IsExecutable(peers::TelnetServer::kProgram)) GTEST_SKIP() << "telnetd is not installed";
        MAINFRM_ResetSessionCalls();
        const std::string host = tvtest::SandboxDir() + "/quiet.sh";
        tvtest::WriteHostFile(host, "#!/bin/sh\nprintf 'ready'\nexec cat >/dev/null\n");
        ::chmod(host.c_str(), 0700);
        ASSERT_TRUE(server.Start(host));
        tvtest::WriteHostFile(tvtest::DriveC() + "/PRINTER.CFG", "[TELNET]\nEmulation=VT100\nTerminalReply=vt100\n");
        commandLine = "-F C:\\PRINTER.CFG 127.0.0.1 " + std::to_string(server.port());
    }
    void TearDown() override {
        MAINFRM_ResetSessionCalls();
        HostPrinter::TearDown();
    }
    // Connected, with a raw job kept open after the host's print.
    void KeepAJobOpen() {
        HWND w = frame->m_hWnd;
        ASSERT_TRUE(PumpUntil([&] { return TN_SessionFlags(w, TNSF_TEST, TNS_CONNECTED) != 0 && ScreenShows("ready"); }));
        SetInt(30, 1);
        SetInt(42, -1);
        Feed("\r\nfirst kept line\033[?1i\r\nsecond kept line\033[?1i");
        std::string job;
        ASSERT_FALSE(listener.Next(job, 300)) << "kept open by the delayed close";
        ASSERT_TRUE(Printer()->IsOpen());
    }
    static inline int openAtDisconnect = -1;
};

TEST_F(KeptJobAtDisconnect, DisconnectEndsTheJobFirst) {
    KeepAJobOpen();
    MAINFRM_SessionCalls().Disconnect = [](HWND window, int ask, int flag) {
        openAtDisconnect = TNPRINT_CurrentPrinter()->IsOpen() ? 1 : 0;
        return TN_Disconnect(window, ask, flag);
    };
    // The Disconnect dialog asks; its Disconnect button goes on.
    drive.Later(50, [] {
        if (HWND dialog = ::FindWindowA(nullptr, "Disconnect  ")) ::SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    frame->SendMessage(WM_COMMAND, IDM_DISCONNECT, 0);
    EXPECT_EQ(openAtDisconnect, 0) << "the job was still open when the connection closed";
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "first kept line\r\nsecond kept line\r\n");
    EXPECT_FALSE(TN_SessionFlags(frame->m_hWnd, TNSF_TEST, TNS_CONNECTED));
}

TEST_F(KeptJobAtDisconnect, OpenConfigurationEndsTheJobBeforeItDisconnects) {
    KeepAJobOpen();
    drive.AnswerMessageBoxesWith(IDYES);
    // The file to open is not chosen: only the disconnect happens.
    drive.Later(50, [] {
        if (HWND dialog = ::FindWindowA(nullptr, "Open Configuration File")) ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    frame->SendMessage(WM_COMMAND, IDM_CONFIG_OPEN, 0);
    std::string job;
    ASSERT_TRUE(listener.Next(job));
    EXPECT_EQ(job, "first kept line\r\nsecond kept line\r\n");
    EXPECT_FALSE(TN_SessionFlags(frame->m_hWnd, TNSF_TEST, TNS_CONNECTED));
}

}  // namespace
