/*
 * Converts a registry hive between a tree of RegNode objects and a line-based text form, and
 * implements the tree's lookups and edits. Writing runs from SerializeHive through the recursive
 * SerializeNode to the Append helpers; reading runs from ParseHive, which splits lines and follows
 * key headers, to ParseValueLine, which takes one value apart with a LineReader. Both directions
 * share kTypeNames and one set of escapes, so a change to one side needs its match on the other.
 * ParseHive builds through AddChild and SetValue, so names from a file fold and merge like names
 * set in memory.
 */
#include "kernel/registry_tree.h"

#include <platform/registry.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace platform::kernel::registry {
namespace {

// ParseHive compares the first line with this byte for byte, so a changed text makes files already
// written unreadable.
constexpr std::string_view kMagic = "TARVIC-REGISTRY 1";

// Works on fixed code page 1252 values and not on the C locale, so the subkey order and name
// matches stay the same whatever locale the process sets. Accented letters lie 0x20 above their
// capitals: 0xe9 becomes 0xc9.
unsigned char FoldByte(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
    // 0xf7 is the division sign; taking 0x20 off would make it equal to the multiplication sign
    // 0xd7.
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
        case 0x9a: return 0x8a;  // s caron
        case 0x9c: return 0x8c;  // oe
        case 0x9e: return 0x8e;  // z caron
        case 0xff: return 0x9f;  // y diaeresis
        default: return c;
    }
}

// Value type names of the file; any other type is written "type(N)".
struct TypeName {
    DWORD type;
    std::string_view name;
};
// These words are stored in files, so renaming one breaks existing files. A type added here can
// still be read from its older "type(N)" form, because the parser goes by the number.
constexpr TypeName kTypeNames[] = {
    {REG_NONE, "none"}, {REG_SZ, "sz"}, {REG_EXPAND_SZ, "expand"},
    {REG_BINARY, "binary"}, {REG_DWORD, "dword"}, {REG_MULTI_SZ, "multi"},
};

constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char c) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Returns -1 for anything that is not a hex digit. Number also uses it for decimal and rejects
// digits at or above its base.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The inverse of LineReader::Quoted. Line breaks have to be escaped because ParseHive cuts the
// text at '\n' before it looks at quotes.
void AppendQuoted(std::string& out, std::string_view bytes) {
    out += '"';
    for (unsigned char c : bytes) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\0': out += "\\0"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                // Bytes above ASCII are written as \xHH, always with two digits, so a hex digit
                // that follows in the text is not taken into the escape.
                if (c < 0x20 || c >= 0x7f) {
                    out += "\\x";
                    AppendHexByte(out, c);
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// Key name components in a header: '%', brackets and bytes outside
// printable ASCII are written %HH.
void AppendKeyComponent(std::string& out, std::string_view name) {
    for (unsigned char c : name) {
        // ParseHive ends the key path at the first ']', so a bare one would cut the name short. A
        // backslash is not escaped here: it separates components and ParseKeyPath refuses it even
        // as %5c.
        if (c < 0x20 || c >= 0x7f || c == '%' || c == '[' || c == ']' || c == '"') {
            out += '%';
            AppendHexByte(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
}

// Empty data gives a bare "hex:", which LineReader::Hex reads back as no bytes.
void AppendHex(std::string& out, std::string_view bytes) {
    out += "hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        AppendHexByte(out, static_cast<unsigned char>(bytes[i]));
    }
}

// The readable payload of a value, or "" when only the hex form can carry
// its bytes exactly.
std::string PrettyPayload(const RegValue& v) {
    std::string out;
    switch (v.type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            // The parser adds exactly one zero after quoted text, so data without a final zero
            // must go out as hex. Zeros further inside are kept as \0 escapes.
            if (v.data.empty() || v.data.back() != '\0') return "";
            AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
            return out;
        case REG_DWORD: {
            // A DWORD value can be stored with any length; only four bytes fit the number form.
            if (v.data.size() != 4) return "";
            DWORD d = 0;
            // The bytes are little-endian, so the loop starts at the last one: 2a 01 00 00 gives
            // 0x0000012a.
            for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08x", d);
            return buf;
        }
        case REG_MULTI_SZ: {
            // Items end with a zero each and the list with one more; items
            // are never empty (an empty one would end the list).
            if (v.data.size() < 2 || v.data[v.data.size() - 1] != '\0' || v.data[v.data.size() - 2] != '\0') {
                return "";
            }
            // Drops only the list's own final zero, so each item still ends with one and find
            // below cannot miss: "a\0b\0\0" leaves "a\0b\0" and gives "a" "b".
            std::string_view rest(v.data.data(), v.data.size() - 1);
            bool first = true;
            while (!rest.empty()) {
                std::size_t end = rest.find('\0');
                // A zero at the start means an empty item, as in "a\0\0b\0\0". The hex form then
                // carries the bytes, and the partly built text is dropped.
                if (end == 0) return "";
                if (!first) out += ' ';
                AppendQuoted(out, rest.substr(0, end));
                first = false;
                rest.remove_prefix(end + 1);
            }
            return out;
        }
        default: return "";
    }
}

// Writes a key, its values and then its subkeys, depth first. `path` is one buffer shared by the
// whole recursion and is back at its entry length when the call returns.
void SerializeNode(std::string& out, const RegNode& node, std::string& path, bool isRoot) {
    // A key below the root gets a header even when it is empty, or it would be lost on reload. The
    // root is written as "[]", and only when it has values or a class.
    if (!isRoot || !node.values.empty() || !node.keyClass.empty()) {
        out += '[';
        out += path;
        out += ']';
        if (!node.keyClass.empty()) {
            out += " class ";
            AppendQuoted(out, node.keyClass);
        }
        out += '\n';
        for (const RegValue& v : node.values) {
            // '@' stands for the default value; a value really named "@" is written in quotes, so
            // the two stay apart.
            if (v.name.empty()) {
                out += '@';
            } else {
                AppendQuoted(out, v.name);
            }
            out += '=';
            auto known = std::find_if(std::begin(kTypeNames), std::end(kTypeNames),
                                      [&](const TypeName& t) { return t.type == v.type; });
            if (known != std::end(kTypeNames)) {
                out += known->name;
            } else {
                out += "type(" + std::to_string(v.type) + ")";
            }
            out += ' ';
            std::string pretty = PrettyPayload(v);
            // An empty result can only mean that hex is needed, since even an empty string comes
            // back as a pair of quotes.
            if (pretty.empty()) {
                AppendHex(out, v.data);
            } else {
                out += pretty;
            }
            out += '\n';
        }
    }
    // The map is ordered by folded name, so the same keys come out in the same order whatever
    // order they were created in.
    for (const auto& [folded, child] : node.subkeys) {
        const std::size_t mark = path.size();
        // Children of the root get no leading backslash, because ParseKeyPath rejects an empty
        // component.
        if (!isRoot) path += '\\';
        AppendKeyComponent(path, child->name);
        SerializeNode(out, *child, path, false);
        path.resize(mark);
    }
}

// A cursor over one line of the file.
class LineReader {
public:
    // Holds only a view, so the text of the line must outlive the reader.
    explicit LineReader(std::string_view line) : s_(line) {}

    bool AtEnd() const { return pos_ >= s_.size(); }
    // Gives '\0' at the end of the line, which a real zero byte in the line also gives; AtEnd
    // tells them apart.
    char Peek() const { return AtEnd() ? '\0' : s_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    bool Eat(char c) {
        // The AtEnd test keeps Eat('\0') from matching the end of the line and moving past it.
        if (Peek() != c || AtEnd()) return false;
        ++pos_;
        return true;
    }
    bool EatWord(std::string_view w) {
        // substr throws when pos_ is beyond the line, so every method must keep pos_ at or below
        // its size. On a mismatch the position does not move.
        if (s_.substr(pos_, w.size()) != w) return false;
        pos_ += w.size();
        return true;
    }

    // Reads one quoted string and undoes the escapes of AppendQuoted. On failure `out` may hold
    // part of the text and the position may have moved, so the caller has to give up on the line.
    // A missing closing quote and an unknown escape both fail.
    bool Quoted(std::string& out) {
        if (!Eat('"')) return false;
        out.clear();
        while (!AtEnd()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (AtEnd()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '0': out += '\0'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 'x': {
                    if (pos_ + 2 > s_.size()) return false;
                    int hi = HexDigit(s_[pos_]), lo = HexDigit(s_[pos_ + 1]);
                    if (hi < 0 || lo < 0) return false;
                    out += static_cast<char>(hi * 16 + lo);
                    pos_ += 2;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    // Takes the rest of the line as comma-separated byte pairs, with blanks allowed around the
    // commas. "hex:0a,ff" gives two bytes; a comma at the end fails because a pair must follow it.
    bool Hex(std::string& out) {
        out.clear();
        if (!EatWord("hex:")) return false;
        SkipBlanks();
        if (AtEnd()) return true;
        for (;;) {
            if (pos_ + 2 > s_.size()) return false;
            int hi = HexDigit(s_[pos_]), lo = HexDigit(s_[pos_ + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            pos_ += 2;
            SkipBlanks();
            if (AtEnd()) return true;
            if (!Eat(',')) return false;
            SkipBlanks();
        }
    }

    // Reads digits up to the first character that is not one in `base`, so "42)" in base 10 gives
    // 42 and leaves the ')'. Fails when there is no digit.
    bool Number(std::uint64_t& out, int base) {
        std::size_t start = pos_;
        out = 0;
        while (!AtEnd()) {
            int d = HexDigit(s_[pos_]);
            if (d < 0 || d >= base) break;
            out = out * static_cast<unsigned>(base) + static_cast<unsigned>(d);
            // Tested after each digit, so `out` is at most 32 bits wide before the next
            // multiplication and cannot overflow its 64 bits.
            if (out > 0xffffffffu) return false;
            ++pos_;
        }
        return pos_ > start;
    }

    std::string_view Rest() const { return s_.substr(std::min(pos_, s_.size())); }
    std::size_t Pos() const { return pos_; }
    void Seek(std::size_t p) { pos_ = p; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
};

// Splits a header path at backslashes and decodes %HH: "A\B%5d" gives "A" and "B]". Empty text
// yields no parts, which means the root; a leading, doubled or trailing backslash fails.
bool ParseKeyPath(std::string_view text, std::vector<std::string>& parts) {
    parts.clear();
    if (text.empty()) return true;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\') {
            if (cur.empty()) return false;
            parts.push_back(std::move(cur));
            cur.clear();
        } else if (c == '%') {
            if (i + 2 >= text.size()) return false;
            int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
            // A key name never holds a backslash, in any component.
            if (hi < 0 || lo < 0 || hi * 16 + lo == '\\') return false;
            cur += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            cur += c;
        }
    }
    if (cur.empty()) return false;
    parts.push_back(std::move(cur));
    return true;
}

// Reads a line such as "Size"=dword 0x0000012a into `key`. The key changes only in the last step,
// once the whole line has proved valid; on failure `why` holds the reason without a line number.
bool ParseValueLine(LineReader& r, RegNode& key, std::string& why) {
    std::string name;
    if (r.Eat('@')) {
        name.clear();
    } else if (!r.Quoted(name)) {
        why = "bad value name";
        return false;
    }
    r.SkipBlanks();
    if (!r.Eat('=')) {
        why = "'=' expected";
        return false;
    }
    r.SkipBlanks();
    DWORD type = 0;
    bool known = false;
    // Numbers are accepted for the named types too, and the payload rules below then follow the
    // number.
    if (r.EatWord("type(")) {
        std::uint64_t n = 0;
        if (!r.Number(n, 10) || !r.Eat(')')) {
            why = "bad type number";
            return false;
        }
        type = static_cast<DWORD>(n);
    } else {
        // A type name ends at a blank: "sz" must not match "szx".
        for (const TypeName& t : kTypeNames) {
            std::size_t mark = r.Pos();
            if (r.EatWord(t.name) && (r.AtEnd() || r.Peek() == ' ' || r.Peek() == '\t')) {
                type = t.type;
                known = true;
                break;
            }
            // A prefix match has already moved the cursor, so it goes back before the next name is
            // tried.
            r.Seek(mark);
        }
        if (!known) {
            why = "unknown value type";
            return false;
        }
    }
    r.SkipBlanks();
    std::string data;
    // Hex is tested before the type, because PrettyPayload's fallback can give any type a hex
    // payload. Those bytes are stored as they are, with no zero added and no length check.
    if (r.Rest().substr(0, 4) == "hex:") {
        if (!r.Hex(data)) {
            why = "bad hex data";
            return false;
        }
    } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
        if (!r.Quoted(data)) {
            why = "bad text";
            return false;
        }
        data += '\0';
    } else if (type == REG_DWORD) {
        std::uint64_t n = 0;
        if (!r.EatWord("0x") || !r.Number(n, 16)) {
            why = "bad number";
            return false;
        }
        // Lowest byte first, the reverse of PrettyPayload: 0x12a becomes 2a 01 00 00.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((n >> (8 * i)) & 0xff);
    } else if (type == REG_MULTI_SZ) {
        std::string item;
        while (!r.AtEnd()) {
            if (!r.Quoted(item)) {
                why = "bad list item";
                return false;
            }
            data += item;
            data += '\0';
            r.SkipBlanks();
        }
        // Ends the list itself. With no items the data is this single zero.
        data += '\0';
    } else {
        why = "hex data expected";
        return false;
    }
    r.SkipBlanks();
    if (!r.AtEnd()) {
        why = "unexpected text after the value";
        return false;
    }
    // A name that appears twice under a key keeps its first position and takes the later type and
    // data.
    key.SetValue(name, type, std::move(data));
    return true;
}

}  // namespace

// Folds byte for byte, so the result has the same length as the input; FindValue relies on that.
std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
    return out;
}

RegNode* RegNode::Child(std::string_view n) const {
    auto it = subkeys.find(FoldName(n));
    return it == subkeys.end() ? nullptr : it->second.get();
}

// An existing child keeps the spelling and id it was created with, even if `n` differs in case.
// The empty slot that operator[] makes is filled at once, so the map holds no null child.
RegNode& RegNode::AddChild(std::string_view n) {
    auto& slot = subkeys[FoldName(n)];
    if (!slot) {
        slot = std::make_unique<RegNode>();
        slot->name = std::string(n);
        slot->id = NewKeyId();
    }
    return *slot;
}

// The pointer goes into `values`, so adding or removing a value can make it invalid. The length
// test avoids folding names that cannot match.
const RegValue* RegNode::FindValue(std::string_view n) const {
    const std::string f = FoldName(n);
    for (const RegValue& v : values) {
        if (v.name.size() == f.size() && FoldName(v.name) == f) return &v;
    }
    return nullptr;
}

RegValue* RegNode::FindValue(std::string_view n) {
    return const_cast<RegValue*>(static_cast<const RegNode*>(this)->FindValue(n));
}

bool RegNode::RemoveValue(std::string_view n) {
    const RegValue* v = FindValue(n);
    if (!v) return false;
    // The vector is contiguous, so the pointer's distance from data() is the index. Erasing keeps
    // the others in creation order.
    values.erase(values.begin() + (v - values.data()));
    return true;
}

// Replacing a value leaves its place and the original spelling of its name; only a new name goes
// to the end.
void RegNode::SetValue(std::string_view n, DWORD type, std::string data) {
    if (RegValue* v = FindValue(n)) {
        v->type = type;
        v->data = std::move(data);
        return;
    }
    values.push_back(RegValue{std::string(n), type, std::move(data)});
}

// The atomic counter gives concurrent callers different ids.
std::uint64_t NewKeyId() {
    static std::atomic<std::uint64_t> next{2};  // 1 is every hive root
    return next.fetch_add(1);
}

// Walks both trees together, matching subkeys by folded name, so a change of case alone keeps the
// id. `fresh` must already be fully built.
void AdoptIds(RegNode& fresh, const RegNode& old) {
    fresh.id = old.id;
    for (auto& [folded, child] : fresh.subkeys) {
        auto it = old.subkeys.find(folded);
        // Keys new to this process keep the fresh ids ParseHive gave them.
        if (it != old.subkeys.end()) AdoptIds(*child, *it->second);
    }
}

std::string SerializeHive(const RegNode& root) {
    std::string out(kMagic);
    out += '\n';
    std::string path;
    SerializeNode(out, root, path, true);
    return out;
}

// Goes line by line and keeps the key of the latest header in `current`. A header creates any
// parents it names, and a repeated one returns to the same key. The root's own name and id are
// left alone.
bool ParseHive(std::string_view text, RegNode& root, std::string& error) {
    root.subkeys.clear();
    root.values.clear();
    root.keyClass.clear();
    error.clear();
    // An empty text counts as an empty hive and needs no first line.
    if (text.empty()) return true;
    RegNode* current = nullptr;
    std::size_t lineNo = 0;
    std::vector<std::string> parts;
    bool sawMagic = false;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Empties the tree on every fault, so the caller never sees a half-read hive.
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            root.subkeys.clear();
            root.values.clear();
            root.keyClass.clear();
            return false;
        };
        if (!sawMagic) {
            if (line != kMagic) return fail("not a registry file");
            sawMagic = true;
            continue;
        }
        LineReader r(line);
        r.SkipBlanks();
        if (r.AtEnd() || r.Peek() == ';' || r.Peek() == '#') continue;
        if (r.Peek() == '[') {
            std::string_view rest = r.Rest();
            std::size_t close = rest.find(']');
            if (close == std::string_view::npos) return fail("']' missing");
            if (!ParseKeyPath(rest.substr(1, close - 1), parts)) return fail("bad key name");
            // Checked before any key is added. It also bounds how deep SerializeNode and AdoptIds
            // recurse on a parsed tree.
            if (parts.size() > kMaxKeyDepth) return fail("keys nested too deep");
            RegNode* node = &root;
            for (const std::string& p : parts) {
                // Counts decoded bytes, so a %HH escape counts as one.
                if (p.size() > 255) return fail("key name too long");
                node = &node->AddChild(p);
            }
            LineReader tail(rest.substr(close + 1));
            tail.SkipBlanks();
            if (tail.EatWord("class")) {
                tail.SkipBlanks();
                if (!tail.Quoted(node->keyClass)) return fail("bad class");
                tail.SkipBlanks();
            }
            if (!tail.AtEnd()) return fail("unexpected text after the key name");
            current = node;
            continue;
        }
        // Values of the root need a "[]" header before them, as SerializeNode writes it.
        if (!current) return fail("value outside a key");
        std::string why;
        if (!ParseValueLine(r, *current, why)) return fail(why);
    }
    if (!sawMagic) {
        error = "not a registry file";
        return false;
    }
    return true;
}

}  // namespace platform::kernel::registry
