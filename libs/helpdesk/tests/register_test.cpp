// The exported registration and installer functions: applications
// registered from a definition file, unregistered from their own hive, the
// installation record, and which applications can be offered.
#include <gtest/gtest.h>
#include <helpdesk/helpdesk.h>
#include <platform/hostinfo.h>
#include <platform/internal/gdi_support.h>
#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <sys/stat.h>

#include "fixture.h"

using helpdesktest::kBase;
using helpdesktest::kCommon;

namespace {

// Opens for reading instead of creating, so the check itself cannot bring the key into being.
bool KeyExists(HKEY hive, const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// Failures come back as the texts "(no key)" and "(no value)", so a failed comparison tells which
// step went wrong. A null name reads the default value of the key.
std::string Value(HKEY hive, const char* path, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(hive, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "(no key)";
    // Zeroed so that data stored without its terminating null still ends as a string, as long as
    // it is shorter than the buffer.
    char buffer[512] = {};
    DWORD size = sizeof buffer;
    const LONG rc = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? buffer : "(no value)";
}

// Holds no hive, because the registry calls take that separately; the tests pair it with
// HKEY_LOCAL_MACHINE.
constexpr const char* kApps = "SOFTWARE\\Tarvic\\Quorvis\\CurrentVersion\\Applications";

// A definition file with two applications, each with its own flags.
std::string WriteDefinition() {
    CWizard wizard;
    for (const char* name : {"Telnet", "Printer"}) {
        CAppData app;
        app.SetAppName(name);
        app.SetAppPath(CPath(CString("C:\\TARVIC\\") + name + ".EXE"));
        // True for Printer and false for Telnet, which gives the two applications different flags
        // to be told apart by.
        app.SetDesktopMode(name[0] == 'P');
        wizard.AddApplication(&app, -1);
    }
    CPageDataText text;
    text.SetName("Welcome");
    text.SetCaption("Welcome");
    text.SetText("Hello");
    wizard.GetWizInput()->AddPage(&text, -1);
    const std::string file = "C:\\def.ini";
    EXPECT_TRUE(wizard.SaveFile(file.c_str()));
    return file;
}

}  // namespace

TEST(HelpdeskRegister, AFileAloneRegistersItsApplicationsAndANameReplacesThem) {
    const std::string file = WriteDefinition();
    ASSERT_TRUE(RegisterApplication(file.c_str(), nullptr, nullptr, nullptr));
    // Each property is a subkey with its text in the default value, hence the null name. Pages are
    // subkeys numbered from 1.
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Telnet\\Path").c_str(), nullptr), "C:\\TARVIC\\Telnet.EXE");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Printer\\DesktopMode").c_str(), nullptr), "TRUE");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Telnet\\Pages\\1").c_str(), nullptr), "Welcome");

    // With a name given, the application comes from the arguments, while its pages still come from
    // the file: Mailer is not in the definition, yet gets the Welcome page.
    ASSERT_TRUE(RegisterApplication(file.c_str(), "Mailer", "C:\\MAIL\\MAIL.EXE", "C:\\MAIL"));
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Mailer\\Install").c_str(), nullptr), "C:\\MAIL");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Mailer\\Pages\\1").c_str(), nullptr), "Welcome");

    EXPECT_FALSE(RegisterApplication(nullptr, nullptr, "C:\\X.EXE", nullptr)) << "neither file nor name";
    // The refused call must leave the earlier registration in place.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Telnet").c_str()));
}

TEST(HelpdeskRegister, AProgramPathWithoutANameDeletesNothing) {
    const std::string file = WriteDefinition();
    ASSERT_TRUE(RegisterApplication(file.c_str(), nullptr, nullptr, nullptr));
    // The file holds two applications, and a path without a name does not say which one it is for.
    // The call has to fail before it touches either of them, which the two checks below confirm.
    EXPECT_FALSE(RegisterApplication(file.c_str(), nullptr, "C:\\OTHER.EXE", nullptr));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Telnet").c_str()));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Printer").c_str()));
}

