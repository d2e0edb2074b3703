// The clipboard's two translation tables ("C2T" for pastes, "T2C" for
// copies of the screen), kept apart from the copy and paste code so the
// terminal window can reload them without the keyboard path.
#include "tnclpbrd.h"
#include "termframe.h"

#include <algorithm>
#include <array>

namespace {
std::array<BYTE, 256> g_tables[2];
bool g_loaded[2] = {false, false};
}  // namespace

const BYTE* TNCLPBRD_Table(int which) {
    return which >= 0 && which <= 1 && g_loaded[which] ? g_tables[which].data() : nullptr;
}

void TNCLPBRD_SetTranslationTable(int which, const BYTE* table) {
    if (which < 0 || which > 1) return;
    g_loaded[which] = table != nullptr;
    if (table) std::copy(table, table + 256, g_tables[which].begin());
}

void TNCLPBRD_LoadTranslationTables() {
    // Without a table the text passes unchanged.
    static const char* const kNames[2] = {"C2T", "T2C"};
    for (int which = 0; which < 2; ++which) {
        BYTE table[256] = {};
        g_loaded[which] = PSMGR_Frame().LoadClipboardTable(kNames[which], table);
        if (g_loaded[which]) std::copy(table, table + 256, g_tables[which].begin());
    }
}

void TNCLPBRD_Translate(std::string& text, const BYTE* table) {
    for (char& c : text)
        if (BYTE t = table[static_cast<BYTE>(c)]) c = static_cast<char>(t);
}

