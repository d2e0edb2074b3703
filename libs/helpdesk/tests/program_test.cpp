// helpdesk-wizard as a process of its own, headless, typed into across
// processes: Finish leaves a private report with the typed values, the
// machine's facts and copies of the attachments, without their secrets.
#include <gtest/gtest.h>
#include <helpdesk/helpdesk.h>
#include <platform/hostinfo.h>
#include <platform/win32.h>
#include <tvtest/program.h>
#include <tvtest/sandbox.h>
#include <tvtest/xvfb.h>

#include <sys/stat.h>

namespace {

// Two values here are secret: the one under the Password key and the sixth comma field of the work
// line. The plain line has two fields, so it must come through whole. The line ends are CR LF,
// which the copy has to keep.
const char* const kTelnetCfg =
    "[TELNET]\r\nTerminal=VT220\r\nPassword=s3cret-one\r\nLogin=ann\r\n"
    "[Hosts]\r\nwork=work.example,23,VT220,ann,Password:,hunter2,,C:\\SCRIPTS\\IN.SCR\r\n"
    "plain=plain.example,23\r\n";
// Differs from kTelnetCfg in the two secret places alone, so a change to one text has to be made
// in the other as well.
const char* const kTelnetCfgRedacted =
    "[TELNET]\r\nTerminal=VT220\r\nPassword=<removed>\r\nLogin=ann\r\n"
    "[Hosts]\r\nwork=work.example,23,VT220,ann,Password:,<removed>,,C:\\SCRIPTS\\IN.SCR\r\n"
    "plain=plain.example,23\r\n";
const char* const kHostCfg = "[Session]\nSAA User=ANN\nSAA Password=tn3270-secret\n";
// The key Admin does not hold the word password, so the value can be recognised only by its
// "$argon2" start. Its parameter part holds commas, and the removal must not stop at them.
const char* const kMenu = "[Menu]\nAdmin=$argon2id$v=19$m=65536,t=3,p=4$c2FsdHNhbHQ$aGFzaGhhc2hoYXNo\nHelp=help.txt\n";

// Strips the trailing newlines of the command's output, so that the result can be set inside an
// expected report line that brings its own "\n".
std::string Tool(const std::string& command) {
    std::string s = tvtest::CommandOutput(command);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// A definition with a mandatory page to type into, attachments that hold
// secrets, and the machine's facts.
std::string WriteDefinition() {
    // The files are written by host path, yet attached below as C:\TARVIC\..., the same place seen
    // through the C: drive.
    tvtest::WriteHostFile(tvtest::DriveC() + "/TARVIC/TELNET.CFG", kTelnetCfg);
    tvtest::WriteHostFile(tvtest::DriveC() + "/TARVIC/HOST.CFG", kHostCfg);
    tvtest::WriteHostFile(tvtest::DriveC() + "/TARVIC/ADMIN.MNU", kMenu);
    HKEY key = nullptr;
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void
    // and this one returns the path.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Tarvic\\Secrets", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // The size counts the terminating null: "reg-secret" is 10 characters and so 11 bytes, "blue"
    // below is 4 and so 5.
    RegSetValueExA(key, "Password", 0, REG_SZ, reinterpret_cast<const BYTE*>("reg-secret"), 11);
    RegSetValueExA(key, "Colour", 0, REG_SZ, reinterpret_cast<const BYTE*>("blue"), 5);
    RegCloseKey(key);

    CWizard wizard;
    CPageDataInfo problem;
    // This page goes in first and is the one the sheet opens on, so the tests find its caption as
    // the window title and type into its field. Page and field are both mandatory, which the
    // empty-field test relies on.
    problem.SetName("Problem");
    problem.SetCaption("Your problem");
    problem.SetMandatory(1);
    CFieldEdit name;
    name.SetName("Name");
    name.SetMandatory(1);
    problem.AddField(&name, -1);
    wizard.GetWizInput()->AddPage(&problem, -1);
    CPageDataAttach files;
    files.SetName("Files");
    files.SetCaption("What goes along");
    // "C:\TARVIC\" is 10 characters, so substr(10) leaves a description such as "TELNET.CFG".
    // Another folder name here would need another offset.
    for (const char* file : {"C:\\TARVIC\\TELNET.CFG", "C:\\TARVIC\\HOST.CFG", "C:\\TARVIC\\ADMIN.MNU"}) {
        CFileAttachment a(&files);
        a.SetName(file);
        // A description names a registry key too: no backslash in it.
        a.SetDescription(std::string(file).substr(10).c_str());
        files.AddFile(&a);
    }
    CKeyAttachment k(&files);
    k.SetName("HKEY_CURRENT_USER\\Software\\Tarvic\\Secrets");
    k.SetDescription("Secrets");
    files.AddRegistryKey(&k);
    wizard.GetWizInput()->AddPage(&files, -1);
    CPageDataPredefined system;
    system.SetName("System Attributes");
    // The first item is the label the report prints, the second selects the fact behind it: type 1
    // has to match `id -un` and type 4 `uname -srvm` in the Finish test.
    for (const auto& [field, type] : std::vector<std::pair<const char*, int>>{{"User", 1}, {"System", 4}, {"Memory", 11}}) {
        CFieldSystem f;
        f.SetName(field);
        f.SetInfoType(type);
        system.AddField(&f, -1);
    }
    wizard.GetWizInput()->AddPage(&system, -1);
    // Saved by its Windows path but returned as a host path, since the program's -f option is
    // given host paths. Callers that register the file convert it again.
    const std::string host = tvtest::SandboxDir() + "/def.ini";
    EXPECT_TRUE(wizard.SaveFile(platform::hostinfo::WindowsPathOf(host).c_str()));
    return host;
}

// Gives the permission bits as octal text, so a failed comparison is readable: a regular file with
// mode 0100600 masked with 0777 gives "600". A path that cannot be examined gives "missing", which
// the cancel test uses to show that nothing was created.
std::string Mode(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return "missing";
    char text[8];
    std::snprintf(text, sizeof text, "%o", st.st_mode & 0777);
    return text;
}

}  // namespace

// Runs the program from start to exit and only then reads the output directory, so the files are
// looked at when nobody writes them any more. Two presses of Enter have to be enough for the three
// pages of the definition.
TEST(HelpdeskWizardProgram, FinishWritesAPrivateReportWithoutSecrets) {
    const std::string def = WriteDefinition();
    const std::string out = tvtest::SandboxDir() + "/tmp/r";
    tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
    ASSERT_TRUE(program.Start({"-f", def, "-m", "2", "-o", out}));
    ASSERT_NE(program.Remote().WaitForMainWindow(), nullptr);
    // The window belongs to another process: without waiting for it to be idle, the typing could
    // arrive before the first field is ready.
    ASSERT_TRUE(program.Remote().WaitIdle());
    // The typing goes to the first field; Enter is Next, then Finish.
    ASSERT_TRUE(program.Remote().Type("Ann Example"));
    ASSERT_TRUE(program.Remote().KeyPress(VK_RETURN));
    ASSERT_TRUE(program.Remote().WaitIdle());
    // The press ends the program: its release may find nobody.
    program.Remote().Key(VK_RETURN, true);
    // Exit code 0 stands for Finish; the other tests expect 1 for a cancelled sheet and 2 for
    // refused arguments.
    ASSERT_EQ(program.WaitExit(), 0);

    // Private means no rights for group and others: 700 on the directory and 600 on the files
    // inside it.
    EXPECT_EQ(Mode(out), "700");
    const std::string report = tvtest::ReadHostFile(out + "/report.txt");
    EXPECT_EQ(Mode(out + "/report.txt"), "600");
    // A page is a bracketed name, with its fields indented by two spaces below it. The search
    // includes the line end, so extra text after the typed name would fail.
    EXPECT_NE(report.find("[Problem]\n  Name = Ann Example\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  User = " + Tool("id -un") + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("  System = " + Tool("uname -srvm") + "\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Files:\n    "), std::string::npos) << report;
    EXPECT_NE(report.find("    TELNET.CFG (C:\\TARVIC\\TELNET.CFG)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Registry Keys:\n    HKEY_CURRENT_USER\\Software\\Tarvic\\Secrets\n"), std::string::npos);

    // Compares the whole copy, not just the password places, so a lost CR or a changed
    // neighbouring field shows up too.
    EXPECT_EQ(tvtest::ReadHostFile(out + "/TELNET.CFG"), kTelnetCfgRedacted);
    EXPECT_EQ(Mode(out + "/TELNET.CFG"), "600");
    EXPECT_EQ(tvtest::ReadHostFile(out + "/HOST.CFG"), "[Session]\nSAA User=ANN\nSAA Password=<removed>\n");
    EXPECT_EQ(tvtest::ReadHostFile(out + "/ADMIN.MNU"), "[Menu]\nAdmin=<removed>\nHelp=help.txt\n");
    // The key is exported as quoted name and value pairs. Colour shows that an ordinary value
    // survives next to the removed one.
    const std::string key = tvtest::ReadHostFile(out + "/Secrets.reg");
    EXPECT_NE(key.find("\"Colour\"=\"blue\""), std::string::npos) << key;
    EXPECT_NE(key.find("\"Password\"=\"<removed>\""), std::string::npos) << key;
    const std::string everything = report + tvtest::ReadHostFile(out + "/TELNET.CFG") +
                                   tvtest::ReadHostFile(out + "/HOST.CFG") + tvtest::ReadHostFile(out + "/ADMIN.MNU") + key;
    // The salt is looked for apart from "$argon2": a removal that ended at the first comma of
    // "m=65536,t=3,p=4" would take the start of the hash away and still leave the salt behind.
    for (const char* secret : {"s3cret-one", "hunter2", "tn3270-secret", "$argon2", "c2FsdHNhbHQ", "reg-secret"})
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
}

TEST(HelpdeskWizardProgram, CancelWritesNothingAndBadArgumentsAreRefused) {
    const std::string def = WriteDefinition();
    const std::string out = tvtest::SandboxDir() + "/tmp/none";
    {
        tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
        ASSERT_TRUE(program.Start({"-f", def, "-o", out}));
        ASSERT_NE(program.Remote().WaitForMainWindow(), nullptr);
        ASSERT_TRUE(program.Remote().WaitIdle());
        // Sends the press without a release, because Escape ends the program and the release might
        // find no window.
        program.Remote().Key(VK_ESCAPE, true);
        EXPECT_EQ(program.WaitExit(), 1);
        // Not even the output directory may be left behind by a cancelled run.
        EXPECT_EQ(Mode(out), "missing");
    }
    // In order: a mode of 3, an -f without its value, -f combined with -a, the option -x, and a
    // definition path that does not exist. No window is awaited, since the program has to exit by
    // itself.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"-m", "3"}, {"-f"}, {"-f", def, "-a", "Telnet"}, {"-x", "1"}, {"-f", "/no/such/def.ini"}}) {
        tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
        ASSERT_TRUE(program.Start(args));
        EXPECT_EQ(program.WaitExit(), 2) << args[0];
    }
}

TEST(HelpdeskWizardProgram, OnTheDesktopTheSheetHasItsSizeAndTakesTyping) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    const std::string def = WriteDefinition();
    const std::string out = tvtest::SandboxDir() + "/tmp/desk";
    // Declared before the program, so it is destroyed after it and the display outlives the window
    // shown on it.
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
    ASSERT_TRUE(program.Start({"-f", def, "-m", "2", "-o", out}, x.Display()));
    HWND sheet = program.Remote().WaitForMainWindow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());
    RECT rect{};
    // Takes the size the program itself reports for the sheet. If the handle is not listed, the
    // rectangle stays empty and the comparison below is made against "0x0".
    for (const auto& w : program.Remote().ListWindows()) {
        if (w.hwnd == sheet) rect = w.rect;
    }
    const std::string id = tvtest::DesktopWindowOf(x.Display(), program.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string env = "DISPLAY=" + x.Display() + " ";
    const std::string geometry = tvtest::CommandOutput(env + "xdotool getwindowgeometry " + id);
    // Width and height are differences of the edges: left 100, right 600, top 50 and bottom 450
    // would give "500x400", the form xdotool prints.
    const std::string size = std::to_string(rect.right - rect.left) + "x" + std::to_string(rect.bottom - rect.top);
    EXPECT_NE(geometry.find("Geometry: " + size), std::string::npos) << geometry << " against " << size;
    // Focus and typing go into one xdotool call, and --sync holds the typing back until the focus
    // has really moved.
    tvtest::CommandOutput(env + "xdotool windowfocus --sync " + id + " type --delay 20 'Bob Desk'");
    // xdotool returns when the keys are sent, not when they are handled, so the program must
    // settle before each Return.
    ASSERT_TRUE(program.Remote().WaitIdle());
    tvtest::CommandOutput(env + "xdotool key --window " + id + " Return");
    ASSERT_TRUE(program.Remote().WaitIdle());
    tvtest::CommandOutput(env + "xdotool key --window " + id + " Return");
    ASSERT_EQ(program.WaitExit(), 0);
    const std::string report = tvtest::ReadHostFile(out + "/report.txt");
    EXPECT_NE(report.find("  Name = Bob Desk\n"), std::string::npos) << report;
}

