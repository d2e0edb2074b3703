#include "kernel/profileparse.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace platform::kernel::profile {
namespace {

constexpr std::array<unsigned char, 256> kUpper1252 = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 32);
    t[0x9A] = 0x8A;  // s caron
    t[0x9C] = 0x8C;  // oe
    t[0x9E] = 0x8E;  // z caron
    t[0xFF] = 0x9F;  // y diaeresis
    return t;
}();

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCr = "\r";

// The first `c` at or after `from` in text[0, size), or null: the C
// library's search, which is faster than a loop of our own.
const char* Next(const char* text, std::size_t size, std::size_t from, char c) {
    return static_cast<const char*>(std::memchr(text + from, c, size - from));
}

// Text up to the first line break: one call never writes more than one line.
std::string_view FirstLine(std::string_view text) {
    const auto cut = text.find_first_of("\r\n");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

// Every line of every file read passes here, so it works on pointers and
// the C library's searches rather than on string_view's members.
void Classify(Line& line, bool firstLine) {
    const char* begin = line.raw.data();
    const char* end = begin + line.raw.size();
    if (firstLine && line.raw.starts_with("\xEF\xBB\xBF")) begin += 3;
    line.fold = 0;
    if (begin == end) {
        line.kind = Line::Kind::Blank;
        line.name = {};
        line.value = {};
        return;
    }
    if (const void* nul = std::memchr(begin, '\0', static_cast<std::size_t>(end - begin)))
        end = static_cast<const char*>(nul);
    const std::string_view text = Trim(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    begin = text.data();
    end = begin + text.size();
    line.name = {};
    line.value = {};
    if (begin == end) {
        line.kind = Line::Kind::Blank;
    } else if (*begin == ';') {
        line.kind = Line::Kind::Comment;
    } else if (*begin == '[') {
        line.kind = Line::Kind::Section;
        const char* close = static_cast<const char*>(std::memchr(begin + 1, ']', static_cast<std::size_t>(end - begin - 1)));
        line.name = Trim(std::string_view(begin + 1, static_cast<std::size_t>((close ? close : end) - begin - 1)));
    } else if (const char* eq = static_cast<const char*>(std::memchr(begin, '=', static_cast<std::size_t>(end - begin)))) {
        line.kind = Line::Kind::Entry;
        line.name = Trim(std::string_view(begin, static_cast<std::size_t>(eq - begin)));
        line.value = Trim(std::string_view(eq + 1, static_cast<std::size_t>(end - eq - 1)));
    } else {
        line.kind = Line::Kind::Text;
        line.name = text;
    }
    line.fold = FoldedHash(line.name);
}

bool IsKeyLine(const Line& line) { return line.kind == Line::Kind::Entry || line.kind == Line::Kind::Text; }

// `folds` holds the names' folds, compared before the names themselves. The
// bytes the name adds to a zero-separated list (0 when it is not added).
std::size_t AddUnique(std::vector<std::string>& names, std::vector<std::uint32_t>& folds, std::string_view name,
                      std::uint32_t fold) {
    if (name.empty()) return 0;  // an empty name would end a zero-separated list
    for (std::size_t i = 0; i < names.size(); ++i)
        if (folds[i] == fold && NamesEqual(names[i], name)) return 0;
    names.emplace_back(name);
    folds.push_back(fold);
    return name.size() + 1;
}

}  // namespace

std::string_view Trim(std::string_view text) {
    // Names and values mostly have nothing to trim: one look at each end.
    const auto maybeBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    if (text.empty() || (!maybeBlank(text.front()) && !maybeBlank(text.back()))) return text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && IsBlank(*begin)) ++begin;
    while (end != begin && IsBlank(end[-1])) --end;
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

// Names are compared and hashed eight bytes at a time, each byte folded
// through the table: every name of every lookup passes here, and a loop per
// word rather than per byte is what keeps a settings load of hundreds of
// reads cheap.
namespace {
template <class T>
std::uint64_t Load(const char* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The bytes of text[at, at + 8), for `at` a multiple of 8 below the size. No
// byte outside the text is read: the last word of a longer text is its last
// eight bytes (overlapping the word before), a shorter text is taken as two
// overlapping halves, or as its first, middle and last byte. Two texts of
// one size are alike where all their words are.
std::uint64_t Word(std::string_view text, std::size_t at) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) return Load<std::uint64_t>(p + std::min(at, n - 8));
    if (n >= 4) return Load<std::uint32_t>(p) | Load<std::uint32_t>(p + n - 4) << 32;
    return std::uint64_t{static_cast<unsigned char>(p[0])} | std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
}

// Each byte of a word through the table; ASCII words, as names nearly always
// are, fold by arithmetic on the whole word (lower-case letters lose 0x20),
// which spares the eight look-ups.
std::uint64_t Folded(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x80 * kOnes;
    if ((word & kHigh) == 0) {
        // No byte reaches 0x80, so no sum carries into the next byte.
        const std::uint64_t fromA = word + (0x80 - 'a') * kOnes;      // high bit: the byte is 'a' or above
        const std::uint64_t pastZ = word + (0x80 - 'z' - 1) * kOnes;  // high bit: above 'z'
        return word - ((fromA & ~pastZ & kHigh) >> 2);
    }
    std::uint64_t folded = 0;
    for (int shift = 0; shift < 64; shift += 8) folded |= std::uint64_t{kUpper1252[(word >> shift) & 0xFF]} << shift;
    return folded;
}
}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t at = 0; at < a.size(); at += 8) {
        const std::uint64_t x = Word(a, at), y = Word(b, at);
        if (x != y && Folded(x) != Folded(y)) return false;
    }
    return true;
}

