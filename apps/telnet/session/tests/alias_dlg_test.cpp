// The connection-profile operations on a real configuration file: one
// profile of each type under one name added, changed and deleted, refused
// names and duplicates, and the program item's arguments.
#include "testhost.h"

#include "alias_dlg.h"
#include "tnframe.h"

#include <platform/win32.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Stands in for the user: it notes each question as "caption: text" and gives the prepared answer,
// Yes unless a test changes it. Null texts are noted as empty, since a std::string cannot be built
// from null.
class AnsweringFrame : public TnFrame {
public:
    int AskQuestion(HWND, const char* text, const char* caption, UINT) override {
        asked.push_back(std::string(caption != nullptr ? caption : "") + ": " + (text != nullptr ? text : ""));
        return answer;
    }
    std::vector<std::string> asked;
    int answer = IDYES;
};

// A page with name, host and port 23 filled in; the other fields stay zero. Names and hosts longer
// than their fields are cut.
ALIAS_PROFILE Page(const char* name, const char* host) {
    ALIAS_PROFILE r{};
    lstrcpynA(r.name, name, sizeof r.name);
    lstrcpynA(r.host, host, sizeof r.host);
    r.port = 23;
    return r;
}

// Runs each test on a fresh configuration file with the answering frame in place of the program's
// own.
class ProfileOperations : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        previous_ = TN_SetFrame(&frame);
        hostPath = UseConfigFile("PROFILES.CFG", "[TELNET]\r\n");
    }
    void TearDown() override {
        // The frame is a member of the fixture, so the program must stop pointing to it before the
        // fixture is destroyed.
        TN_SetFrame(previous_);
        SessionTest::TearDown();
    }
    // The raw text of the whole file, for tests that must show that not one byte changed.
    std::string File() const { return tvtest::ReadHostFile(hostPath); }
    // Reads through the Windows profile functions and not through the program's own reader. A
    // missing key and an empty one both give "".
    static std::string Value(const char* section, const char* key) {
        char value[1024] = "";
        ::GetPrivateProfileStringA(section, key, "", value, sizeof value, "C:\\TEST\\PROFILES.CFG");
        return value;
    }
    // The call returns the number of characters copied, so a missing section and one without keys
    // both count as absent.
    static bool HasSection(const char* section) {
        char keys[256] = "";
        return ::GetPrivateProfileSectionA(section, keys, sizeof keys, "C:\\TEST\\PROFILES.CFG") > 0;
    }
    AnsweringFrame frame;
    std::string hostPath;

private:
    TnFrame* previous_ = nullptr;
};

TEST_F(ProfileOperations, OneNameOfEachTypeIsAddedChangedAndDeletedOnItsOwn) {
    const int types[] = {ALIAS_TELNET, ALIAS_SERIAL, ALIAS_RLOGIN};
    for (int type : types) {
        ALIAS_PROFILE page = Page("home", "first.example");
        ASSERT_EQ(ALIAS_AddProfile(nullptr, type, &page), ALIAS_WRITTEN) << type;
    }
    // The first 16 characters are the host (13), the comma and the port (2). The fields that
    // follow are left out of this comparison.
    EXPECT_EQ(Value("Hosts", "home").substr(0, 16), "first.example,23");
    EXPECT_NE(Value("Serial_Hosts", "home"), "");
    EXPECT_TRUE(HasSection("#SERIAL#home")) << "a serial profile keeps its line settings";
    EXPECT_EQ(Value("Hosts_Rlogin", "home").substr(0, 16), "first.example,23");

    // The Telnet profile changes; the others stay as they were.
    const std::string serialBefore = Value("Serial_Hosts", "home");
    const std::string rloginBefore = Value("Hosts_Rlogin", "home");
    ALIAS_PROFILE changed = Page("home", "second.example");
    ASSERT_EQ(ALIAS_ModifyProfile(nullptr, ALIAS_TELNET, "home", &changed), ALIAS_WRITTEN);
    EXPECT_EQ(Value("Hosts", "home").substr(0, 17), "second.example,23");
    EXPECT_EQ(Value("Serial_Hosts", "home"), serialBefore);
    EXPECT_EQ(Value("Hosts_Rlogin", "home"), rloginBefore);
    // A new description renames it.
    ALIAS_PROFILE renamed = Page("office", "second.example");
    // The old name is passed as the key and the new one comes from the page. The entry has to
    // move: the old key goes and the new one appears.
    ASSERT_EQ(ALIAS_ModifyProfile(nullptr, ALIAS_TELNET, "home", &renamed), ALIAS_WRITTEN);
    EXPECT_EQ(Value("Hosts", "home"), "");
    EXPECT_NE(Value("Hosts", "office"), "");

    ASSERT_EQ(ALIAS_RemoveProfile(nullptr, ALIAS_SERIAL, "home"), ALIAS_WRITTEN);
    EXPECT_EQ(Value("Serial_Hosts", "home"), "");
    EXPECT_FALSE(HasSection("#SERIAL#home")) << "its line settings go with it";
    EXPECT_EQ(Value("Hosts_Rlogin", "home"), rloginBefore);
    // The caption is "Telnet" although the deleted profile is a serial one.
    EXPECT_EQ(frame.asked.back(), "Telnet: Delete \"home\" ?");
    frame.answer = IDNO;
    // Answering No gives ALIAS_NOT_WRITTEN and leaves the entry alone.
    EXPECT_EQ(ALIAS_RemoveProfile(nullptr, ALIAS_RLOGIN, "home"), ALIAS_NOT_WRITTEN);
    EXPECT_EQ(Value("Hosts_Rlogin", "home"), rloginBefore);
    // The Telnet "home" was renamed to "office" above. The result is ALIAS_NOT_FOUND although the
    // answer is still No, which keeps a missing profile apart from a declined deletion.
    EXPECT_EQ(ALIAS_RemoveProfile(nullptr, ALIAS_TELNET, "home"), ALIAS_NOT_FOUND);
}

