// The VT340 parser: byte filter, controls, escapes, CSI finals, the DCS
// header and the ReGIS and sixel collectors. The Tektronix steps are in
// vt340tek.cpp.
#include "vt340parser.h"

#include <algorithm>
#include <cstring>

#include "core/blocksend.h"
#include "core/emulator.h"
#include "core/neighbours/display.h"
#include "core/neighbours/keyboard.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "vt340emulator.h"

namespace {
bool IsDigit(BYTE b) { return b >= '0' && b <= '9'; }

// Without a loaded table the result is 0, so the printer calls in PutByte then get 0 as their
// second argument.
BYTE Translated(BYTE b) {
    const BYTE* table = KEYBOARD_GetHostToWinTable();
    return table ? table[b] : 0;
}

// The range '?' to '~' holds the picture bytes, whose value less 63 gives six pixels: '~' is 126 -
// 63 = 63, all six set. The others are digits, separators and sixel commands. Line breaks and
// blanks fail the test, so CollectSixel drops them.
bool IsSixelData(BYTE b) {
    return (b >= '0' && b <= '9') || (b >= '?' && b <= '~') || b == '!' || b == '"' || b == '#' || b == '$' ||
           b == '-' || b == ';';
}
}  // namespace

CVT340Parser::CVT340Parser(CVT340Emulator* emulator)
    : CVTMultiPageParser(emulator), m_pVT340(emulator), m_ownSixel(TVREG_SIXEL_BUFFER) {
    // Printable bytes may be Tektronix addresses: every byte goes through
    // this parser's filter.
    m_takesRuns = false;
    // Block mode keeps the rendition it entered with.
    m_baseRenditionPath = false;
    // The context keeps a raw pointer into m_ownSixel, so the vector must not be resized or
    // reassigned while m_own is in use.
    m_own.sixelData = m_ownSixel.data();
    m_own.sixelCapacity = TVREG_SIXEL_BUFFER;
    emulator->PostDisplayOp(DOP_GRAPHICS_TEXTMODE);
}

// The host-input area is this parser's own (m_hostInput): a pane's context
// is not touched here, it may be gone already.
CVT340Parser::~CVT340Parser() = default;

TVREGCONTEXT* CVT340Parser::PaneContext() const {
    CDisplayWindow* wnd = m_pEmulator->Window();
    return wnd ? wnd->GetGraphicsContext() : nullptr;
}

// A window without a graphics pane, or no window, falls back to m_own, so m_pContext is never null
// after this call.
void CVT340Parser::ChooseContext() {
    TVREGCONTEXT* pane = PaneContext();
    m_pContext = pane ? pane : &m_own;
}

void CVT340Parser::CheckContext() {
    // The old pointer is compared here and not followed, because the pane that owned it may
    // already be freed. PutByte therefore calls this before it reads the context's flags.
    if (m_pContext == &m_own || m_pContext == PaneContext()) return;
    // The pane went (or another came): what was collected into its context
    // is gone with it.
    if (m_pState == static_cast<StateRoutine>(&CVT340Parser::CollectSixel))
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
    ChooseContext();
}

void CVT340Parser::Deactivate() {
    m_pEmulator->PostDisplayOp(DOP_NOP49);
    m_pState = nullptr;
    if (m_pContext->sixelImage) {
        SIXEL_FreeImage(m_pContext);
        m_pContext->sixelActive = 0;
    }
}

