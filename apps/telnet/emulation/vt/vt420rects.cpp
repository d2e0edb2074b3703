// The VT420's rectangular-area operations: copy, fill, erase, selective
// erase, change and reverse attributes, and their extent.
#include <algorithm>

#include "core/screenrow.h"
#include "vt420emulator.h"

namespace {
bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }

// Up to `max` numbers separated by ';' (a missing one reads 0); stops at
// the first other byte, which `rest` then points at.
int ReadNumbers(const BYTE* p, int* values, int max, const BYTE** rest) {
    int n = 0;
    while (n < max) {
        int v = 0;
        p += CParamBuffer::ParseInt(p, &v, 0);
        values[n++] = v;
        if (n == max || *p != ';') break;
        ++p;
    }
    if (rest) *rest = p;
    return n;
}

constexpr WORD kAttrFor(int number) {
    switch (number) {
    case 1: return ATTR_BOLD;
    case 4: return ATTR_UNDERLINE;
    case 5: return ATTR_BLINK;
    case 7: return ATTR_REVERSE;
    default: return 0;
    }
}
}  // namespace

bool CVT420Emulator::ReadRect(const BYTE* text, int* left, int* top, int* right, int* bottom, const BYTE** rest,
                              bool origin) {
    int v[4] = {0, 0, 0, 0};
    ReadNumbers(text, v, 4, rest);
    const int rows = m_pPage->m_rows;
    *top = v[0] > 0 ? v[0] - 1 : 0;
    *left = v[1] > 0 ? v[1] - 1 : 0;
    *bottom = v[2] > 0 ? v[2] - 1 : rows - 1;
    *right = v[3] > 0 ? v[3] - 1 : m_columns - 1;
    if (*top > *bottom || *left > *right) return false;
    // Host numbers saturate far beyond the page: brought within a row or
    // column of it first, so that the origin's offset cannot overflow, then
    // clipped, so that nothing is written outside it.
    *top = std::min(*top, rows);
    *bottom = std::min(*bottom, rows);
    *left = std::min(*left, m_columns);
    *right = std::min(*right, m_columns);
    if (origin && (Modes(0) & MODE_DECOM)) {
        *top += Region()->top;
        *bottom += Region()->top;
        *left += Region()->left;
        *right += Region()->left;
    }
    *bottom = std::min(*bottom, rows - 1);
    *right = std::min(*right, m_columns - 1);
    return *top <= *bottom && *left <= *right;
}

void CVT420Emulator::FillRectSeq() {
    const BYTE* p = Params();
    int ch = 0;
    p += CParamBuffer::ParseInt(p, &ch, 0);
    if (!((ch >= 32 && ch <= 126) || (ch >= 160 && ch <= 255))) return;
    if (*p == ';') ++p;
    int left, top, right, bottom;
    if (!ReadRect(p, &left, &top, &right, &bottom, nullptr)) return;
    FillRect(left, top, right, bottom, static_cast<BYTE>(ch));
}

void CVT420Emulator::EraseRectSeq() {
    int left, top, right, bottom;
    if (ReadRect(Params(), &left, &top, &right, &bottom, nullptr)) EraseRect(left, top, right, bottom, ERASE_FULL);
}

void CVT420Emulator::SelectiveEraseRectSeq() {
    int left, top, right, bottom;
    if (ReadRect(Params(), &left, &top, &right, &bottom, nullptr))
        EraseRect(left, top, right, bottom, ERASE_FULL | ERASE_SELECTIVE);
}

