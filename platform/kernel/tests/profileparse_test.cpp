#include "kernel/profileparse.h"

#include <gtest/gtest.h>

#include <memory>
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

// An edited document rebased onto its own bytes is what parsing them gives,
// line by line, or refuses where parsing would split or join its lines
// otherwise; a clone reads as the original.
TEST(ProfileParse, RebasedEditsReadAsTheirBytesParsed) {
    struct Case {
        const char* before;
        void (*edit)(Document&);
        bool rebases;
    } cases[] = {
        {"[s]\r\nk=1\r\n", [](Document& d) { d.SetValue("s", "k", "2"); }, true},
        {"[s]\r\nk=1", [](Document& d) { d.SetValue("s", "n", "new value"); }, true},
        {"", [](Document& d) { d.SetValue("s", "k", "v"); }, true},
        {"[a]\nx=1\n\xEF\xBB\xBF[b]\ny=2\n", [](Document& d) { d.DeleteSection("a"); }, true},
        {"[s]\rk=1\n\n[t]\n", [](Document& d) { d.DeleteKey("s", "k"); }, false},
        {"[s]\nk=1\n[t]\nz=9\n", [](Document& d) { d.ReplaceSection("s", {"a=1", "b", "c=3"}); }, true},
        {"[s]\nk=1\n", [](Document& d) { d.DeleteSection("s"); }, true},
        {"[s]\nk=1\n", [](Document& d) { d.SetValue("s", "empty", ""); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        const Document original = Document::Parse(c.before);
        EXPECT_TRUE(original.SameBytes(c.before));
        Document doc = original.Clone();
        EXPECT_EQ(doc.Serialize(), c.before);
        c.edit(doc);
        EXPECT_FALSE(doc.SameBytes(c.before));
        const std::string bytes = doc.Serialize();
        ASSERT_EQ(doc.Rebase(bytes), c.rebases);
        if (!c.rebases) {
            EXPECT_EQ(doc.Serialize(), bytes);  // left as it was
            continue;
        }
        EXPECT_TRUE(doc.SameBytes(bytes));
        const Document parsed = Document::Parse(bytes);
        ASSERT_EQ(doc.Lines().size(), parsed.Lines().size());
        for (std::size_t i = 0; i < parsed.Lines().size(); ++i) {
            const auto &a = doc.Lines()[i], &b = parsed.Lines()[i];
            EXPECT_EQ(a.raw, b.raw) << i;
            EXPECT_EQ(a.eol, b.eol) << i;
            EXPECT_EQ(a.kind, b.kind) << i;
            EXPECT_EQ(a.name, b.name) << i;
            EXPECT_EQ(a.value, b.value) << i;
        }
        EXPECT_EQ(doc.SectionNames(), parsed.SectionNames());
    }
    // The clone keeps reading after its original is gone.
    auto original = std::make_unique<Document>(Document::Parse("[s]\nk=v\n"));
    const Document clone = original->Clone();
    original.reset();
    EXPECT_EQ(clone.Find("s", "k").value, "v");
}