// The order of the filters matters. A byte is recorded first, then tested for bypass, stripped to
// seven bits, offered to the address decoder and to the printer, and only then given to an open
// sequence or dispatched as text or control.
int CVT340Parser::PutByte(BYTE b, int isData) {
    CheckContext();
    CEmulator* e = m_pEmulator;
    CTermPrinter* printer = e->Printer();
    TVREGCONTEXT* ctx = m_pContext;
    // Byte 255 acts as a flush signal: ReGIS data collected so far is handed over and the display
    // is brought up to date. It is neither recorded nor dispatched, and reaches the printer only
    // in raw mode when the caller marks it as data.
    if (b == 255) {
        if (printer && (printer->GetModeWord() & PRINTMODE_RAW) && isData) printer->PrintControllerChar(255, Translated(255));
        if (m_pState == static_cast<StateRoutine>(&CVT340Parser::CollectRegis)) CollectRegis(255);
        if (g_pCurrentEmulator) e->FlushDisplay();
        return 1;
    }
    // Recording comes before the bypass test, so bytes that bypass swallows are still recorded.
    if (b != 0 && TN_IsRecorderActive()) REC_Add2Buffer(TN_GetRecorderHandle(), &b, 1);
    if (ctx->flags & TVREGF_TEK_BYPASS) {
        if (ctx->flags & TVREGF_TEK_GIN) {
            if (!ctx->hostInput) {
                m_hostInput.assign(16384, 0);
                ctx->hostInput = m_hostInput.data();
                ctx->hostInputCount = 0;
            }
            // During graphic input the host's bytes are held instead of drawn. Past 16384 bytes
            // the rest is dropped, which keeps the write inside the buffer.
            if (ctx->hostInputCount < 16384) ctx->hostInput[ctx->hostInputCount++] = b;
            return 0;
        }
        // In bypass just ESC, BEL, LF, CR and US get past this line. BEL, LF and CR lift bypass
        // and are then processed as usual, while US lifts it later in TekAlpha.
        if (b != 0x1B && b != 7 && b != 10 && b != 13 && b != 31) return 0;
        // A bell or the end of a line ends bypass, as US does.
        if (b == 7 || b == 10 || b == 13) ctx->flags &= ~TVREGF_TEK_BYPASS;
    }
    if ((e->Modes(0) & MODE_DECNRCM) || (ctx->flags & TVREGF_TEK)) b &= 0x7F;
    // Address bytes skip the printer and the dispatcher, as an ordinary letter such as 'A' is a
    // low-X byte here. US, CR and ESC are let through because they leave or interrupt plotting.
    // NUL also reaches the decoder, so this test must stay ahead of the one that drops NUL.
    if ((ctx->flags & TVREGF_TEK) && m_pState == static_cast<StateRoutine>(&CVT340Parser::DecodeTekAddress) &&
        b != 31 && b != 13 && b != 0x1B) {
        DecodeTekAddress(b);
        return 0;
    }
    if (printer && printer->PrintControllerChar(b, Translated(b))) return 1;
    if (b == 0) return 0;
    if (IsSequenceOpen()) {
        // ESC abandons an unfinished sequence and then starts a new one through DispatchByte. In a
        // device control string it must reach the collector instead, since it may be the first
        // half of the ST that ends the string.
        if (b == 0x1B && !(m_stateFlags & PSTATE_DCS)) {
            e->Dirty()->Flush(false);
            m_stateFlags &= static_cast<BYTE>(~(PSTATE_OPEN | PSTATE_DCS_ESC));
            ctx->sixelCount = 0;
            m_pState = nullptr;
            Empty();
        } else if (m_pState) {
            const StateRoutine state = m_pState;
            const bool sixel = state == static_cast<StateRoutine>(&CVT340Parser::CollectSixel);
            // A control byte inside an ordinary sequence is executed by DispatchByte while the
            // sequence stays open, so a line feed in the middle of a CSI still moves the cursor.
            // With graphics active, in Tektronix mode or in a sixel image it goes to the state
            // routine.
            if (b >= 32 || b == 0x1B || (ctx->flags & (TVREGF_GRAPHICS_ACTIVE | TVREGF_TEK)) || sixel) {
                CTermParser* self = this;
                (self->*state)(b);
                return 0;
            }
        }
    }
    return DispatchByte(b);
}

