// The printer program as a real process against tools/tnhost's TN3270E
// printer host: EBCDIC jobs made with iconv print as the host meant them on
// the private cupsd's raw queue, and the host gets its positive responses.
#include "installprogram.h"
#include "lowport.h"
#include "hostprint.h"
#include "printers.h"

#include <tnhostproc.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include "iconvtext.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <thread>

namespace {

using namespace std::string_literals;

using hptest::Iconv;

std::string Ebcdic(const std::string& utf8) { return Iconv(utf8, "UTF-8", "IBM037"); }
std::string Windows(const std::string& utf8) { return Iconv(utf8, "UTF-8", "CP1252"); }

using hptest::InstallProgram;

// The program on a font kind ("Printer Font Type") with `terminal`'s keys
// besides, not connected yet.
HWND OpenPrinter(hosttest::TnHost& host, tvtest::ProgramProcess& program, const char* fontType = "0 0 0",
                 const std::string& terminal = "") {
    tvtest::WriteHostFile(tvtest::DriveC() + "/HP/JOBS.CFG",
                          "[Version]\nId=470\nProduct=HOSTPRINT\n"
                          "[Terminal]\nPrinter Font Type="s + fontType +
                              "\nMargsCharsDef=0 0 0 0\nMargsCharsMono=0 0 0 0\nMaxPresPos=132\n"
                          "MaxPresLine=60\nNewLine=2\nTimeout=30\n" + terminal +
                          "[Connection]\nConnection Type=term3270\nHost=127.0.0.1\nPort=" +
                              std::to_string(host.Port()) + "\nDevice Name=PRT1\nUse term3270E=Yes\n");
    if (!program.Start({"-FC:\\HP\\JOBS.CFG"})) return nullptr;
    HWND dialog = program.Remote().WaitForMainWindow();
    if (dialog) program.Remote().WaitIdle();
    return dialog;
}

void Connect(tvtest::ProgramProcess& program, HWND dialog) {
    ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_CONNECT, 0));
    ASSERT_NE(AnswerConnectTo(program), nullptr);
}

// ... connected to `host`.
void StartPrinter(hosttest::TnHost& host, tvtest::ProgramProcess& program, const char* fontType = "0 0 0") {
    HWND dialog = OpenPrinter(host, program, fontType);
    ASSERT_NE(dialog, nullptr);
    Connect(program, dialog);
}

void WaitResponse(hosttest::TnHost& host) {
    for (int i = 0; i < 500 && !host.LogHas("response positive 0001"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(host.LogHas("response positive 0001")) << host.LogPath();
}

TEST(HostPrintJobs, AnScsJobInEbcdicReachesTheRawQueueAsPrinterBytes) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    const std::string job = "\x2B\xC1\x04\x84\x00\x84"s + Ebcdic("Grüße aus Köln") + "\x15" + "\x28\x41\xF4" +
                            Ebcdic("unterstrichen") + "\x28\x41\x00"s + "\x15\x0C" + Ebcdic("Seite zwei") + "\x15";
    const std::string jobFile = tvtest::DriveC() + "/job.scs";
    std::ofstream(jobFile, std::ios::binary) << job;
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs <" + jobFile + "\nresponse\neoj\n", {"--once", "--port", FreeDialogPort()}));
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    StartPrinter(host, program);
    std::string printed;
    ASSERT_TRUE(hptest::Listener().Next(printed, 30000)) << host.LogPath();
    EXPECT_EQ(printed, "\x12\x1b" "1"s + Windows("Grüße aus Köln") + "\r\n\x1b-\x01unterstrichen\x1b-"s + '\0' +
                           "\x1b" "F\r\n\f" "\x12\x1b" "1Seite zwei\r\n");
    WaitResponse(host);
}

// A 3270 write that starts the printer: the image prints in buffer order,
// its new line honoured at 132 columns, and its end of message ends the job.
TEST(HostPrintJobs, A3270ImageEndsItsJobAtTheEndOfMessage) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    const std::string image = Ebcdic("Zeile eins") + "\x15" + Ebcdic("Zeile zwei") + "\x19" + Ebcdic("nie");
    const std::string file = tvtest::DriveC() + "/job.lu3";
    std::ofstream(file, std::ios::binary) << image;
    hosttest::TnHost host;
    ASSERT_TRUE(host.Start(TNHOST, "3287", "bind lu3\nlu3 F5 C8 <" + file + "\nresponse\n", {"--once", "--port", FreeDialogPort()}));
    tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
    StartPrinter(host, program);
    std::string printed;
    ASSERT_TRUE(hptest::Listener().Next(printed, 30000)) << host.LogPath();
    EXPECT_EQ(printed, "\x12\x1b" "1Zeile eins\r\nZeile zwei\r\n");
    WaitResponse(host);
    std::string another;
    EXPECT_FALSE(hptest::Listener().Next(another, 1500)) << another;
}

