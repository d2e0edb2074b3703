/*
 * Drives log windows from start to destruction and compares three outputs: the text in the view,
 * the file on the sandbox's C drive and the notifications the parent receives. Info builds the
 * start record, View and HostFile read the text back, and Codes filters the messages the base
 * fixture recorded. Modal dialogs are answered by a callback queued with drive.Later before the
 * call that opens them, since that call returns only once the dialog is closed. The printing tests
 * that need a print server skip themselves without one, and the LogProfile tests cover the stored
 * options without any window.
 */
#include "../logwindow.h"
#include "../pdfpages.h"
#include "control_fixture.h"

#include <platform/testing/cupsd.h>
#include <tvtest/sandbox.h>

#include <fstream>
#include <sys/stat.h>

#include <regex>

namespace {

// Arrives in the low word of the notifications, which is how Codes tells them from other
// WM_COMMAND messages.
constexpr UINT kCommand = 4711;

class LogWindow : public ControlTest {
protected:
    HINSTANCE self = GetModuleHandleA(nullptr);

    // An empty file name also switches logging to a file off. The zeroed record and the copy of
    // one byte less than the field keep the name terminated even when it is cut.
    TVLogStartInfo Info(const char* file = "", bool keepOpen = false, DWORD flags = 0) {
        TVLogStartInfo info{};
        info.module = static_cast<uint32_t>(reinterpret_cast<UINT_PTR>(self));
        info.titleId = 103;
        info.commandId = kCommand;
        info.keepOpen = keepOpen;
        info.options.logToWindow = 1;
        info.options.logToFile = file[0] != 0;
        std::strncpy(info.options.fileName, file, sizeof info.options.fileName - 1);
        info.flags = flags;
        return info;
    }
    // Reserves one character more than the length for the terminator GetWindowTextA writes, then
    // shrinks to the count it returns, so the result can be compared with plain strings.
    static std::string View(HWND log) {
        HWND view = GetDlgItem(log, IDC_LOG_VIEW);
        std::string text(static_cast<size_t>(GetWindowTextLengthA(view)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(view, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    static std::string HostFile(const char* name) { return tvtest::ReadHostFile(tvtest::DriveC() + "/" + name); }
    // Returns the notification codes in order of arrival. Posted ones are in the list only after
    // the message queue has run, so tests call drive.Idle before they look for those.
    std::vector<WORD> Codes() const {
        std::vector<WORD> out;
        for (const Notification& n : log)
            if (n.msg == WM_COMMAND && LOWORD(n.wParam) == kCommand) out.push_back(HIWORD(n.wParam));
        return out;
    }
};

}  // namespace

TEST_F(LogWindow, CreatedRunningWithItsCaptionAndButtons) {
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(platform::testing::WindowText(log), "Log - Trace");
    EXPECT_EQ(platform::testing::WindowText(GetDlgItem(log, IDC_LOG_STARTSTOP)), "S&top");
    // A new window has no text to clear, save, print or copy, and TVLogCreate enables no options.
    for (int id : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT, IDC_LOG_COPY, IDC_LOG_OPTIONS})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, id))) << id;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(log, IDC_LOG_HELP))) << "no help file";
    TVLogOptions options{};
    ASSERT_TRUE(TVLogGetOption(log, &options));
    EXPECT_EQ(options.logToWindow, 1);
    EXPECT_EQ(options.logToFile, 0);

    // A handle that is no window is refused as parent, and so is a null module.
    EXPECT_EQ(TVLogCreate(reinterpret_cast<HWND>(0x4444), self, 103, kCommand), nullptr);
    EXPECT_EQ(TVLogCreate(parent, nullptr, 103, kCommand), nullptr);
    EXPECT_EQ(TVLogWrite(parent, "x", nullptr), 0) << "not a log window";
}