TEST(HelpdeskWizardProgram, ARegisteredApplicationRunsByNameOrAsTheFirstOffered) {
    {
        tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
        ASSERT_TRUE(program.Start({}));
        EXPECT_EQ(program.WaitExit(), 2) << "nothing registered";
    }
    const std::string def = WriteDefinition();
    // Both names are registered from the same definition, so either start below has to open on the
    // page "Your problem". NoIcon points to a program path without a real file behind it, while
    // Setup names a real program.
    ASSERT_TRUE(RegisterApplication(platform::hostinfo::WindowsPathOf(def).c_str(), "NoIcon", "C:\\NONE.EXE", nullptr));
    ASSERT_TRUE(RegisterApplication(platform::hostinfo::WindowsPathOf(def).c_str(), "Setup",
                                    platform::hostinfo::WindowsPathOf(HELPDESK_CTLSETUP_PROGRAM).c_str(), nullptr));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-a", "NoIcon"}}) {
        tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
        ASSERT_TRUE(program.Start(args));
        HWND sheet = program.Remote().WaitForMainWindow();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(program.Remote().WaitIdle());
        EXPECT_EQ(program.Remote().Text(sheet), "Your problem");
        program.Remote().Key(VK_ESCAPE, true);
        EXPECT_EQ(program.WaitExit(), 1);
    }
}

