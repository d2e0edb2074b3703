// The command-line parser, case by case.
#include "tvtoolbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs TVCmdLineParse on sample lines and compares the filled part of the record with a list of
// expected entries. A test allocates a record with a fixed capacity, passes it to Parse, which
// copies the results into Entry values, and frees it with TVCmdLineFree. The copies own their
// strings, so they stay valid after the record is parsed again or freed.
struct Entry {
    char switchChar;
    std::string name;
    std::string arg;
    bool operator==(const Entry&) const = default;
};

// GoogleTest prints mismatches through this operator and finds it because it shares a namespace
// with Entry. An entry without a switch has switchChar 0, printed as the digit 0 so that no null
// character gets into the output.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "{'" << (e.switchChar ? e.switchChar : '0') << "' " << e.name << " [" << e.arg << "]}";
}

// The count goes in as the most entries wanted and comes back as the number found, which must
// equal the return value.
std::vector<Entry> Parse(TVCmdLine* record, const char* line, int limit) {
    int count = limit;
    int result = TVCmdLineParse(record, line, &count);
    EXPECT_EQ(result, count);
    std::vector<Entry> entries;
    for (int i = 0; i < result; ++i) {
        const TVCmdEntry& e = record->entries[i];
        // The name is measured within its field, so it is read correctly even if it fills the
        // field without a terminator. The argument is read as an ordinary terminated string.
        entries.push_back({e.switchChar, std::string(e.name, strnlen(e.name, sizeof e.name)), e.arg});
    }
    return entries;
}

struct Case {
    const char* line;
    int limit;
    std::vector<Entry> expected;
};

TEST(CommandLine, Cases) {
    // A word after a switch becomes its argument and a further word gets an entry of its own: "-f
    // a b" gives f with a, then b without a switch. Quotes join text inside a word, so a"b c"d
    // becomes ab cd. The limit counts entries, not words: "-a x -b y" with 1 still keeps x.
    const Case cases[] = {
        {"-f my.cfg -i", 10, {{'-', "f", "my.cfg"}, {'-', "i", ""}}},
        {"-C \"two words\"", 10, {{'-', "C", "two words"}}},
        {"-F prof -C \"Host A\" -i", 10, {{'-', "F", "prof"}, {'-', "C", "Host A"}, {'-', "i", ""}}},
        {"-f /tmp", 10, {{'-', "f", "/tmp"}}},
        {"/f x", 10, {{'/', "f", "x"}}},
        {"-a -b", 10, {{'-', "a", ""}, {'-', "b", ""}}},
        {"host1", 10, {{0, "", "host1"}}},
        {"-f a b", 10, {{'-', "f", "a"}, {0, "", "b"}}},
        {"-a x -b y", 1, {{'-', "a", "x"}}},
        {"", 10, {}},
        {" \t ", 10, {}},
        {"-i", 10, {{'-', "i", ""}}},
        {"\t-x\targ", 10, {{'-', "x\targ", ""}}},  // a tab does not end a switch name
        {"a\"b c\"d", 10, {{0, "", "ab cd"}}},
        {"-xOCX32 -f", 10, {{'-', "xOCX32", ""}, {'-', "f", ""}}},
        {"a b c d", 3, {{0, "", "a"}, {0, "", "b"}, {0, "", "c"}}},
    };
    for (const Case& c : cases) {
        TVCmdLine* record = TVCmdLineAlloc(10);
        ASSERT_NE(record, nullptr);
        // count is the capacity given to the allocation; used starts at 0.
        EXPECT_EQ(record->count, 10);
        EXPECT_EQ(record->used, 0);
        EXPECT_EQ(Parse(record, c.line, c.limit), c.expected) << c.line;
        EXPECT_EQ(TVCmdLineFree(record), 1);
    }
}

TEST(CommandLine, LongNamesAndArgumentsAreCut) {
    TVCmdLine* record = TVCmdLineAlloc(4);
    std::string name(40, 'n'), arg(100, 'a');
    std::string line = "-" + name + " " + arg + " next";
    auto entries = Parse(record, line.c_str(), 4);
    ASSERT_EQ(entries.size(), 2u);
    // Of 40 name characters 19 are kept, and of 100 argument characters 59. The cut-off rest is
    // dropped and not taken for another word, since the next entry is "next".
    EXPECT_EQ(entries[0].name, std::string(19, 'n'));
    EXPECT_EQ(entries[0].arg, std::string(59, 'a'));
    EXPECT_EQ(entries[1], (Entry{0, "", "next"}));
    TVCmdLineFree(record);
}

TEST(CommandLine, SecondParseStartsClean) {
    TVCmdLine* record = TVCmdLineAlloc(4);
    Parse(record, "-longname longargument -b other", 4);
    auto entries = Parse(record, "-f x -i", 4);
    // After the first parse entry 1 held the argument "other". The empty argument expected for -i
    // shows that old text does not survive a second parse.
    EXPECT_EQ(entries, (std::vector<Entry>{{'-', "f", "x"}, {'-', "i", ""}}));
    EXPECT_EQ(record->entries[2].switchChar, 0);
    EXPECT_EQ(record->entries[2].arg[0], 0);
    TVCmdLineFree(record);
}

// The smaller of the requested count and the capacity wins: 100 are asked for, but the record has
// room for 2.
TEST(CommandLine, CountAboveCapacityStaysInTheRecord) {
    TVCmdLine* record = TVCmdLineAlloc(2);
    auto entries = Parse(record, "a b c d", 100);
    EXPECT_EQ(entries.size(), 2u);
    TVCmdLineFree(record);
}

TEST(CommandLine, FreeRefusesWhatIsNoRecord) {
    EXPECT_EQ(TVCmdLineFree(nullptr), 0);
    // This record has the right type but did not come from TVCmdLineAlloc, so the call must refuse
    // it and return 0.
    TVCmdLine stack{};
    EXPECT_EQ(TVCmdLineFree(&stack), 0);
}

}  // namespace
