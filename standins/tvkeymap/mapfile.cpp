// The ".kbd" format: one mapping a line,
//   [Modifier+]...Key[/group.slot]... = "text" [term TerminalKey]
//   [Modifier+]...Key[/group.slot]... = command Name
//   [Modifier+]...Key[/group.slot]... = script File
// with ';' or '#' starting a comment line. See README.md.
#include <tvkeymap.h>

#include "keynames.h"
#include "mapmodel.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace tvkeymap {

namespace {

// The result is a view into the caller's text, so that text must outlive it. Blank input gives an
// empty view. The casts keep bytes from 0x80 up from reaching isspace as negative values.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The whole text has to be a number that fits an int: "12x" and "" both fail, and `out` is written
// only on success. from_chars takes a minus sign, which is why callers test for negative values
// themselves, and it takes no "0x" even in base 16.
bool ParseNumber(std::string_view s, int base, int* out) {
    if (s.empty()) return false;
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    *out = value;
    return true;
}

struct ModifierName {
    const char* name;
    // Picks the MapRow field in ParseKeySpec's switch, so these numbers and the case labels there
    // must change together.
    int which;  // 0 shift, 1 ctrl, 2 alt, 3 num, 4 caps
    Side side;
};
// "AltGr" is just another spelling of the right Alt key. For Num and Caps the side is not used.
constexpr ModifierName kModifiers[] = {
    {"Shift", 0, Side::Any},  {"LShift", 0, Side::Left}, {"RShift", 0, Side::Right},
    {"Ctrl", 1, Side::Any},   {"LCtrl", 1, Side::Left},  {"RCtrl", 1, Side::Right},
    {"Alt", 2, Side::Any},    {"LAlt", 2, Side::Left},   {"RAlt", 2, Side::Right},
    {"AltGr", 2, Side::Right}, {"Num", 3, Side::Any},    {"Caps", 4, Side::Any},
};

// Tries the quoted character, then "Char:", then "Scan:", and last the key name table. '+' in
// quotes, "Char:43" and "Char:0x2B" all give character 0x2B, while "Scan:C8" gives the same scan
// code as "Up". The scan forms leave isChar alone, so the row must come in with its defaults.
bool ParseKeyName(std::string_view name, MapRow* row) {
    if (name.size() == 3 && name.front() == '\'' && name.back() == '\'') {
        row->isChar = true;
        // Going through BYTE stops sign extension where char is signed: 0xE4 stays 0x00E4 instead
        // of becoming 0xFFE4.
        row->key = static_cast<BYTE>(name[1]);
        return true;
    }
    int value = 0;
    if (name.size() > 5 && EqualsNoCase(name.substr(0, 5), "Char:")) {
        std::string_view n = name.substr(5);
        // The prefix is cut off before parsing, as ParseNumber would stop at the 'x'. The size
        // test demands at least one digit behind it.
        const bool hex = n.size() > 2 && n[0] == '0' && (n[1] == 'x' || n[1] == 'X');
        if (!ParseNumber(hex ? n.substr(2) : n, hex ? 16 : 10, &value) || value < 0 || value > 0xFFFF)
            return false;
        row->isChar = true;
        row->key = static_cast<WORD>(value);
        return true;
    }
    if (name.size() > 5 && EqualsNoCase(name.substr(0, 5), "Scan:")) {
        if (!ParseNumber(name.substr(5), 16, &value) || value < 0 || value > 0xFFFF) return false;
        row->key = static_cast<WORD>(value);
        return true;
    }
    const int code = FindPcKey(name);
    if (code < 0) return false;
    row->key = static_cast<WORD>(code);
    return true;
}

// Works from the outside in: conditions are cut from the end, modifiers from the front, and what
// remains is the key. "Shift+Up/32.1" gives slot (32, 1), shift Any and key 0xC8. The row is
// filled along the way, so after a false result it may be half set and has to be dropped.
bool ParseKeySpec(std::string_view spec, MapRow* row) {
    // Conditions come after the key: "Up/32.1/16.0".
    std::string_view key = spec;
    // Starting behind a leading quoted character keeps a quoted '/' from being taken for the start
    // of a condition.
    const size_t slash = spec.find('/', spec.size() > 3 && spec.front() == '\'' ? 3 : 0);
    if (slash != std::string_view::npos) {
        key = spec.substr(0, slash);
        std::string_view rest = spec.substr(slash + 1);
        while (!rest.empty()) {
            const size_t next = rest.find('/');
            // For the last condition `next` is npos, and substr then takes everything that is
            // left.
            std::string_view cond = rest.substr(0, next);
            const size_t dot = cond.find('.');
            int group = 0, slot = 0;
            if (dot == std::string_view::npos || !ParseNumber(cond.substr(0, dot), 10, &group) ||
                !ParseNumber(cond.substr(dot + 1), 10, &slot) || group < 0 || group > 255 || slot < 0 || slot > 255)
                return false;
            row->slots.emplace_back(static_cast<WORD>(group), static_cast<BYTE>(slot));
            if (next == std::string_view::npos) break;
            rest = rest.substr(next + 1);
        }
    }
    // Modifiers before the key, joined by '+'; a quoted '+' is the key.
    while (true) {
        // Without this stop a quoted '+' would be split at its own plus sign and fail as an
        // unknown modifier.
        if (key.size() == 3 && key.front() == '\'') break;
        const size_t plus = key.find('+');
        if (plus == std::string_view::npos) break;
        std::string_view mod = key.substr(0, plus);
        bool known = false;
        for (const ModifierName& m : kModifiers) {
            if (!EqualsNoCase(m.name, mod)) continue;
            known = true;
            // A later modifier for the same pair replaces the earlier one, so "LShift+RShift+A"
            // asks for the right Shift only.
            switch (m.which) {
            case 0: row->shift = m.side; break;
            case 1: row->ctrl = m.side; break;
            case 2: row->alt = m.side; break;
            case 3: row->needNum = true; break;
            default: row->needCaps = true; break;
            }
        }
        // One unknown modifier rejects the whole line; dropping it quietly would make the row
        // match more keystrokes than written.
        if (!known) return false;
        key = key.substr(plus + 1);
    }
    return ParseKeyName(key, row);
}

// The quoted text of a value with its escapes kept for ExpandMacro; false
// when the closing quote is missing.
bool TakeQuoted(std::string_view* value, std::string* raw) {
    // `value` moves past the closing quote only on success, so ParseValue can still read the
    // untouched text as a command or script after a false result.
    std::string_view v = *value;
    if (v.empty() || v.front() != '"') return false;
    for (size_t i = 1; i < v.size(); ++i) {
        if (v[i] == '\\' && i + 1 < v.size()) {
            // Both characters are copied so that an escaped quote does not end the text and
            // ExpandMacro still sees the backslash. The value "a\"b" term F1 gives the raw text
            // a\"b and leaves term F1.
            raw->push_back(v[i]);
            raw->push_back(v[++i]);
            continue;
        }
        if (v[i] == '"') {
            *value = Trim(v.substr(i + 1));
            return true;
        }
        raw->push_back(v[i]);
    }
    return false;
}

// A quoted value becomes host text with an optional terminal key behind it; anything else must be
// a keyword, a space and an argument.
bool ParseValue(std::string_view value, MapRow* row) {
    std::string raw;
    if (TakeQuoted(&value, &raw)) {
        row->kind = KMKIND_TEXT;
        // Without a termText callback only control characters and escapes are resolved here. A
        // terminal key name such as "<Up>" stays in the text as written.
        row->text = ExpandMacro(raw, nullptr, nullptr);
        if (value.empty()) return true;
        if (value.size() < 5 || !EqualsNoCase(value.substr(0, 5), "term ")) return false;
        std::string_view name = Trim(value.substr(5));
        // Names are tried before numbers, so "term Up" gives 31 and "term 200" gives 200. The
        // range test comes before the cast because a larger number would wrap in a WORD.
        int key = FindTermKey(name);
        if (key < 0 && !ParseNumber(name, 10, &key)) return false;
        if (key < 0 || key > 0xFFFF) return false;
        row->termKey = static_cast<WORD>(key);
        return true;
    }
    const size_t space = value.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view word = value.substr(0, space);
    std::string_view arg = Trim(value.substr(space + 1));
    if (arg.empty()) return false;
    if (EqualsNoCase(word, "command")) row->kind = KMKIND_COMMAND;
    else if (EqualsNoCase(word, "script")) row->kind = KMKIND_SCRIPT;
    else return false;
    // The argument is stored as it stands, inner spaces and backslashes included; escapes belong
    // to quoted text only.
    row->text.assign(arg);
    return true;
}

const char* SideName(Side side, const char* any, const char* left, const char* right) {
    switch (side) {
    case Side::Any: return any;
    case Side::Left: return left;
    case Side::Right: return right;
    default: return nullptr;
    }
}

}  // namespace