// On the desktop an empty mandatory field is reported in a real message box,
// which the user answers before going on.
TEST(HelpdeskWizardProgram, OnTheDesktopAnEmptyFieldIsReportedInABoxTheUserCloses) {
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (tvtest::FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    }
    const std::string def = WriteDefinition();
    const std::string out = tvtest::SandboxDir() + "/tmp/desk-empty";
    tvtest::Xvfb x;
    ASSERT_TRUE(x.Start(tvtest::FindProgram("Xvfb")));
    tvtest::ProgramProcess program(HELPDESK_WIZARD_PROGRAM);
    ASSERT_TRUE(program.Start({"-f", def, "-m", "2", "-o", out}, x.Display()));
    HWND sheet = program.Remote().WaitForMainWindow();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(program.Remote().WaitIdle());
    const std::string id = tvtest::DesktopWindowOf(x.Display(), program.Pid());
    ASSERT_FALSE(id.empty()) << "no X window of the program";
    const std::string env = "DISPLAY=" + x.Display() + " ";
    // Return with the Name field still empty asks for the next page, which the mandatory field has
    // to prevent.
    tvtest::CommandOutput(env + "xdotool windowfocus --sync " + id + " key Return");
    // The box shows, with its text, until it is answered.
    HWND box = nullptr;
    // Polls for up to 250 rounds of 20 ms, about 5 seconds. The box is recognised by its visible
    // text control, whose parent is the box itself.
    for (int i = 0; i < 250 && !box; ++i) {
        for (const auto& w : program.Remote().ListWindows())
            if (w.className == "Static" && w.title == "Please fill in the Name field." && w.visible) box = w.parent;
        if (!box) ::usleep(20000);
    }
    ASSERT_NE(box, nullptr) << "no message box shown";
    // The text must sit in a window of its own; a message drawn on the sheet would have the sheet
    // as its parent.
    ASSERT_NE(box, sheet);
    ASSERT_TRUE(program.Remote().KeyPress(VK_RETURN));
    ASSERT_TRUE(program.Remote().WaitIdle());
    bool gone = true;
    for (const auto& w : program.Remote().ListWindows()) gone &= w.hwnd != box;
    EXPECT_TRUE(gone) << "Enter closes the box";
    // A result of -1 means the program was still running when the wait ended, so closing the box
    // has not closed the sheet.
    EXPECT_EQ(program.WaitExit(100), -1) << "the sheet stays";
    // The focus is set on the sheet again before typing, as the box stood in front of it until
    // now.
    tvtest::CommandOutput(env + "xdotool windowfocus --sync " + id + " type --delay 20 'Bob Desk'");
    ASSERT_TRUE(program.Remote().WaitIdle());
    tvtest::CommandOutput(env + "xdotool key --window " + id + " Return");
    ASSERT_TRUE(program.Remote().WaitIdle());
    tvtest::CommandOutput(env + "xdotool key --window " + id + " Return");
    ASSERT_EQ(program.WaitExit(), 0);
    EXPECT_NE(tvtest::ReadHostFile(out + "/report.txt").find("  Name = Bob Desk\n"), std::string::npos);
}