TEST_F(LogWindow, LineFormsInTheViewAndTheFile) {
    const TVLogStartInfo info = Info("C:\\lines.log");
    HWND log = TVLogStart(parent, &info);
    ASSERT_NE(log, nullptr);
    char stamp[40];
    // The stamp is taken once and written as part of the line, so the comparison does not depend
    // on the clock.
    TVLogGetDT_TM(stamp, sizeof stamp);
    const std::string line = std::string("; [") + stamp + "] connected";
    TVLogWrite(log, line.c_str(), nullptr);
    TVLogWrite(log, "abc\r\n", nullptr);
    TVLogWrite(log, "first", "second");
    // The three forms: a line gets its line end, a line that already has one gets no second, and
    // two pieces are joined by a space.
    const std::string expected = line + "\r\nabc\r\nfirst second\r\n";
    EXPECT_EQ(View(log), expected);
    EXPECT_EQ(HostFile("lines.log"), expected);
    for (int id : {IDC_LOG_CLEAR, IDC_LOG_SAVE, IDC_LOG_PRINT}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(log, id)));

    // The same button stops and starts. While stopped, text is dropped from both the view and the
    // file, not kept for later.
    SendMessageA(log, WM_COMMAND, IDC_LOG_STARTSTOP, 0);
    EXPECT_EQ(platform::testing::WindowText(GetDlgItem(log, IDC_LOG_STARTSTOP)), "S&tart");
    TVLogWrite(log, "while stopped", nullptr);
    EXPECT_EQ(View(log), expected);
    EXPECT_EQ(HostFile("lines.log"), expected);
    EXPECT_TRUE(Codes().empty()) << "no flags, no start and stop notifications";
}

// A trace holds everything the session carried: the log file and a saved
// view are made for their owner alone.
TEST_F(LogWindow, TheFilesItMakesAreTheirOwnersAlone) {
    const TVLogStartInfo info = Info("C:\\trace.log");
    HWND log = TVLogStart(parent, &info);
    ASSERT_NE(log, nullptr);
    TVLogWrite(log, "a line", nullptr);
    ASSERT_TRUE(CORE_LogSaveView(log, "C:\\view.txt"));
    for (const char* name : {"trace.log", "view.txt"}) {
        struct stat st{};
        ASSERT_EQ(::stat((tvtest::DriveC() + "/" + name).c_str(), &st), 0) << name;
        // The mask leaves the permission bits. A plain create under the usual umask of 022 would
        // give 0644 and fail here.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(LogWindow, DateAndTimeTexts) {
    char stamp[40];
    TVLogGetDT_TM(stamp, sizeof stamp);
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d (am|pm))"))) << stamp;
    char small[20] = "junk";
    // The text is 10 characters of date, 8 of time, 2 for am or pm and 2 spaces, so it needs 23
    // bytes. With 20 the buffer must come back empty, not cut off.
    TVLogGetDT_TM(small, sizeof small);
    EXPECT_STREQ(small, "") << "22 characters do not fit into 20";

    HWND log = TVLogCreate(parent, self, 103, kCommand);
    TVLogWriteDT_TM(log);
    // This form differs from TVLogGetDT_TM: it has labels, a two-digit year and three spaces
    // before the line end.
    EXPECT_TRUE(std::regex_match(View(log),
                                 std::regex(R"(-Date: \d\d-\d\d-\d\d Time: \d\d:\d\d:\d\d (am|pm)   \r\n)")))
        << View(log);
}

TEST_F(LogWindow, TheViewDropsItsOldestTextPast32000Characters) {
    const TVLogStartInfo info = Info("C:\\long.log");
    HWND log = TVLogStart(parent, &info);
    const std::string line(98, 'x');
    std::string all;
    for (int i = 0; i < 330; ++i) {
        // The leading digit makes neighbouring lines differ, so a cut at the wrong line would
        // show. With its line end a line has exactly 100 characters.
        const std::string numbered = std::to_string(i % 10) + line.substr(1);
        TVLogWrite(log, numbered.c_str(), nullptr);
        all += numbered + "\r\n";
    }
    // 320 lines of 100 make 32000; the next piece drops the first 4096.
    const std::string view = View(log);
    // 330 lines make 33000 characters, and one cut leaves 28904. The cut goes by characters, not
    // lines: 4096 is 40 lines and 96 characters, so the view now starts inside a line. After the
    // cut the last ten lines fit without another.
    EXPECT_EQ(view.size(), all.size() - 4096);
    // A comparison inside EXPECT_TRUE keeps a failure from printing both long texts.
    EXPECT_TRUE(view == all.substr(4096)) << "the view is the text less its first 4096 characters";
    EXPECT_TRUE(HostFile("long.log") == all) << "the file keeps everything";
}

