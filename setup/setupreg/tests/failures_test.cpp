// The results an installer gets: every action runs, and the first failure
// is what comes back.
#include "setuptest.h"

using namespace setuptest;

// Checks which HRESULT comes back when actions fail, and that the actions after a failure still
// run. The tests write script 0, call the library's entries and look for what the later actions
// left: a registry value, a profile entry or a line in the probe log. TakeLog empties the log, so
// it has to follow each run whose entries are to be told apart.
TEST_F(SetupReg, NoScriptsIsNothingToDo) {
    EXPECT_EQ(Register(), S_OK);
    EXPECT_EQ(Unregister(), S_OK);
}

TEST_F(SetupReg, AKeyThatCannotBeMadeFailsRegistrationAfterTheLaterActionsRan) {
    // A key name of 256 characters is one over the registry's limit of 255, so action 1 fails
    // while 2 and 3 can still succeed.
    Script(0, Action(1, {{"KEY", std::string(256, 'k')}, {"VALUE NAME", "v"}, {"VALUE", "1"}}) +
                  Action(2, {{"KEY", "Software\\After"}, {"VALUE NAME", "v"}, {"VALUE", "ran"}}) +
                  ProbeAction(3, "ProbeA", "ProbeB"));
    EXPECT_EQ(Register(), E_FAIL);
    EXPECT_EQ(Text(HKEY_LOCAL_MACHINE, "Software\\After", "v"), "ran");
    EXPECT_EQ(TakeLog(), "ProbeA;");
}

TEST_F(SetupReg, LibraryResultsComeBackFirstFailureFirst) {
    const struct {
        const char* what;
        std::string ins;
        bool refuse;
        HRESULT result;
        const char* log;
    } cases[] = {
        {"success", "ProbeA", false, S_OK, "ProbeA;"},
        {"S_FALSE is success", "ProbeFalse", false, S_OK, "ProbeFalse;"},
        {"the entry's failure", "ProbeDenied", false, E_ACCESSDENIED, "ProbeDenied;"},
        {"no such entry", "NoSuchEntry", false, E_FAIL, ""},
        {"the library refuses to load", "ProbeA", true, E_FAIL, ""},
    };
    for (const auto& c : cases) {
        // The probe looks at this variable as it is loaded, so it is set before Register and
        // cleared at the end of the round, before the next script runs.
        if (c.refuse) setenv("TVSETUPPROBE_REFUSE", "1", 1);
        // The same entry serves both directions, so one expected result and log cover Register and
        // Unregister.
        Script(0, ProbeAction(1, c.ins, c.ins));
        EXPECT_EQ(Register(), c.result) << c.what;
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        EXPECT_EQ(Unregister(), c.result) << c.what;
        EXPECT_EQ(TakeLog(), c.log) << c.what;
        unsetenv("TVSETUPPROBE_REFUSE");
    }
    // Two failures: the first one's result, and both ran.
    Script(0, ProbeAction(1, "ProbeDenied", "ProbeFail") + ProbeAction(2, "ProbeFail", "ProbeDenied"));
    EXPECT_EQ(Register(), E_ACCESSDENIED);
    EXPECT_EQ(TakeLog(), "ProbeDenied;ProbeFail;");
    // Undo starts with action 2, whose undo entry is ProbeDenied, so the log and the first failure
    // match those of Register.
    EXPECT_EQ(Unregister(), E_ACCESSDENIED);
    EXPECT_EQ(TakeLog(), "ProbeDenied;ProbeFail;");
}

TEST_F(SetupReg, AnIniEntryThatCannotBeWrittenFails) {
    Script(0, Action(1, {{"TYPE", "INI"}, {"SECTION", "Suite"}, {"VALUE NAME", ""}, {"VALUE", "x"}}) +
                  Action(2, {{"TYPE", "INI"}, {"SECTION", "Suite"}, {"VALUE NAME", "Good"}, {"VALUE", "x"}}));
    EXPECT_EQ(Register(), E_FAIL);
    char text[8];
    // The empty default makes a missing entry differ from "x".
    GetProfileStringA("Suite", "Good", "", text, sizeof text);
    EXPECT_STREQ(text, "x");
}