std::uint32_t FoldedHash(std::string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325u ^ name.size();
    for (std::size_t at = 0; at < name.size(); at += 8) {
        hash = (hash ^ Folded(Word(name, at))) * 0x9E3779B97F4A7C15u;
        hash ^= hash >> 32;
    }
    return static_cast<std::uint32_t>(hash);
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

UINT ParseProfileInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        switch (text[i + 1]) {
            case 'x': base = 16; i += 2; break;
            case 'o': base = 8; i += 2; break;
            case 'b': base = 2; i += 2; break;
            default: break;
        }
    }
    std::uint32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        std::uint32_t digit;
        if (c >= '0' && c <= '9') digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else break;
        if (digit >= base) break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

Document Document::Parse(std::string_view bytes) { return Take(std::string(bytes)); }

Document Document::Take(std::string bytes) {
    Document doc;
    const std::size_t size = bytes.size();
    if (size == 0) return doc;
    // One copy of the bytes holds every line; the lines only point into it.
    doc.text_ = std::make_shared<const std::string>(std::move(bytes));
    const char* text = doc.text_->data();
    std::size_t breaks = 0;
    for (char c : {'\n', '\r'})
        for (const char* p = Next(text, size, 0, c); p; p = Next(text, size, static_cast<std::size_t>(p - text) + 1, c))
            ++breaks;
    doc.lines_.reserve(breaks + 1);
    const char* lf = Next(text, size, 0, '\n');
    const char* cr = Next(text, size, 0, '\r');
    std::size_t start = 0;
    while (start < size) {
        if (lf && lf < text + start) lf = Next(text, size, start, '\n');
        if (cr && cr < text + start) cr = Next(text, size, start, '\r');
        const char* cut = lf && (!cr || lf < cr) ? lf : cr;
        const std::size_t end = cut ? static_cast<std::size_t>(cut - text) : size;
        Line line;
        line.raw = std::string_view(text + start, end - start);
        if (end < size) {
            if (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') line.eol = kCrLf;
            else line.eol = text[end] == '\r' ? kCr : kLf;
        }
        Classify(line, doc.lines_.empty());
        start = end + line.eol.size();
        doc.lines_.push_back(line);
    }
    doc.Reindex();
    doc.keys_ = std::make_shared<KeyIndex>();
    return doc;
}

std::string Document::Serialize() const {
    std::size_t size = 0;
    for (const auto& line : lines_) size += line.raw.size() + line.eol.size();
    std::string out(size, '\0');
    char* at = out.data();
    for (const auto& line : lines_) {
        if (!line.raw.empty()) std::memcpy(at, line.raw.data(), line.raw.size());
        at += line.raw.size();
        if (!line.eol.empty()) std::memcpy(at, line.eol.data(), line.eol.size());
        at += line.eol.size();
    }
    return out;
}

void Document::Reindex() {
    keys_.reset();
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Kind::Section) continue;
        if (!sections_.empty()) sections_.back().end = i;
        sections_.push_back({i, lines_.size(), lines_[i].fold});
    }
    byFold_.resize(sections_.size());
    for (std::size_t s = 0; s < sections_.size(); ++s) byFold_[s] = static_cast<std::uint32_t>(s);
    std::sort(byFold_.begin(), byFold_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return sections_[a].fold != sections_[b].fold ? sections_[a].fold < sections_[b].fold : a < b;
    });
}

