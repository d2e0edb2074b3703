// The text of a private-profile file, held line by line.
//
// Parsing never fails: whatever bytes a file holds become lines, and
// Serialize() gives the same bytes back, so an edit rewrites only the lines it
// changes. Lookups follow the profile rules: names compare without regard to
// case (code page 1252), the first section and the first key of a name win,
// comments (';' first) and blank lines are skipped. docs/profile-files.md
// describes the rules.
#pragma once

#include <platform/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kernel::profile {

// Blanks around names and values: spaces and tabs.
TV_INTERNAL std::string_view Trim(std::string_view text);

// Case-insensitive comparison of names in code page 1252.
TV_INTERNAL bool NamesEqual(std::string_view a, std::string_view b);

// A hash of a name that names equal without regard to case share.
TV_INTERNAL std::uint32_t FoldedHash(std::string_view name);

// The value as GetPrivateProfileString returns it: one pair of matching
// single or double quotes around it is removed.
TV_INTERNAL std::string_view Unquote(std::string_view value);

// The number GetPrivateProfileInt reads from a value: optional blanks, an
// optional sign, then decimal digits, or hexadecimal after "0x", octal after
// "0o", binary after "0b"; reading stops at the first other character and
// wraps modulo 2^32.
TV_INTERNAL UINT ParseProfileInt(std::string_view text);

// A line's text lies in its document: in the bytes the document was parsed
// from, or in a line an edit made. Its name and value lie within that text.
struct Line {
    enum class Kind { Blank, Comment, Section, Entry, Text };
    std::string_view raw;  // the line's bytes without its line end
    std::string_view eol;  // "\r\n", "\n", "\r" or "" for a last line without one
    Kind kind = Kind::Blank;
    std::string_view name;   // section name, key, or the whole trimmed text of a Text line
    std::string_view value;  // an entry's trimmed value
    std::uint32_t fold = 0;  // FoldedHash(name): a name that differs in it is another name
};

struct Lookup {
    bool found = false;     // a line of that key exists in the section
    bool hasValue = false;  // it has an '=' (a line without one gives the default)
    std::string_view value; // trimmed, quotes still on; lies in the document
};

// A document is parsed once and then edited or read. It is moved, or
// cloned while unedited (the clone shares the text), never copied, since its
// lines point into the text it holds.
class TV_INTERNAL Document {
public:
    Document() = default;
    Document(Document&&) = default;
    Document& operator=(Document&&) = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    static Document Parse(std::string_view bytes);
    // Parse, keeping `bytes` themselves as the text rather than a copy.
    static Document Take(std::string bytes);
    std::string Serialize() const;

    // Whether the document is what Parse(bytes) gives: it is unedited and
    // was parsed from, or rebased onto, these very bytes.
    bool SameBytes(std::string_view bytes) const;
    // An unedited document's copy, sharing its text.
    Document Clone() const;
    // After edits: the document takes `bytes` (its own Serialize()) as its
    // text and becomes what Parse(bytes) gives, unedited. False, with the
    // document left as it was, where an edit made lines that parsing the
    // bytes again would split or join otherwise.
    bool Rebase(std::string bytes);
    // Rebase onto the document's own bytes, made in the same pass; Text()
    // then holds them.
    bool Commit();
    std::string_view Text() const;

    bool HasSection(std::string_view section) const;
    Lookup Find(std::string_view section, std::string_view key) const;
    // Each name once, in file order, first spelling; the list stops once
    // its names, each with a terminator, reach `enough` bytes (a buffer of
    // that size cannot hold more of them).
    std::vector<std::string> SectionNames(std::size_t enough = SIZE_MAX) const;
    std::vector<std::string> KeyNames(std::string_view section, std::size_t enough = SIZE_MAX) const;
    // The section's lines as GetPrivateProfileSection lists them.
    std::vector<std::string> SectionEntries(std::string_view section) const;

    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void DeleteKey(std::string_view section, std::string_view key);
    void DeleteSection(std::string_view section);
    void ReplaceSection(std::string_view section, const std::vector<std::string>& entries);

    const std::vector<Line>& Lines() const { return lines_; }

private:
    struct Range {
        std::size_t header;  // index of the "[name]" line
        std::size_t end;     // one past the section's last line
        std::uint32_t fold;  // the header's fold
    };
    // A key line of a section that is the first of its name, and that
    // section; line 0 (never a key line) marks a free slot.
    struct KeySlot {
        std::uint32_t line = 0;
        std::uint32_t section = 0;
    };
    // Made at the first lookup: a write's new version is cloned for the next
    // write more often than it is read.
    struct KeyIndex {
        std::atomic<bool> built{false};
        std::mutex building;
        std::vector<KeySlot> slots;
        int shift = 64;
        std::size_t SlotOf(std::uint32_t sectionFold, std::uint32_t keyFold) const;
    };
    const Range* FirstSection(std::string_view section) const;
    void Reindex();
    const KeyIndex* Keys() const;
    void BuildKeys(KeyIndex& index) const;
    void Edited();
    bool Rebasable(std::size_t& total) const;
    void MoveLinesTo(char* text, bool copy);
    void Settle(std::shared_ptr<const std::string> text);
    std::string_view Eol() const;
    void EndLastLine();
    std::string_view Keep(std::string text);
    void InsertLine(std::size_t at, std::string text);
    void AppendSection(std::string_view section, const std::vector<std::string>& entries);

    // The parsed bytes, and the text of lines made by edits: a list, so
    // that each keeps its place while more are added.
    std::shared_ptr<const std::string> text_;
    std::list<std::string> made_;
    bool edited_ = false;
    std::vector<Line> lines_;
    std::vector<Range> sections_;
    // Indices into sections_ by fold, then file order: a section is found by
    // halving rather than by walking every header.
    std::vector<std::uint32_t> byFold_;
    // An unedited document's keys, by the folds of section and key: what
    // Find answers is the first key line of that name in the first section
    // of that name, so only those lines are held. Shared with clones until
    // they are edited; none in an edited document, whose lookups walk the
    // section.
    std::shared_ptr<KeyIndex> keys_;
};

}  // namespace platform::kernel::profile
