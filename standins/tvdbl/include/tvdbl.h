// The double-byte code-conversion library of the product family, as the
// Telnet program binds it by ordinal: one conversion object per process
// (ordinal 14 constructs it), whole strings (24) and single codes (25)
// between Shift-JIS (kind 1), EUC (2), DEC kanji (3) and JIS (9).
#pragma once

#include <platform/types.h>

#define TVDBLAPI TV_EXTERN_C TVAPI_EXPORT

constexpr int TVDBL_SJIS = 1;
constexpr int TVDBL_EUC = 2;
constexpr int TVDBL_DEC = 3;
constexpr int TVDBL_JIS = 9;

// JIS shift states as the library numbers them.
constexpr int TVDBL_SHIFT_ASCII = 0;
constexpr int TVDBL_SHIFT_ROMAN = 1;
constexpr int TVDBL_SHIFT_KATAKANA = 2;
constexpr int TVDBL_SHIFT_KANJI = 3;

struct TVDBLOBJECT {
    DWORD magic;
    DWORD converted;  // strings converted so far
};

// Ordinal 14: makes `object` a conversion object; returns it.
TVDBLAPI TVDBLOBJECT* TVDBL_Construct(TVDBLOBJECT* object);
// Ordinal 24: converts the zero-terminated `source` from one kind to the
// other, writing at most `capacity` bytes (terminator included) to
// `destination`; JIS output carries the escapes its shift changes need,
// starting from `shift`, and the state it ends in goes to `newShift`.
// Returns the length written, or -1 when the destination is too small (it
// then holds the whole characters that fitted, terminated).
TVDBLAPI int TVDBL_ConvertString(TVDBLOBJECT* object, const char* source, char* destination, int capacity, int fromKind,
                        int toKind, int shift, int* newShift, int flags);
// Ordinal 25: one double-byte code (lead byte high) from Shift-JIS to `kind`;
// 0 when it has no equivalent.
TVDBLAPI WORD TVDBL_ConvertChar(TVDBLOBJECT* object, WORD code, int kind);