// Rows keep the order of their lines, which matters because the first match wins. A line that
// fails is counted and skipped, and the ones after it are still read.
KeyMap ParseMapText(std::string_view text, int* badLines) {
    KeyMap map;
    int bad = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Trim also removes the carriage return of a CR LF line end. With no line feed left, `end`
        // is npos and the rest of the text is the last line.
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        // The key part never holds '=' except as a quoted character.
        size_t eq = line.find('=', line.front() == '\'' ? 3 : 0);
        if (eq == std::string_view::npos) {
            ++bad;
            continue;
        }
        // A new row for each line, so nothing from a half-parsed line carries over into the next.
        MapRow row;
        if (!ParseKeySpec(Trim(line.substr(0, eq)), &row) || !ParseValue(Trim(line.substr(eq + 1)), &row)) {
            ++bad;
            continue;
        }
        map.rows.push_back(std::move(row));
    }
    if (badLines) *badLines = bad;
    return map;
}

// One pass from left to right; whatever is not recognised is copied unchanged. Expanded key text
// goes straight to the output and is not expanded again.
std::string ExpandMacro(std::string_view macro, TermTextFn termText, void* context) {
    std::string out;
    for (size_t i = 0; i < macro.size(); ++i) {
        const char c = macro[i];
        if (c == '\\' && i + 1 < macro.size()) {
            const char n = macro[i + 1];
            int value = 0;
            // Exactly two digits are needed: "\x1B" gives byte 0x1B, and the 3 added here plus the
            // loop's own step pass all four characters. If they are not hex, the backslash is
            // dropped and the 'x' kept, like any other escaped character.
            if ((n == 'x' || n == 'X') && i + 3 < macro.size() && ParseNumber(macro.substr(i + 2, 2), 16, &value)) {
                out.push_back(static_cast<char>(value));
                i += 3;
                continue;
            }
            out.push_back(n);
            ++i;
            continue;
        }
        if (c == '<') {
            const size_t close = macro.find('>', i + 1);
            // The limit allows names of up to 15 characters, so a lone '<' does not pair up with a
            // '>' far away in the text.
            if (close != std::string_view::npos && close - i <= 16) {
                std::string_view name = macro.substr(i + 1, close - i - 1);
                const int control = FindControl(name);
                if (control >= 0) {
                    out.push_back(static_cast<char>(control));
                    i = close;
                    continue;
                }
                // Control names go first, so "<TAB>" is the byte 0x09 and not the terminal's Tab
                // key.
                const int key = termText ? FindTermKey(name) : -1;
                std::string keyText;
                if (key >= 0 && termText(context, static_cast<WORD>(key), &keyText)) {
                    out += keyText;
                    i = close;
                    continue;
                }
            }
        }
        // Only the '<' itself is copied, and scanning goes on right behind it. In "<<CR>" the name
        // "<CR" is unknown, but the second '<' then starts a valid "<CR>".
        out.push_back(c);
    }
    return out;
}

