// Program Manager commands: the exact command texts (seen by a recording
// service in place of the Program Manager) and a saved item on the desktop.
#include "tvtoolbox.h"

#include <platform/dde.h>

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks the commands that the TV_pm calls send to the Program Manager, first as text and at the
// end by their effect. The fixture registers a DDE service under PROGMAN that records commands and
// requests, so a test can compare exact strings or show that nothing was sent. The service is
// process-wide state: whoever sets it has to clear it again, since the last test relies on no
// replacement being registered and looks at the folders and entries written to disk.
class Recorded : public ::testing::Test {
protected:
    void SetUp() override {
        platform::dde::Service service;
        service.connect = [](const std::string& topic) { return topic == "PROGMAN"; };
        service.execute = [this](const std::string&, const std::string& command) {
            commands_.push_back(command);
            return false;  // a rejected command still counts as sent
        };
        service.request = [this](const std::string&, const std::string& item) -> std::optional<std::string> {
            // Recorded before the item is looked at, so requests that get no answer are seen as
            // well.
            requests_.push_back(item);
            if (item == "GROUPS") return std::string("Main\r\nTarvic\r\n") + '\0';
            return std::nullopt;
        };
        platform::dde::SetService("PROGMAN", service);
    }
    // The recording functions point into this fixture, so they must not stay registered once it is
    // destroyed.
    void TearDown() override { platform::dde::SetService("PROGMAN", std::nullopt); }
    std::vector<std::string> commands_;
    std::vector<std::string> requests_;
};

// A null or empty group file drops the comma as well as the field. Descriptions are quoted once,
// even if they arrive in quotes. Without an icon file the field stays empty and the index becomes
// 0, so the 3 passed in one row disappears; the last three arguments, 9 in one row, never show up
// in the text. Other fields gain quotes when they contain a comma or parentheses outside quotes,
// as "a,b" does. TV_pmExit turns any nonzero value into 1, here 5.
TEST_F(Recorded, CommandTexts) {
    struct Case {
        std::function<int()> call;
        const char* expected;
    };
    const Case cases[] = {
        {[] { return TV_pmCreateGroup("Tarvic", "TARVIC.GRP"); }, "[CreateGroup(Tarvic,TARVIC.GRP)]"},
        {[] { return TV_pmCreateGroup("Tarvic", ""); }, "[CreateGroup(Tarvic)]"},
        {[] { return TV_pmCreateGroup("Tarvic", nullptr); }, "[CreateGroup(Tarvic)]"},
        {[] { return TV_pmDeleteGroup("Old Group"); }, "[DeleteGroup(Old Group)]"},
        {[] { return TV_pmShowGroup("Tarvic", 65535); }, "[ShowGroup(Tarvic,65535)]"},
        {[] { return TV_pmAddItem("cmd", "Telnet", nullptr, 0, 0, 0, 0); }, "[AddItem(cmd,\"Telnet\",,0)]"},
        {[] { return TV_pmAddItem("cmd", "\"Telnet\"", "", 3, 0, 0, 0); }, "[AddItem(cmd,\"Telnet\",,0)]"},
        {[] { return TV_pmAddItem("C:\\T\\TELNET.EXE -f a.cfg", "Host 1", "C:\\T\\TELNET.EXE", 2, 9, 9, 9); },
         "[AddItem(C:\\T\\TELNET.EXE -f a.cfg,\"Host 1\",C:\\T\\TELNET.EXE,2)]"},
        {[] { return TV_pmAddItem("TELNET.EXE -F p -C \"Host A\"", "100% up", nullptr, 0, 0, 0, 0); },
         "[AddItem(TELNET.EXE -F p -C \"Host A\",\"100% up\",,0)]"},
        {[] { return TV_pmAddItem("run(x)", "n", nullptr, 0, 0, 0, 0); }, "[AddItem(\"run(x)\",\"n\",,0)]"},
        {[] { return TV_pmAddItem("\"C:\\A,B\\T.EXE\" -f x", "n", nullptr, 0, 0, 0, 0); },
         "[AddItem(\"C:\\A,B\\T.EXE\" -f x,\"n\",,0)]"},
        {[] { return TV_pmDeleteItem("Telnet"); }, "[DeleteItem(Telnet)]"},
        {[] { return TV_pmDeleteItem("a,b"); }, "[DeleteItem(\"a,b\")]"},
        {[] { return TV_pmReplaceItem("Telnet"); }, "[ReplaceItem(Telnet)]"},
        {[] { return TV_pmReload("Tarvic"); }, "[ReloadGroup(Tarvic)]"},
        {[] { return TV_pmExit(5); }, "[ExitProgman(1)]"},
        {[] { return TV_pmExit(0); }, "[ExitProgman(0)]"},
    };
    for (const Case& c : cases) {
        // Emptied for each row so that the count of one below belongs to this call alone.
        commands_.clear();
        EXPECT_EQ(c.call(), 1) << c.expected;
        ASSERT_EQ(commands_.size(), 1u) << c.expected;
        EXPECT_EQ(commands_[0], c.expected);
    }
}