const Document::Range* Document::FirstSection(std::string_view section) const {
    section = Trim(section);
    if (section.empty()) return nullptr;
    const std::uint32_t fold = FoldedHash(section);
    auto it = std::lower_bound(byFold_.begin(), byFold_.end(), fold,
                               [&](std::uint32_t s, std::uint32_t f) { return sections_[s].fold < f; });
    for (; it != byFold_.end() && sections_[*it].fold == fold; ++it)
        if (NamesEqual(lines_[sections_[*it].header].name, section)) return &sections_[*it];
    return nullptr;
}

std::size_t Document::KeyIndex::SlotOf(std::uint32_t sectionFold, std::uint32_t keyFold) const {
    const std::uint64_t both = std::uint64_t{sectionFold} << 32 | keyFold;
    return static_cast<std::size_t>((both * 0x9E3779B97F4A7C15u) >> shift);
}

[[gnu::always_inline]] inline const Document::KeyIndex* Document::Keys() const {
    if (!keys_) return nullptr;
    if (!keys_->built.load(std::memory_order_acquire)) {
        std::lock_guard lock(keys_->building);
        if (!keys_->built.load(std::memory_order_relaxed)) {
            BuildKeys(*keys_);
            keys_->built.store(true, std::memory_order_release);
        }
    }
    return keys_.get();
}

void Document::BuildKeys(KeyIndex& index) const {
    std::size_t count = 0;
    for (const auto& line : lines_) count += IsKeyLine(line) ? 1 : 0;
    if (count == 0) return;
    int bits = 1;
    while ((std::size_t{1} << bits) < 2 * count) ++bits;
    index.slots.assign(std::size_t{1} << bits, KeySlot{});
    index.shift = 64 - bits;
    const std::size_t mask = index.slots.size() - 1;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const Range& range = sections_[s];
        const std::string_view name = lines_[range.header].name;
        if (name.empty() || FirstSection(name) != &range) continue;
        for (std::size_t i = range.header + 1; i < range.end; ++i) {
            const Line& line = lines_[i];
            if (!IsKeyLine(line) || line.name.empty()) continue;
            std::size_t at = index.SlotOf(range.fold, line.fold);
            bool later = false;  // a key of that name came first in the section
            for (; index.slots[at].line != 0 && !later; at = (at + 1) & mask) {
                const KeySlot& slot = index.slots[at];
                const Line& held = lines_[slot.line];
                later = slot.section == s && held.fold == line.fold && NamesEqual(held.name, line.name);
            }
            if (!later) index.slots[at] = {static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(s)};
        }
    }
}

bool Document::HasSection(std::string_view section) const { return FirstSection(section) != nullptr; }

Lookup Document::Find(std::string_view section, std::string_view key) const {
    Lookup result;
    key = Trim(key);
    if (const KeyIndex* index = Keys()) {
        section = Trim(section);
        if (section.empty() || key.empty() || index->slots.empty()) return result;
        const std::uint32_t sectionFold = FoldedHash(section), keyFold = FoldedHash(key);
        const std::size_t mask = index->slots.size() - 1;
        for (std::size_t at = index->SlotOf(sectionFold, keyFold); index->slots[at].line != 0; at = (at + 1) & mask) {
            const KeySlot& slot = index->slots[at];
            const Line& line = lines_[slot.line];
            const Range& range = sections_[slot.section];
            if (line.fold != keyFold || range.fold != sectionFold || !NamesEqual(line.name, key) ||
                !NamesEqual(lines_[range.header].name, section))
                continue;
            result.found = true;
            result.hasValue = line.kind == Line::Kind::Entry;
            result.value = line.value;
            break;
        }
        return result;
    }
    const Range* range = FirstSection(section);
    if (!range || key.empty()) return result;
    const std::uint32_t fold = FoldedHash(key);
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = lines_[i];
        if (line.fold != fold || !IsKeyLine(line) || !NamesEqual(line.name, key)) continue;
        result.found = true;
        result.hasValue = line.kind == Line::Kind::Entry;
        result.value = line.value;
        break;
    }
    return result;
}

