// The session-name service within one process: several handles stand for
// several programs, windows of this process for their sessions.
#include "sections.h"
#include "snstest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace snstest;
using tvsessnames::kLetters;

namespace {

// Drives the session-name service through its exported calls and checks the names, statuses and
// lists it answers. A test takes a handle for each pretended program, fills a record with kind,
// wanted name and window, and passes both to the set call, which writes the granted name and
// status back into the record; get and list calls then show what the service holds. The sessions
// of one test share names and entries, so the order of registrations decides the results. The
// fixture remembers handles and windows and gives them back after each test, because the tests
// expect to start with free names.
class SessionNames : public ::testing::Test {
protected:
    // Handles go first, while their windows still exist, so these sessions end by release and not
    // through a dead window. Null slots are skipped, which lets a test clear the slot of a handle
    // it has released itself.
    void TearDown() override {
        for (SNS_HANDLE& h : handles_)
            if (h) SNS_DllRelease(&h);
        for (HWND w : windows_) DestroyWindow(w);
    }

    SNS_HANDLE NewHandle() {
        SNS_HANDLE h = nullptr;
        EXPECT_EQ(SNS_DllInit(&h), 1);
        handles_.push_back(h);
        return h;
    }
    HWND NewWindow() {
        HWND w = MakeWindow();
        windows_.push_back(w);
        return w;
    }
    // Registers a new session on a handle of its own.
    SNS_SESSION Register(int kind, const char* wanted, HWND window = nullptr, std::int16_t secondId = 0,
                         SNS_HANDLE* out = nullptr) {
        SNS_HANDLE h = NewHandle();
        // A null window is replaced by a new one, so a session without a window can't be
        // registered through this helper; such tests build the record themselves.
        SNS_SESSION s = Record(kind, wanted, window ? window : NewWindow(), secondId);
        // The outcome is read from the returned record: status 0 means the wanted name was
        // granted, 1 that it was not.
        SNS_DllSetSession(&s, h);
        if (out) *out = h;
        return s;
    }

