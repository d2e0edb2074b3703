#include "kernel/profileparse.h"

#include <array>
#include <cstdint>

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

// Text up to the first line break: one call never writes more than one line.
std::string_view FirstLine(std::string_view text) {
    const auto cut = text.find_first_of("\r\n");
    return cut == std::string_view::npos ? text : text.substr(0, cut);
}

void Classify(Line& line, bool firstLine) {
    std::string_view text = line.raw;
    if (firstLine && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    text = Trim(text);
    line.name.clear();
    line.value.clear();
    if (text.empty()) {
        line.kind = Line::Kind::Blank;
    } else if (text[0] == ';') {
        line.kind = Line::Kind::Comment;
    } else if (text[0] == '[') {
        line.kind = Line::Kind::Section;
        std::string_view name = text.substr(1);
        const auto close = name.find(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        line.name = Trim(name);
    } else if (const auto eq = text.find('='); eq != std::string_view::npos) {
        line.kind = Line::Kind::Entry;
        line.name = Trim(text.substr(0, eq));
        line.value = Trim(text.substr(eq + 1));
    } else {
        line.kind = Line::Kind::Text;
        line.name = text;
    }
}

bool IsKeyLine(const Line& line) { return line.kind == Line::Kind::Entry || line.kind == Line::Kind::Text; }

void AddUnique(std::vector<std::string>& names, const std::string& name) {
    if (name.empty()) return;  // an empty name would end a zero-separated list
    for (const auto& n : names)
        if (NamesEqual(n, name)) return;
    names.push_back(name);
}

}  // namespace

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (kUpper1252[static_cast<unsigned char>(a[i])] != kUpper1252[static_cast<unsigned char>(b[i])]) return false;
    return true;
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

Document Document::Parse(std::string_view bytes) {
    Document doc;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
        Line line;
        line.raw.assign(bytes.substr(start, end - start));
        if (end < bytes.size()) {
            if (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') line.eol = "\r\n";
            else line.eol.assign(1, bytes[end]);
        }
        Classify(line, doc.lines_.empty());
        start = end + line.eol.size();
        doc.lines_.push_back(std::move(line));
    }
    doc.Reindex();
    return doc;
}

std::string Document::Serialize() const {
    std::size_t size = 0;
    for (const auto& line : lines_) size += line.raw.size() + line.eol.size();
    std::string out;
    out.reserve(size);
    for (const auto& line : lines_) {
        out += line.raw;
        out += line.eol;
    }
    return out;
}

void Document::Reindex() {
    sections_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Line::Kind::Section) continue;
        if (!sections_.empty()) sections_.back().end = i;
        sections_.push_back({i, lines_.size()});
    }
}

const Document::Range* Document::FirstSection(std::string_view section) const {
    section = Trim(section);
    if (section.empty()) return nullptr;
    for (const auto& range : sections_)
        if (NamesEqual(lines_[range.header].name, section)) return &range;
    return nullptr;
}

bool Document::HasSection(std::string_view section) const { return FirstSection(section) != nullptr; }

Lookup Document::Find(std::string_view section, std::string_view key) const {
    Lookup result;
    key = Trim(key);
    const Range* range = FirstSection(section);
    if (!range || key.empty()) return result;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = lines_[i];
        if (!IsKeyLine(line) || !NamesEqual(line.name, key)) continue;
        result.found = true;
        result.hasValue = line.kind == Line::Kind::Entry;
        result.value = line.value;
        break;
    }
    return result;
}

std::vector<std::string> Document::SectionNames() const {
    std::vector<std::string> names;
    for (const auto& range : sections_) AddUnique(names, lines_[range.header].name);
    return names;
}

std::vector<std::string> Document::KeyNames(std::string_view section) const {
    std::vector<std::string> names;
    if (const Range* range = FirstSection(section))
        for (std::size_t i = range->header + 1; i < range->end; ++i)
            if (IsKeyLine(lines_[i])) AddUnique(names, lines_[i].name);
    return names;
}

std::vector<std::string> Document::SectionEntries(std::string_view section) const {
    std::vector<std::string> entries;
    const Range* range = FirstSection(section);
    if (!range) return entries;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Kind::Entry) entries.push_back(line.name + "=" + line.value);
        else if (line.kind == Line::Kind::Text) entries.push_back(line.name);
    }
    return entries;
}

std::string Document::Eol() const {
    for (const auto& line : lines_)
        if (!line.eol.empty()) return line.eol;
    return "\r\n";
}

void Document::EndLastLine() {
    if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = Eol();
}

void Document::InsertLine(std::size_t at, std::string text) {
    if (at == lines_.size()) EndLastLine();
    Line line;
    line.raw = std::move(text);
    line.eol = Eol();
    Classify(line, at == 0);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    Reindex();
}

void Document::AppendSection(std::string_view section, const std::vector<std::string>& entries) {
    std::string header = "[";
    header += section;
    header += ']';
    InsertLine(lines_.size(), std::move(header));
    for (const auto& entry : entries) InsertLine(lines_.size(), entry);
}

void Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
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
        line.raw = line.name + "=" + std::string(value);
        Classify(line, i == 0);
        return;
    }
    InsertLine(insertAt, std::string(key) + "=" + std::string(value));
}

void Document::DeleteKey(std::string_view section, std::string_view key) {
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
