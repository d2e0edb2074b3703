/*
 * Replaces secrets in texts with kRemoved and copies the rest. RedactProfileText walks a profile
 * line by line and remembers the current section, because the same line can hold a password field
 * in one section and none in another. Each line first loses its argon2 hashes and is then judged
 * by RedactLine, by key name and by section. RedactValue applies the key name and hash rules to a
 * single registry value.
 */
#include "redact.h"

#include <cctype>
#include <vector>

namespace helpdeskreport {
namespace {

bool HoldsPassword(const std::string& name) {
    std::string lower;
    // The cast keeps bytes above 127 from reaching tolower as negative numbers, which is
    // undefined.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("password") != std::string::npos;
}

bool SameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The value with its n-th comma field (1-based) replaced, when not empty.
std::string WithoutField(const std::string& value, int n) {
    std::vector<size_t> commas;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == ',') commas.push_back(i);
    }
    // Field n needs n - 1 commas before it. For n = 6 in "host,23,VT100,ann,Password:,hunter2,,x"
    // the fifth comma is at 27 and the sixth at 35, so 28 to 35 is replaced; "host,23" returns
    // unchanged.
    if (static_cast<int>(commas.size()) < n - 1) return value;
    const size_t start = n == 1 ? 0 : commas[static_cast<size_t>(n - 2)] + 1;
    const size_t end = static_cast<int>(commas.size()) >= n ? commas[static_cast<size_t>(n - 1)] : value.size();
    if (end <= start) return value;
    return value.substr(0, start) + kRemoved + value.substr(end);
}

// One line without its line end.
std::string RedactLine(const std::string& line, const std::string& section) {
    const size_t eq = line.find('=');
    const std::string trimmed = Trimmed(line);
    if (eq == std::string::npos || trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return line;
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    // Comes before the section rules, so a password key loses its whole value in any section. A
    // blank value keeps the line as it was.
    if (HoldsPassword(key)) return Trimmed(value).empty() ? line : key + "=" + kRemoved;
    if (SameNoCase(section, "Hosts")) return key + "=" + WithoutField(value, 6);
    if (SameNoCase(section, "Serial_Hosts")) return key + "=" + WithoutField(value, 3);
    return line;
}

// The end of an argon2 hash text ("$argon2id$v=19$m=65536,t=3,p=4$salt$hash"):
// its variant, then "$"-led parts; the parameter parts hold commas, the salt
// and the hash are base64.
size_t HashEnd(const std::string& text, size_t at) {
    // Skips the 7 characters of "$argon2", which the caller has found at `at`.
    size_t end = at + 7;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    while (end < text.size() && text[end] == '$') {
        size_t part = end + 1;
        // Commas belong to the hash only in a part starting with "v=" or "m="; after the salt or
        // hash, a comma ends it, which saves the next field of a Hosts line.
        const bool parameters = part + 1 < text.size() && (text[part] == 'v' || text[part] == 'm') && text[part + 1] == '=';
        while (part < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[part]);
            const bool ok = std::isalnum(c) || c == '+' || c == '/' || c == '=' || c == '.' || c == '-' ||
                            (parameters && c == ',');
            if (!ok) break;
            ++part;
        }
        if (part == end + 1) break;
        end = part;
    }
    return end;
}

}  // namespace

std::string RedactHashes(const std::string& text) {
    std::string out;
    size_t at = 0;
    for (;;) {
        const size_t hash = text.find("$argon2", at);
        if (hash == std::string::npos) break;
        out.append(text, at, hash - at);
        out += kRemoved;
        // At least 7 further on than `hash`, so the loop always advances.
        at = HashEnd(text, hash);
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string RedactProfileText(const std::string& text) {
    std::string out;
    std::string section;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        size_t bodyEnd = end == std::string::npos ? text.size() : end;
        // `bodyEnd > at` keeps an empty line from looking at the byte before it.
        if (bodyEnd > at && text[bodyEnd - 1] == '\r') --bodyEnd;
        const std::string line = text.substr(at, bodyEnd - at);
        const std::string trimmed = Trimmed(line);
        if (!trimmed.empty() && trimmed[0] == '[') {
            const size_t close = trimmed.find(']');
            section = Trimmed(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        }
        // Hashes go first: their commas would otherwise shift the fields that are counted in a
        // Hosts line.
        out += RedactLine(RedactHashes(line), section);
        out.append(text, bodyEnd, next - bodyEnd);
        at = next;
    }
    return out;
}

std::string RedactValue(const std::string& name, const std::string& text) {
    if (HoldsPassword(name) && !text.empty()) return kRemoved;
    return RedactHashes(text);
}

}  // namespace helpdeskreport
