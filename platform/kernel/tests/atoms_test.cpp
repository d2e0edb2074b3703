/*
 * Checks the atom functions against the rules of Windows: string atoms from 0xC000 up, integer
 * atoms below, names compared without regard to case. The global tests cross process boundaries
 * through a child and a helper program, because the table and its reference counts are shared; the
 * local test shows the opposite. Global atoms outlive their process, so the tests delete the
 * string atoms they add.
 */
#include <platform/kernel.h>
#include <platform/sync.h>

#include "helperprocess.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <string>
#include <tvtest/sandbox.h>

namespace {

// The buffer is larger than the longest name of 255 characters and starts zeroed, so a lookup that
// writes nothing yields an empty string.
std::string Name(ATOM a, UINT (*get)(ATOM, LPSTR, int) = GlobalGetAtomName) {
    char buf[300] = {};
    get(a, buf, sizeof buf);
    return buf;
}

}  // namespace

// Follows the count: 1 after the first add, 2 after the child's, 1 after the first delete, 0 after
// the second.
TEST(GlobalAtoms, SharedBetweenProcessesWithReferenceCounts) {
    const ATOM a = GlobalAddAtom("CMGR:#TELNET#x.cfg#");
    ASSERT_GE(a, 0xC000);
    // Each failed check returns its own number, so the exit code tells which step went wrong in
    // the child.
    const int rc = tvtest::RunInChild([a] {
        if (GlobalFindAtom("cmgr:#telnet#X.CFG#") != a) return 1;
        if (GlobalAddAtom("CMGR:#TELNET#X.CFG#") != a) return 2;  // second reference
        return Name(a) == "CMGR:#TELNET#x.cfg#" ? 0 : 3;          // the first spelling stays
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("CMGR:#TELNET#x.cfg#"), a);  // the child's reference outlives it
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("CMGR:#TELNET#x.cfg#"), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // GlobalDeleteAtom returns 0 for success and the atom itself for failure.
    EXPECT_EQ(GlobalDeleteAtom(a), a);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    char buf[8];
    EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 0u);
}

TEST(GlobalAtoms, OutliveTheProcessThatAddedThem) {
    // As a message receiver deletes the atom its sender added.
    const pid_t helper = synctest::StartHelper("add-atom CMGR:#HOSTPRINT#");
    ASSERT_GT(helper, 0);
    int status = 0;
    ASSERT_EQ(waitpid(helper, &status, 0), helper);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const ATOM a = GlobalFindAtom("cmgr:#hostprint#");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtom("cmgr:#hostprint#"), 0);
}

// The border lies between "#49151" (0xBFFF), the last integer atom, and "#49152" (0xC000), where
// string atoms begin.
TEST(GlobalAtoms, IntegerAtomsAndInvalidNames) {
    struct Case {
        LPCSTR name;
        ATOM atom;
    } cases[] = {
        {"#123", 123},
        {"#49151", 0xBFFF},
        {MAKEINTATOM(77), 77},
        {"#49152", 0},
        {"#0", 0},
        {MAKEINTATOM(0xC000), 0},
        {"", 0},
    };
    for (const auto& c : cases) {
        // Cleared so that an error left by the previous case cannot satisfy this one.
        SetLastError(0);
        EXPECT_EQ(GlobalAddAtom(c.name), c.atom);
        EXPECT_EQ(GlobalFindAtom(c.name), c.atom);
        if (c.atom == 0) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        }
    }
    EXPECT_EQ(Name(123), "#123");
    EXPECT_EQ(GlobalDeleteAtom(123), 0);
    EXPECT_EQ(GlobalFindAtom("#123"), 123);  // integer atoms are never stored
    // "#" followed by something other than digits is an ordinary string.
    const ATOM s = GlobalAddAtom("#12a");
    EXPECT_GE(s, 0xC000);
    EXPECT_EQ(Name(s), "#12a");
    GlobalDeleteAtom(s);
    EXPECT_EQ(GlobalAddAtom(std::string(256, 'x').c_str()), 0);
    const ATOM longest = GlobalAddAtom(std::string(255, 'x').c_str());
    EXPECT_NE(longest, 0);
    GlobalDeleteAtom(longest);
}

TEST(GlobalAtoms, NameIsCutToTheBuffer) {
    const ATOM a = GlobalAddAtom("Session Name");
    // Filled with '?' so that the terminator must come from the call: 5 bytes hold 4 characters
    // and the zero.
    char buf[5] = {'?', '?', '?', '?', '?'};
    EXPECT_EQ(GlobalGetAtomName(a, buf, sizeof buf), 4u);
    EXPECT_STREQ(buf, "Sess");
    EXPECT_EQ(GlobalGetAtomName(a, buf, 0), 0u);
    GlobalDeleteAtom(a);
}

TEST(LocalAtoms, ArePrivateToTheProcess) {
    const ATOM local = AddAtom("OnlyHere");
    ASSERT_GE(local, 0xC000);
    EXPECT_EQ(FindAtom("ONLYHERE"), local);
    // The global table must not know the name, though both tables hand out values from the same
    // range.
    EXPECT_EQ(GlobalFindAtom("OnlyHere"), 0);
    EXPECT_EQ(Name(local, GetAtomName), "OnlyHere");
    EXPECT_EQ(DeleteAtom(local), 0);
    EXPECT_EQ(FindAtom("OnlyHere"), 0);
    EXPECT_EQ(AddAtom("#5"), 5);
}