void CVT420Emulator::CopyRectSeq() {
    const BYTE* p = Params();
    if (!IsDigit(*p) && *p != '$') return;
    int left, top, right, bottom;
    const BYTE* rest = p;
    const bool valid = ReadRect(p, &left, &top, &right, &bottom, &rest);
    // The rest: Pps ; Ptd ; Pld ; Ppd, after the source's separator.
    int v[4] = {0, 0, 0, 0};
    if (*rest == ';') ReadNumbers(rest + 1, v, 4, nullptr);
    if (!valid) return;
    auto page = [this](int number) {
        if (number <= 0) return m_pPageSet->m_current;
        return std::min(number, m_pPageSet->m_count) - 1;
    };
    const int source = page(v[0]);
    const int destination = page(v[3]);
    const int dstTop = v[1] > 0 ? v[1] - 1 : 0;
    const int dstLeft = v[2] > 0 ? v[2] - 1 : 0;
    m_pPageSet->CopyRect(source, destination, left, top, right, bottom, dstLeft, dstTop);
    if (destination != m_pPageSet->m_current) return;
    // The destination may lie anywhere up to the largest host number: the
    // painted extent is measured from it without adding past the page.
    const int dstRight = dstLeft + std::min(right - left + 1, m_columns - std::min(dstLeft, m_columns));
    const int dstBottom = dstTop + std::min(bottom - top + 1, m_pPage->m_rows - std::min(dstTop, m_pPage->m_rows));
    if (dstLeft < dstRight && dstTop < dstBottom) {
        NoteRowWritten(dstBottom - 1);
        PostDisplayOpRect(dstLeft, dstTop, dstRight, dstBottom, DOP_PAINT_RECT, DOP_SHAPE_RECT);
    }
}

void CVT420Emulator::ChangeAttributesSeq() {
    int left, top, right, bottom;
    const BYTE* rest = nullptr;
    if (!ReadRect(Params(), &left, &top, &right, &bottom, &rest)) return;
    WORD set = 0, clear = 0;
    int v[32];
    const int n = *rest == ';' ? ReadNumbers(rest + 1, v, 32, nullptr) : 0;
    for (int i = 0; i < n; ++i) {
        // 22, 24, 25 and 27 turn off what 1, 4, 5 and 7 turn on.
        if (v[i] == 22) clear |= ATTR_BOLD;
        else if (v[i] > 22 && v[i] <= 27) clear |= kAttrFor(v[i] - 20);
        else set |= kAttrFor(v[i]);
    }
    ChangeRectAttributes(left, top, right, bottom, set, clear, 0);
}

void CVT420Emulator::ReverseAttributesSeq() {
    int left, top, right, bottom;
    const BYTE* rest = nullptr;
    if (!ReadRect(Params(), &left, &top, &right, &bottom, &rest)) return;
    WORD toggle = 0;
    int v[32];
    const int n = *rest == ';' ? ReadNumbers(rest + 1, v, 32, nullptr) : 0;
    for (int i = 0; i < n; ++i) toggle |= kAttrFor(v[i]);
    ChangeRectAttributes(left, top, right, bottom, 0, 0, toggle);
}

void CVT420Emulator::ChangeRectAttributes(int left, int top, int right, int bottom, WORD set, WORD clear,
                                          WORD toggle) {
    const bool stream = (Modes(0) & MODE_EXTENT_STREAM) != 0;
    for (int r = top; r <= bottom; ++r) {
        CScreenRow* row = Ring()->RowAt(r);
        row->AllocCells();
        const int first = (stream && r != top) ? 0 : left;
        int last = (stream && r != bottom) ? row->m_used - 1 : right;
        last = std::min({last, row->m_allocated - 1, m_columns - 1});
        for (int c = first; c <= last; ++c) {
            WORD& attr = row->m_pCells[c].attr;
            attr = static_cast<WORD>(((attr | set) & ~clear) ^ toggle);
        }
        // A rectangle's blank positions take the change too, so they show.
        if (!stream && last >= first) row->m_used = std::max(row->m_used, last + 1);
    }
    if (stream)
        PostDisplayOpRect(left, top, right + 1, bottom + 1, DOP_PAINT_RECT, DOP_SHAPE_STREAM);
    else
        PaintRectNow(left, top, right + 1, bottom + 1);
}

void CVT420Emulator::SelectChangeExtentSeq() {
    const BYTE* p = Params();
    int ps = 0;
    CParamBuffer::ParseInt(p, &ps, 0);
    if (ps == 0 || ps == 1) Modes(0) |= MODE_EXTENT_STREAM;
    if (ps == 2) Modes(0) &= ~MODE_EXTENT_STREAM;
}