TEST(HelpdeskRegister, UnregistrationRemovesTheTreeFromTheBasesOwnHive) {
    const std::string file = WriteDefinition();
    ASSERT_TRUE(RegisterApplication(file.c_str(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(UnRegisterApplication("Nobody")) << "nothing to remove is no failure";
    // Registered as "Telnet" and removed as "telnet": the case of the name does not matter.
    // Printer, its neighbour under the same base, has to stay.
    ASSERT_TRUE(UnRegisterApplication("telnet"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Telnet").c_str()));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, (std::string(kApps) + "\\Printer").c_str()));

    // The same name under both hives: a user base removes the user's.
    const char* userBase = "HKEY_CURRENT_USER\\Software\\Tarvic\\Apps";
    // The base carries its hive as the first part of the text. Registering "Both" under each hive
    // makes a removal from the wrong one visible.
    ASSERT_TRUE(RegisterApp(file.c_str(), kCommon, userBase, "Both", "C:\\B.EXE", nullptr));
    ASSERT_TRUE(RegisterApp(file.c_str(), kCommon, "HKEY_LOCAL_MACHINE\\Software\\Tarvic\\Apps", "Both", "C:\\B.EXE", nullptr));
    ASSERT_TRUE(UnRegisterApp("Both", kCommon, userBase));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, "Software\\Tarvic\\Apps\\Both"));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\Tarvic\\Apps\\Both"));
    EXPECT_FALSE(UnRegisterApp(nullptr, kCommon, userBase));
}

TEST(HelpdeskRegister, MailAndWebSettingsGoWhereTheDefinitionReadsThem) {
    // The gateway is stored under the common base alone, while address and subject belong to one
    // application under the other base. LoadRegistry is given both bases and the name, and must
    // find all three settings.
    ASSERT_TRUE(RegisterMailGateway("mail.example", kCommon));
    ASSERT_TRUE(RegisterMailAddress("help@example.com", kBase, "Telnet"));
    ASSERT_TRUE(RegisterMailSubject("Report", kBase, "Telnet"));
    CCallNowData data;
    ASSERT_TRUE(data.LoadRegistry(kCommon, kBase, "Telnet"));
    EXPECT_EQ(data.GetMailGateway(), CString("mail.example"));
    EXPECT_EQ(data.GetMailToAddress(), CString("help@example.com"));
    EXPECT_EQ(data.GetMailSubject(), CString("Report"));
}

TEST(HelpdeskInstall, TheInstallationRecordAndItsLimit) {
    ASSERT_TRUE(QuorvisData("Telnet", "C:\\QV\\QV.EXE", "C:\\QV", "C:\\QV\\TELNET.QVC"));
    const char* key = "SOFTWARE\\Tarvic\\QVInstall\\Telnet";
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, "Path"), "C:\\QV\\QV.EXE");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, "InstallDir"), "C:\\QV");
    EXPECT_EQ(Value(HKEY_LOCAL_MACHINE, key, "QVcFile"), "C:\\QV\\TELNET.QVC");
    // "SOFTWARE\Tarvic\QVInstall\" is 26 characters: 173 more fill 199.
    EXPECT_TRUE(QuorvisData(std::string(173, 'n').c_str(), "p", "d", "f"));
    // One character more makes 26 + 174 = 200, over the limit. The call has to fail and, as the
    // next check shows, leave no key under the long name.
    EXPECT_FALSE(QuorvisData(std::string(174, 'n').c_str(), "p", "d", "f"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ("SOFTWARE\\Tarvic\\QVInstall\\" + std::string(174, 'n')).c_str()));
}

TEST(HelpdeskInstall, AMissingProgramIsNoInstallation) {
    // The command is tried with and without arguments and with both values of the second
    // parameter; a program that cannot be found has to give FALSE each time.
    EXPECT_FALSE(InstallQuorvisEx("no-such-installer-program -x", 1));
    EXPECT_FALSE(InstallQuorvisEx("no-such-installer-program", 0));
    EXPECT_FALSE(InstallQuorvis("no-such-installer-program"));
}

// ---- which applications can be offered -------------------------------------------

namespace {

std::string Executable(const std::string& name) {
    const std::string path = tvtest::SandboxDir() + "/bin/" + name;
    tvtest::WriteHostFile(path, "#!/bin/sh\nexit 0\n");
    // The execute bits are set after writing, so that the script counts as a program that can be
    // started.
    chmod(path.c_str(), 0755);
    return path;
}

// Returns void because ASSERT_TRUE needs that. A failure there leaves this function only; the
// calling test goes on.
void WriteIcon(const std::string& path) {
    platform::gdi::Pixels pixels;
    pixels.width = 16;
    pixels.height = 16;
    // 256 is 16 times 16, one entry for each pixel.
    pixels.data.assign(256, 0x00336699);
    mkdir((tvtest::SandboxDir() + "/icons").c_str(), 0755);
    ASSERT_TRUE(platform::gdi::WritePng(pixels, path));
}

// Builds a new wizard and application for each question, so no answer depends on an earlier one.
// The host path is converted, as applications hold Windows paths.
BOOL Offered(const std::string& hostPath, int desktopMode = 0) {
    CWizard wizard;
    CAppData app;
    app.SetAppName("App");
    app.SetAppPath(CPath(CString(platform::hostinfo::WindowsPathOf(hostPath).c_str())));
    app.SetDesktopMode(desktopMode);
    return wizard.ValidateRegisteredApplication(&app);
}

}  // namespace

