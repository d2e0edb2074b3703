// Attachments found on the sandbox's drive C, and a definition stored in
// the registry and in an ini file and read back member by member.
#include "fixture.h"
#include "store.h"

#include <platform/win32.h>
#include <tvtest/sandbox.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace helpdesktest;
using helpdesk::WriteRegString;

namespace {

// Binary mode keeps carriage returns, so comparisons work on the bytes as stored. A file that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string MachineHive() { return ReadFile(tvtest::SandboxDir() + "/config/tarvic/machine.reg"); }

// Gives the path of a key directly below kBase, so a test can check with the plain registry
// helpers what the SaveRegistry calls stored there.
CString OwnKey(const char* leaf) { return CString(kBase) + "\\" + leaf; }

TEST(HelpdeskAttachments, FilesAreFoundThroughTheirSearchPath) {
    CFileAttachment win(nullptr);
    win.SetName("win.ini");
    win.AddPath("<Windows Directory>");
    // This keyword differs from the one before in case alone and must not become a second entry.
    // Three AddPath calls therefore leave two entries, and two GetSearchPathNext steps from the
    // head bring the position to null.
    win.AddPath("<windows directory>");
    win.AddPath("<Application Installation Directory>");
    POSITION pos = win.GetSearchPathHeadPosition();
    win.GetSearchPathNext(pos);
    win.GetSearchPathNext(pos);
    EXPECT_EQ(pos, nullptr) << "the lower-case keyword is the same entry";

    CString out;
    // The look-up has to run before the file is written below. It fails, yet it still sets the
    // output to the bare name, which the check on "win.ini" pins.
    EXPECT_FALSE(win.GetFullPath(out));
    EXPECT_STREQ(win.ResolveKeyword("<Windows Directory>"), "C:\\WINDOWS");
    EXPECT_STREQ(out, "win.ini");
    // The host file is named in capitals while the attachment asks for "win.ini". The look-up
    // finds it regardless of case, and the path it returns keeps the attachment's spelling.
    tvtest::WriteHostFile(tvtest::DriveC() + "/WINDOWS/WIN.INI", "[windows]\r\n");
    ASSERT_TRUE(win.GetFullPath(out));
    EXPECT_STREQ(out, "C:\\WINDOWS\\win.ini");

    // With no application set, the installation keyword comes back unchanged. Once an application
    // is attached whose root names a registry key and value, the same keyword resolves to the text
    // stored there, C:\TARVIC, in whatever case it is written.
    EXPECT_STREQ(win.ResolveKeyword("<Application Installation Directory>"), "<Application Installation Directory>");
    ASSERT_TRUE(WriteRegString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\TCPIP", "Path", "C:\\TARVIC"));
    CAppData app;
    app.SetInstallRoot(CPath("HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\TCPIP", "Path"));
    win.SetApplication(&app);
    EXPECT_STREQ(win.ResolveKeyword("<APPLICATION INSTALLATION DIRECTORY>"), "C:\\TARVIC");
    // The floor's system directory is C:\WINDOWS\SYSTEM32; it goes first.
    EXPECT_STREQ(win.GetSuffix("c:\\windows\\system32\\x.dll"), "x.dll");
    // Here the Windows directory is the longest known prefix, so "system\" stays in the suffix. A
    // path below none of the known directories, such as the one on drive D, comes back whole.
    EXPECT_STREQ(win.GetSuffix("c:\\windows\\system\\x.dll"), "system\\x.dll");
    EXPECT_STREQ(win.GetSuffix("c:\\windows\\win.ini"), "win.ini");
    EXPECT_STREQ(win.GetSuffix("C:\\TARVIC\\TELNET.CFG"), "TELNET.CFG");
    EXPECT_STREQ(win.GetSuffix("D:\\other\\file"), "D:\\other\\file");
    // Removal ignores case too, so this drops the first entry and leaves the installation keyword
    // at the head.
    win.RemovePath("<WINDOWS DIRECTORY>");
    // GetSearchPathNext moves the position it is given, so it needs a variable and not a returned
    // value. The unique_ptr supplies one that lives until the call is done.
    EXPECT_STREQ(win.GetSearchPathNext(*std::make_unique<POSITION>(win.GetSearchPathHeadPosition())),
                 "<Application Installation Directory>");

    CFileAttachment autoexec(nullptr);
    // A name that is already a full path is found without any search path. Case is again ignored
    // against the host file written below.
    autoexec.SetName("C:\\AUTOEXEC.BAT");
    EXPECT_FALSE(autoexec.GetFullPath(out));
    tvtest::WriteHostFile(tvtest::DriveC() + "/autoexec.bat", "rem\r\n");
    EXPECT_TRUE(autoexec.GetFullPath(out));
}

// A single comma separates items and a doubled one stands for a comma within an item. "a" followed
// by ",b" is written as "a,,,b"; the reader takes the first two commas as a literal one and the
// third as the separator, giving "a," and "b". An empty item between two others likewise leaves a
// doubled comma, so "a", "", "b" reads back as the one item "a,b".
TEST(HelpdeskStore, CommaLists) {
    struct Case {
        std::vector<const char*> items;
        const char* text;
        std::vector<const char*> back;
    } cases[] = {
        {{"a,b", "c"}, "a,,b,c", {"a,b", "c"}},
        {{"a", ",b"}, "a,,,b", {"a,", "b"}},
        {{"a", "", "b"}, "a,,b", {"a,b"}},
        {{}, "", {}},
    };
    for (const Case& c : cases) {
        CString list;
        for (const char* item : c.items) helpdesk::AppendListItem(list, item);
        EXPECT_STREQ(list, c.text);
        std::vector<CString> back = helpdesk::ReadList(list);
        // The sizes must agree before the loop below, which indexes the expected items by the
        // count that was read.
        ASSERT_EQ(back.size(), c.back.size()) << c.text;
        for (size_t i = 0; i < back.size(); ++i) EXPECT_STREQ(back[i], c.back[i]);
    }
}

TEST(HelpdeskStore, RegistryPathsAndTreeDeletion) {
    // Root names are compared with their case, so the lower-case spelling is refused, as is a root
    // the helper does not take.
    EXPECT_FALSE(WriteRegString("hkey_local_machine\\SOFTWARE\\X", "v", "t"));
    EXPECT_FALSE(WriteRegString("HKEY_DYN_DATA\\X", "v", "t"));
    // Writing to a deep path creates the keys on the way, which is why T\a exists further down
    // although no value was written to it.
    EXPECT_TRUE(WriteRegString("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a\\b", "v", "t"));
    EXPECT_TRUE(WriteRegString("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\c", "v", "t"));
    // A bare root is refused with or without the trailing backslash. The check on T\a that follows
    // shows the refusal deleted nothing.
    EXPECT_FALSE(helpdesk::DeleteKeyTree("HKEY_LOCAL_MACHINE"));
    EXPECT_FALSE(helpdesk::DeleteKeyTree("HKEY_LOCAL_MACHINE\\"));
    EXPECT_TRUE(helpdesk::RegKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\T\\a"));
    EXPECT_TRUE(helpdesk::DeleteKeyTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
    EXPECT_FALSE(helpdesk::RegKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
    EXPECT_TRUE(helpdesk::RegKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    // Deleting a key that is already gone counts as a failure, not as success.
    EXPECT_FALSE(helpdesk::DeleteKeyTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\T"));
}

class HelpdeskDefinition : public ::testing::Test {
protected:
    // The test framework builds a new fixture object for each test, so a test may change these
    // members without affecting the next one.
    void SetUp() override { FillDefinition(wiz, callNow, app, app2); }

    // Comparing descriptions as text covers many members in one check, and a mismatch prints both
    // sides.
    std::string Describe(CWizData& w, CCallNowData& c) { return DescribeWizard(w) + DescribeCallNow(c); }

    CWizData wiz;
    CCallNowData callNow;
    CAppData app, app2;
};

TEST_F(HelpdeskDefinition, RegistryRoundTripAndHive) {
    // The application takes its key from its own name, while the wizard and the call data are told
    // the name "Telnet". The three calls fill the same tree, and the hive comparison below needs
    // them all.
    ASSERT_TRUE(app.SaveRegistry(kCommon, kBase));
    ASSERT_TRUE(wiz.SaveRegistry(kCommon, kBase, "Telnet"));
    ASSERT_TRUE(callNow.SaveRegistry(kCommon, kBase, "Telnet"));

    // The application is loaded first because the wizard's load takes a pointer to it. Being
    // declared earlier, it is also destroyed after the wizard.
    CAppData appBack;
    ASSERT_TRUE(appBack.LoadRegistry(kCommon, kBase, "Telnet"));
    CWizData wizBack;
    ASSERT_TRUE(wizBack.LoadRegistry(kCommon, kBase, "Telnet", &appBack));
    CCallNowData callBack;
    ASSERT_TRUE(callBack.LoadRegistry(kCommon, kBase, "Telnet"));
    EXPECT_EQ(Describe(wizBack, callBack), Describe(wiz, callNow));
    EXPECT_EQ(DescribeApp(appBack, false), DescribeApp(app, false));
    EXPECT_STREQ(wizBack.GetOwnKey(), OwnKey("Telnet"));

    // The checked-in hive names the product's version as @VERSION@;
    // TV_HELPDESK_REGENERATE=1 writes it anew.
    const std::string version = std::string(HelpdeskOwnProductVersion());
    // An empty version would turn the search text into a plain empty default value, which could
    // match an unrelated line of the hive.
    ASSERT_FALSE(version.empty());
    const std::string versionLine = "@=sz \"" + version + "\"";
    std::string hive = MachineHive();
    const size_t at = hive.find(versionLine);
    // Stopping here matters, since replace would throw on a position that was not found.
    ASSERT_NE(at, std::string::npos);
    hive.replace(at, versionLine.size(), "@=sz \"@VERSION@\"");
    const std::string expectedPath = std::string(TV_HELPDESK_TEST_DATA) + "/definition.reg";
    // The temporary stream is closed at the end of this statement, so the comparison below already
    // reads the new file. A regenerating run therefore compares the hive with itself.
    if (std::getenv("TV_HELPDESK_REGENERATE")) std::ofstream(expectedPath, std::ios::binary) << hive;
    EXPECT_EQ(hive, ReadFile(expectedPath));

    // The library's own version is what the registration records.
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(GetModuleHandleA("TVHELPDESK.DLL"), path, MAX_PATH), 0u);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    ASSERT_GT(size, 0u);
    // VerQueryValueA hands back a pointer into this block, so the block has to live until the
    // final comparison.
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, handle, size, block.data()));
    LPVOID value = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\ProductVersion", &value, &len));
    CString stored;
    ASSERT_TRUE(helpdesk::ReadRegString(OwnKey("Telnet") + "\\Version", CString(), stored));
    EXPECT_STREQ(stored, static_cast<LPCSTR>(value));
}

TEST_F(HelpdeskDefinition, FileRoundTripReadsBackAndParsesAsIni) {
    const CString file = "C:\\SUPPORT.INI";
    ASSERT_TRUE(callNow.SaveFile(file));
    CString names;
    // The applications share one file with the call data and the wizard. Their names are collected
    // here because the loading half walks that list to learn which applications to read.
    for (CAppData* a : {&app, &app2}) {
        ASSERT_TRUE(a->SaveFile(file));
        helpdesk::AppendListItem(names, a->GetAppName());
    }
    helpdesk::WriteIni(file, "Applications", "AppsNames", names);
    ASSERT_TRUE(wiz.SaveFile(file));

    CCallNowData callBack;
    ASSERT_TRUE(callBack.LoadFile(file));
    std::vector<std::unique_ptr<CAppData>> apps;
    for (const CString& n : helpdesk::ReadList(helpdesk::ReadIni(file, "Applications", "AppsNames"))) {
        // Holding the applications by pointer keeps their addresses steady while the vector grows;
        // the wizard is later given the address of the first.
        apps.push_back(std::make_unique<CAppData>());
        // The name must be set before the load because it selects the sections to read: for "App"
        // the data section is "App - Data".
        apps.back()->SetAppName(n);
        ASSERT_TRUE(apps.back()->LoadFile(file));
    }
    ASSERT_EQ(apps.size(), 2u);
    CWizData wizBack;
    ASSERT_TRUE(wizBack.LoadFile(file, apps[0].get()));
    EXPECT_EQ(Describe(wizBack, callBack), Describe(wiz, callNow));
    EXPECT_EQ(DescribeApp(*apps[0], true), DescribeApp(app, true));
    EXPECT_EQ(DescribeApp(*apps[1], true), DescribeApp(app2, true));

    // Another reader of ini files sees exactly the sections and entries the
    // profile calls read.
    const std::string host = tvtest::DriveC() + "/SUPPORT.INI";
    std::string ours;
    // The profile calls return strings each ended by a null, with an extra null after the last,
    // such as "A\0B\0\0". The loops stop at that empty string.
    std::vector<char> sections(65536);
    GetPrivateProfileSectionNamesA(sections.data(), static_cast<DWORD>(sections.size()), file);
    for (const char* s = sections.data(); *s; s += strlen(s) + 1) {
        ours += std::string("[") + s + "]\n";
        std::vector<char> entries(65536);
        GetPrivateProfileSectionA(s, entries.data(), static_cast<DWORD>(entries.size()), file);
        for (const char* e = entries.data(); *e; e += strlen(e) + 1) ours += std::string(e) + "\n";
    }
    const std::string script = tvtest::SandboxDir() + "/tmp/read.py";
    // Strict mode makes Python fail on a repeated section or entry, and the exit code check below
    // then stops the test. Replacing optionxform keeps the case of entry names, which the parser
    // would otherwise lower, and without interpolation percent signs stay as they are.
    tvtest::WriteHostFile(script,
                          "import configparser, sys\n"
                          "c = configparser.RawConfigParser(strict=True, interpolation=None)\n"
                          "c.optionxform = str\n"
                          "c.read(sys.argv[1], encoding='latin-1')\n"
                          "for s in c.sections():\n"
                          "    print('[' + s + ']')\n"
                          "    for k, v in c.items(s):\n"
                          "        print(k + '=' + v)\n");
    const std::string outPath = tvtest::SandboxDir() + "/tmp/read.out";
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + host + "' > '" + outPath + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(outPath), ours);
    // Two outputs that were both empty would compare equal, so one section is also pinned by its
    // literal text.
    EXPECT_NE(ours.find("[Field - Notes, more]\nType=Edit\nValue=line one|line two\n"), std::string::npos) << ours;
}

TEST_F(HelpdeskDefinition, ANameThatCannotBeStoredWritesNothing) {
    CPageDataAttach* attach = dynamic_cast<CPageDataAttach*>(wiz.GetPage("Files"));
    ASSERT_NE(attach, nullptr);
    CFileAttachment cfg(nullptr);
    cfg.SetName("a.cfg");
    // A backslash separates keys in a registry path but has no such meaning in a section name.
    // With this attachment added, the registry check refuses the wizard while the file check still
    // accepts it.
    cfg.SetDescription("C:\\x\\a.cfg");
    cfg.AddPath("C:\\x");
    ASSERT_TRUE(attach->AddFile(&cfg));
    EXPECT_FALSE(wiz.CanSaveRegistry());
    EXPECT_TRUE(wiz.CanSaveFile());
    EXPECT_FALSE(wiz.SaveRegistry(kCommon, kBase, "Telnet"));
    // The names are checked before the first write, so a refused save leaves no partial key
    // behind.
    EXPECT_FALSE(helpdesk::RegKeyExists(OwnKey("Telnet")));

    CPageDataText bad;
    // A closing bracket ends a section header, and a page's name is part of its header, as in
    // "[Page - Info]". This page makes the file check fail as well.
    bad.SetName("Bad]name");
    bad.SetCaption("c");
    wiz.AddPage(&bad, -1);
    EXPECT_FALSE(wiz.CanSaveFile());
    EXPECT_FALSE(wiz.SaveFile("C:\\BAD.INI"));
    // The file must not exist at all; an empty one would mean the save had begun before the names
    // were checked.
    EXPECT_EQ(GetFileAttributesA("C:\\BAD.INI"), INVALID_FILE_ATTRIBUTES);

    CSupportServer server;
    server.SetName("evil\\server");
    callNow.AddSupportServer(&server, -1);
    EXPECT_FALSE(callNow.SaveRegistry(kCommon, kBase, "Telnet"));
    CAppData nested;
    nested.SetAppName("a\\b");
    EXPECT_FALSE(nested.SaveRegistry(kCommon, kBase));
    EXPECT_FALSE(helpdesk::RegKeyExists(OwnKey("Telnet")));
}

TEST(HelpdeskStore, LongListsAndValuesSurviveTheFile) {
    const CString file = "C:\\LONG.INI";
    CWizData wiz;
    CPageDataInfo page;
    page.SetName("Many");
    // Each name has 16 characters, so 300 of them with their commas take 5099, and ",Big" brings
    // the list to 5103. Both this list and the 5000-character value below would be cut by a reader
    // with a small fixed buffer.
    for (int i = 0; i < 300; ++i) {
        CFieldEdit f;
        CString name;
        name.Format("Field number %03d", i);
        f.SetName(name);
        page.AddField(&f, -1);
    }
    CFieldEdit big;
    big.SetName("Big");
    big.SetValue(CString('x', 5000));
    page.AddField(&big, -1);
    wiz.AddPage(&page, -1);
    ASSERT_TRUE(wiz.SaveFile(file));
    CWizData back;
    ASSERT_TRUE(back.LoadFile(file, nullptr));
    CPageDataInfo* loaded = dynamic_cast<CPageDataInfo*>(back.GetPage("Many"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFieldCount(), 301);
    ASSERT_NE(loaded->GetField("Big"), nullptr);
    EXPECT_EQ(loaded->GetField("Big")->GetValue().GetLength(), 5000);
    EXPECT_EQ(DescribeWizard(back), DescribeWizard(wiz));
}

TEST(HelpdeskStore, RegistryLoaderEdges) {
    const CString own = OwnKey("App");
    // A failed ASSERT leaves just the function it stands in, so here it ends the lambda and the
    // test goes on. It also requires the lambda to return nothing.
    auto put = [](const CString& key, const char* value, const char* text) {
        ASSERT_TRUE(helpdesk::WriteRegString(key, value, text));
    };
    // Pages are read by number from 1 until a number is missing. With keys 1, 2 and 4 the gap at 3
    // ends the load successfully with two pages.
    for (int n : {1, 2, 4}) {
        CString key;
        key.Format("%s\\Pages\\%d", static_cast<LPCSTR>(own), n);
        CString name;
        name.Format("P%d", n);
        put(key, nullptr, name);
        put(key, "Type", "Text");
    }
    CWizData wiz;
    EXPECT_TRUE(wiz.LoadRegistry(kCommon, kBase, "App", nullptr));
    EXPECT_EQ(wiz.GetPageCount(), 2);

    // No "Type" reads as information; without "Fields" as well, the load ends with 0.
    put(own + "\\Pages\\3", nullptr, "P3");
    CWizData noFields;
    EXPECT_FALSE(noFields.LoadRegistry(kCommon, kBase, "App", nullptr));
    // The pages read before the failure stay in the object, so a failed load does not mean an
    // empty wizard.
    EXPECT_EQ(noFields.GetPageCount(), 2);
    // The three names cover three sources: an own entry with an empty type, no entry anywhere, and
    // an entry under the common key alone. The first two load as type 0; the third takes the
    // common data and is marked as a desktop field.
    put(own + "\\Pages\\3", "Fields", "Empty type,Nowhere,Shared");
    put(own + "\\InputFields\\Empty type", "Type", "");
    put(CString(kCommon) + "\\InputFields\\Shared", "Type", "Selection");
    put(CString(kCommon) + "\\InputFields\\Shared", "List", "x,y");
    put(CString(kCommon) + "\\InputFields\\Shared", "Mandatory", "yes");
    CWizData withFields;
    EXPECT_TRUE(withFields.LoadRegistry(kCommon, kBase, "App", nullptr));
    CPageDataInfo* info = dynamic_cast<CPageDataInfo*>(withFields.GetPage("P3"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetField("Empty type")->GetType(), 0);
    EXPECT_EQ(info->GetField("Nowhere")->GetType(), 0);
    CFieldBase* shared = info->GetField("Shared");
    EXPECT_EQ(shared->GetType(), 2);
    EXPECT_EQ(shared->GetDesktop(), 1);
    EXPECT_EQ(shared->GetMandatory(), 1);

    // A second application's save leaves the common entry but its list.
    dynamic_cast<CFieldSelection*>(shared)->AddItem("z");
    shared->SetValue("changed");
    EXPECT_TRUE(shared->SaveRegistry(kCommon, kBase, "Other"));
    CString value, list;
    // "Value" was not there before this save, and the changed text must not have been added to the
    // common entry.
    EXPECT_FALSE(helpdesk::ReadRegString(CString(kCommon) + "\\InputFields\\Shared", "Value", value));
    EXPECT_TRUE(helpdesk::ReadRegString(CString(kCommon) + "\\InputFields\\Shared", "List", list));
    EXPECT_STREQ(list, "x,y,z");

    CFieldEdit notes;
    notes.SetName("Shared notes");
    notes.SetDesktop(1);
    notes.SetValue("first");
    EXPECT_TRUE(notes.SaveRegistry(kCommon, kBase, "App"));
    notes.SetValue("second");
    // The line count behaves like the list and not like the value: the second application's save
    // updates it to 4, while "first" stays.
    notes.SetLineCount(4);
    EXPECT_TRUE(notes.SaveRegistry(kCommon, kBase, "Other"));
    CString lines;
    EXPECT_TRUE(helpdesk::ReadRegString(CString(kCommon) + "\\InputFields\\Shared notes", "Value", value));
    EXPECT_STREQ(value, "first");
    EXPECT_TRUE(helpdesk::ReadRegString(CString(kCommon) + "\\InputFields\\Shared notes", "LineCount", lines));
    EXPECT_STREQ(lines, "4");

    // Desktop mode is "TRUE" exactly in the registry, any case in the file.
    put(own + "\\DesktopMode", nullptr, "true");
    CAppData app;
    app.LoadRegistry(kCommon, kBase, "App");
    EXPECT_EQ(app.GetDesktopMode(), 0);
    WritePrivateProfileStringA("App - Data", "DesktopMode", "true", "C:\\APP.INI");
    CAppData fromFile;
    fromFile.SetAppName("App");
    fromFile.LoadFile("C:\\APP.INI");
    EXPECT_EQ(fromFile.GetDesktopMode(), 1);
    // The file has no entry for this setting, so the result is the loader's default.
    EXPECT_EQ(fromFile.GetRegister(), 1);

    // "Active" no in any case loads inactive; other texts or none active.
    put(own + "\\CallNow\\Support Servers", nullptr, "a,b,c");
    put(own + "\\CallNow\\Support Servers\\a", "Active", "no");
    put(own + "\\CallNow\\Support Servers\\b", "Active", "maybe");
    // Server c has no key of its own, just its name in the list, and is still loaded.
    CCallNowData callNow;
    callNow.LoadRegistry(kCommon, kBase, "App");
    EXPECT_EQ(DescribeCallNow(callNow), "gateway= to= subject=\nserver a active=0\nserver b active=1\nserver c active=1\n");
}

TEST(HelpdeskStore, FileLoaderEdges) {
    const char* file = "C:\\EDGE.INI";
    WritePrivateProfileStringA("Wizard", "Pages", "Info,Text", file);
    // "Plain" has no section and loads as type 0. "Typeless" has a section whose type is empty,
    // which fails the load here, although the registry loader accepts the same thing as type 0.
    WritePrivateProfileStringA("Page - Info", "Fields", "Plain,Typeless", file);
    WritePrivateProfileStringA("Field - Typeless", "Type", "", file);
    WritePrivateProfileStringA("Page - Text", "Type", "Text", file);
    WritePrivateProfileStringA("Page - Text", "Text1", "a", file);
    // Reading the numbered texts stops at this marker, so "b" after it does not reach the page and
    // the expected text is just "a".
    WritePrivateProfileStringA("Page - Text", "Text2", "$$$Default$$$", file);
    WritePrivateProfileStringA("Page - Text", "Text3", "b", file);
    CWizData wiz;
    EXPECT_FALSE(wiz.LoadFile(file, nullptr)) << "an empty field type names no type in the file";
    // The section of the dropped field stays in the file; once no page lists it, it is not read. A
    // new wizard is used so that nothing from the failed load remains.
    WritePrivateProfileStringA("Page - Info", "Fields", "Plain", file);
    CWizData again;
    EXPECT_TRUE(again.LoadFile(file, nullptr));
    EXPECT_EQ(DescribeWizard(again),
              "page Info type=1 pos=1 caption=[] hidden=0 mandatory=0\n"
              "  field Plain type=0 pos=1 value=[] flags=00000 lines=1\n"
              "page Text type=0 pos=2 caption=[] hidden=0 mandatory=0\n  text=[a]\n");
}

}  // namespace