TEST_F(LogWindow, KeepOpenModeBuffersUpTo1024Characters) {
    const TVLogStartInfo info = Info("C:\\kept.log", true);
    HWND log = TVLogStart(parent, &info);
    const std::string line(48, 'k');  // 50 with its line end
    std::string all;
    for (int i = 0; i < 30; ++i) {
        TVLogWrite(log, line.c_str(), nullptr);
        all += line + "\r\n";
        const size_t filed = HostFile("kept.log").size();
        // Whatever is not in the file yet must fit the buffer. 20 lines make 1000 characters and a
        // 21st would make 1050, so the 30 lines force at least one write.
        EXPECT_LE(all.size() - filed, 1024u);
        EXPECT_EQ(filed % 50, 0u) << "whole pieces only";
    }
    EXPECT_LT(HostFile("kept.log").size(), all.size()) << "the rest waits in the buffer";
    // Longer than the whole buffer, so it cannot simply be held back; it must still land after the
    // lines that are waiting.
    const std::string big(1500, 'B');
    TVLogWrite(log, big.c_str(), nullptr);
    all += big + "\r\n";
    // The complete file can be compared only after this, because keep-open mode may hold text back
    // until the window closes.
    TVLogDestroy(log);
    EXPECT_EQ(HostFile("kept.log"), all) << "flushed when the window closes";
}

TEST_F(LogWindow, ASecondLoggerOfTheSameFileIsRefused) {
    // Keep-open mode matters here: the first window holds the file for as long as it lives.
    const TVLogStartInfo info = Info("C:\\shared.log", true);
    HWND first = TVLogStart(parent, &info);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(drive.MessageBoxes().empty());
    HWND second = TVLogStart(parent, &info);
    // The refusal concerns the file alone; the second window is still created and works as a view.
    ASSERT_NE(second, nullptr);
    const auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can't open log file: C:\\shared.log.");
    EXPECT_EQ(boxes[0].caption, "Log - Trace");
    TVLogWrite(first, "one", nullptr);
    TVLogWrite(second, "two", nullptr);
    EXPECT_EQ(View(second), "two\r\n") << "the text still reaches the view";
    TVLogDestroy(second);
    TVLogDestroy(first);
    // Read after both windows are gone, since the first may still have buffered its line. The
    // second window's text must not be in it.
    EXPECT_EQ(HostFile("shared.log"), "one\r\n");
}

TEST_F(LogWindow, LogToFileOffWritesNothing) {
    TVLogStartInfo info = Info("C:\\off.log");
    // The name stays in the record, which shows that the switch decides and not the name.
    info.options.logToFile = 0;
    HWND log = TVLogStart(parent, &info);
    TVLogWrite(log, "nothing", nullptr);
    EXPECT_EQ(View(log), "nothing\r\n");
    EXPECT_FALSE(tvtest::ReadHostFile(tvtest::DriveC() + "/off.log").size());
}

TEST_F(LogWindow, StartAndStopAreToldOnlyWithFlagsAndDestructionAlways) {
    // Any notification of start and stop depends on the flags field, and TVLOG_HIDDEN makes it
    // nonzero. The window then also starts invisible.
    const TVLogStartInfo info = Info("", false, TVLOG_HIDDEN);
    HWND log = TVLogStart(parent, &info);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(IsWindowVisible(log));
    SendMessageA(log, WM_COMMAND, IDC_LOG_STARTSTOP, 0);
    SendMessageA(log, WM_COMMAND, IDC_LOG_STARTSTOP, 0);
    // Read without drive.Idle, so both codes must have arrived when SendMessageA returns. The
    // first start, made by TVLogStart itself, is not among them.
    EXPECT_EQ(Codes(), (std::vector<WORD>{TVLOGN_STOPPED, TVLOGN_STARTED}));
    SendMessageA(log, WM_COMMAND, IDC_LOG_CLOSE, 0);
    EXPECT_FALSE(IsWindow(log));
    // The last notification is posted and reaches the parent only when the queue runs.
    drive.Idle();
    EXPECT_EQ(Codes().back(), TVLOGN_DESTROYED) << "posted";
}

