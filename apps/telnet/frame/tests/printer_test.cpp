// The terminal printer in the frame of this process against a private
// cupsd: printer-controller data raw to a queue's listener and drawn as
// PDF, the exit sequence, the delayed close, a vanished queue, the print
// dialog's choices, paging and the VT print extent.
#include "../mainfrm.h"
#include "../printer.h"
#include "../session_calls.h"
#include "../tnapp.h"
#include "telnetprocess.h"

#include "core/emulator.h"
#include "core/history.h"
#include "view/splitwnd.h"

#include <platform/testing/cupsd.h>
#include <platform/testing/driver.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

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
        if (frame != nullptr && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
        drive.Idle();
        MAINFRM_ReleaseCustMenu();
        if (app) app->CWinApp::OnIdle(1);
    }
    static void Feed(const std::string& bytes) {
        g_pCurrentEmulator->ParseHostData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()),
                                          1);
        g_pCurrentEmulator->FlushDisplay();
    }
    static CTermPrinterBase* Printer() { return TNPRINT_CurrentPrinter(); }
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
