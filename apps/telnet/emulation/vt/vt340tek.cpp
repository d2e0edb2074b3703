// The Tektronix 401X mode of the VT340 parser: mode changes, the ESC
// commands, address decoding and the status answer.
#include <algorithm>

#include "core/charsets.h"
#include "core/emulator.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"
#include "vt340emulator.h"
#include "vt340parser.h"

namespace {
struct TEKSIZE {
    int columns, rows;
};

// Columns by rows of the text page for a character-size code.
TEKSIZE SizeFor(BYTE code, bool wide) {
    // Wide addressing knows two page sizes, 69 by 24 and 125 by 47, where normal addressing has
    // four. A code outside the list gives the 80 by 24 text page.
    switch (code) {
    case '8': case '1': case '2': case '3': case 12:
        return wide ? TEKSIZE{69, 24} : TEKSIZE{74, 35};
    case '9':
        return wide ? TEKSIZE{69, 24} : TEKSIZE{81, 38};
    case ':':
        return wide ? TEKSIZE{125, 47} : TEKSIZE{121, 58};
    case ';': case '0':
        return wide ? TEKSIZE{125, 47} : TEKSIZE{132, 64};
    default:
        return TEKSIZE{80, 24};
    }
}

// The modes in which printable bytes are addresses. Alpha and graphic input are not among them.
constexpr DWORD kPlotting = TVREGF_TEK_GRAPH | TVREGF_TEK_INCREMENTAL | TVREGF_TEK_POINT;
}  // namespace

// Incremental plotting uses the 4096 by 3072 grid even when the setting asks for the 1024 by 768
// one. The answer can therefore change with the mode flags, so callers ask again instead of
// keeping it.
bool CVT340Parser::Wide() const {
    return EMU_GetIntSetting(EMUSET_TEK_CHAR_SIZE) != 0 || (m_pContext->flags & TVREGF_TEK_INCREMENTAL);
}

void CVT340Parser::ReleaseHostInput() {
    // The context's pointer is cleared before the memory goes, and only if it points into this
    // parser's buffer. Swapping with an empty vector gives the 16384 bytes back, which clear()
    // would not.
    if (m_pContext->hostInput == m_hostInput.data()) m_pContext->hostInput = nullptr;
    std::vector<BYTE>().swap(m_hostInput);
    m_pContext->hostInputCount = 0;
}

void CVT340Parser::EnterTekMode(BYTE sizeCode) {
    ChooseContext();
    TVREGCONTEXT* ctx = m_pContext;
    ctx->flags &= ~(TVREGF_TEK_MODES | TVREGF_TEK_ENTERED | TVREGF_TEK_BYPASS);
    ctx->flags |= TVREGF_TEK | TVREGF_TEK_ALPHA;
    TVSTATUS_SetTerminalType("401X");
    CEmulator* e = m_pEmulator;
    // The text screen goes to the history before the page takes its
    // Tektronix size.
    e->PostToHistory(1);
    const TEKSIZE size = SizeFor(sizeCode, Wide());
    m_pVT340->ResizeCurrentPage(size.columns, size.rows);
    ReleaseHostInput();
    e->PostDisplayOpValue(DOP_TEK_GRAPH, 0);
    e->NoteRowWritten(e->m_rows);
    TVREG_SetSmooth(ctx, EMU_GetIntSetting(10) == 0 ? 1 : 0);
    const CCharSets* sets = e->CharSets();
    TVREG_SetNrc(ctx, (e->Modes(0) & MODE_DECNRCM) ? 1 : 0, sets ? sets->GetNationalSet() : -1);
    // Starts with all address registers at zero and the dark flag set, so the first address moves
    // without drawing a line.
    m_tek = TEKREGISTERS{};
}

void CVT340Parser::LeaveTekMode() {
    TVREGCONTEXT* ctx = m_pContext;
    // Makes a second call harmless: the page is not resized and the graphics are not erased unless
    // Tektronix mode is on.
    if (!(ctx->flags & TVREGF_TEK)) return;
    EraseTekGraphics();
    ctx->flags &= ~(TVREGF_TEK | TVREGF_TEK_MODES | TVREGF_TEK_BYPASS | TVREGF_TEK_ENTERED);
    TVSTATUS_SetTerminalType("VT340");
    m_pVT340->ResizeCurrentPage(80, 24);
    ReleaseHostInput();
    m_pEmulator->PostDisplayOpValue(DOP_TEK_ALPHA, 0);
    // Just the address decoder is removed. Another state routine may belong to the sequence that
    // is being processed and has to stay.
    if (m_pState == static_cast<StateRoutine>(&CVT340Parser::DecodeTekAddress)) m_pState = nullptr;
}

