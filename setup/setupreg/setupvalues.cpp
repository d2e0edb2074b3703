/*
 * Turns the text of a script's value into a number, bytes or expanded text, keeping no state
 * between calls. Both hexadecimal readers share one digit test, whose -1 makes them drop the whole
 * value, not just the bad part. The expansion goes through the text once and asks the caller's
 * resolver for each closed name; what the resolver gives is not scanned again, so a "%" in it
 * starts no macro.
 */
#include "setupvalues.h"

namespace setupreg {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

DWORD DwordValue(std::string_view text) {
    DWORD value = 0;
    for (char c : text) {
        const int d = HexDigit(c);
        if (d < 0) return 0;
        // Digits beyond eight push the oldest out: "123456789" gives 0x23456789.
        value = (value << 4) | static_cast<DWORD>(d);
    }
    return value;
}

std::vector<BYTE> BinaryValue(std::string_view text) {
    std::vector<BYTE> bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        if (high < 0) return {};
        if (i + 1 == text.size()) {
            bytes.push_back(static_cast<BYTE>(high));
            break;
        }
        const int low = HexDigit(text[i + 1]);
        if (low < 0) return {};
        bytes.push_back(static_cast<BYTE>(high << 4 | low));
    }
    return bytes;
}

bool ExpandMacros(std::string_view text, std::string* out, const MacroResolver& resolve) {
    out->clear();
    if (text.empty()) return false;
    bool sawMacro = false;
    bool lastResolved = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // In "%%TEMP%" the first "%" is kept and the second opens the macro TEMP.
        if (c != '%' || i + 1 == text.size() || text[i + 1] == '%') {
            out->push_back(c);
            ++i;
            continue;
        }
        std::string name;
        std::size_t j = i + 1;
        bool closed = false;
        while (j < text.size()) {
            if (text[j] == '%') {
                if (j + 1 < text.size() && text[j + 1] == '%') {
                    name.push_back('%');
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            name.push_back(text[j++]);
        }
        sawMacro = true;
        // A name without its closing "%" is no macro that could be resolved.
        std::string value;
        lastResolved = closed && resolve(name, &value);
        if (lastResolved) out->append(value);
        i = closed ? j + 1 : text.size();
        // Ends overlong expansions early; after false the output may hold a partial text.
        if (out->size() >= kFieldSize) return false;
    }
    return sawMacro && lastResolved && out->size() < kFieldSize;
}

}  // namespace setupreg
