// The library's model of a key map: rows of key and modifiers, the group
// slots they need, and what the key means.
#pragma once

#include <platform/types.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tvkeymap {

// What a row asks of one modifier pair (Shift, Control or Alt).
enum class Side : BYTE { None, Any, Left, Right };

struct MapRow {
    WORD key = 0;           // scan code (+0x80 extended) or character
    bool isChar = false;    // the key is a character code
    Side shift = Side::None;
    Side ctrl = Side::None;
    Side alt = Side::None;
    bool needNum = false;   // only while Num Lock counts as on
    bool needCaps = false;  // only while Caps Lock is on
    // Group slots the row needs: (group, slot) pairs.
    std::vector<std::pair<WORD, BYTE>> slots;
    DWORD kind = 0;         // KMKIND_*
    std::string text;       // host text, script file or command name
    WORD termKey = 0;
};

struct KeyMap {
    std::vector<MapRow> rows;  // first match wins
};

// The built-in map of a keyboard kind letter.
const KeyMap& BuiltInMap(WORD kindLetter);

// The terminal family of a kind letter: 'v' VT, 'a' ANSI, 'w' Wyse, 't' TVI.
char FamilyOf(WORD kindLetter);

// Reads a ".kbd" text. Lines that cannot be read are skipped and counted in
// `badLines`.
TV_INTERNAL KeyMap ParseMapText(std::string_view text, int* badLines);
// One row as a ".kbd" line (without the line end).
TV_INTERNAL std::string FormatRow(const MapRow& row);
// The key part of a row ("Shift+F5/32.1").
std::string FormatKey(const MapRow& row);

// Expands a macro text: "<NAME>" control characters and terminal keys
// (through `termText`, which answers false for a key it has no text for),
// "\\xNN", "\\\\", "\\<", "\\\"" escapes. Unknown names stay as they are.
using TermTextFn = bool (*)(void* context, WORD termKey, std::string* text);
std::string ExpandMacro(std::string_view macro, TermTextFn termText, void* context);

bool MatchesModifiers(const MapRow& row, DWORD keyCode);

}  // namespace tvkeymap
