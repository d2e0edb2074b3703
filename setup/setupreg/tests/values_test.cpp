// The value forms and the macro expansion, over the texts alone.
#include <gtest/gtest.h>

#include <map>

#include "setupvalues.h"

using namespace setupreg;

// Checks the two value parsers and the macro expansion directly on strings, with no registry,
// script or loaded library. Each test walks a table of inputs and expected results and prints the
// input in quotes when a case fails, so blanks and empty texts stay visible.
TEST(SetupValues, DwordTextIsBareHexadecimal) {
    const struct {
        const char* text;
        DWORD value;
    } cases[] = {
        {"1f", 31}, {"1F", 31}, {"0x1f", 0}, {"", 0}, {"ffffffff", 0xFFFFFFFFu}, {"123456789", 0x23456789u},
        {" 1", 0},  {"1g", 0},  {"-1", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DwordValue(c.text), c.value) << '"' << c.text << '"';
}

TEST(SetupValues, BinaryTextIsHexPairsAndABadDigitGivesNoBytes) {
    // Digits pair up from the left and a leftover one makes its own byte: "0a0" gives 0A 00. A bad
    // character also discards the good pairs before it, as the blank in "0a 0b" does.
    const struct {
        const char* text;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"0a0B1", {0x0A, 0x0B, 0x01}},
        {"ff00", {0xFF, 0x00}},
        {"7", {0x07}},
        {"", {}},
        {"0g", {}},
        {"0a0", {0x0A, 0x00}},
        {"0a 0b", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(BinaryValue(c.text), c.bytes) << '"' << c.text << '"';
}

TEST(SetupValues, MacrosExpandOnlyWhenTheLastOneResolvesAndTheResultFits) {
    const std::map<std::string, std::string> known = {
        {"WINDOWS", "C:\\WINDOWS"}, {"A%B", "pct"}, {"EMPTY", ""}, {"LONG", std::string(250, 'x')}};
    const MacroResolver resolve = [&](const std::string& name, std::string* value) {
        // An empty value counts as unresolved, so %EMPTY% is not expanded.
        auto it = known.find(name);
        if (it == known.end() || it->second.empty()) return false;
        *value = it->second;
        return true;
    };
    // A doubled percent stands for a single one, both outside a macro ("%%WINDOWS%") and within a
    // name, where "%A%%B%" looks up "A%B".
    const struct {
        const char* text;
        bool expanded;
        std::string result;  // when expanded
    } cases[] = {
        {"%WINDOWS%\\x", true, "C:\\WINDOWS\\x"},
        {"a%WINDOWS%b%WINDOWS%", true, "aC:\\WINDOWSbC:\\WINDOWS"},
        {"%NOPE%\\x", false, ""},
        {"%WINDOWS%%NOPE%", false, ""},
        // An unresolved macro before the last resolved one contributes nothing.
        {"%NOPE%\\%WINDOWS%", true, "\\C:\\WINDOWS"},
        {"50%", false, ""},
        {"no macro", false, ""},
        {"", false, ""},
        {"%%WINDOWS%", true, "%C:\\WINDOWS"},
        {"100%%", false, ""},
        {"%A%%B%", true, "pct"},
        {"%WINDOWS", false, ""},
        {"%EMPTY%", false, ""},
        // 259 characters fit a field, 260 do not.
        {"%LONG%123456789", true, std::string(250, 'x') + "123456789"},
        {"%LONG%1234567890", false, ""},
    };
    for (const auto& c : cases) {
        std::string out = "untouched";
        EXPECT_EQ(ExpandMacros(c.text, &out, resolve), c.expanded) << '"' << c.text << '"';
        // The output is compared only on success; what a refused expansion leaves in it is not
        // checked.
        if (c.expanded) {
            EXPECT_EQ(out, c.result) << '"' << c.text << '"';
        }
    }
    std::string fits;
    // The limit applies to the result, not the input: the 9-character macro becomes 10 characters,
    // and 10 + 249 = 259 just fits. One more "y" makes 260 and is refused.
    const std::string text = "%WINDOWS%" + std::string(249, 'y');
    EXPECT_TRUE(ExpandMacros(text, &fits, resolve));
    EXPECT_EQ(fits.size(), 259u);
    EXPECT_FALSE(ExpandMacros(text + "y", &fits, resolve));
}