// Writes what ParseKeySpec reads: modifiers, key, then conditions. A quoted character comes back
// in its numeric form, '+' as "Char:43", which needs no care with separators.
std::string FormatKey(const MapRow& row) {
    std::string out;
    auto add = [&](const char* name) {
        if (!name) return;
        out += name;
        out += '+';
    };
    add(SideName(row.shift, "Shift", "LShift", "RShift"));
    add(SideName(row.ctrl, "Ctrl", "LCtrl", "RCtrl"));
    add(SideName(row.alt, "Alt", "LAlt", "RAlt"));
    if (row.needNum) add("Num");
    if (row.needCaps) add("Caps");
    // The longest pieces, "Char:65535" and "/65535.255", take 11 bytes with the terminator.
    char buffer[16];
    if (row.isChar) {
        std::snprintf(buffer, sizeof buffer, "Char:%u", row.key);
        out += buffer;
    } else {
        const char* name = nullptr;
        for (const PcKeyName& k : kPcKeys)
            if (k.code == row.key) name = k.name;
        if (name) {
            out += name;
        } else {
            // Hex without a prefix, since that is how ParseKeyName reads the digits behind
            // "Scan:".
            std::snprintf(buffer, sizeof buffer, "Scan:%X", row.key);
            out += buffer;
        }
    }
    for (auto [group, slot] : row.slots) {
        std::snprintf(buffer, sizeof buffer, "/%u.%u", group, slot);
        out += buffer;
    }
    return out;
}