int CVT340Parser::DoControl(BYTE b) {
    TVREGCONTEXT* ctx = m_pContext;
    const bool tek = (ctx->flags & TVREGF_TEK) != 0;
    const bool gin = (ctx->flags & TVREGF_TEK_GIN) != 0;
    CBlockSend* block = m_pEmulator->BlockSend();
    switch (b) {
    case 5:
        // The answer is sent before bypass starts. Bypass then hides what the host echoes back, up
        // to the next BEL, LF, CR or US.
        if (tek) {
            BuildTekStatus();
            ctx->flags |= TVREGF_TEK_BYPASS;
        } else {
            TN_SendAnswerback();
        }
        return 0;
    // FS, GS, RS and US are consumed even when they have no effect, so outside Tektronix mode they
    // do not reach the base parser.
    case 28:
        if (tek && !gin) TekPointPlot();
        return 0;
    case 29:
        if (tek && !gin) TekGraph();
        return 0;
    case 30:
        if (tek && !gin) TekIncremental();
        return 0;
    case 31:
        if (tek && !gin) TekAlpha();
        return 0;
    // The 8-bit controls are the ESC forms of DoEscape plus 0x40: 'F' is 0x46 and gives 0x86, 'W'
    // is 0x57 and gives 0x97. Both forms must keep calling the same block operation.
    case 0x86:
        block->MarkStart();
        return 0;
    case 0x87:
        block->FlushStart();
        return 0;
    case 0x96:
        block->MarkEnd();
        return 0;
    case 0x97:
        block->FlushEnd();
        return 0;
    case 0x90:
        m_pEmulator->Dirty()->Flush(false);
        BeginDcs();
        return 1;
    default:
        return CVT320Parser::DoControl(b);
    }
}

void CVT340Parser::DoEscape(BYTE b) {
    TVREGCONTEXT* ctx = m_pContext;
    // CSI is left to the normal path even in Tektronix mode, so mode changes sent as CSI sequences
    // still work there.
    if ((ctx->flags & TVREGF_TEK) && b != '[') {
        if ((ctx->flags & TVREGF_TEK_BYPASS) && b != 24 && b != 5 && b != 26) {
            EndSequence();
            return;
        }
        if (ctx->flags & TVREGF_TEK_GIN) {
            EndSequence();
            return;
        }
        // Collects the prefix of ESC / 1 d, for example. The digit is taken only as the second
        // byte: directly after ESC, '0' to '2' are character-size commands for DoTekEscape.
        if (b == '/' || (Length() == 1 && b >= '0' && b <= '2')) {
            Collect(b);
            return;
        }
        Terminate();
        DoTekEscape(b);
        return;
    }
    CBlockSend* block = m_pEmulator->BlockSend();
    switch (b) {
    // A line end after ESC leaves the sequence open, and the byte after it is still read as the
    // escape's command.
    case 10:
    case 13:
        return;
    case 12:
        EndSequence();
        EnterTekMode('8');
        return;
    case '5':
        EndSequence();
        m_pVT340->TransmitSeq();
        return;
    case 'F':
        EndSequence();
        block->MarkStart();
        return;
    case 'G':
        EndSequence();
        block->FlushStart();
        return;
    case 'V':
        EndSequence();
        block->MarkEnd();
        return;
    case 'W':
        EndSequence();
        block->FlushEnd();
        return;
    case 'P':
        BeginDcs();
        return;
    default:
        CVT320Parser::DoEscape(b);
        return;
    }
}

void CVT340Parser::DoCsi(BYTE b) {
    if (b >= 32 && b <= 63) {
        Collect(b);
        return;
    }
    switch (b) {
    case 'm':
    case 's':
    case 't':
    case 'v':
    case '|':
    case '}':
        break;
    default:
        CVTMultiPageParser::DoCsi(b);
        return;
    }
    Terminate();
    EndSequence();
    // Two finals have two meanings, told apart by the last collected byte: 80$| sets the columns,
    // while | without the dollar sets the transmit terminators. This is read after EndSequence, so
    // EndSequence has to leave the collected bytes in place.
    const BYTE last = Length() > 0 ? Data()[Length() - 1] : 0;
    CVT340Emulator* e = m_pVT340;
    switch (b) {
    case 'm':
        // Block mode keeps the rendition it entered with.
        if (!(e->Modes(0) & MODE_BLOCK)) e->SelectRendition();
        break;
    case 's': e->SetSecondTransmitListSeq(); break;
    case 't': e->SetLinesPerPageSeq(); break;
    case 'v': e->DeviceReportSeq('v'); break;
    case '|':
        if (last == '$')
            e->SetColumnsPerPageSeq();
        else
            e->SetTransmitTerminatorSeq();
        break;
    case '}':
        if (last == '$')
            e->SelectActiveStatusDisplay();
        else
            e->SetProtectMaskSeq();
        break;
    default:
        break;
    }
}