void CVT340Parser::BeginTekGraph() {
    m_pContext->flags |= TVREGF_GRAPHICS_ACTIVE;
    // ESC FF clears the plotted page only when this is set; EraseTekGraphics sets it back to 0.
    m_pContext->pageDrawn = 1;
    m_pEmulator->PostDisplayOpValue(DOP_TEK_GRAPH, 1);
}

void CVT340Parser::EnterTekAlpha() {
    TVREGCONTEXT* ctx = m_pContext;
    // The old mode bits go before alpha is set, because the modes exclude one another and later
    // tests look at single bits.
    ctx->flags &= ~(TVREGF_GRAPHICS_ACTIVE | TVREGF_REGIS_ECHO | TVREGF_TEK_MODES);
    ctx->flags |= TVREGF_TEK_ALPHA;
    TVSTATUS_SetTerminalType("401X");
    TVREG_OutCursor(ctx, 4);
    TVREG_OutCursor(ctx, 1);
    m_pEmulator->PostDisplayOpValue(DOP_TEK_ALPHA, 1);
    TN_EnableMenuItem(TN_GetMainWindow(), TNCMD_TERMINAL_PREFERENCES, 0);
}

void CVT340Parser::EraseTekGraphics() {
    TVREGCONTEXT* ctx = m_pContext;
    TVREG_Erase(ctx);
    ctx->flags &= ~(TVREGF_GRAPHICS_ACTIVE | TVREGF_REGIS_ECHO);
    TVSTATUS_SetTerminalType("VT340");
    ctx->pageDrawn = 0;
    std::fill(std::begin(ctx->drawState), std::end(ctx->drawState), 0);
    TVREG_OutCursor(ctx, 1);
    m_pEmulator->PostDisplayOp(DOP_CURSOR_SHOW);
    TN_EnableMenuItem(TN_GetMainWindow(), TNCMD_TERMINAL_PREFERENCES, 0);
}

void CVT340Parser::BuildTekStatus() {
    TVREGCONTEXT* ctx = m_pContext;
    const bool wide = Wide();
    TVREGPOINT p = TVREG_Get4010CurPos(ctx, wide ? 1 : 0);
    // The report carries 10-bit coordinates.
    if (wide) {
        p.x >>= 2;
        p.y >>= 2;
    }
    const int x = std::clamp(p.x, 0, 1023), y = std::clamp(p.y, 0, 1023);
    // Each coordinate is sent as its upper and lower five bits, x first. For x 512 and y 384 the
    // bytes are 0x30, 0x40, 0x2C and 0x60. A wide position of 2048, 1536 was divided by 4 above
    // and gives the same bytes. The leading '9' stands for graph mode alone; point plot and
    // incremental also answer '5'.
    const char answer[6] = {(ctx->flags & TVREGF_TEK_GRAPH) ? '9' : '5',
                            static_cast<char>(0x20 + ((x >> 5) & 31)),
                            static_cast<char>(0x40 + (x & 31)),
                            static_cast<char>(0x20 + ((y >> 5) & 31)),
                            static_cast<char>(0x60 + (y & 31)),
                            0};
    TN_SendText(answer, 5);
}

// --- Plotting modes ------------------------------------------------------------

void CVT340Parser::RestartAddress() {
    m_tek.dark = true;
    m_tek.collected = 0;
    m_tek.lowYSeen = false;
    m_tek.lowYLast = false;
    Empty();
    m_pState = static_cast<StateRoutine>(&CVT340Parser::DecodeTekAddress);
}

void CVT340Parser::TekPointPlot() {
    TVREGCONTEXT* ctx = m_pContext;
    // The command takes effect from alpha or graph mode and is ignored elsewhere. The display is
    // switched to graphics only when coming from alpha, as graph mode has done so already.
    if (!(ctx->flags & (TVREGF_TEK_ALPHA | TVREGF_TEK_GRAPH))) return;
    if (ctx->flags & TVREGF_TEK_ALPHA) BeginTekGraph();
    ctx->flags &= ~TVREGF_TEK_MODES;
    ctx->flags |= TVREGF_TEK_POINT;
    RestartAddress();
}

