/*
 * Pins down how a Document of sections and key=value lines is parsed, edited, written back and
 * searched. Tests start from raw bytes: Parse splits them into lines, edits act on those lines,
 * and Serialize joins them again, so untouched bytes must come out unchanged. After an edit,
 * Commit or Rebase ties the document to its new bytes, and the result is held against a fresh
 * parse of them. The last tests cover name folding and the two lookup paths, which must give the
 * same answers.
 */
#include "kernel/profileparse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using platform::kernel::profile::Document;

TEST(ProfileParse, GivesBackTheSameBytes) {
    // The inputs mix CRLF, LF and bare CR, and some end without a line end. The string holding
    // NULs is built with an explicit length, because conversion from a plain literal would stop at
    // the first NUL and test only "nul".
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
    // The section is written bom and asked for as BOM, so this lookup needs case folding as well
    // as the skipped mark.
    EXPECT_EQ(doc.Find("BOM", "k").value, "v");
}

// With no line end to copy, as in an empty text or a lone [s], CRLF is used, and a last line
// without an end gets one before the new line follows. In the third case the first line ends in CR
// and the second in LF, and the new line takes CR.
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
        // A plain function pointer suffices because the lambdas capture nothing; the same edit is
        // run on two separate clones.
        void (*edit)(Document&);
        // Whether Commit and Rebase accept the edit. The false case removes k=1 from between a CR
        // and an empty line's LF; a parse would then read the two as one CRLF, one line fewer than
        // the document holds.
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
        {"top\n[a]\nx=1\n\n[b]\ny=2\n[c]\n", [](Document& d) {
             // Sections are edited out of file order, b before a and then b again, with one value
             // replaced and a section d that the text lacks. Insert positions must stay right
             // while earlier edits shift the lines.
             d.SetValue("b", "z", "3");
             d.SetValue("a", "w", "4");
             d.SetValue("c", "v", "5");
             d.SetValue("a", "x", "6");
             d.SetValue("d", "u", "7");
             d.SetValue("b", "t", "8");
         }, true},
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
        // Committing makes the same bytes in the same pass.
        Document committed = original.Clone();
        c.edit(committed);
        ASSERT_EQ(committed.Commit(), c.rebases);
        if (c.rebases) {
            EXPECT_EQ(committed.Text(), bytes);
            EXPECT_TRUE(committed.SameBytes(bytes));
            EXPECT_EQ(committed.Serialize(), bytes);
        }
        // Rebase is handed the bytes, where Commit made its own, and must reach the same verdict.
        ASSERT_EQ(doc.Rebase(bytes), c.rebases);
        if (!c.rebases) {
            EXPECT_EQ(doc.Serialize(), bytes);  // left as it was
            continue;
        }
        EXPECT_TRUE(doc.SameBytes(bytes));
        const Document parsed = Document::Parse(bytes);
        // The loop below indexes both line lists by the parsed count, so a difference in size has
        // to end the test first.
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
        for (const auto& section : parsed.SectionNames()) {
            EXPECT_EQ(doc.KeyNames(section), parsed.KeyNames(section)) << section;
            for (const auto& key : parsed.KeyNames(section)) {
                EXPECT_EQ(doc.Find(section, key).value, parsed.Find(section, key).value) << section << "/" << key;
                EXPECT_EQ(doc.Find(section, key).hasValue, parsed.Find(section, key).hasValue) << section << "/" << key;
            }
        }
    }
    // The clone keeps reading after its original is gone.
    auto original = std::make_unique<Document>(Document::Parse("[s]\nk=v\n"));
    const Document clone = original->Clone();
    original.reset();
    EXPECT_EQ(clone.Find("s", "k").value, "v");
}

