// Arbitrary macro texts through KM_ParseMacro, with a small definition
// buffer so that every answer has to be cut to it.
#include <tvkeymap.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static KMMAP map = [] {
        KMMAP m{};
        m.keyboardKind = 'h';
        KM_Init(&m);
        KM_LoadMap(&m);
        return m;
    }();
    char definition[32];
    std::string macro(reinterpret_cast<const char*>(data), size);
    map.definition = definition;
    map.definitionSize = sizeof definition;
    map.macro = macro.data();
    map.macroSize = static_cast<WORD>(size > 0xFFFF ? 0xFFFF : size);
    if (size > 0 && KM_ParseMacro(&map) && map.definitionLength >= sizeof definition) __builtin_trap();
    return 0;
}