std::vector<std::string> Document::SectionNames(std::size_t enough) const {
    std::vector<std::string> names;
    std::vector<std::uint32_t> folds;
    std::size_t bytes = 0;
    for (std::size_t s = 0; s < sections_.size() && bytes < enough; ++s)
        bytes += AddUnique(names, folds, lines_[sections_[s].header].name, sections_[s].fold);
    return names;
}

std::vector<std::string> Document::KeyNames(std::string_view section, std::size_t enough) const {
    std::vector<std::string> names;
    std::vector<std::uint32_t> folds;
    std::size_t bytes = 0;
    if (const Range* range = FirstSection(section))
        for (std::size_t i = range->header + 1; i < range->end && bytes < enough; ++i)
            if (IsKeyLine(lines_[i])) bytes += AddUnique(names, folds, lines_[i].name, lines_[i].fold);
    return names;
}

std::vector<std::string> Document::SectionEntries(std::string_view section) const {
    std::vector<std::string> entries;
    const Range* range = FirstSection(section);
    if (!range) return entries;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Entry) {
            std::string entry(line.name);
            entry += '=';
            entry += line.value;
            entries.push_back(std::move(entry));
        } else if (line.kind == Line::Kind::Text) {
            entries.emplace_back(line.name);
        }
    }
    return entries;
}

std::string_view Document::Eol() const {
    for (const auto& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return kCrLf;
}

std::string_view Document::Keep(std::string text) {
    made_.push_back(std::move(text));
    return made_.back();
}

bool Document::SameBytes(std::string_view bytes) const {
    if (edited_) return false;
    const std::string_view text = text_ ? std::string_view(*text_) : std::string_view();
    return text.size() == bytes.size() && (bytes.empty() || std::memcmp(text.data(), bytes.data(), bytes.size()) == 0);
}

Document Document::Clone() const {
    if (edited_) return Parse(Serialize());
    Document copy;
    copy.keys_ = keys_;
    copy.text_ = text_;
    // Room for the lines a write adds, so that adding one copies no line.
    copy.lines_.reserve(lines_.size() + 4);
    copy.lines_.assign(lines_.begin(), lines_.end());
    copy.sections_ = sections_;
    copy.byFold_ = byFold_;
    return copy;
}

// Parsing splits lines only at their ends and takes CR LF as one end: a
// line without an end before the last, an empty last line without one, and
// a lone CR before an empty line ending in LF would read otherwise. The
// size of the document's bytes, or false for such lines.
bool Document::Rebasable(std::size_t& total) const {
    total = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.eol.empty() && (i + 1 != lines_.size() || line.raw.empty())) return false;
        if (line.eol == kCr && i + 1 < lines_.size() && lines_[i + 1].raw.empty() && lines_[i + 1].eol == kLf)
            return false;
        total += line.raw.size() + line.eol.size();
    }
    return true;
}

// Points each line (and its name and value) at its place in `text`, copying
// its bytes there first where `copy`.
void Document::MoveLinesTo(char* text, bool copy) {
    std::size_t at = 0;
    for (auto& line : lines_) {
        char* raw = text + at;
        if (copy && !line.raw.empty()) std::memcpy(raw, line.raw.data(), line.raw.size());
        const auto moved = [&](std::string_view part) {
            if (part.empty()) return std::string_view(raw, 0);
            return std::string_view(raw + (part.data() - line.raw.data()), part.size());
        };
        const std::string_view name = moved(line.name), value = moved(line.value);
        line.raw = std::string_view(raw, line.raw.size());
        line.name = name;
        line.value = value;
        at += line.raw.size();
        if (copy && !line.eol.empty()) std::memcpy(text + at, line.eol.data(), line.eol.size());
        at += line.eol.size();
    }
}

void Document::Settle(std::shared_ptr<const std::string> text) {
    text_ = std::move(text);
    made_.clear();
    edited_ = false;
    // Only the first line skips a byte-order mark, and an edit may have made
    // another line the first; the sections found before stay unless that
    // changes it.
    if (!lines_.empty()) {
        const Line first = lines_[0];
        Classify(lines_[0], true);
        if (lines_[0].kind != first.kind || lines_[0].fold != first.fold) Reindex();
    }
    keys_ = std::make_shared<KeyIndex>();
}