std::vector<std::string> PdfLines(const std::string& pdf, int* pages) {
    std::string text = tvtest::Capture("pdftotext -layout '" + pdf + "' - 2>/dev/null");
    *pages = 0;
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        for (char c : line) *pages += c == '\f';
        while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
        size_t start = line.find_first_not_of(" \f");
        if (start != std::string::npos) out.push_back(line.substr(start));
    }
    return out;
}

// A job of two pages, three lines, written for the host to send.
const std::vector<std::string> kTwoPages = {"Erste Seite", "Zweite Zeile", "Zweite Seite"};
std::string WriteTwoPageJob() {
    const std::vector<std::string>& l = kTwoPages;
    const std::string file = tvtest::DriveC() + "/job.scs";
    std::ofstream(file, std::ios::binary) << Ebcdic(l[0]) + "\x15" + Ebcdic(l[1]) + "\x15\x0C" + Ebcdic(l[2]) + "\x15";
    return file;
}

// The raw queue is the default again when a test that moved it ends.
struct RestoreDefaultQueue {
    ~RestoreDefaultQueue() { std::system(("lpadmin -d "s + hptest::kRawQueue + " >/dev/null 2>&1").c_str()); }
};

// Monospace into a queue: the PDF reads back as the source's lines on its
// two pages, from cups-pdf's folder (its server must run as root) and, for
// every user, from the test's own listener behind the default queue.
TEST(HostPrintJobs, AMonospaceJobReadsBackFromItsPdf) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    const std::vector<std::string>& lines = kTwoPages;
    const std::string file = WriteTwoPageJob();
    RestoreDefaultQueue restore;
    for (bool cupsPdf : {true, false}) {
        SCOPED_TRACE(cupsPdf ? "cups-pdf" : "the test's listener");
        if (cupsPdf && !tvtest::PrivateCupsd::PdfAvailable()) continue;  // needs a server run as root
        if (cupsPdf) ASSERT_TRUE(hptest::Cupsd()->AddPdfQueue("hppdf", true));
        else std::system(("lpadmin -d "s + hptest::kRawQueue + " >/dev/null 2>&1").c_str());
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs <" + file + "\nresponse\neoj\n", {"--once", "--port", FreeDialogPort()}));
        tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
        StartPrinter(host, program, "1 0 1");
        WaitResponse(host);
        int pages = 0;
        std::vector<std::string> read;
        if (!cupsPdf) {
            std::string pdf;
            ASSERT_TRUE(hptest::Listener().Next(pdf, 30000)) << host.LogPath();
            const std::string path = tvtest::DriveC() + "/HP/LISTENED.PDF";
            std::ofstream(path, std::ios::binary) << pdf;
            read = PdfLines(path, &pages);
        } else {
            // cups-pdf's folder is shared with every other test printing to
            // it, and a file may be found while it is still being written:
            // the job's PDF is the one that reads back as its lines, looked
            // for until it does.
            std::string pdf;
            ASSERT_TRUE(hptest::Cupsd()->PdfOutput("Printer", pdf));
            read = PdfLines(pdf, &pages);
            for (int i = 0; i < 75 && read != lines; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const char* home = std::getenv("HOME");
                for (const std::string& folder : {std::string("/var/spool/cups-pdf"), std::string(home ? home : "/") + "/PDF"}) {
                    std::error_code ec;
                    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
                         !ec && it != std::filesystem::recursive_directory_iterator() && read != lines; it.increment(ec)) {
                        const std::string name = it->path().filename().string();
                        if (name.find("Printer") == std::string::npos || it->path().extension() != ".pdf") continue;
                        read = PdfLines(it->path().string(), &pages);
                    }
                }
            }
        }
        EXPECT_EQ(read, lines);
        EXPECT_EQ(pages, 2);
    }
}

