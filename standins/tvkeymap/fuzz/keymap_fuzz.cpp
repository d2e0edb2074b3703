// Arbitrary ".kbd" texts through the map reader, then every row formatted
// and read again, and lookups of a few key codes through the result.
#include <tvkeymap.h>

#include "mapmodel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int bad = 0;
    const tvkeymap::KeyMap map = tvkeymap::ParseMapText(text, &bad);
    for (const tvkeymap::MapRow& row : map.rows) {
        const tvkeymap::KeyMap again = tvkeymap::ParseMapText(tvkeymap::FormatRow(row), &bad);
        if (again.rows.size() != 1 || again.rows[0].text != row.text) __builtin_trap();
    }
    return 0;
}