    std::vector<SNS_HANDLE> handles_;
    std::vector<HWND> windows_;
};

TEST_F(SessionNames, RegistrationGrantsNamesInOrder) {
    struct Case {
        int kind;
        const char* wanted;
        const char* granted;
        int status;
    };
    // One sequence in one table: each row registers one more session.
    const Case cases[] = {
        {3, "AA", "AA", 0},  // the first that wants AA gets it
        {3, "AA", "AB", 1},  // the next gets the first free one
        {3, "ZZ", "ZZ", 0},
        {3, "a", "AC", 1},   // malformed: first free
        {3, "A", "AD", 1},
        {1, "A", "A", 0},    // the one-letter pool is a pool of its own
        {2, "A", "B", 1},    // kinds 1 and 2 share letters
        {2, "C", "C", 0},
        {1, "", "D", 1},
        {0, "AE", "AE", 2},  // kinds 0 and 7 are refused
        {7, "AE", "AE", 2},
    };
    // The sessions stay registered until TearDown, so each row builds on those above. When "a" is
    // asked for, AA, AB and ZZ are taken and AC is the first free name; a refused kind leaves the
    // wanted AE in the record.
    for (const Case& c : cases) {
        SNS_SESSION s = Register(c.kind, c.wanted);
        EXPECT_EQ(s.status, c.status) << c.kind << " " << c.wanted;
        EXPECT_STREQ(s.shortName, c.granted) << c.kind << " " << c.wanted;
    }
}

TEST_F(SessionNames, WantedNameGrantedWhenOnlyEarlierOnesAreTaken) {
    // The first call gets AA and the other 15 get the next free names, up to AP. AQ is then
    // granted as wanted, and the last request for AA passes over all 17 to AR.
    for (int i = 0; i < 16; ++i) Register(3, "AA");  // AA..AP
    SNS_SESSION s = Register(3, "AQ");
    EXPECT_EQ(s.status, 0);
    EXPECT_STREQ(s.shortName, "AQ");
    EXPECT_STREQ(Register(3, "AA").shortName, "AR");
}

TEST_F(SessionNames, FullPoolGrantsNoName) {
    for (int i = 0; i < kLetters; ++i) Register(1, "A");
    // Kind 2 draws on the letters that kind 1 has used up. Status 1 also goes with a substitute
    // name, so the empty name is what tells a full pool apart.
    SNS_SESSION s = Register(2, "B");
    EXPECT_EQ(s.status, 1);
    EXPECT_STREQ(s.shortName, "");
}

TEST_F(SessionNames, LookUpByNameAndWindow) {
    HWND w = NewWindow();
    SNS_SESSION reg = Record(3, "AA", w, 17);
    reg.id = 4242;
    SNS_HANDLE h = NewHandle();
    SNS_DllSetSession(&reg, h);
    ASSERT_EQ(reg.status, 0);
    Register(1, "K");

    struct Case {
        int kind;
        const char* name;
        HWND window;
        int status;
    };
    // Status 2 marks a name of the wrong form for its kind, status 4 a well-formed request that
    // matches nothing. The last row gives neither name nor window and counts as the latter.
    const Case cases[] = {
        {3, "AA", nullptr, 0},  // by name
        {3, "", w, 0},          // by window
        {1, "AA", nullptr, 2},  // malformed for the kind
        {3, "A", nullptr, 2},
        {3, "aa", nullptr, 2},
        {4, "", w, 4},          // the entry is of another kind
        {3, "AB", nullptr, 4},  // nobody holds it
        {1, "K", nullptr, 0},
        {3, "", nullptr, 4},
    };
    for (const Case& c : cases) {
        SNS_SESSION q = Record(c.kind, c.name, c.window);
        SNS_DllGetSession(&q, h);
        EXPECT_EQ(q.status, c.status) << c.kind << " " << c.name;
        // Just the first two rows get here. Both have to return the same complete record: a search
        // by name fills in the window, a search by window fills in the name.
        if (c.status == 0 && c.kind == 3) {
            EXPECT_EQ(ToHwnd(q.window), w);
            EXPECT_STREQ(q.shortName, "AA");
            EXPECT_EQ(q.id, 4242u);
            EXPECT_EQ(q.secondId, 17);
        }
    }
}

TEST_F(SessionNames, ListRequestsAnswerByteForByte) {
    // This handle never registers a session, so the lists below hold nothing of its own.
    SNS_HANDLE lister = NewHandle();
    // Before any session: request 5 answers the first name, 6 nothing.
    EXPECT_EQ(ListText(lister, 3, 5), "AA");
    EXPECT_EQ(ListText(lister, 3, 6), "");
    EXPECT_EQ(ListText(lister, 1, 5), "A");

    HWND a = NewWindow(), c = NewWindow(), f = NewWindow(), p4 = NewWindow();
    Register(1, "A", a, 5);
    Register(2, "C", c, 6);
    SNS_SESSION fs = Record(1, "F", f, 5);
    std::strcpy(fs.text, "Session F");
    SNS_HANDLE fh = NewHandle();
    SNS_DllSetSession(&fs, fh);
    fs.secondId = 9;  // same name, new second id: the text is taken with it
    SNS_DllSetSession(&fs, fh);
    Register(4, "", p4, 5);

    // A, C and F are taken, which leaves 26 - 3 = 23 letters; the kind 4 session uses none.
    EXPECT_EQ(ListText(lister, 1, 1), "BDEGHIJKLMNOPQRSTUVWXYZ");  // 23 letters
    EXPECT_EQ(ListText(lister, 3, 1), "\x7f");                     // kinds 1 and 2 only: nothing written

    // The filler shows how far the call writes: four windows in order of registration, a zero that
    // ends the list at index 4, and nothing at index 5.
    std::vector<std::uint32_t> wins(121, 0xEEEEEEEE);
    EXPECT_EQ(List(lister, 0, 2, wins.data()), 0);
    EXPECT_EQ(wins[0], FromHwnd(a));
    EXPECT_EQ(wins[1], FromHwnd(c));
    EXPECT_EQ(wins[2], FromHwnd(f));
    EXPECT_EQ(wins[3], FromHwnd(p4));
    EXPECT_EQ(wins[4], 0u);
    EXPECT_EQ(wins[5], 0xEEEEEEEEu);

    // The index is the letter's place in the alphabet and the value the kind that holds it: A and
    // F give 1 at 0 and 5, C gives 2 at 2, free letters give 0.
    std::int16_t terms[26];
    EXPECT_EQ(List(lister, 0, 3, terms), 0);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(terms[i], i == 0 || i == 5 ? 1 : i == 2 ? 2 : 0) << i;

    // One row of 80 bytes for each letter, so F's text starts at 5 * 80 = 400. The 'x' filler
    // proves that the call clears the rest: of 2080 bytes, all but the 9 of "Session F" are zero.
    std::vector<char> texts(26 * 80, 'x');
    EXPECT_EQ(List(lister, 0, 4, texts.data()), 0);
    EXPECT_STREQ(&texts[5 * 80], "Session F");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), 0), 26 * 80 - 9);

    EXPECT_EQ(ListText(lister, 1, 5), "B");
    // Asked for kind 2, yet the answer is A, which a kind 1 session holds, and not C: the shared
    // letters are searched without regard to kind.
    EXPECT_EQ(ListText(lister, 2, 6), "A");
    EXPECT_EQ(ListText(lister, 3, 5), "AA");

    // For kind 1 the index is the letter, so F's new second id 9 is at 5 although F was the third
    // to register. C is of kind 2 and stays -1. For kind 4, which has no letters, the index is the
    // entry's position.
    std::int16_t ids[26];
    EXPECT_EQ(List(lister, 1, 7, ids), 0);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(ids[i], i == 0 ? 5 : i == 5 ? 9 : -1) << i;
    EXPECT_EQ(List(lister, 4, 7, ids), 0);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(ids[i], i == 3 ? 5 : -1) << i;  // entry 3 is the kind-4 one
    EXPECT_EQ(List(lister, 3, 7, ids), 2);

    // For requests 8 and 9 the first number is matched against the second id, not the kind. F no
    // longer counts for 5 since its id became 9, and C, of kind 2 with id 6, is counted by request
    // 9.
    std::int16_t count = -1;
    EXPECT_EQ(List(lister, 5, 8, &count), 0);
    EXPECT_EQ(count, 2);  // kind 1 "A" and the kind-4 entry
    EXPECT_EQ(List(lister, 6, 9, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(List(lister, 5, 9, &count), 0);
    EXPECT_EQ(count, 0);

    char untouched = 'u';
    EXPECT_EQ(List(lister, 3, 10, &untouched), 0);
    EXPECT_EQ(untouched, 'u');
    EXPECT_EQ(List(lister, 3, 5, nullptr), 2);
}

TEST_F(SessionNames, ReleaseFreesNameLetterAndEntry) {
    SNS_HANDLE h1, h3;
    HWND w1 = NewWindow();
    Register(1, "C", w1, 0, &h1);
    Register(3, "AA", nullptr, 0, &h3);
    SNS_HANDLE lister = NewHandle();
    EXPECT_EQ(TerminalWord(lister, 2), 1);
    SNS_DllRelease(&h1);
    EXPECT_EQ(h1, nullptr);
    EXPECT_EQ(TerminalWord(lister, 2), 0);
    EXPECT_EQ(ListText(lister, 1, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The window w1 still exists here, so status 4 comes from the release and not from a dead
    // window.
    SNS_SESSION q = Record(1, "", w1);
    SNS_DllGetSession(&q, lister);
    EXPECT_EQ(q.status, 4);
    SNS_DllRelease(&h3);
    EXPECT_EQ(ListText(lister, 3, 6), "");
}

TEST_F(SessionNames, RenameFreesTheOldName) {
    SNS_HANDLE h;
    HWND w = NewWindow();
    Register(3, "AA", w, 0, &h);
    // Same handle and window with another name: the session moves to BB, and the next program that
    // wants AA gets it instead of AB.
    SNS_SESSION s = Record(3, "BB", w);
    SNS_DllSetSession(&s, h);
    EXPECT_EQ(s.status, 0);
    EXPECT_STREQ(Register(3, "AA").shortName, "AA");
    SNS_SESSION q = Record(3, "BB", nullptr);
    SNS_DllGetSession(&q, h);
    EXPECT_EQ(ToHwnd(q.window), w);
}

TEST_F(SessionNames, NewWindowForTheSameNameReplacesTheEntry) {
    SNS_HANDLE h;
    HWND first = NewWindow(), second = NewWindow();
    Register(3, "AA", first, 0, &h);
    SNS_SESSION s = Record(3, "AA", second);
    SNS_DllSetSession(&s, h);
    EXPECT_EQ(s.status, 0);
    SNS_SESSION q = Record(3, "AA", nullptr);
    SNS_DllGetSession(&q, h);
    EXPECT_EQ(ToHwnd(q.window), second);
    q = Record(3, "", first);
    SNS_DllGetSession(&q, h);
    EXPECT_EQ(q.status, 4);  // the old window has no entry left
    std::vector<std::uint32_t> wins(121);
    List(h, 0, 2, wins.data());
    EXPECT_EQ(wins[0], FromHwnd(second));
    EXPECT_EQ(wins[1], 0u);
}

TEST_F(SessionNames, ManagerHearsOfChangesOnly) {
    HWND manager = MakeCountingWindow();
    windows_.push_back(manager);
    Register(6, "", manager);
    // The expected counts are running totals, so a step that must stay silent repeats the number
    // before it.
    EXPECT_EQ(PumpCount(manager), 1);  // its own registration

    SNS_HANDLE h;
    HWND w = NewWindow(), w2 = NewWindow();
    Register(3, "AA", w, 0, &h);
    EXPECT_EQ(PumpCount(manager), 2);
    SNS_SESSION same = Record(3, "AA", w);
    SNS_DllSetSession(&same, h);
    EXPECT_EQ(PumpCount(manager), 2);  // nothing changed
    SNS_SESSION moved = Record(3, "AA", w2);
    SNS_DllSetSession(&moved, h);
    EXPECT_EQ(PumpCount(manager), 3);
    Register(4, "", NewWindow());
    EXPECT_EQ(PumpCount(manager), 4);
    SNS_SESSION nowin = Record(3, "AC", nullptr);
    nowin.window = 0x7654321;  // not a window: a name but no entry, and nobody told
    SNS_HANDLE h2 = NewHandle();
    SNS_DllSetSession(&nowin, h2);
    EXPECT_STREQ(nowin.shortName, "AC");
    EXPECT_EQ(PumpCount(manager), 4);
    SNS_DllRelease(&h);
    EXPECT_EQ(PumpCount(manager), 5);
}

TEST_F(SessionNames, EndedSessionsLoseTheirEntriesAndNames) {
    // Made without NewWindow because the test destroys them itself, and TearDown would otherwise
    // do so again.
    HWND w = MakeWindow(), w1 = MakeWindow();
    Register(3, "AA", w);   // their handles are never released
    Register(1, "Q", w1);
    DestroyWindow(w);       // as if their program had been killed
    DestroyWindow(w1);
    SNS_SESSION s = Register(3, "AA");
    EXPECT_EQ(s.status, 0);
    EXPECT_STREQ(Register(2, "Q").shortName, "Q");
    // The table does not fill with ended sessions.
    for (int i = 0; i < 150; ++i) {
        // Kind 4 takes no name, so this loop puts pressure on the entries alone. The lookup by
        // window after it shows that a live session still gets one.
        HWND t = MakeWindow();
        SNS_HANDLE h = nullptr;
        SNS_DllInit(&h);
        SNS_SESSION r = Record(4, "", t);
        SNS_DllSetSession(&r, h);
        DestroyWindow(t);
        // h stays registered: its session "ended" without releasing.
        handles_.push_back(h);
    }
    SNS_HANDLE last;
    HWND lw = NewWindow();
    Register(5, "", lw, 0, &last);
    SNS_SESSION q = Record(5, "", lw);
    SNS_DllGetSession(&q, last);
    EXPECT_EQ(q.status, 0);
}

TEST_F(SessionNames, AHandleWhoseNameWasLostDoesNotTakeItBack) {
    SNS_HANDLE h;
    HWND gone = MakeWindow();
    Register(3, "AA", gone, 0, &h);
    DestroyWindow(gone);
    SNS_SESSION other = Register(3, "AA");  // the scan freed AA for it
    EXPECT_EQ(other.status, 0);
    // The handle still exists but AA now belongs to the other session, so asking again with a live
    // window yields AB and status 1.
    HWND back = NewWindow();
    SNS_SESSION again = Record(3, "AA", back);
    SNS_DllSetSession(&again, h);
    EXPECT_EQ(again.status, 1);
    EXPECT_STREQ(again.shortName, "AB");
    SNS_SESSION q = Record(3, "AA", nullptr);
    SNS_DllGetSession(&q, h);
    EXPECT_EQ(q.window, other.window);
    SNS_DllRelease(&h);
    // The release set h to null but not the fixture's copy. Slot 0 is the right one because h was
    // the first handle this test made.
    handles_[0] = nullptr;
    q = Record(3, "AA", nullptr);
    SNS_DllGetSession(&q, NewHandle());
    EXPECT_EQ(q.status, 0);  // releasing did not free the other's name
}

TEST_F(SessionNames, ChangingToAKindWithoutNameFreesTheName) {
    SNS_HANDLE h;
    HWND w = NewWindow();
    Register(1, "E", w, 0, &h);
    SNS_SESSION s = Record(4, "", w);
    SNS_DllSetSession(&s, h);
    EXPECT_EQ(s.status, 0);
    SNS_HANDLE l = NewHandle();
    EXPECT_EQ(ListText(l, 1, 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Index 4 is the letter E, which has to read as free once its session is of kind 4.
    EXPECT_EQ(TerminalWord(l, 4), 0);
    SNS_SESSION q = Record(4, "", w);
    SNS_DllGetSession(&q, l);
    EXPECT_EQ(q.status, 0);
}

TEST_F(SessionNames, MadeUpHandlesAreRefused) {
    SNS_SESSION s = Record(3, "AA", NewWindow());
    // Kept to show that refused calls leave the caller's record unchanged in every byte.
    const SNS_SESSION before = s;
    int dummy = 0;
    auto bogus = reinterpret_cast<SNS_HANDLE>(&dummy);
    EXPECT_NE(SNS_DllSetSession(&s, bogus), 0);
    EXPECT_NE(SNS_DllGetSession(&s, bogus), 0);
    EXPECT_NE(SNS_DllSetSession(&s, nullptr), 0);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    // The status is preset to 77 so that a write by the refused call would show.
    SNS_LISTREQ r{3, 5, &dummy, 77, 0};
    EXPECT_NE(SNS_DllGetList(&r, bogus), 0);
    EXPECT_EQ(r.status, 77);
    EXPECT_NE(SNS_DllRelease(&bogus), 0);
    SNS_HANDLE h = NewHandle();
    // Release sets h to null, so the old value has to be saved to try it afterwards.
    SNS_HANDLE copy = h;
    SNS_DllRelease(&h);
    handles_.back() = nullptr;
    EXPECT_NE(SNS_DllSetSession(&s, copy), 0);  // a released handle is dead too
    EXPECT_EQ(SNS_DllSetSession(nullptr, NewHandle()), 0);
}

TEST_F(SessionNames, ProgramsLoadTheLibraryByItsFileNameAndBindTheExports) {
    HMODULE m = LoadLibraryA("TVSESSNAMES.DLL");
    ASSERT_TRUE(m);
    for (const char* name : {"SNS_DllInit", "SNS_DllSetSession", "SNS_DllGetSession", "SNS_DllGetList",
                             "SNS_DllRelease"})
        EXPECT_TRUE(GetProcAddress(m, name)) << name;
    auto init = reinterpret_cast<PFN_SNS_DllInit>(GetProcAddress(m, "SNS_DllInit"));
    auto release = reinterpret_cast<PFN_SNS_DllRelease>(GetProcAddress(m, "SNS_DllRelease"));
    SNS_HANDLE h = nullptr;
    EXPECT_EQ(init(&h), 1);
    // Released before FreeLibrary, since the function pointers must not be called once the library
    // may be unloaded.
    EXPECT_EQ(release(&h), 0);
    EXPECT_EQ(h, nullptr);
    FreeLibrary(m);
}

TEST_F(SessionNames, ManagerWithoutWindowIsRefused) {
    SNS_HANDLE h = NewHandle();
    // A manager is told of changes through its window, so kind 6 is refused without one.
    SNS_SESSION s = Record(6, "", nullptr);
    SNS_DllSetSession(&s, h);
    EXPECT_EQ(s.status, 2);
}

}  // namespace