// Names that could end a field or command early are refused with 0 before anything is sent.
// Brackets and line breaks are refused in these rows. Parentheses alone are accepted, as run(x)
// above is simply put in quotes, but that cannot work for cmd"(x), which already contains a quote.
// Likewise a comma inside a quoted program path passes above, while "a" (x) has its parentheses
// outside the quotes and fails.
TEST_F(Recorded, NamesCannotInjectASecondCommand) {
    struct Case {
        std::function<int()> call;
    };
    const Case cases[] = {
        {[] { return TV_pmCreateGroup("x)][DeleteGroup(Main", nullptr); }},
        {[] { return TV_pmCreateGroup("x", "f)][ExitProgman(1"); }},
        {[] { return TV_pmDeleteGroup("a]"); }},
        {[] { return TV_pmShowGroup("[x", 1); }},
        {[] { return TV_pmAddItem("cmd", "\"x\",,0)][DeleteGroup(Main)]\"", nullptr, 0, 0, 0, 0); }},
        {[] { return TV_pmAddItem("cmd", "a\"b", nullptr, 0, 0, 0, 0); }},
        {[] { return TV_pmAddItem("cmd\"(x)", "n", nullptr, 0, 0, 0, 0); }},
        {[] { return TV_pmAddItem("\"a\" (x)", "n", nullptr, 0, 0, 0, 0); }},
        {[] { return TV_pmAddItem("cmd", "n", "icon)]", 0, 0, 0, 0); }},
        {[] { return TV_pmDeleteItem("line\r\nbreak"); }},
        {[] { return TV_pmReplaceItem("\"q\",(x)"); }},
        {[] { return TV_pmReload("]"); }},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), 0);
    EXPECT_TRUE(commands_.empty());
}

// An unanswered request still gives 1 and leaves the buffer as it was, so a caller can tell by
// what it put there beforehand. Null arguments give 0 without a request, which is why the record
// holds two entries after four calls. No size is passed, so the buffer must be large enough.
TEST_F(Recorded, TopicInfo) {
    char buffer[4096] = "kept";
    EXPECT_EQ(TV_pmGetTopicInfo("GROUPS", buffer), 1);
    EXPECT_STREQ(buffer, "Main\r\nTarvic\r\n");
    std::strcpy(buffer, "kept");
    EXPECT_EQ(TV_pmGetTopicInfo("NOTHING", buffer), 1);
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(TV_pmGetTopicInfo("GROUPS", nullptr), 0);
    EXPECT_EQ(TV_pmGetTopicInfo(nullptr, buffer), 0);
    EXPECT_EQ(requests_, (std::vector<std::string>{"GROUPS", "NOTHING"}));
}

// Runs without the fixture and therefore registers its own service, one that refuses the
// connection, and clears it at the end.
TEST(NoProgramManager, CallsGiveZero) {
    platform::dde::Service refusing;
    refusing.connect = [](const std::string&) { return false; };
    platform::dde::SetService("PROGMAN", refusing);
    char buffer[4096] = {};
    EXPECT_EQ(TV_pmCreateGroup("Tarvic", nullptr), 0);
    EXPECT_EQ(TV_pmExit(1), 0);
    EXPECT_EQ(TV_pmGetTopicInfo("GROUPS", buffer), 0);
    platform::dde::SetService("PROGMAN", std::nullopt);
}

TEST(DesktopEntries, SavedItemAppearsInTheApplicationsFolder) {
    // TV_pmAddItem takes no group, so the group has to be created first; the item then lands in
    // its folder.
    ASSERT_EQ(TV_pmCreateGroup("Tarvic Hosts", nullptr), 1);
    ASSERT_EQ(TV_pmAddItem("C:\\TARVIC\\TELNET.EXE -F HOSTS -C \"Main Host\"", "Main Host", nullptr, 0, 0, 0, 0), 1);
    std::string folder = platform::dde::ProgramManagerFolder() + "/Tarvic Hosts";
    std::string entry = tvtest::ReadHostFile(folder + "/Main Host.desktop");
    EXPECT_NE(entry.find("Type=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Name=Main Host\n"), std::string::npos) << entry;
    // The DOS path and the .EXE ending are translated to a host path ending in /telnet, while the
    // arguments keep their case and quotes.
    EXPECT_NE(entry.find("/telnet -F HOSTS -C \"Main Host\"\n"), std::string::npos) << entry;
    char groups[4096] = {};
    ASSERT_EQ(TV_pmGetTopicInfo("GROUPS", groups), 1);
    // An exact match: a group left behind by another test would appear in the list and fail it.
    EXPECT_STREQ(groups, "Tarvic Hosts\r\n");
    EXPECT_EQ(TV_pmDeleteGroup("Tarvic Hosts"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
