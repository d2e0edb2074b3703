/*
 * Turns each of two runs of the same bytes into plain text and compares the texts. The emulator,
 * its window and the neighbours' logs are live state, and the neighbours' part is shared by the
 * whole process, so the runs go one after the other. Each run copies what it needs into its
 * outcome before the next one resets the neighbours. The comparison then looks only at strings and
 * stops at the first difference.
 */
#include "feedcompare.h"

#include <cstdio>
#include <sstream>

#include "coreemulator.h"

namespace emutest {

namespace {

struct OUTCOME {
    std::vector<std::string> rows;
    std::vector<std::string> ops;
    std::string state;
    std::string sent;
};

// Takes every allocated cell, not just the m_used ones, so that stale content behind the used part
// counts as a difference too. A cell with attr 7, glyph and host 0x41 and ext 0 reads "
// 0007.41.41.0000".
std::string RowState(const CScreenRow& row) {
    std::ostringstream out;
    out << "used " << row.m_used << " width " << row.m_width << " flags " << int(row.m_flags) << " allocated "
        << row.m_allocated << (row.m_pCells ? " cells" : " none");
    for (int c = 0; row.m_pCells && c < row.m_allocated; ++c) {
        const CScreenCell& x = row.m_pCells[c];
        char cell[32];
        std::snprintf(cell, sizeof cell, " %04x.%02x.%02x.%04x", x.attr, x.glyph, x.host, x.ext);
        out << cell;
    }
    return out.str();
}

// Describe leaves out most fields, so the bracketed numbers tell apart operations that read alike.
// The data pointer is not printed.
std::string OpState(const DISPLAYOP& op) {
    std::ostringstream out;
    out << CRecordingWindow::Describe(op) << " [" << op.code << ' ' << op.valueA << ' ' << op.count << ' '
        << op.number << ' ' << op.valueB << ' ' << op.historyFlag << ' ' << op.direction << ' ' << op.left << ' '
        << op.top << ' ' << op.right << ' ' << op.bottom << ' ' << op.firstRow << ' ' << op.metric1 << ' '
        << op.metric2 << ' ' << op.metric3 << ' ' << op.metric4 << ' ' << op.statusValue << ' ' << op.paintShape
        << ' ' << op.mode << ']';
    return out.str();
}

OUTCOME Feed(const FEEDSHAPE& shape, const std::string& bytes, const std::vector<size_t>* blocks) {
    // The reset comes first because it would wipe the settings that setup makes.
    ResetNeighbours();
    if (shape.setup) shape.setup();
    OUTCOME o;
    EmuSession session(shape.type, shape.rows, shape.columns);
    if (!session.Made()) return o;
    CEmulator& e = *session.emulator;
    const BYTE* data = reinterpret_cast<const BYTE*>(bytes.data());
    // As the session hands data: to the current emulator (a status line
    // while the host writes into one), else always to the terminal.
    auto target = [&]() -> CEmulator& { return shape.toCurrent && g_pCurrentEmulator ? *g_pCurrentEmulator : e; };
    if (!blocks) {
        // The target is looked up again for each byte, since the byte before may have changed the
        // current emulator.
        for (size_t i = 0; i < bytes.size(); ++i) target().ParseHostChar(data[i], 1);
    } else {
        size_t next = 0;
        for (size_t i = 0; i < bytes.size();) {
            size_t n = blocks->empty() ? bytes.size() : (*blocks)[next++ % blocks->size()];
            // At least 1 keeps the loop moving, and the remaining length keeps it inside the
            // stream. Sizes {3, 0} cut 8 bytes into 3, 1, 3 and 1; an empty list gives one block
            // of everything.
            n = std::min(std::max<size_t>(n, 1), bytes.size() - i);
            target().ParseHostData(data + i, static_cast<int>(n), 1);
            i += n;
        }
    }
    target().ParseHostChar(255, 0);
    CScreenPage* page = e.Page();
    for (int r = 0; r < e.Ring()->m_rowCount; ++r) o.rows.push_back(RowState(*e.Ring()->RowAt(r)));
    for (const auto& op : session.window.ops) o.ops.push_back(OpState(op));
    std::ostringstream state;
    state << "cursor " << page->m_cursor.row << ',' << page->m_cursor.column << " modes " << std::hex
          << e.Modes(0) << ' ' << e.Modes(1) << std::dec << " highest " << page->m_highestRow << " erased "
          << page->m_erased << " blink " << e.Ring()->m_blinkNote << " field " << e.Ring()->m_fieldNote
          << " columns " << e.m_columns << " rows " << e.m_rows << " shown " << e.m_firstShownRow << '-'
          << e.m_lastShownRow << " history " << session.window.historyRows;
    if (const CScreenCell* a = e.m_pAttrCell) {
        char cell[32];
        std::snprintf(cell, sizeof cell, " attrcell %04x.%02x.%02x.%04x", a->attr, a->glyph, a->host, a->ext);
        state << cell;
    }
    o.state = state.str();
    // Must be read before the next ResetNeighbours, which clears all of these logs.
    o.sent = SentText() + "|" + std::to_string(CaptureLines()) + "|" + RecordedBytes();
    for (const auto& p : PrinterLog()) o.sent += "|" + p;
    return o;
}

}  // namespace

std::string CompareFeeds(const FEEDSHAPE& shape, const std::string& bytes, const std::vector<size_t>& blocks) {
    const OUTCOME one = Feed(shape, bytes, nullptr);
    const OUTCOME many = Feed(shape, bytes, &blocks);
    if (one.state != many.state) return "state: byte by byte " + one.state + "\n in blocks " + many.state;
    if (one.sent != many.sent) return "sent: byte by byte " + one.sent + "\n in blocks " + many.sent;
    // The loop below indexes both lists with one counter, so the sizes must agree first.
    if (one.rows.size() != many.rows.size()) return "row count differs";
    for (size_t r = 0; r < one.rows.size(); ++r)
        if (one.rows[r] != many.rows[r])
            return "row " + std::to_string(r) + ": byte by byte " + one.rows[r] + "\n in blocks " + many.rows[r];
    // The common part goes before the counts, so that a differing operation is named even when one
    // run has more of them.
    for (size_t i = 0; i < std::min(one.ops.size(), many.ops.size()); ++i)
        if (one.ops[i] != many.ops[i])
            return "operation " + std::to_string(i) + ": byte by byte " + one.ops[i] + "\n in blocks " + many.ops[i];
    if (one.ops.size() != many.ops.size())
        return "operations: " + std::to_string(one.ops.size()) + " byte by byte, " + std::to_string(many.ops.size()) +
               " in blocks";
    return "";
}

}  // namespace emutest
