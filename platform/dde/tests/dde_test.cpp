// DDE client calls against a service of the test, and the Program Manager
// service keeping groups and items as desktop entries.
#include <platform/win32.h>
#include <platform/dde.h>

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives DdeInitialize the callback it requires. The instances here are client-only, so no server
// transaction needs a real answer and null does for them.
HDDEDATA CALLBACK Ignore(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }

// Gives each test its own client instance plus helpers that wrap the handle work of a DDE
// conversation. Services are set through platform::dde::SetService, which takes no instance, so
// TearDown resets them separately from the instance.
class DdeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DdeInitialize(&instance_, &Ignore, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR); }
    void TearDown() override {
        DdeUninitialize(instance_);
        // The recorder service's execute callback refers to a local variable of its test, so the
        // registration must not carry over into later tests.
        platform::dde::SetService("PROGMAN", std::nullopt);
        platform::dde::SetService("RECORDER", std::nullopt);
    }

    // Returns null when no conversation is made. The name handles are needed only during
    // DdeConnect, and callers may still read DdeGetLastError afterwards, so the error has to
    // survive the two frees.
    HCONV Connect(const char* service, const char* topic) {
        HSZ s = DdeCreateStringHandle(instance_, service, CP_WINANSI);
        HSZ t = DdeCreateStringHandle(instance_, topic, CP_WINANSI);
        HCONV conversation = DdeConnect(instance_, s, t, nullptr);
        DdeFreeStringHandle(instance_, s);
        DdeFreeStringHandle(instance_, t);
        return conversation;
    }

    bool Execute(HCONV conversation, const std::string& command) {
        // The size counts the terminating NUL, so even an empty command sends one byte.
        HDDEDATA data = DdeCreateDataHandle(instance_, reinterpret_cast<LPBYTE>(const_cast<char*>(command.c_str())),
                                            static_cast<DWORD>(command.size() + 1), 0, nullptr, CF_TEXT, 0);
        DWORD result = 0;
        // A length of 0xFFFFFFFF tells DdeClientTransaction that the first argument is a data
        // handle and not a pointer to bytes. The 1000 is a timeout in milliseconds, which makes
        // the call synchronous.
        HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(data), 0xFFFFFFFFu, conversation, nullptr,
                                             CF_TEXT, XTYP_EXECUTE, 1000, &result);
        // Success needs both a completed transaction and a positive acknowledgement, so a refused
        // command and a dead conversation both give false.
        return done != nullptr && result == DDE_FACK;
    }

    std::string Request(HCONV conversation, const char* item) {
        HSZ name = DdeCreateStringHandle(instance_, item, CP_WINANSI);
        HDDEDATA data = DdeClientTransaction(nullptr, 0, conversation, name, CF_TEXT, XTYP_REQUEST, 1000, nullptr);
        DdeFreeStringHandle(instance_, name);
        if (!data) return "<none>";
        char buffer[4096] = {};
        // One byte of the zeroed buffer is held back, so the text stays terminated even when an
        // answer is cut at 4095 bytes.
        DdeGetData(data, reinterpret_cast<LPBYTE>(buffer), sizeof buffer - 1, 0);
        DdeFreeDataHandle(data);
        return buffer;
    }

    // Must be zero before DdeInitialize, which takes a nonzero value as an existing instance to
    // reinitialise.
    DWORD instance_ = 0;
};

TEST_F(DdeTest, UnknownServiceGivesNoConversation) {
    EXPECT_EQ(Connect("NOSUCH", "NOSUCH"), nullptr);
    EXPECT_EQ(DdeGetLastError(instance_), static_cast<UINT>(DMLERR_NO_CONV_ESTABLISHED));
}

