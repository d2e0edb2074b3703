// Code page 1252 for the floor's own use: character classes, case mapping,
// linguistic comparison and conversion to and from UTF-8 at the edges.
//
// The comparison follows the shape of the Windows word sort:
//  1. Characters are compared by their base: symbols and blanks (in code
//     order) before digits, digits before letters; accented letters share
//     their base letter, and the ligatures and sharp s are the two letters
//     they stand for (ae, oe, ss: "Straße" equals "Strasse" but for case).
//     Thorn and micro sign follow z.
//  2. Where the bases agree, unaccented letters come before accented ones.
//  3. Then case: lower case before upper case (ignored by lstrcmpi).
//  4. Hyphens and apostrophes count only at the end, so "coop" and "co-op"
//     sort together but are not equal.
// Control characters and code points that 1252 leaves undefined are ignored.
#pragma once

#include <platform/types.h>

#include <string>
#include <string_view>

namespace platform::kernel {

TV_INTERNAL BYTE UpperCase1252(BYTE c);
TV_INTERNAL BYTE LowerCase1252(BYTE c);
TV_INTERNAL bool IsUpper1252(BYTE c);
TV_INTERNAL bool IsLower1252(BYTE c);
TV_INTERNAL bool IsAlpha1252(BYTE c);

// -1, 0 or 1. A negative length means "up to the terminator".
TV_INTERNAL int Compare1252(const char* a, int aLength, const char* b, int bLength, bool ignoreCase);

// The Unicode character of a 1252 byte (undefined positions map to
// themselves, as Windows maps them).
TV_INTERNAL std::uint32_t UnicodeOf1252(BYTE c);
// The 1252 byte of a character, or -1 when 1252 lacks it.
TV_INTERNAL int AnsiOfUnicode(std::uint32_t u);
TV_INTERNAL std::string Utf8FromAnsi(std::string_view ansi);
// Characters that 1252 lacks become '?'; broken UTF-8 sequences too, byte by
// byte. `exact`, when given, tells whether nothing was replaced.
TV_INTERNAL std::string AnsiFromUtf8(std::string_view utf8, bool* exact = nullptr);

}  // namespace platform::kernel