void CVT340Parser::TekGraph() {
    TVREGCONTEXT* ctx = m_pContext;
    // When a plotting mode is already on, its mode bits stay as they are and only the address
    // starts over. While the decoder is active a plain GS does not come here: DecodeTekAddress
    // handles it itself.
    if (!(ctx->flags & kPlotting)) {
        m_pEmulator->Dirty()->Flush(false);
        BeginTekGraph();
        ctx->flags &= ~TVREGF_TEK_MODES;
        ctx->flags |= TVREGF_TEK_GRAPH;
    }
    RestartAddress();
}

void CVT340Parser::TekIncremental() {
    TVREGCONTEXT* ctx = m_pContext;
    // A repeated command must not restart the address, or the dark flag would come back and a new
    // base point would be taken.
    if (ctx->flags & TVREGF_TEK_INCREMENTAL) return;
    if (!(ctx->flags & (TVREGF_TEK_GRAPH | TVREGF_TEK_POINT))) BeginTekGraph();
    ctx->flags &= ~TVREGF_TEK_MODES;
    ctx->flags |= TVREGF_TEK_INCREMENTAL;
    RestartAddress();
}

void CVT340Parser::TekAlpha() {
    TVREGCONTEXT* ctx = m_pContext;
    if (ctx->flags & kPlotting) {
        EnterTekAlpha();
        m_pState = nullptr;
    }
    // Bypass is lifted even when no plotting mode was on, which is how US ends bypass in alpha
    // mode.
    ctx->flags &= ~TVREGF_TEK_BYPASS;
}

void CVT340Parser::ResumePlotting() {
    // Unlike RestartAddress this leaves the dark flag alone, so a polyline interrupted by a
    // line-style command continues from its current point. A state routine that is already set is
    // not replaced.
    if ((m_pContext->flags & TVREGF_TEK) && (m_pContext->flags & kPlotting) && !m_pState) {
        m_tek.collected = 0;
        m_tek.lowYLast = false;
        m_tek.lowYSeen = false;
        m_pState = static_cast<StateRoutine>(&CVT340Parser::DecodeTekAddress);
    }
}

// --- ESC commands ----------------------------------------------------------------

