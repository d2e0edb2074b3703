// A script's VALUE text through every value form and the macro expansion:
// no text may crash, an expansion never exceeds a field, and a text without
// a macro is never counted as expanded.
#include "setupvalues.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    setupreg::DwordValue(text);
    if (setupreg::BinaryValue(text).size() > (size + 1) / 2) std::abort();
    // Names resolve to texts whose length follows the name, up to twice a
    // field, so both short and overlong results come up.
    const setupreg::MacroResolver resolve = [](const std::string& name, std::string* value) {
        if (name.empty() || (name[0] & 1)) return false;
        *value = std::string((name.size() * 37) % (2 * setupreg::kFieldSize), name[0]);
        return true;
    };
    std::string out;
    const bool expanded = setupreg::ExpandMacros(text, &out, resolve);
    if (expanded && out.size() >= setupreg::kFieldSize) std::abort();
    if (expanded && text.find('%') == std::string::npos) std::abort();
    return 0;
}