bool Document::Rebase(std::string bytes) {
    std::size_t total = 0;
    if (!Rebasable(total) || total != bytes.size()) return false;
    auto text = std::make_shared<std::string>(std::move(bytes));
    MoveLinesTo(text->data(), false);
    Settle(std::move(text));
    return true;
}

bool Document::Commit() {
    std::size_t total = 0;
    if (!Rebasable(total)) return false;
    auto text = std::make_shared<std::string>(total, '\0');
    MoveLinesTo(text->data(), true);
    Settle(std::move(text));
    return true;
}

std::string_view Document::Text() const { return text_ ? std::string_view(*text_) : std::string_view(); }

void Document::Edited() {
    edited_ = true;
    keys_.reset();
}

void Document::EndLastLine() {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = Eol();
}

void Document::InsertLine(std::size_t at, std::string text) {
    if (at == lines_.size()) EndLastLine();
    Line line;
    line.raw = Keep(std::move(text));
    line.eol = Eol();
    Classify(line, at == 0);
    const bool header = line.kind == Line::Kind::Section;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    if (header) {
        Reindex();
        return;
    }
    // Another line of a section (or of none before the first): the sections
    // from there on move down by one, and the one it lands in grows.
    for (auto& range : sections_) {
        if (range.header >= at) ++range.header;
        if (range.end >= at) ++range.end;
    }
}

void Document::AppendSection(std::string_view section, const std::vector<std::string>& entries) {
    std::string header = "[";
    header += section;
    header += ']';
    InsertLine(lines_.size(), std::move(header));
    for (const auto& entry : entries) InsertLine(lines_.size(), entry);
}

void Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
    Edited();
    section = Trim(FirstLine(section));
    key = Trim(FirstLine(key));
    value = FirstLine(value);
    if (section.empty() || key.empty()) return;
    const Range* range = FirstSection(section);
    if (!range) {
        AppendSection(section, {std::string(key) + "=" + std::string(value)});
        return;
    }
    std::size_t insertAt = range->header + 1;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        Line& line = lines_[i];
        if (!IsKeyLine(line)) continue;
        insertAt = i + 1;
        if (!NamesEqual(line.name, key)) continue;
        // Rewriting the same value keeps the line as the user formatted it.
        if (line.kind == Line::Kind::Entry && line.value == Trim(value)) return;
        std::string text(line.name);
        text += '=';
        text += value;
        line.raw = Keep(std::move(text));
        Classify(line, i == 0);
        return;
    }
    InsertLine(insertAt, std::string(key) + "=" + std::string(value));
}

void Document::DeleteKey(std::string_view section, std::string_view key) {
    Edited();
    key = Trim(key);
    const Range* range = FirstSection(section);
    if (!range || key.empty()) return;
    const std::size_t first = range->header + 1;
    for (std::size_t i = range->end; i-- > first;)
        if (IsKeyLine(lines_[i]) && NamesEqual(lines_[i].name, key))
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    Reindex();
}

void Document::DeleteSection(std::string_view section) {
    Edited();
    section = Trim(section);
    if (section.empty()) return;
    for (std::size_t s = sections_.size(); s-- > 0;) {
        const Range range = sections_[s];
        if (!NamesEqual(lines_[range.header].name, section)) continue;
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(range.header),
                     lines_.begin() + static_cast<std::ptrdiff_t>(range.end));
    }
    Reindex();
}

void Document::ReplaceSection(std::string_view section, const std::vector<std::string>& entries) {
    Edited();
    section = Trim(FirstLine(section));
    if (section.empty()) return;
    std::vector<std::string> clean;
    for (const auto& entry : entries)
        if (const auto text = FirstLine(entry); !text.empty()) clean.emplace_back(text);
    const Range* range = FirstSection(section);
    if (!range) {
        AppendSection(section, clean);
        return;
    }
    // Blank lines that end the section keep separating it from the next one.
    std::size_t bodyEnd = range->end;
    while (bodyEnd > range->header + 1 && lines_[bodyEnd - 1].kind == Line::Kind::Blank) --bodyEnd;
    const std::size_t header = range->header;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header + 1),
                 lines_.begin() + static_cast<std::ptrdiff_t>(bodyEnd));
    Reindex();
    for (std::size_t i = 0; i < clean.size(); ++i) InsertLine(header + 1 + i, clean[i]);
}

}  // namespace platform::kernel::profile
