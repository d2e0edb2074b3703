/*
 * Case-blind lookups over the name tables in the header, each a linear scan from the top. The Find
 * functions turn a name into its number and answer -1 when nothing matches, which cannot collide
 * with an unsigned code.
 */
#include "keynames.h"

#include <cctype>

namespace tvkeymap {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

int FindPcKey(std::string_view name) {
    for (const PcKeyName& k : kPcKeys)
        if (EqualsNoCase(k.name, name)) return k.code;
    return -1;
}

int FindTermKey(std::string_view name) {
    for (const TermKeyName& k : kTermKeys)
        if (EqualsNoCase(k.name, name)) return k.key;
    return -1;
}

int FindControl(std::string_view name) {
    for (const ControlName& c : kControls)
        if (EqualsNoCase(c.name, name)) return c.code;
    return -1;
}

// The first entry with the number wins, so 190 comes back as "Return" although "Enter" has it too.
const char* NameOfTermKey(WORD key) {
    for (const TermKeyName& k : kTermKeys)
        if (k.key == key) return k.name;
    return nullptr;
}

}  // namespace tvkeymap