TEST_F(DdeTest, ServiceSeesCommandAndAnswersRequest) {
    std::vector<std::string> seen;
    platform::dde::Service service;
    service.connect = [](const std::string& topic) { return topic == "SYSTEM"; };
    // Records the command before deciding, so refused commands show up in the list too.
    service.execute = [&](const std::string&, const std::string& command) {
        seen.push_back(command);
        return command != "[Refuse()]";
    };
    service.request = [](const std::string&, const std::string& item) -> std::optional<std::string> {
        // The NUL is appended separately because it has to count as part of the std::string that
        // is sent as CF_TEXT.
        if (item == "ITEM") return std::string("answer\r\n") + '\0';
        return std::nullopt;
    };
    // Registered in lower case but reached below as "RECORDER" and "Recorder": service names are
    // matched without regard to case.
    platform::dde::SetService("recorder", service);
    // The service exists here, so the null result comes from its connect callback turning down the
    // topic.
    EXPECT_EQ(Connect("RECORDER", "OTHER"), nullptr);
    HCONV conversation = Connect("Recorder", "SYSTEM");
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(Execute(conversation, "[Do(1)]"));
    EXPECT_FALSE(Execute(conversation, "[Refuse()]"));
    EXPECT_EQ(Request(conversation, "ITEM"), "answer\r\n");
    EXPECT_EQ(Request(conversation, "MISSING"), "<none>");
    // The commands must arrive in order and without the NUL that Execute sends after them.
    EXPECT_EQ(seen, (std::vector<std::string>{"[Do(1)]", "[Refuse()]"}));
    EXPECT_TRUE(DdeDisconnect(conversation));
    EXPECT_FALSE(Execute(conversation, "[Do(2)]"));
}

// Registers no service of its own: PROGMAN is answered by the platform. Groups are checked as
// folders below Apps() and items as .desktop files inside them.
class ProgramManagerTest : public DdeTest {
protected:
    std::string Apps() { return platform::dde::ProgramManagerFolder(); }
};