// ---- what a new user meets ----

// An environment variable for the programs started meanwhile.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }
    const char* name_;
    std::string old_;
    bool had_ = false;
};

HWND WaitTopTitled(tvtest::ProgramProcess& program, const std::string& title, int ms = 20000) {
    for (int waited = 0; waited < ms; waited += 20) {
        for (const auto& w : program.Remote().ListWindows())
            if ((!w.parent || w.className == "#32770") && w.visible && w.title == title) return w.hwnd;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return nullptr;
}

HWND ChildOf(tvtest::ProgramProcess& program, HWND parent, const std::string& className, const std::string& title = "") {
    for (const auto& w : program.Remote().ListWindows())
        if (w.parent == parent && w.className == className && (title.empty() || w.title == title)) return w.hwnd;
    return nullptr;
}

std::string TextOf(tvtest::ProgramProcess& program, HWND window) {
    for (const auto& w : program.Remote().ListWindows())
        if (w.hwnd == window) return w.title;
    return "";
}

// With no print server to reach, or one without a queue, the compulsory
// set-up comes up; a printer set up meanwhile is listed when its list is
// opened, and choosing it goes on to the main window.
TEST(HostPrintFirstStart, TheCompulsorySetUpComesUpAndAChosenPrinterGoesOn) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    for (bool serverRuns : {false, true}) {
        SCOPED_TRACE(serverRuns ? "a server without queues" : "no server");
        const std::string dir = tvtest::SandboxDir() + (serverRuns ? "/emptycups" : "/nocups");
        std::filesystem::create_directories(dir);
        const std::string socket = dir + "/cups.sock";
        std::filesystem::remove(socket);
        tvtest::PrivateCupsd empty;
        std::string server = socket;
        {
            ScopedEnv keep("CUPS_SERVER", std::getenv("CUPS_SERVER"));
            if (serverRuns) {
                ASSERT_TRUE(empty.Start());
                server = std::getenv("CUPS_SERVER");
            }
        }
        tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
        {
            ScopedEnv env("CUPS_SERVER", server);
            ASSERT_TRUE(program.Start({}));
        }
        HWND setup = WaitTopTitled(program, "You Must Set Up Printer Now!!!");
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(program.Remote().FindWindow("hostprint_WINDOW"), nullptr);
        // A printer is set up while the dialog waits.
        if (serverRuns) {
            ScopedEnv env("CUPS_SERVER", server);
            ASSERT_TRUE(empty.AddRawQueue("hplate", hptest::Listener().Port(), true));
        } else {
            std::filesystem::create_symlink(hptest::Cupsd()->Dir() + "/cups.sock", socket);
        }
        ASSERT_TRUE(program.Remote().WaitIdle());
        HWND list = ChildOf(program, setup, "ComboBox");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(program.Remote().Click(list));
        ASSERT_TRUE(program.Remote().KeyPress(VK_RETURN));
        ASSERT_TRUE(program.Remote().WaitIdle());
        EXPECT_EQ(TextOf(program, list), serverRuns ? "hplate" : hptest::kRawQueue);
        HWND ok = ChildOf(program, setup, "Button", "OK");
        ASSERT_NE(ok, nullptr);
        if (WaitTopTitled(program, "You Must Set Up Printer Now!!!", 200)) {
            ASSERT_TRUE(program.Remote().Click(ok));
        }
        // The set-up is gone, and the driver talks to the program through
        // the main window now.
        HWND main = nullptr;
        for (int i = 0; i < 500 && !main; ++i) {
            HWND shown = program.Remote().WaitForMainWindow(100);
            if (shown && shown != setup) main = shown;
            else std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(TextOf(program, main), "3270 Printer - Untitled");
        EXPECT_NE(program.Remote().FindWindow("hostprint_WINDOW"), nullptr);
    }
}

// The PDF a job made, read back as its lines once it is whole.
std::vector<std::string> WaitPdfLines(const std::string& path, int* pages) {
    for (int i = 0; i < 150; ++i) {
        std::string pdf = tvtest::ReadHostFile(path);
        if (pdf.find("%%EOF") != std::string::npos) return PdfLines(path, pages);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    *pages = 0;
    return {};
}

// Print to a file, as a queue whose device is a file asks for it and as
// "Print to File..." sets it: the file named holds the job's two pages, and
// the host hears that they printed.
TEST(HostPrintJobs, AJobIntoAFileNamedByTheUserKeepsItsPages) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    const std::vector<std::string>& lines = kTwoPages;
    const std::string jobFile = WriteTwoPageJob();
    ASSERT_TRUE(hptest::Cupsd()->AddFileQueue("hpfileq", hptest::Cupsd()->Dir() + "/fileq.out"));
    RestoreDefaultQueue restore;
    for (bool fileQueue : {true, false}) {
        SCOPED_TRACE(fileQueue ? "a file: queue" : "Print to File");
        std::system(("lpadmin -d "s + (fileQueue ? "hpfileq" : hptest::kRawQueue) + " >/dev/null 2>&1").c_str());
        const std::string name = fileQueue ? "QUEUE.LST" : "CMD.LST";
        const std::string out = tvtest::DriveC() + "/HP/" + name;
        std::filesystem::remove(out);
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs <" + jobFile + "\nresponse\neoj\n", {"--once", "--port", FreeDialogPort()}));
        tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
        HWND dialog = OpenPrinter(host, program, "1 0 1");
        ASSERT_NE(dialog, nullptr);
        if (!fileQueue) {
            ASSERT_TRUE(PostMessageA(dialog, WM_COMMAND, CMD_PRINT_TO_FILE, 0));
            ASSERT_NE(WaitTopTitled(program, "Open File to Print to..."), nullptr);
            ASSERT_TRUE(program.Remote().WaitIdle());
            ASSERT_TRUE(program.Remote().Type("C:\\HP\\" + name));
            ASSERT_TRUE(program.Remote().KeyPress(VK_RETURN));
            ASSERT_TRUE(program.Remote().WaitIdle());
        }
        Connect(program, dialog);
        if (fileQueue) {
            ASSERT_NE(WaitTopTitled(program, "Print To File"), nullptr) << host.LogPath();
            ASSERT_TRUE(program.Remote().WaitIdle());
            ASSERT_TRUE(program.Remote().Type("C:\\HP\\" + name));
            ASSERT_TRUE(program.Remote().KeyPress(VK_RETURN));
        }
        WaitResponse(host);
        int pages = 0;
        EXPECT_EQ(WaitPdfLines(out, &pages), lines);
        EXPECT_EQ(pages, 2);
    }
}

}  // namespace