TEST(HelpdeskApps, AnApplicationIsOfferedWithAnIconOrInDesktopMode) {
    EXPECT_TRUE(Offered(HELPDESK_ICON_PROGRAM)) << "a suite program carries its icons";
    const std::string withEntry = Executable("withentry");
    const std::string icon = tvtest::SandboxDir() + "/icons/withentry.png";
    WriteIcon(icon);
    const char* data = getenv("XDG_DATA_HOME");
    // Checked before use, since building a std::string from a null pointer is undefined.
    ASSERT_NE(data, nullptr);
    // The entry is tied to the program by its Exec line, which quotes the full path and adds the
    // %F placeholder; the Icon line names the picture written above.
    tvtest::WriteHostFile(std::string(data) + "/applications/tarvic-test/withentry.desktop",
                          "[Desktop Entry]\nType=Application\nName=With entry\nExec=\"" + withEntry +
                              "\" %F\nIcon=" + icon + "\n");
    EXPECT_TRUE(Offered(withEntry)) << "the desktop entry that starts it has an Icon";
    const std::string bare = Executable("bare");
    // Has no desktop entry and no icon, so desktop mode is the one thing that changes between this
    // check and the next.
    EXPECT_FALSE(Offered(bare));
    EXPECT_TRUE(Offered(bare, 1)) << "desktop mode needs no icon";
    // Index -1 asks ExtractIconA for the number of icons instead of a handle, so the result is
    // read as a number.
    HICON count = ExtractIconA(nullptr, platform::hostinfo::WindowsPathOf(withEntry).c_str(), static_cast<UINT>(-1));
    EXPECT_EQ(reinterpret_cast<UINT_PTR>(count), 1u);
}

TEST(HelpdeskApps, AllRegisteredApplicationsLoadFromAKnownHiveOnly) {
    const std::string file = WriteDefinition();
    ASSERT_TRUE(RegisterApplication(file.c_str(), nullptr, nullptr, nullptr));
    CWizard wizard;
    // The hive name has to be written in capitals, unlike application names, which are found in
    // any case below.
    EXPECT_FALSE(wizard.LoadAllRegisteredApplications(kCommon, "hkey_local_machine\\SOFTWARE"));
    EXPECT_FALSE(wizard.LoadAllRegisteredApplications(kCommon, "HKEY_DYN_DATA\\SOFTWARE"));
    ASSERT_TRUE(wizard.LoadAllRegisteredApplications(kCommon, kBase));
    EXPECT_NE(wizard.GetApplication("telnet"), nullptr);
    EXPECT_NE(wizard.GetApplication("PRINTER"), nullptr);
    // The printer is in desktop mode: it can be offered without an icon.
    CWizard fresh;
    EXPECT_TRUE(fresh.ValidateAllRegisteredApplications(kCommon, kBase));
    CWizard none;
    // A base with nothing registered under it leaves no application to offer, so the result is
    // FALSE.
    EXPECT_FALSE(none.ValidateAllRegisteredApplications(kCommon, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing"));
}

TEST(HelpdeskApps, TheApplicationListAndCopiesOfTheFrontClass) {
    CWizard wizard;
    for (const char* name : {"B", "C", "D"}) {
        CAppData app;
        app.SetAppName(name);
        wizard.AddApplication(&app, -1);
    }
    CAppData front, back;
    front.SetAppName("A");
    back.SetAppName("E");
    // Positions count from 1, and -1 appends: A goes before B, C and D, and E at position 5 then
    // follows the four present.
    wizard.AddApplication(&front, 1);
    wizard.AddApplication(&back, 5);
    std::string order;
    for (POSITION pos = wizard.GetAppsDataHeadPosition(); pos != nullptr;)
        order += static_cast<LPCSTR>(wizard.GetAppsDataNext(pos)->GetAppName());
    EXPECT_EQ(order, "ABCDE");
    CAppData* c = wizard.GetApplication("c");
    ASSERT_NE(c, nullptr);
    // The second argument is an application to leave out of the search: C does not clash with
    // itself, but with null there the same name is found.
    EXPECT_FALSE(wizard.ApplicationNameExist("C", c));
    EXPECT_TRUE(wizard.ApplicationNameExist("c", nullptr));
    EXPECT_TRUE(wizard.RemoveApplication("c"));
    EXPECT_FALSE(wizard.RemoveApplication("c"));
    // A number at the end is raised by one, also when it gains a digit, as from 9 to 10, or makes
    // up the whole name. Without one, 1 is appended.
    for (const auto& [name, copy] : std::vector<std::pair<const char*, const char*>>{
             {"Report", "Report1"}, {"Report9", "Report10"}, {"123", "124"}, {"", "1"}})
        EXPECT_EQ(wizard.FindCopyName(name), CString(copy)) << name;

    // Copies share one sheet, which goes with the last of them.
    CWizard* copy = new CWizard(wizard);
    EXPECT_EQ(copy->GetSheet(), wizard.GetSheet());
    CWizard other;
    other = *copy;
    delete copy;
    // After the deletion two wizards still hold the sheet, so both must return the very same
    // application object, and clearing the list through one empties it for the other.
    EXPECT_EQ(other.GetApplication("E"), wizard.GetApplication("E"));
    wizard.ClearAppList();
    EXPECT_EQ(other.GetAppsDataHeadPosition(), nullptr);
    CErrList errors;
    other.Validate(errors);
    bool noApps = false;
    // Looks through the whole error list, as validation may report other problems too and their
    // order is not fixed here.
    for (POSITION pos = errors.GetHeadPosition(); pos != nullptr;)
        noApps = noApps || static_cast<CWizError*>(errors.GetNext(pos))->code == WIZERR_NO_APPLICATIONS;
    EXPECT_TRUE(noApps) << "an empty application list is error 11";
}