TEST_F(LogWindow, SaveWritesTheViewAndClearEmptiesIt) {
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    TVLogWrite(log, "saved line", nullptr);
    ASSERT_TRUE(CORE_LogSaveView(log, "C:\\saved.txt"));
    EXPECT_EQ(HostFile("saved.txt"), "saved line\r\n");
    // Saving turns off Save and Print, as the view holds nothing new; the text itself stays until
    // it is cleared.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_SAVE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_PRINT)));
    EXPECT_FALSE(CORE_LogSaveView(log, "C:\\no\\such\\folder\\x.txt"));
    SendMessageA(log, WM_COMMAND, IDC_LOG_CLEAR, 0);
    EXPECT_EQ(View(log), "");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_CLEAR)));
}

TEST(LogProfile, NamesFollowTheConfigurationFile) {
    struct Case {
        const char* given;
        const char* used;
    };
    // An extension that begins with .cfg in either case is replaced together with what follows it,
    // and a name without one gets .LOG added. A dot in a folder name does not count as an
    // extension, and another extension such as .INI leaves the name as it is.
    const Case cases[] = {{"C:\\TV\\TELNET.CFG", "C:\\TV\\TELNET.LOG"}, {"C:\\TV\\telnet.cfgx", "C:\\TV\\telnet.LOG"},
                          {"C:\\TV\\TELNET", "C:\\TV\\TELNET.LOG"},     {"C:\\TV.D\\TELNET", "C:\\TV.D\\TELNET.LOG"},
                          {"C:\\TV\\TELNET.INI", "C:\\TV\\TELNET.INI"}};
    for (const Case& c : cases) EXPECT_EQ(CORE_LogProfileName(c.given), c.used) << c.given;
}

TEST(LogProfile, OptionsRoundTrip) {
    TVLogOptions written{};
    written.logToWindow = 0;
    written.logToFile = 1;
    std::strcpy(written.fileName, "C:\\LOGS\\Session.log");
    const int32_t flags[7] = {1, 0, 1, 1, 0, 0, 1};
    std::memcpy(written.options, flags, sizeof flags);
    // The last argument gives the direction: FALSE writes the record to the profile, TRUE fills it
    // from there.
    ASSERT_TRUE(TVLogPrivateProfile("C:\\telnet.cfg", &written, FALSE));
    const std::string stored = tvtest::ReadHostFile(tvtest::DriveC() + "/telnet.LOG");
    EXPECT_NE(stored.find("Log Options=1,0,1,1,0,0,1"), std::string::npos) << stored;

    TVLogOptions read{};
    // Asked for in capitals although it was written in small letters: file names on the drive do
    // not depend on case.
    ASSERT_TRUE(TVLogPrivateProfile("C:\\TELNET.CFG", &read, TRUE));
    EXPECT_EQ(read.logToWindow, 0);
    EXPECT_EQ(read.logToFile, 1);
    EXPECT_STREQ(read.fileName, "C:\\LOGS\\Session.log");
    EXPECT_EQ(std::memcmp(read.options, flags, sizeof flags), 0);

    WritePrivateProfileStringA("LOG", "Log Options", "1,1,1", "C:\\short.LOG");
    // The record still holds the values of the first read, with logToWindow 0 and the seventh
    // option 1. The checks below therefore show that missing entries are reset to defaults and not
    // left alone.
    ASSERT_TRUE(TVLogPrivateProfile("C:\\short.cfg", &read, TRUE));
    const int32_t three[7] = {1, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(read.options, three, sizeof three), 0);
    EXPECT_EQ(read.logToWindow, 1) << "default";

    // Reading with an empty name succeeds and gives the defaults, while writing with one fails.
    ASSERT_TRUE(TVLogPrivateProfile("", &read, TRUE));
    EXPECT_EQ(read.logToWindow, 1);
    EXPECT_EQ(read.options[0], 0);
    EXPECT_FALSE(TVLogPrivateProfile("", &written, FALSE)) << "an empty name writes nothing";
}

