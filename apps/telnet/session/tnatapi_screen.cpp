// The screen and cursor of the current emulator for client requests.
#include "tnatapi.h"

#include "core/emulator.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kMaxFetch = 132;

// The text of a screen row from `start`; `*rowExists` false without a row.
int Fetch(const CEmulator* e, int index, int start, char* text, bool* rowExists) {
    const int rows = e->Page()->m_rows;
    const CScreenRow* r = e->Ring()->RowAt(std::min(index, rows - 1));
    *rowExists = r != nullptr;
    if (!r) return 0;
    const int wanted = std::max(0, kMaxFetch - start);
    const int n = r->GetText(text, start, wanted, false);
    return std::min(n, wanted);
}

}  // namespace

int TNATAPI_ReadScreen(int column, int row, char* out, int count) {
    const CEmulator* e = g_pCurrentEmulator;
    if (!e || !e->Page() || !e->Ring()) return 0;
    const int columns = e->m_columns;
    const int rows = e->Page()->m_rows;
    if (column > columns || column < 0) return -9;
    if (row > rows || row < 0) return -10;
    // A row's text may take more than one byte a cell (a glyph pair): room
    // for twice the widest row.
    char text[2 * kMaxFetch + 8];
    bool exists = false;
    int fetched = row < rows ? Fetch(e, row, column, text, &exists) : 0;
    if (row < rows && !exists) {
        std::memset(out, ' ', static_cast<std::size_t>(count));
        return 0;
    }
    int j = column, next = row + 1, k = 0, o = 0;
    // A start row equal to the row count reads nothing.
    if (row >= rows) return 0;
    while (count > 0 && next <= rows) {
        if (j < columns && k < fetched) {
            out[o++] = text[k++];
            ++j;
            --count;
        } else if (j < columns) {
            for (; j < columns && count > 0; ++j, --count) out[o++] = ' ';
            j = columns;
        } else {
            if (next >= rows) break;
            fetched = Fetch(e, next++, 0, text, &exists);
            if (!exists) fetched = 0;
            j = 0;
            k = 0;
        }
    }
    return 0;
}

bool TNATAPI_Cursor(int* column, int* row) {
    const CEmulator* e = g_pCurrentEmulator;
    if (!e || !e->Page()) return false;
    *column = e->CursorColumn();
    *row = e->CursorRow();
    return true;
}