// Text is escaped so that ParseValue gives the same bytes back; commands and scripts go out
// unescaped, as they were read.
std::string FormatRow(const MapRow& row) {
    std::string out = FormatKey(row) + " = ";
    if (row.kind == KMKIND_COMMAND) return out + "command " + row.text;
    if (row.kind == KMKIND_SCRIPT) return out + "script " + row.text;
    out += '"';
    for (char ch : row.text) {
        const auto c = static_cast<unsigned char>(ch);
        // A bare '<' has to be escaped too, or the literal text "<CR>" would turn into the byte
        // 0x0D on the next read.
        if (c == '"' || c == '\\' || c == '<') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c >= 0x7F) {
            // The first name in the table wins, so 0x09 is written as <TAB> and 0x11 as <DC1>.
            // Bytes without a name go out in hex, 0xE4 as \xE4.
            const char* name = nullptr;
            for (const ControlName& k : kControls)
                if (k.code == c && !name) name = k.name;
            char buffer[8];
            if (name) std::snprintf(buffer, sizeof buffer, "<%s>", name);
            else std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
        } else {
            out += ch;
        }
    }
    out += '"';
    // A termKey of 0 means the row has none. A key without a name is written as a decimal number,
    // which ParseValue accepts as well.
    if (row.termKey) {
        out += " term ";
        if (const char* name = NameOfTermKey(row.termKey)) out += name;
        else out += std::to_string(row.termKey);
    }
    return out;
}

// Side::None demands that neither key of the pair is down, so a plain "F5" row does not match
// Shift+F5. Left and Right test only their own key and ignore the other one.
bool MatchesModifiers(const MapRow& row, DWORD code) {
    auto side = [](Side want, bool left, bool right) {
        switch (want) {
        case Side::None: return !left && !right;
        case Side::Any: return left || right;
        case Side::Left: return left;
        default: return right;
        }
    };
    if (!side(row.shift, code & KMKEY_LSHIFT, code & KMKEY_RSHIFT)) return false;
    if (!side(row.ctrl, code & KMKEY_LCTRL, code & KMKEY_RCTRL)) return false;
    if (!side(row.alt, code & KMKEY_LALT, code & KMKEY_RALT)) return false;
    // The locks are one-sided: a row that does not ask for Num or Caps matches whether the lock is
    // on or off.
    if (row.needNum && !(code & KMKEY_NUMLOCK)) return false;
    if (row.needCaps && !(code & KMKEY_CAPSLOCK)) return false;
    return true;
}

}  // namespace tvkeymap
