// The text forms of a setup script's values and the macro expansion of its
// texts. Pure functions over the script's text, shared by the library, its
// tests and the fuzz target.
#pragma once

#include <platform/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace setupreg {

// Every text field of a parsed action holds at most 259 characters and its
// terminator, as the script is read with 260-byte buffers.
inline constexpr std::size_t kFieldSize = 260;

// REG_DWORD: hexadecimal digits without a prefix, most significant first;
// an empty text or any other character gives 0.
DWORD DwordValue(std::string_view text);

// REG_BINARY: pairs of hexadecimal digits, high digit first; an odd last
// digit is a byte of its own (that digit low, 0 high); any other character
// gives no bytes at all.
std::vector<BYTE> BinaryValue(std::string_view text);

// Gives the value of a macro name ("WINDOWS", "TEMP", an environment
// variable ...); false when it has none.
using MacroResolver = std::function<bool(const std::string& name, std::string* value)>;

// Replaces each "%NAME%" of the text by its value ("%%" inside a name
// stands for one "%"; a "%" before another "%" or at the end is kept as it
// stands). True only when the text held a macro, the last macro was
// resolved and the result is shorter than a field; otherwise the caller
// keeps the text as written. A macro that cannot be resolved before the
// last one contributes nothing.
bool ExpandMacros(std::string_view text, std::string* out, const MacroResolver& resolve);

}  // namespace setupreg
