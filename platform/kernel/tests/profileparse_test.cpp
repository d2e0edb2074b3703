#include "kernel/profileparse.h"

#include <gtest/gtest.h>

#include <string>

using platform::kernel::profile::Document;

TEST(ProfileParse, GivesBackTheSameBytes) {
    const std::string inputs[] = {
        "",
        "\r\n",
        "[a]\r\nk=v",
        "[a]\nk=v\r\nmixed\rends\n\n",
        std::string("nul\0inside\r\n[s\0x]\n", 19),
        "\xEF\xBB\xBF[bom]\nk=v\n",
        "no newline at all",
        "\r\r\n\n\r",
    };
    for (const auto& input : inputs) EXPECT_EQ(Document::Parse(input).Serialize(), input);
}

TEST(ProfileParse, ByteOrderMarkBeforeTheFirstSectionIsSkipped) {
    const Document doc = Document::Parse("\xEF\xBB\xBF[bom]\nk=v\n");
    EXPECT_EQ(doc.Find("BOM", "k").value, "v");
}

TEST(ProfileParse, LineEndOfNewLinesFollowsTheFirstLine) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[s]\r\nk=v\r\n"},
        {"[s]\n", "[s]\nk=v\n"},
        {"[s]\rx=1\n", "[s]\rx=1\nk=v\r"},
        {"[s]", "[s]\r\nk=v\r\n"},
    };
    for (const auto& c : cases) {
        Document doc = Document::Parse(c.before);
        doc.SetValue("s", "k", "v");
        EXPECT_EQ(doc.Serialize(), c.after) << c.before;
    }
}