void CVT340Parser::DoDcs(BYTE b) {
    const int n = Length();
    // An empty header counts as numeric, so a plain q starts a sixel image just as 0;1;0q does.
    bool numeric = true;
    for (int i = 0; i < n; ++i) numeric = numeric && (IsDigit(Data()[i]) || Data()[i] == ';');
    if (IsDigit(b) || b == ';') {
        if (!Append(b)) EndString();
        return;
    }
    if (b == 'q' && numeric) {
        StartSixel();
        return;
    }
    if (b == 'p') {
        if (n == 0) {
            StartRegis(0);
            return;
        }
        // Exactly one digit from 0 to 3 is accepted: 3p starts mode 3, while 4p and 03p are
        // refused.
        if (n == 1 && IsDigit(Data()[0]) && Data()[0] <= '3') {
            StartRegis(Data()[0] - '0');
            return;
        }
        RefuseHeader(b);
        return;
    }
    // At most one byte may come before the dollar. From here on the rest of the string belongs to
    // the state routine set below.
    if (b == '$' && n <= 1) {
        Append(b);
        m_pState = static_cast<StateRoutine>(&CVT320Parser::DoDcsDollar);
        return;
    }
    if (b == '!' && n == 1 && (Data()[0] == '0' || Data()[0] == '1')) {
        Append(b);
        m_pState = static_cast<StateRoutine>(&CVT320Parser::CollectUpss);
        return;
    }
    if (n >= 3 && numeric && (b == '{' || b == '|')) {
        DcsHeaderEnd(b);
        return;
    }
    RefuseHeader(b);
}

// --- ReGIS ---------------------------------------------------------------------

void CVT340Parser::StartRegis(int mode) {
    // The mode digit is still in the buffer and would otherwise be handed over as the first byte
    // of the ReGIS text.
    Empty();
    CEmulator* e = m_pEmulator;
    e->PostToHistory(1);
    e->PostRegisEnter(mode);
    e->NoteRowWritten(e->m_rows);
    ChooseContext();
    // Without a graphics pane nobody else marks the graphics active, which
    // is what hands line feeds to the collector.
    if (m_pContext == &m_own) m_own.flags |= TVREGF_GRAPHICS_ACTIVE;
    m_pState = static_cast<StateRoutine>(&CVT340Parser::CollectRegis);
}

void CVT340Parser::CollectRegis(BYTE b) {
    CEmulator* e = m_pEmulator;
    const bool ends = b == 0x1B || b == 0x9C;
    // Data goes out before the leave request, so the last commands are drawn while ReGIS is still
    // on. Byte 255 hands over the same way but leaves the collector running.
    if ((ends || b == 255) && Length() > 0) {
        Terminate();
        e->PostDisplayOpData(DOP_REGIS_DATA, reinterpret_cast<const char*>(Data()));
        Empty();
    }
    if (b == 255) return;
    if (ends) {
        e->PostDisplayOp(DOP_REGIS_LEAVE);
        if (m_pContext == &m_own) m_own.flags &= ~TVREGF_GRAPHICS_ACTIVE;
        EndString();
        if (b == 0x1B) {
            // The ESC begins the next sequence (ESC \ then ends without effect).
            m_stateFlags |= PSTATE_OPEN;
            m_pState = &CTermParser::DoEscape;
        }
        return;
    }
    if (!(m_pContext->flags & TVREGF_REGIS_ECHO)) {
        if (!Append(b)) {
            // A full buffer is handed over as it stands.
            Terminate();
            e->PostDisplayOpData(DOP_REGIS_DATA, reinterpret_cast<const char*>(Data()));
            Empty();
            Append(b);
        }
        return;
    }
    // With echo on, each byte is shown on the text page and passed on as a string of its own,
    // instead of waiting for the buffer to fill.
    e->PutChar(b);
    e->Dirty()->Flush(false);
    if (e->CursorColumn() > 78) {
        // The echo line is the page's last row, whatever its size.
        const int last = e->Page()->m_rows - 1;
        e->SetCursorPos(last, 0);
        for (int i = 0; i < e->m_columns; ++i) e->PutChar(' ');
        e->SetCursorPos(last, 0);
    }
    Empty();
    Append(b);
    Terminate();
    e->PostDisplayOpData(DOP_REGIS_DATA, reinterpret_cast<const char*>(Data()));
    Empty();
}