// Names compare and hash a word at a time: every length, every byte value
// at every place, must agree with folding byte by byte (code page 1252).
TEST(ProfileParse, NamesCompareAndHashAsTheirBytesFolded) {
    using platform::kernel::profile::FoldedHash;
    using platform::kernel::profile::NamesEqual;
    // The reference folding. In code page 1252 the accented small letters lie 32 above their
    // capitals, so 0xE9 becomes 0xC9; 0xF7 is the division sign and stays. The four bytes in the
    // switch have capitals at other distances.
    const auto upper = [](unsigned char c) -> unsigned char {
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<unsigned char>(c - 32);
        switch (c) {
            case 0x9A: return 0x8A;
            case 0x9C: return 0x8C;
            case 0x9E: return 0x8E;
            case 0xFF: return 0x9F;
            default: return c;
        }
    };
    // Lengths up to 19 cover names shorter than a word, whole words and words with a tail: with
    // 8-byte words, 19 is two words and 3 bytes.
    for (std::size_t size = 1; size <= 19; ++size) {
        const std::string base(size, 'k');
        for (std::size_t at = 0; at < size; ++at) {
            for (int c = 0; c < 256; ++c) {
                std::string a = base, b = base;
                a[at] = static_cast<char>(c);
                b[at] = static_cast<char>(upper(static_cast<unsigned char>(c)));
                ASSERT_TRUE(NamesEqual(a, b)) << size << " " << at << " " << c;
                ASSERT_EQ(FoldedHash(a), FoldedHash(b)) << size << " " << at << " " << c;
                // The base is all 'k', so only 'k' and 'K' at the changed place may still match
                // it.
                if (upper(static_cast<unsigned char>(c)) != 'K') {
                    ASSERT_FALSE(NamesEqual(a, base)) << size << " " << at << " " << c;
                }
            }
        }
    }
    EXPECT_FALSE(NamesEqual("abc", "abcd"));
    EXPECT_TRUE(NamesEqual("", ""));
    EXPECT_NE(FoldedHash("ab"), FoldedHash("ba"));
}

// A parsed document finds keys through its index, an edited one by walking
// its sections: both give the first key line of the first section of a
// name, whatever the case, and Text lines shadow later entries.
TEST(ProfileParse, IndexedLookupsAnswerAsTheSectionWalk) {
    const std::string text =
        "orphan=1\r\n[Main]\r\nPort=23\r\nport=99\r\nHost\r\nHost=x\r\n  Spaced Key  =  v  \r\n=empty\r\n"
        "[main]\r\nPort=24\r\nExtra=e\r\n[]\r\nk=hidden\r\n[Other Section]\r\n;Port=1\r\nPort='7'\r\n"
        "\xC9t\xE9=accents\r\nLongKeyNameOfManyWords=long\r\n[MAIN]\r\nOnlyHere=no\r\n[other section]\r\nLate=1\r\n";
    const Document indexed = Document::Parse(text);
    Document walked = indexed.Clone();
    // The text has no section of this name, so the edit leaves the answers to the queries below
    // unchanged.
    walked.SetValue("Unrelated", "k", "v");  // edited: no index
    const std::pair<const char*, const char*> queries[] = {
        {"Main", "Port"}, {"MAIN", "PORT"}, {"main", "Extra"}, {"Main", "Host"}, {"Main", "spaced key"},
        {" Main ", " Port "}, {"Main", ""}, {"", "k"}, {"Main", "OnlyHere"}, {"Other Section", "Port"},
        {"OTHER SECTION", "\xE9T\xC9"}, {"other section", "longkeynameofmanywords"}, {"Other Section", "Late"},
        {"Missing", "Port"}, {"Main", "orphan"}, {"Main", "Missing"}, {"Other Section", "LongKeyNameOfManyWord"},
    };
    for (const auto& [section, key] : queries) {
        SCOPED_TRACE(std::string(section) + "/" + key);
        const auto a = indexed.Find(section, key), b = walked.Find(section, key);
        // Agreement alone would also hold if both paths were wrong in the same way, so the checks
        // after the loop fix some answers outright.
        EXPECT_EQ(a.found, b.found);
        EXPECT_EQ(a.hasValue, b.hasValue);
        EXPECT_EQ(a.value, b.value);
    }
    EXPECT_EQ(indexed.Find("main", "port").value, "23");
    // The first Host line has no '=', so the key is found without a value, and the later Host=x
    // stays hidden.
    EXPECT_TRUE(indexed.Find("Main", "Host").found);
    EXPECT_FALSE(indexed.Find("Main", "Host").hasValue);
    EXPECT_EQ(indexed.Find("Main", "Spaced Key").value, "v");
    // OnlyHere stands in [MAIN], a later section of the same name, which is not searched.
    EXPECT_FALSE(indexed.Find("Main", "OnlyHere").found);
    EXPECT_EQ(indexed.Find("other section", "\xC9T\xC9").value, "accents");
}