void CVT340Parser::DoTekEscape(BYTE b) {
    TVREGCONTEXT* ctx = m_pContext;
    CEmulator* e = m_pEmulator;
    // The sequence is closed first, yet Length and Data are still read below for the size,
    // line-style and writing-mode commands. Cases that break go on to ResumePlotting; those that
    // return have settled the decoder state themselves.
    EndSequence();
    switch (b) {
    case 5:
        BuildTekStatus();
        ctx->flags |= TVREGF_TEK_BYPASS;
        break;
    case 7:
        ctx->flags &= ~(TVREGF_BELL_A | TVREGF_BELL_B | TVREGF_TEK_BYPASS);
        e->PostDisplayOp(DOP_BELL);
        break;
    case 8:
        e->Backspace();
        break;
    case 9:
        e->TabForward(1);
        break;
    case 11:
        e->LineFeed();
        break;
    case 12:
        if (ctx->flags & kPlotting) EnterTekAlpha();
        ctx->flags = (ctx->flags & ~TVREGF_TEK_MODES) | TVREGF_TEK_ALPHA;
        ctx->flags &= ~TVREGF_TEK_BYPASS;
        e->Page()->Clear();
        if (ctx->pageDrawn) TVREG_ClearPage(ctx);
        m_pState = nullptr;
        return;
    case 23:
        if (e->Printer()) e->Printer()->PrintScreenCommand(1);
        ctx->flags &= ~TVREGF_TEK_BYPASS;
        break;
    case 24:
        ctx->flags |= TVREGF_TEK_BYPASS;
        break;
    case 26: {
        if (ctx->flags & TVREGF_TEK_GIN) break;
        if (ctx->flags & TVREGF_TEK_ALPHA) BeginTekGraph();
        ctx->flags &= ~TVREGF_TEK_MODES;
        ctx->flags |= TVREGF_TEK_GIN | TVREGF_TEK_BYPASS;
        const bool wide = Wide();
        // The graphic cursor starts in the middle of the grid: 2048, 1536 of 4096 by 3072, or 512,
        // 384 of 1024 by 768.
        TVREG_Set4010CurPos(ctx, wide ? 2048 : 512, wide ? 1536 : 384, wide ? 1 : 0);
        TVREG_OutCursor(ctx, 10);
        // Drops host bytes held from an earlier graphic input. PutByte fills the area again from
        // the start, as bypass is now on.
        ctx->hostInputCount = 0;
        m_pState = nullptr;
        return;
    }
    case 28:
        TekPointPlot();
        return;
    case 29:
        TekGraph();
        return;
    case 30:
        TekIncremental();
        return;
    case 31:
        TekAlpha();
        return;
    case '0': case '1': case '2': case '3': case '8': case '9': case ':': case ';': {
        // ESC / 3 also arrives here, with the slash collected, and is not a size command.
        if (Length() != 0) break;
        const TEKSIZE size = SizeFor(b, Wide());
        const bool wideOnly = b == ';' || b == '0';
        const int minimum = Wide() ? 125 : 132;
        // A page that already has the wanted size is left alone, because the leave and enter below
        // would erase the picture. For ';' and '0' a page wider than the minimum counts as the
        // same; the other codes need the exact column count.
        const bool same = e->m_rows == size.rows &&
                          (wideOnly ? e->m_columns >= minimum : e->m_columns == size.columns);
        if (same) break;
        LeaveTekMode();
        EnterTekMode(b);
        return;
    }
    case 'd':
        // A bare ESC d selects a line style. ESC / 1 d arrives with two collected bytes and passes
        // '1' as the writing mode; other lengths change nothing.
        if (Length() == 0)
            TVREG_SetLinePattern(ctx, 'd');
        else if (Length() == 2 && Data()[0] == '/')
            TVREG_SetWritingMode(ctx, Data()[1]);
        m_pState = nullptr;
        break;
    default:
        if (b == 0x60 || (b >= 'a' && b <= 'o')) {
            TVREG_SetLinePattern(ctx, b);
            break;
        }
        if (TN_SessionFlags(TN_GetMainWindow(), 2, TNSTATE_TRACE_UNIMPLEMENTED))
            TNDEBUG_Trace("*** ESC %c - Not Implemented ***", b);
        break;
    }
    ResumePlotting();
}

// --- Addresses -------------------------------------------------------------------

void CVT340Parser::FollowWithTextCursor(int x, int y) {
    CEmulator* target = g_pCurrentEmulator ? g_pCurrentEmulator : m_pEmulator;
    // The lower limit of 1 here and for the cell size below keeps the divisions from dividing by
    // zero.
    const int rows = std::max(target->Page()->m_rows, 1);
    const int columns = std::max(target->m_columns, 1);
    const bool wide = Wide();
    // Tektronix units run from the bottom left; text rows from the top.
    const int height = std::max((wide ? 3072 : 768) / rows, 1);
    const int width = std::max((wide ? 4096 : 1024) / columns, 1);
    int row = y / height;
    // A point exactly on a cell boundary belongs to the cell below it. With 35 rows the height is
    // 768 / 35 = 21, so y 42 gives row 2, lowered to 1, and text row 33. The clamp is needed
    // because the height is rounded down: y 767 gives 36, which is beyond the 35 rows.
    if (row > 0 && y % height == 0) --row;
    row = std::clamp(rows - 1 - row, 0, rows - 1);
    target->GotoRowCol(row, std::clamp(x / width, 0, columns - 1));
}

