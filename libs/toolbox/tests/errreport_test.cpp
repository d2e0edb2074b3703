// The error reporter: registration, the texts it builds, and how it shows
// them.
#include "tvtoolbox.h"

#include <platform/internal/user_internal.h>

#include <gtest/gtest.h>
#include <tvtest/sandbox.h>

#include <cstdlib>
#include <string>

namespace {

// Each test starts with no recorded message boxes and ends with no module registered. The
// registered name outlives a test, and a later registration does not replace it, so a name left
// behind would turn up in the next test's texts.
class ErrorReporter : public ::testing::Test {
protected:
    void SetUp() override { platform::user::ClearRecordedMessageBoxes(); }
    // Unregisters in a loop, because a test may have registered more than once or not at all.
    void TearDown() override {
        while (Registered()) TVERR_UnRegister();
    }
    // Text 3 is just the module name and a newline, so a lone newline means that nothing is
    // registered.
    static bool Registered() { return std::string(_TVERR_InvalidObjMsg(3)) != "\n"; }
    static std::string DebugLog() {
        return tvtest::ReadHostFile(std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tarvic-debug.log");
    }
};

TEST_F(ErrorReporter, RegisteringTwiceKeepsTheFirstName) {
    EXPECT_EQ(TVERR_Register("TELNET"), 1);
    EXPECT_EQ(TVERR_Register("OTHER"), 1);
    // Both registrations return 1, so the return value does not tell whether the name was taken;
    // only the text shows it.
    EXPECT_STREQ(_TVERR_CreateMsg("%s failed, rc = %d", "open", 5), "Error in TELNET\nopen failed, rc = 5");
}

TEST_F(ErrorReporter, ModuleNameKeepsTwelveCharacters) {
    EXPECT_EQ(TVERR_Register("ABCDEFGHIJKLMNO"), 1);
    EXPECT_STREQ(_TVERR_InvalidObjMsg(3), "ABCDEFGHIJKL\n");
}

TEST_F(ErrorReporter, TextsOfEachBuilder) {
    struct Case {
        bool registered;
        // Each builder copies its text into a std::string, so the comparison below is of
        // characters and not of pointers.
        std::string (*build)();
        const char* expected;
    };
    const Case cases[] = {
        {true, [] { return std::string(_TVERR_InvalidObjMsg(1)); }, "Memory allocation error in TELNET\n"},
        {true, [] { return std::string(_TVERR_InvalidObjMsg(2)); }, "Invalid handle error in TELNET\n"},
        {true, [] { return std::string(_TVERR_InvalidObjMsg(3)); }, "TELNET\n"},
        {true, [] { return std::string(_TVERR_CreateAssertMsg("n == %d", 3)); }, "Assertion in TELNET Failed: n == 3"},
        {true, [] { return std::string(_TVERR_CreateMsg("100%% sure")); }, "Error in TELNET\n100% sure"},
        {false, [] { return std::string(_TVERR_CreateMsg("lost %s", "it")); }, "Error in \nlost it"},
        {false, [] { return std::string(_TVERR_CreateAssertMsg("x")); }, "Assertion in  Failed: x"},
        {false, [] { return std::string(_TVERR_InvalidObjMsg(1)); }, "Memory allocation error in \n"},
    };
    for (const Case& c : cases) {
        if (c.registered) TVERR_Register("TELNET");
        EXPECT_EQ(c.build(), c.expected);
        // Runs for the unregistered rows too, so that every row starts without a name.
        TVERR_UnRegister();
    }
}

TEST_F(ErrorReporter, UnregisterThenRegisterTakesTheNewName) {
    TVERR_Register("FIRST");
    EXPECT_EQ(TVERR_UnRegister(), 1);
    EXPECT_EQ(TVERR_UnRegister(), 1);
    EXPECT_STREQ(_TVERR_InvalidObjMsg(3), "\n");
    TVERR_Register("SECOND");
    EXPECT_STREQ(_TVERR_InvalidObjMsg(3), "SECOND\n");
}

TEST_F(ErrorReporter, LongTextsStayInTheBuffer) {
    TVERR_Register("TELNET");
    std::string big(600, 'x');
    std::string text = _TVERR_CreateMsg("%s", big.c_str());
    // The heading "Error in TELNET\n" takes 16 characters, which leaves 239 of the 600 for the
    // message.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.rfind("Error in TELNET\nxxx", 0), 0u);
    // The long string now stands in for the file name, so the location alone would overflow; the
    // box text is held to 255 characters as well.
    EXPECT_EQ(_TVERR_Full(0, big.c_str(), 1, text.c_str()), IDOK);
    EXPECT_EQ(platform::user::RecordedMessageBoxes().back().text.size(), 255u);
}

TEST_F(ErrorReporter, PartialReportShowsTheLocation) {
    EXPECT_EQ(_TVERR_Partial(0, "x", 7), IDOK);
    auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "(File: x Line: 7)");
    EXPECT_EQ(boxes[0].caption, "Tarvic Application Error");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK));
    std::string log = DebugLog();
    EXPECT_NE(log.find("TVERR: \n"), std::string::npos) << log;
    EXPECT_NE(log.find("] (File: x Line: 7)\n"), std::string::npos) << log;
}

TEST_F(ErrorReporter, FullReportPutsTheTextBehindTheLocation) {
    TVERR_Register("TELNET");
    // The message is built as an argument, so it is complete before the report starts. Severity 2
    // gives the exclamation icon, where severity 0 gives a plain MB_OK box.
    EXPECT_EQ(_TVERR_Full(2, "src\\conn.c", 1234, _TVERR_CreateMsg("socket %d", 9)), IDOK);
    auto boxes = platform::user::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "(File: src\\conn.c Line: 1234)\nError in TELNET\nsocket 9");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(ErrorReporter, GravestSeverityEndsTheProcessWithAFailureCode) {
    // Severity -1 ends the process, so it runs in a child. If the call came back, the child would
    // return 0 and both checks would fail.
    int code = tvtest::RunInChild([] {
        _TVERR_Partial(-1, "x", 7);
        return 0;  // not reached
    });
    EXPECT_EQ(code, TVERR_FATAL_EXIT_CODE);
    EXPECT_NE(code, 0);
}

TEST_F(ErrorReporter, GravestSeverityBoxIsSystemModalStop) {
    int code = tvtest::RunInChild([] {
        // The policy runs in the child when the box is shown and carries the box type out as the
        // exit code: 42 for the exact flags, 43 for others. The return after _Exit only gives the
        // lambda its result type.
        platform::user::SetMessageBoxPolicy([](const platform::user::MessageBoxRecord& box) {
            std::_Exit(box.type == (MB_ICONHAND | MB_SYSTEMMODAL) ? 42 : 43);
            return IDOK;
        });
        _TVERR_Partial(-1, "x", 7);
        return 0;
    });
    EXPECT_EQ(code, 42);
}

}  // namespace