TEST_F(ProgramManagerTest, GroupsAndItemsBecomeDesktopEntries) {
    // An empty folder would turn the paths below into paths from the root, so the test stops here.
    ASSERT_FALSE(Apps().empty());
    HCONV conversation = Connect("PROGMAN", "PROGMAN");
    ASSERT_NE(conversation, nullptr);
    EXPECT_TRUE(Execute(conversation, "[CreateGroup(Tarvic Tools)]"));
    // Covers three parsing cases at once: quotes inside the command field belong to the command,
    // the quoted name holds a comma that must not split it, and the third field is left empty.
    EXPECT_TRUE(Execute(conversation, "[AddItem(C:\\TARVIC\\TELNET.EXE -f \"my host.cfg\",\"Telnet, main\",,0)]"));
    std::string entry = tvtest::ReadHostFile(Apps() + "/Tarvic Tools/Telnet, main.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("Name=Telnet, main\n"), std::string::npos);
    // The DOS program name ends up as a lower-case name without its extension, while the arguments
    // keep their quotes.
    EXPECT_NE(entry.find("/telnet -f \"my host.cfg\"\n"), std::string::npos) << entry;
    EXPECT_EQ(Request(conversation, "GROUPS"), "Tarvic Tools\r\n");
    // The first line gives the group and its item count, here 1, and the item follows on a line of
    // its own.
    EXPECT_EQ(Request(conversation, "Tarvic Tools"), "\"Tarvic Tools\",1\r\n\"Telnet, main\"\r\n");
    // The comma in the quoted path must not end the field, and the -i after the closing quote
    // still belongs to the command. Only the program name is lowered, so the folder stays
    // "TARVIC,1".
    EXPECT_TRUE(Execute(conversation, "[AddItem(\"C:\\TARVIC,1\\TELNET.EXE\" -i,Quoted)]"));
    entry = tvtest::ReadHostFile(Apps() + "/Tarvic Tools/Quoted.desktop");
    EXPECT_NE(entry.find("TARVIC,1/telnet -i\n"), std::string::npos) << entry;
    EXPECT_TRUE(Execute(conversation, "[DeleteItem(Quoted)]"));
    EXPECT_TRUE(Execute(conversation, "[DeleteItem(\"Telnet, main\")]"));
    EXPECT_FALSE(fs::exists(Apps() + "/Tarvic Tools/Telnet, main.desktop"));
    EXPECT_TRUE(Execute(conversation, "[DeleteGroup(Tarvic Tools)]"));
    EXPECT_FALSE(fs::exists(Apps() + "/Tarvic Tools"));
    EXPECT_EQ(Request(conversation, "GROUPS"), "");
}

TEST_F(ProgramManagerTest, MalformedCommandsAreRefused) {
    HCONV conversation = Connect("PROGMAN", "PROGMAN");
    ASSERT_NE(conversation, nullptr);
    // In order: nothing at all, no brackets, no closing bracket, an unclosed quote and an unknown
    // command. The item comes last and depends on none of the earlier commands having made a
    // group.
    for (const char* command : {"", "CreateGroup(x)", "[CreateGroup(x)", "[CreateGroup(\"x)]", "[Unknown(x)]",
                                "[AddItem(cmd,name)]" /* no current group */}) {
        EXPECT_FALSE(Execute(conversation, command)) << command;
    }
    // A name cannot reach outside the applications folder.
    EXPECT_TRUE(Execute(conversation, "[CreateGroup(../../escape)]"));
    // Slashes turn into underscores, making ".._.._escape", and one more underscore goes in front,
    // so the whole name is a single folder entry.
    EXPECT_TRUE(fs::exists(Apps() + "/_.._.._escape"));
}

TEST_F(ProgramManagerTest, NoDataFolderRefusesTheConnection) {
    // Copied into strings because setenv may invalidate the pointer getenv returned.
    std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    // Both variables are redirected, since the XDG rules fall back to a folder under HOME when
    // XDG_DATA_HOME gives none.
    setenv("XDG_DATA_HOME", (tvtest::SandboxDir() + "/no-such-folder").c_str(), 1);
    setenv("HOME", (tvtest::SandboxDir() + "/no-such-home").c_str(), 1);
    // A non-fatal check, because leaving the test here would skip restoring the environment.
    EXPECT_EQ(Connect("PROGMAN", "PROGMAN"), nullptr);
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    // Connecting now works without any new setup, which shows that the folder is looked up again
    // for each connection.
    EXPECT_NE(Connect("PROGMAN", "PROGMAN"), nullptr);
}

}  // namespace

namespace {

// Uses an instance of its own, since it must end the instance halfway and go on using the handles.
TEST(DdeInstance, HandlesGoWithTheirInstance) {
    DWORD instance = 0;
    ASSERT_EQ(DdeInitialize(&instance, &Ignore, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ name = DdeCreateStringHandle(instance, "TOPIC", CP_WINANSI);
    char text[16] = {};
    // The length returned leaves out the terminating NUL.
    EXPECT_EQ(DdeQueryString(instance, name, text, sizeof text, CP_WINANSI), 5u);
    EXPECT_STREQ(text, "TOPIC");
    BYTE bytes[] = {1, 2, 3};
    HDDEDATA data = DdeCreateDataHandle(instance, bytes, 3, 0, nullptr, CF_TEXT, 0);
    // A null buffer asks for the size of the data without copying it.
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 3u);
    EXPECT_TRUE(DdeUninitialize(instance));
    // Neither handle was freed, yet both must be dead once their instance is gone, so the lengths
    // drop from 5 and 3 to 0.
    EXPECT_EQ(DdeQueryString(instance, name, text, sizeof text, CP_WINANSI), 0u);
    EXPECT_EQ(DdeGetData(data, nullptr, 0, 0), 0u);
    EXPECT_FALSE(DdeUninitialize(instance));
    EXPECT_EQ(DdeGetLastError(instance), static_cast<UINT>(DMLERR_DLL_NOT_INITIALIZED));
}

}  // namespace