namespace {

// Runs pdftotext with the layout kept and collects what it prints. Its error output is dropped, so
// a failure shows as an empty string, which the caller must check. The path is put between single
// quotes and must not contain one.
std::string PdfText(const std::string& path) {
    const std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST_F(LogWindow, ATwoPagePrintIsNumberedAndEndsWithTheEndMark) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
    // The pages go through the print dialog to a private print server,
    // whose raw queue hands the job's PDF to the test.
    tvtest::JobListener listener;
    // The listener comes first because the queue is set up with its port.
    tvtest::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.Start());
    ASSERT_TRUE(cupsd.AddRawQueue("tvlogprinter", listener.Port(), true));
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    constexpr int kLines = 70;
    // 70 lines are too many for one page and fit on two, which the checks for Page 2 and against
    // Page 3 rely on.
    for (int i = 1; i <= kLines; ++i) TVLogWrite(log, ("line " + std::to_string(i)).c_str(), nullptr);
    std::string caption;
    // Must be queued before the print command, which does not return while the dialog is open.
    drive.Later(10, [&] {
        HWND dialog = GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        caption = platform::testing::WindowText(dialog);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(log, WM_COMMAND, IDC_LOG_PRINT, 0);
    EXPECT_EQ(caption, "Print");
    std::string job;
    ASSERT_TRUE(listener.Next(job)) << "no job reached the queue";
    const std::string path = tvtest::SandboxDir() + "/print.pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // pdftotext opens it.
    std::ofstream(path, std::ios::binary) << job;

    const std::string text = PdfText(path);
    ASSERT_FALSE(text.empty()) << "no readable PDF at " << path;
    const size_t page1 = text.find("Page 1"), page2 = text.find("Page 2"), end = text.find("*** End ***");
    ASSERT_NE(page1, std::string::npos) << text;
    ASSERT_NE(page2, std::string::npos) << text;
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_EQ(text.find("Page 3"), std::string::npos);
    EXPECT_LT(page1, page2);
    // The page number stands at the foot, so on the last page the end mark is found before "Page
    // 2".
    EXPECT_LT(end, page2) << "the end mark comes before the last foot";
    EXPECT_LT(text.find("line " + std::to_string(kLines)), end);
    // Different first and last positions mean that the caption occurs at least twice.
    EXPECT_NE(text.find("Log - Trace"), text.rfind("Log - Trace")) << "every page is headed by the caption";
    const size_t wrapped = text.find("line 1\n");
    EXPECT_NE(wrapped, std::string::npos);
}

TEST_F(LogWindow, ACancelledPrintDialogPrintsAndShowsNothing) {
    if (!tvtest::PrivateCupsd::Available()) GTEST_SKIP() << "cupsd is not installed";
    tvtest::JobListener listener;
    tvtest::PrivateCupsd cupsd;
    ASSERT_TRUE(cupsd.Start());
    ASSERT_TRUE(cupsd.AddRawQueue("tvlogprinter", listener.Port(), true));
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    TVLogWrite(log, "line", nullptr);
    drive.Later(10, [&] { SendMessageA(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
    // Called directly, so that the return value for a cancelled dialog can be checked.
    EXPECT_EQ(CORE_LogPrintToPrinter(log), 0);
    EXPECT_TRUE(drive.MessageBoxes().empty());
    std::string job;
    // No job is expected, so the wait gets a short limit instead of the default.
    EXPECT_FALSE(listener.Next(job, 500));
}

TEST_F(LogWindow, LongLinesAreWrappedAtWords) {
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    TVLogWrite(log, words.c_str(), nullptr);
    // Collects the pages in memory, so the wrapping can be checked without a printer.
    PdfTextPages pages;
    EXPECT_EQ(CORE_LogPrint(log, pages), 1);
    const std::string document = pages.Document();
    EXPECT_NE(document.find("(word0 word1"), std::string::npos);
    // "word0" to "word13" with the spaces between them take 87 columns, and " word14" would make
    // 94, more than 90. In the PDF a piece of text stands in parentheses before Tj, so the closing
    // one marks the end of the line.
    EXPECT_NE(document.find("word13) Tj"), std::string::npos) << "90 columns end after a whole word";
    EXPECT_NE(document.find("(word14 "), std::string::npos) << "the second line starts at a word";
}

namespace {

// Finds the dialog by its exact caption, the log window's own caption with " - Option" added; null
// when it is not open.
HWND OptionsDialog() { return FindWindowA(nullptr, "Log - Trace - Option"); }

}  // namespace

TEST_F(LogWindow, OptionsDialogChecksTheNameAndApplies) {
    TVLogStartInfo info = Info("", true);
    info.optionsEnabled = 1;
    info.optionCount = 2;
    // Two labels are given by their string numbers, so the dialog shows two option boxes and hides
    // the third.
    info.optionLabels[0] = 100;
    info.optionLabels[1] = 101;
    info.options.options[1] = 1;
    HWND log = TVLogStart(parent, &info);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_OPTIONS)));

    // An assertion that fails inside the callback leaves only the callback. This flag tells the
    // test itself that the dialog was really reached.
    bool sawDialog = false;
    drive.Later(10, [&] {
        HWND dialog = OptionsDialog();
        ASSERT_NE(dialog, nullptr);
        sawDialog = true;
        EXPECT_EQ(platform::testing::WindowText(GetDlgItem(dialog, IDC_LOGOPT_FIRST)), "Help for pane A");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOGOPT_FIRST + 1), static_cast<UINT>(BST_CHECKED));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_LOGOPT_FIRST + 2)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOGOPT_NAME))) << "log to file is off";
        CheckDlgButton(dialog, IDC_LOGOPT_FILE, BST_CHECKED);
        // CheckDlgButton changes the mark without telling the dialog, so the command a click would
        // send is sent by hand; it is what enables the name field.
        SendMessageA(dialog, WM_COMMAND, IDC_LOGOPT_FILE, 0);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LOGOPT_NAME)));
        // Blanks alone count as an empty name.
        SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, "   ");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(IsWindow(dialog)) << "an empty name keeps the dialog open";
        SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, "C:\\missing\\x.log");
        // The folder does not exist, so the dialog reports it and stays open for the next try.
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        // The blanks around the name are removed before it is used, as the stored name below
        // shows.
        SetDlgItemTextA(dialog, IDC_LOGOPT_NAME, " C:\\Chosen.log ");
        CheckDlgButton(dialog, IDC_LOGOPT_FIRST, BST_CHECKED);
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(log, WM_COMMAND, IDC_LOG_OPTIONS, 0);
    ASSERT_TRUE(sawDialog);
    const auto boxes = drive.MessageBoxes();
    // The two refused names account for both boxes; the third attempt is accepted without one,
    // since no file of that name exists yet.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Log file cannot be empty.");
    EXPECT_EQ(boxes[0].caption, "Log - Trace - Option");
    EXPECT_EQ(boxes[1].text, "Invalid path.");

    TVLogOptions options{};
    TVLogGetOption(log, &options);
    EXPECT_EQ(options.logToFile, 1);
    EXPECT_STREQ(options.fileName, "C:\\Chosen.log") << "the name keeps its case";
    EXPECT_EQ(options.options[0], 1);
    EXPECT_EQ(options.options[1], 1);
    drive.Idle();
    // OK was pressed three times, but only the accepted one is told to the parent.
    EXPECT_EQ(Codes(), (std::vector<WORD>{TVLOGN_OPTIONS}));
    TVLogWrite(log, "to the chosen file", nullptr);
    TVLogDestroy(log);
    EXPECT_EQ(HostFile("Chosen.log"), "to the chosen file\r\n");
}