namespace {

std::string ControlTextIn(tvtest::ProgramProcess& program, const std::string& text) {
    for (const auto& w : program.Remote().ListWindows())
        if (w.parent && w.title == text) return w.title;
    return "";
}

// Sess.Total right after a two-page job, in either view: the job's last page
// goes out at its end, after the buffer that held it was formatted.
TEST(HostPrintJobs, TheCountOfPagesIsRightAfterEachJob) {
    if (!hptest::Cupsd()) GTEST_SKIP() << "cupsd is not installed";
    const std::string job = Ebcdic("Seite eins") + "\x15\x0C" + Ebcdic("Seite zwei") + "\x15";
    const std::string file = tvtest::DriveC() + "/job2.scs";
    std::ofstream(file, std::ios::binary) << job;
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced view" : "base view");
        hosttest::TnHost host;
        ASSERT_TRUE(host.Start(TNHOST, "3287", "bind\nscs <" + file + "\nresponse\neoj\n",
                               {"--once", "--port", FreeDialogPort()}));
        tvtest::ProgramProcess program(InstallProgram() + "/hostprint");
        HWND dialog = OpenPrinter(host, program, "0 0 0", advanced ? "OnlineInfo=Yes\n" : "OnlineInfo=No\n");
        ASSERT_NE(dialog, nullptr);
        Connect(program, dialog);
        std::string printed;
        ASSERT_TRUE(hptest::Listener().Next(printed, 30000)) << host.LogPath();
        for (int i = 0; i < 250 && ControlTextIn(program, "2 pages printed").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ControlTextIn(program, "2 pages printed"), "2 pages printed");
        if (std::getenv("HP_PANEL_PNG")) program.Remote().Png(dialog, std::getenv("HP_PANEL_PNG"), false);
    }
}

}  // namespace
