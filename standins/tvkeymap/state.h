// What the library keeps behind a map record.
#pragma once

#include <tvkeymap.h>

#include "mapmodel.h"

#include <array>
#include <map>
#include <string>

namespace tvkeymap {

struct MapState {
    WORD kindLetter = 'h';
    KeyMap fileMap;  // rows of the map file, looked at before the built-in ones
    int badLines = 0;
    std::array<BYTE, 256> slots{};
    std::map<WORD, std::string> hostKeys;  // host definitions by terminal key
    bool translation = false;
    size_t aliasIndex = 0;
    // The program's command table.
    KMCMDTABLE* commands = nullptr;
    int commandOffset = 0;
    std::map<std::string, DWORD> commandNames;  // lower-case name to command
    // National tables of KT_CreateWinHostTbl.
    std::array<BYTE, 256> w2h{};
    std::array<BYTE, 256> h2w{};
};

MapState* State(KMMAP* map);
// Fills the record's answer: kind, definition text (cut to the buffer),
// its length and the terminal key.
void Answer(KMMAP* map, DWORD kind, const std::string& text, WORD termKey);
// The definition buffer's text, up to its terminator.
std::string DefinitionText(const KMMAP* map);

}  // namespace tvkeymap