// Gathers one address byte by byte, the low-X byte completing it. The first address after the dark
// flag is set moves, or plots a point in point-plot mode; later ones draw. The registers outlive
// the address, so a host may send just the bytes that changed, down to the low-X byte alone.
void CVT340Parser::DecodeTekAddress(BYTE b) {
    TVREGCONTEXT* ctx = m_pContext;
    if (b == 0 || b == 29) {
        m_tek.dark = true;
        m_tek.collected = 0;
        m_tek.lowYSeen = false;
        m_tek.lowYLast = false;
        return;
    }
    if (b < 0x20) {
        // Mode changes and the bell act in graph mode too; other controls
        // are no part of an address.
        if (b == 5 || b == 7 || b == 28 || b == 30) DoControl(b);
        return;
    }
    // An address has at most five bytes, so a sixth byte without a low-X byte before it stops the
    // decoder. The five coordinate registers are carried over while the dark flag and the points
    // return to their starting values.
    if (m_tek.collected > 4) {
        // Too long for an address: graph decoding stops.
        m_tek = TEKREGISTERS{m_tek.hiY, m_tek.extra, m_tek.loY, m_tek.hiX, m_tek.loX};
        m_pState = nullptr;
        return;
    }
    ++m_tek.collected;
    // Two bits tell the kind and five carry the value: 0x20 is a high byte, 0x40 low X and 0x60
    // low Y. Byte 0x35 is a high byte of value 21.
    const BYTE kind = b & 0x60;
    const int value = b & 31;
    // The Tektronix rule: a high byte before any low-Y byte of the address
    // is HiY, after one HiX; a low-Y byte right after another makes the
    // first the extra byte.
    if (kind == 0x20) {
        if (m_tek.lowYSeen)
            m_tek.hiX = value;
        else
            m_tek.hiY = value;
        m_tek.lowYLast = false;
        return;
    }
    if (kind == 0x60) {
        // The byte first stored as low Y was the extra one, so it moves over before its register
        // is overwritten.
        if (m_tek.lowYLast) m_tek.extra = m_tek.loY;
        m_tek.loY = value;
        m_tek.lowYSeen = true;
        m_tek.lowYLast = true;
        return;
    }
    m_tek.loX = value;
    m_tek.collected = 0;
    m_tek.lowYSeen = false;
    m_tek.lowYLast = false;
    const bool wide = Wide();
    // Bytes 0x2C, 0x60, 0x30, 0x40 give high Y 12, low Y 0, high X 16 and low X 0, so the point is
    // 512, 384. On the wide grid an extra byte of value 6 adds 2 to x and 1 to y after the
    // multiplication by 4, giving 2050, 1537.
    TVREGPOINT point{m_tek.hiX * 32 + m_tek.loX, m_tek.hiY * 32 + m_tek.loY};
    if (wide) point = {point.x * 4 + (m_tek.extra & 3), point.y * 4 + ((m_tek.extra >> 2) & 3)};
    const int maxX = wide ? 4096 : 1024, maxY = wide ? 3072 : 768;
    const int flag = wide ? 1 : 0;
    const bool incremental = (ctx->flags & TVREGF_TEK_INCREMENTAL) != 0;
    const bool pointPlot = (ctx->flags & TVREGF_TEK_POINT) != 0;
    auto outside = [&](TVREGPOINT p) { return p.x < 0 || p.x > maxX || p.y < 0 || p.y > maxY; };
    if (m_tek.dark) {
        if (incremental) {
            // Incremental addresses are offsets from where the graphic cursor stands at this first
            // address.
            m_tek.base = TVREG_Get4010CurPos(ctx, flag);
            point = {point.x + m_tek.base.x, point.y + m_tek.base.y};
        }
        const TVREGPOINT at = pointPlot ? TVREG_DrawPoint(ctx, point.x, point.y, flag)
                                        : TVREG_Set4010CurPos(ctx, point.x, point.y, flag);
        // The dark flag stays set on this path, so the next address is again a move and no line
        // starts from a refused point.
        if (outside(at)) {
            m_tek.hiY = m_tek.extra = m_tek.loY = m_tek.hiX = m_tek.loX = 0;
            m_tek.current = {0, 0};
            return;
        }
        m_tek.current = point;
        FollowWithTextCursor(at.x, at.y);
        // With the sequence flag cleared, PutByte does not treat the following bytes as part of an
        // open escape sequence.
        m_stateFlags &= static_cast<BYTE>(~PSTATE_OPEN);
        m_tek.dark = false;
        return;
    }
    // Offsets count from the fixed base and do not add up: from a base x of 100, offsets 10 and 20
    // reach 110 and 120.
    if (incremental) point = {point.x + m_tek.base.x, point.y + m_tek.base.y};
    const TVREGPOINT at = pointPlot ? TVREG_DrawPoint(ctx, point.x, point.y, flag)
                                    : TVREG_DrawLine(ctx, m_tek.current.x, m_tek.current.y, point.x, point.y, flag);
    if (outside(at)) {
        m_tek.hiY = m_tek.extra = m_tek.loY = m_tek.hiX = m_tek.loX = 0;
        // The current point is kept, so the next line starts from the last accepted position.
        return;
    }
    FollowWithTextCursor(at.x, at.y);
    m_tek.current = point;
}