// --- Sixel ---------------------------------------------------------------------

void CVT340Parser::StartSixel() {
    ChooseContext();
    TVREGCONTEXT* ctx = m_pContext;
    // SIXEL_ParseParameters reads the header as a C string, so it has to be closed before the
    // call.
    Terminate();
    // A context without a data buffer cannot hold an image.
    if (!ctx->sixelData || ctx->sixelCapacity <= 2) {
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
        return;
    }
    if (SIXEL_BeginImage(ctx) && !SIXEL_ParseParameters(ctx, reinterpret_cast<const char*>(Data()))) {
        // A refused introducer: the image's data is no text.
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
        return;
    }
    Empty();
    ctx->sixelCount = 0;
    ctx->sixelActive = 1;
    ctx->sixelData[0] = 0;
    // Without this flag PutByte would take the ESC of the closing ST as a new sequence and clear
    // sixelCount before the image is drawn.
    m_stateFlags |= PSTATE_DCS;
    m_pState = static_cast<StateRoutine>(&CVT340Parser::CollectSixel);
}

void CVT340Parser::CollectSixel(BYTE b) {
    TVREGCONTEXT* ctx = m_pContext;
    if (SIXEL_IsAbortRequested(ctx)) {
        SIXEL_FreeImage(ctx);
        ctx->sixelActive = 0;
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
        // The current byte is passed on too, so that a terminator arriving at this moment still
        // ends the string.
        DiscardString(b);
        return;
    }
    const bool afterEsc = (m_stateFlags & PSTATE_DCS_ESC) != 0;
    // ST ends the image whatever it holds: an empty image must not turn
    // the backslash into data and swallow the text after it.
    if (b == 0x9C || (b == '\\' && afterEsc)) {
        m_stateFlags &= static_cast<BYTE>(~PSTATE_DCS_ESC);
        ctx->sixelData[ctx->sixelCount] = 0;
        ctx->sixelData[ctx->sixelCount + 1] = 0;
        if (ctx->sixelActive && ctx->sixelImage) {
            if (SIXEL_DrawData(ctx)) ctx->sixelActive = 0;
        } else {
            ctx->sixelActive = 0;
        }
        EndString();
        return;
    }
    // ESC is only noted. A backslash right after it ends the image; another byte clears the note
    // and is judged as ordinary data.
    if (b == 0x1B) {
        m_stateFlags |= PSTATE_DCS_ESC;
        return;
    }
    m_stateFlags &= static_cast<BYTE>(~PSTATE_DCS_ESC);
    if (!IsSixelData(b)) return;
    // Two bytes stay free for the zeros written at the end. With a capacity of 100, data fills 0
    // to 97 and the zeros go to 98 and 99.
    if (ctx->sixelCount >= ctx->sixelCapacity - 2) {
        // Too big for the data buffer: the image is dropped whole and the
        // rest of it is no text either.
        ctx->sixelActive = 0;
        ctx->sixelCount = 0;
        SIXEL_FreeImage(ctx);
        m_pState = static_cast<StateRoutine>(&CVTMultiPageParser::DiscardString);
        return;
    }
    ctx->sixelData[ctx->sixelCount++] = b;
}