TEST_F(LogWindow, OptionsFirstCancelledClosesTheWindowUnseen) {
    TVLogStartInfo info = Info("", false, TVLOG_OPTIONS_FIRST);
    bool sawDialog = false;
    drive.Later(10, [&] {
        HWND dialog = FindWindowA(nullptr, "Log - Trace");
        ASSERT_NE(dialog, nullptr);
        // The dialog has the same caption as the log window, so the visibility check makes sure
        // that the window found is not the hidden one.
        if (IsWindowVisible(dialog)) {
            sawDialog = true;
            EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, IDC_LOGOPT_GROUP))) << "no options, no group";
            SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        }
    });
    // Returns only after the dialog is cancelled. The handle is still valid then, and the window
    // goes away once the queue runs.
    HWND log = TVLogStart(parent, &info);
    ASSERT_TRUE(sawDialog);
    ASSERT_NE(log, nullptr);
    EXPECT_FALSE(IsWindowVisible(log));
    drive.Idle();
    EXPECT_FALSE(IsWindow(log));
    // The flags would allow start and stop notifications, but a cancelled start sends neither.
    EXPECT_EQ(Codes(), (std::vector<WORD>{TVLOGN_DESTROYED}));
}

TEST_F(LogWindow, SaveButtonAsksForANameAndWritesExactlyTheView) {
    HWND log = TVLogCreate(parent, self, 103, kCommand);
    TVLogWrite(log, "first line", nullptr);
    TVLogWrite(log, "second", "part");
    std::string title, proposed;
    drive.Later(10, [&] {
        HWND dialog = GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        title = platform::testing::WindowText(dialog);
        // edt1 is the file name field of the common dialog. The name is given without an extension
        // to show which one is added.
        SetDlgItemTextA(dialog, edt1, "C:\\Saved");
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(log, WM_COMMAND, IDC_LOG_SAVE, 0);
    EXPECT_EQ(title, "Log - Save");
    EXPECT_EQ(HostFile("Saved.LOG"), View(log)) << "the default extension is LOG";
    EXPECT_EQ(View(log), "first line\r\nsecond part\r\n");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_SAVE)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_PRINT)));

    // New text turns Save on again after the first save had turned it off.
    TVLogWrite(log, "third", nullptr);
    drive.Later(10, [&] {
        HWND dialog = GetActiveWindow();
        ASSERT_NE(dialog, nullptr);
        proposed = platform::testing::WindowText(GetDlgItem(dialog, edt1));
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageA(log, WM_COMMAND, IDC_LOG_SAVE, 0);
    EXPECT_EQ(proposed, "Saved.LOG") << "the last Save name is proposed";
    EXPECT_EQ(HostFile("Saved.LOG"), "first line\r\nsecond part\r\n") << "a cancel writes nothing";
    // After a cancel the third line is still unsaved, so the button stays enabled.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(log, IDC_LOG_SAVE)));
    EXPECT_TRUE(drive.MessageBoxes().empty());
}

TEST_F(LogWindow, LogFileButtonChoosesAnExistingFileWithoutAskingAndKeepsItsCase) {
    CreateDirectoryA("C:\\logs", nullptr);
    tvtest::WriteHostFile(tvtest::DriveC() + "/logs/Existing.log", "old\r\n");
    TVLogStartInfo info = Info("", true);
    info.optionsEnabled = 1;
    HWND log = TVLogStart(parent, &info);
    std::string title, proposed, chosen;
    // A start value that cannot come from the test, so the check for 0 fails if the callback never
    // gets that far.
    size_t boxesAfterChoice = 99;
    drive.Later(10, [&] {
        HWND options = OptionsDialog();
        ASSERT_NE(options, nullptr);
        CheckDlgButton(options, IDC_LOGOPT_FILE, BST_CHECKED);
        SendMessageA(options, WM_COMMAND, IDC_LOGOPT_FILE, 0);
        SetDlgItemTextA(options, IDC_LOGOPT_NAME, "C:\\logs\\start.log");
        // Queued from inside the first callback, because the file dialog opens on top of the
        // options dialog and blocks the browse command in the same way.
        drive.Later(10, [&] {
            HWND dialog = GetActiveWindow();
            ASSERT_NE(dialog, nullptr);
            title = platform::testing::WindowText(dialog);
            proposed = platform::testing::WindowText(GetDlgItem(dialog, edt1));
            // Given without a folder: the dialog must have started in the folder of the current
            // name, C:\\logs, for the full path below to come out.
            SetDlgItemTextA(dialog, edt1, "Existing.log");
            SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        });
        SendMessageA(options, WM_COMMAND, IDC_LOGOPT_BROWSE, 0);
        chosen = platform::testing::WindowText(GetDlgItem(options, IDC_LOGOPT_NAME));
        // Counted before OK is pressed, to separate the file dialog, which asks nothing, from the
        // options dialog, which then announces the append.
        boxesAfterChoice = drive.MessageBoxes().size();
        SendMessageA(options, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(log, WM_COMMAND, IDC_LOG_OPTIONS, 0);
    EXPECT_EQ(title, "Log File");
    EXPECT_EQ(proposed, "start.log") << "the current name is the start";
    EXPECT_EQ(chosen, "C:\\logs\\Existing.log");
    EXPECT_EQ(boxesAfterChoice, 0u) << "no question about replacing a file that is appended to";
    const auto boxes = drive.MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Log file already exists.  New log will be appended to it.");

    TVLogOptions options{};
    TVLogGetOption(log, &options);
    EXPECT_STREQ(options.fileName, "C:\\logs\\Existing.log");
    TVLogWrite(log, "new", nullptr);
    TVLogDestroy(log);
    // The old content stays in front, and the new line is there because destroying the window has
    // written the buffer out.
    EXPECT_EQ(tvtest::ReadHostFile(tvtest::DriveC() + "/logs/Existing.log"), "old\r\nnew\r\n");
}