TEST_F(ProfileOperations, IllegalCharactersAndDuplicatesAreRefusedAndNothingIsWritten) {
    const std::string before = File();
    const struct {
        const char* name;
        // The character that must be reported, which is the first illegal one: for "line\r\n" it
        // is the carriage return, not the line feed.
        char bad;
    } refused[] = {{"a=b", '='}, {"[x", '['}, {"say \"hi\"", '"'}, {"tab\there", '\t'}, {"line\r\n", '\r'}};
    for (const auto& r : refused) {
        ALIAS_PROFILE page = Page(r.name, "h.example");
        EXPECT_EQ(ALIAS_RefusedCharacter(r.name), static_cast<unsigned char>(r.bad)) << r.name;
        EXPECT_EQ(ALIAS_AddProfile(nullptr, ALIAS_TELNET, &page), ALIAS_REFUSED) << r.name;
    }
    // The first question belongs to the first entry, "a=b". The message names the character
    // itself.
    EXPECT_EQ(frame.asked.front(), "Description: Illegal character '=' !");
    EXPECT_EQ(File(), before);
    // Zero means that nothing was refused; blanks, hyphens, dots and digits may appear in a name.
    EXPECT_EQ(ALIAS_RefusedCharacter("plain name-1.2"), 0);

    ALIAS_PROFILE page = Page("twice", "h.example");
    ASSERT_EQ(ALIAS_AddProfile(nullptr, ALIAS_TELNET, &page), ALIAS_WRITTEN);
    const std::string once = File();
    // Cleared so that the count below covers the duplicate alone: one message and no second
    // question about overwriting.
    frame.asked.clear();
    EXPECT_EQ(ALIAS_AddProfile(nullptr, ALIAS_TELNET, &page), ALIAS_EXISTS);
    ASSERT_EQ(frame.asked.size(), 1u);
    EXPECT_EQ(frame.asked[0], "Telnet: Alias Already Exists");
    EXPECT_EQ(File(), once);
    // The same name once per type.
    EXPECT_EQ(ALIAS_AddProfile(nullptr, ALIAS_RLOGIN, &page), ALIAS_WRITTEN);
}

TEST_F(ProfileOperations, WithoutAFileTheUserNamesOneFirstAndCancellingWritesNothing) {
    // An empty file name puts the program in the state where no configuration file has been
    // chosen.
    PORTING_SetSetting(TNSET_CONFIGFILE, "");
    ALIAS_PROFILE page = Page("nowhere", "h.example");
    EXPECT_EQ(ALIAS_AddProfile(nullptr, ALIAS_TELNET, &page), ALIAS_NOT_WRITTEN);
    // The question was asked once, and as no name came back, the profile was not written.
    EXPECT_EQ(host.fileNameQuestions, 1);
    // Now the user names a file. Any copy left by an earlier run is deleted next, so the entry
    // found later must come from this call.
    host.fileNameAnswer = "C:\\TEST\\NAMED.CFG";
    ::DeleteFileA("C:\\TEST\\NAMED.CFG");
    EXPECT_EQ(ALIAS_AddProfile(nullptr, ALIAS_TELNET, &page), ALIAS_WRITTEN);
    char value[256] = "";
    ::GetPrivateProfileStringA("Hosts", "nowhere", "", value, sizeof value, "C:\\TEST\\NAMED.CFG");
    // Read directly from the named file, because Value looks in PROFILES.CFG.
    EXPECT_NE(std::string(value), "");
}

TEST(ProfileIcon, EachArgumentReachesTheLauncherWhole) {
    // Path and name are quoted, so their blanks do not split them into several arguments. The
    // serial type adds -ASYNC.
    EXPECT_EQ(ALIAS_IconArguments("C:\\My Files\\T.CFG", ALIAS_SERIAL, "line one"),
              "-F \"C:\\My Files\\T.CFG\" -ASYNC -C \"line one\"");
    EXPECT_EQ(ALIAS_IconArguments("C:\\T.CFG", ALIAS_TELNET, "home"), "-F \"C:\\T.CFG\" -C \"home\"");
    // Under the usual Windows argument rules a backslash before a quote escapes it, and the path
    // would swallow the rest of the line. The inner backslash of the path stays single. An rlogin
    // profile adds no switch for its type.
    EXPECT_EQ(ALIAS_IconArguments("C:\\dir\\", ALIAS_RLOGIN, "x"), "-F \"C:\\dir\\\\\" -C \"x\"")
        << "a backslash before the closing quote is doubled";
}

}  // namespace
