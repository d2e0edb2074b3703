/*
 * Sets up and tears down the parts every emulation is built from: page set, modes, rendition,
 * parser, printer, character sets and the display-operation record. The constructor leaves most of
 * them null, and one of two initialisers fills them, either from scratch or from the current
 * emulator, whose page set, modes and rendition can be shared rather than copied. Shared parts are
 * tracked by bits in m_notOwned, which the destructor consults so that each is freed once.
 * Replacing the page set refreshes the cached sizes and tells the window. The rest are small
 * queries on the mode words, colour defaults and print commands.
 */
#include "emulator.h"

#include <algorithm>
#include <vector>

#include "blocksend.h"
#include "charsets.h"
#include "emuinit.h"
#include "glyphtable.h"
#include "keyoutput.h"
#include "neighbours/display.h"
#include "neighbours/printer.h"
#include "neighbours/settings.h"
#include "parambuffer.h"

CEmulator* g_pCurrentEmulator = nullptr;

CEmulator::CEmulator()
    : m_pContext(std::make_shared<CScreenModelContext>()), m_pGlyphs(std::make_unique<CGlyphTable>()) {}

CEmulator::~CEmulator() {
    // These posts read the page and fill m_pOp, so they must come before the deletes. An emulator
    // that was never bound, or was unbound by a switch, leaves the window alone.
    if (m_bound && m_initialised) {
        PostToHistory(1);
        PostDisplayOp(DOP_TALL_PAGE_OFF);
        PostDisplayOp(DOP_GRAPHICS_END);
    }
    if (m_initialised) {
        delete m_pAttrCell;
        delete m_pBlank;
        if (!(m_notOwned & SHARE_PAGESET)) delete m_pPageSet;
        delete m_pParser;
        if (m_pCharSets) m_pCharSets->Release();
        delete m_pBlockSend;
        delete m_pDirty;
        delete m_pOp;
        if (!(m_notOwned & SHARE_RENDITION)) delete m_pRendition;
        if (!(m_notOwned & SHARE_MODES)) delete m_pModes;
        delete m_pPrinter;
        delete m_pSoftFont;
        delete m_pKeyOutput;
    }
    // During a switch the pointer already names the new emulator and must be kept.
    if (g_pCurrentEmulator == this) g_pCurrentEmulator = nullptr;
    TVSTATUS_SetPaneText(2, "        ");
}

void CEmulator::ResetShownWindow() {
    m_firstShownRow = 0;
    m_firstShownColumn = 0;
    m_lastShownRow = m_shownRows - 1;
    m_lastShownColumn = m_columns - 1;
}

void CEmulator::DeletePageSet() {
    if (!(m_notOwned & SHARE_PAGESET)) delete m_pPageSet;
    // The bit described the page set just let go. Left standing, it would stop the destructor from
    // freeing the next one, which this emulator creates itself.
    m_notOwned &= ~SHARE_PAGESET;
    m_pPageSet = nullptr;
    m_pPage = nullptr;
}

void CEmulator::NewPageSet(CPageSet** out) {
    *out = new CPageSet(m_pBlank, m_rows, m_columns, m_pages, m_capacity, 8, 24, m_pContext.get());
}

void CEmulator::SetPageSet(const CScreenCell*, int rows, int columns, int pages, int capacity, int tabInterval,
                           int shownRows) {
    // The first page set is made during initialisation and announced to nobody; only a replacement
    // tells the window.
    const bool replaced = m_pPageSet != nullptr;
    DeletePageSet();
    m_pPageSet = new CPageSet(m_pBlank, rows, columns, pages, capacity, tabInterval, shownRows, m_pContext.get());
    m_rows = std::max(rows, 1);
    m_pages = m_pPageSet->m_count;
    m_tabInterval = tabInterval;
    // Columns, capacity and page count are read back from the finished page set, so the cached
    // values match what it really holds rather than what was asked for.
    m_columns = m_pPageSet->Current()->m_columns;
    m_capacity = m_pPageSet->Current()->m_capacity;
    m_shownRows = shownRows;
    ResetShownWindow();
    m_pPage = m_pPageSet->Current();
    if (replaced) OnPageSetChanged();
}

void CEmulator::SetPageSetFromList(const CScreenCell*, const PAGEDESC* list) {
    const bool replaced = m_pPageSet != nullptr;
    DeletePageSet();
    m_pPageSet = new CPageSet(m_pBlank, list, m_pContext.get());
    m_pPage = m_pPageSet->Current();
    m_pages = m_pPageSet->m_count;
    m_columns = m_pPage->m_columns;
    m_rows = m_pPage->m_rows;
    m_capacity = m_pPage->m_capacity;
    ResetShownWindow();
    if (replaced) OnPageSetChanged();
}

void CEmulator::OnPageSetChanged() {
    PostDisplayOp(DOP_PAGE_CHANGED);
    PostDisplayOp(DOP_SHOWN_ROWS);
    PostDisplayOp(DOP_INVALIDATE);
    // A page of 48 rows with 24 shown turns the tall page on; 24 rows with 24 shown turns it off.
    PostDisplayOp(m_shownRows < m_rows ? DOP_TALL_PAGE_ON : DOP_TALL_PAGE_OFF);
}

void CEmulator::SetRowsAndPages(int rows, int pages, int shownRows) {
    // With an unchanged row count the call does nothing at all, so new values for pages or
    // shownRows are ignored too. Otherwise a new page set replaces the old one and the screen's
    // text is not carried over.
    if (rows == m_rows) return;
    m_rows = rows;
    m_pages = pages;
    m_shownRows = shownRows;
    SetPageSet(m_pBlank, rows, m_columns, pages, m_capacity, 8, shownRows);
}

int CEmulator::InitializeFresh(int rows, int columns, int pages, int capacity, CDisplayWindow* wnd,
                               BOOL makeCurrent, int tabInterval, int shownRows, const PAGEDESC* list) {
    m_pBlank = new CScreenCell();
    m_capacity = std::max(capacity, 1);
    // Capacity is at least 1 and bounds the columns: 132 columns with a capacity of 80 give 80.
    m_columns = std::clamp(columns, 1, m_capacity);
    m_pages = pages;
    if (list) {
        SetPageSetFromList(m_pBlank, list);
    } else {
        SetPageSet(m_pBlank, rows, m_columns, pages, m_capacity, tabInterval, shownRows);
    }
    m_shownRows = shownRows;
    m_pPage = m_pPageSet->Current();
    m_pWnd = wnd;
    // Repeated because SetPageSetFromList computes the window before m_shownRows has its new
    // value.
    ResetShownWindow();
    m_pDirty = new CDirtyRegion(this);
    m_pOp = new DISPLAYOP();
    m_pModes = new EMUMODES();
    m_pAttrCell = new CScreenCell();
    m_pRendition = new RENDITION();
    // These are virtual and are called here rather than in the constructor, where a derived
    // class's overrides would not run.
    CreateParser();
    CreatePrinter();
    CreateCharSets();
    CreateBlockSend();
    CreateKeyOutput();
    if (makeCurrent) g_pCurrentEmulator = this;
    m_bound = makeCurrent ? 1 : 0;
    m_initialised = 1;
    if (EMU_GetIntSetting(EMUSET_IGNORE_KEYBOARD_LOCK) != 0) Modes(1) |= LMODE_IGNORE_KEYLOCK;
    return 1;
}

int CEmulator::Initialize(DWORD shareFlags, int rows, int columns, int pages, int capacity, int tabInterval,
                          int shownRows, const PAGEDESC* list) {
    CEmulator* current = g_pCurrentEmulator;
    // Returns before anything is allocated, so the caller can simply delete the object.
    if (!current) return 0;
    m_pBlank = new CScreenCell();
    m_capacity = std::max(capacity, 1);
    m_columns = std::clamp(columns, 1, m_capacity);
    m_pages = pages;
    if (shareFlags & SHARE_PAGESET) {
        // The shared rings point at the replaced emulator's context, so the
        // context goes along with the page set.
        m_pContext = current->m_pContext;
        m_pPageSet = current->m_pPageSet;
        // From here the old emulator no longer frees the page set. The size arguments are ignored
        // in this branch, because the sizes come from the shared page.
        current->m_notOwned |= SHARE_PAGESET;
        m_pPage = m_pPageSet->Current();
        m_pages = m_pPageSet->m_count;
        m_columns = m_pPage->m_columns;
        m_rows = m_pPage->m_rows;
        m_capacity = m_pPage->m_capacity;
    } else {
        if (list)
            SetPageSetFromList(m_pBlank, list);
        else
            SetPageSet(m_pBlank, rows, m_columns, pages, m_capacity, tabInterval, shownRows);
        if (shareFlags & SHARE_COPY_SCREEN) CopyCurrentScreen(current);
    }
    m_shownRows = shownRows;
    m_pWnd = current->m_pWnd;
    m_pPage = m_pPageSet->Current();
    ResetShownWindow();
    // EMINIT_SwitchEmulation reads this later to tell the old emulator which parts to leave alone.
    m_shareFlags = shareFlags;
    m_pDirty = new CDirtyRegion(this);
    m_pOp = new DISPLAYOP();
    if (shareFlags & SHARE_MODES) {
        m_pModes = current->m_pModes;
        current->m_notOwned |= SHARE_MODES;
    } else {
        m_pModes = new EMUMODES();
    }
    m_pAttrCell = new CScreenCell();
    if (shareFlags & SHARE_RENDITION) {
        m_pRendition = current->m_pRendition;
        current->m_notOwned |= SHARE_RENDITION;
    } else {
        m_pRendition = new RENDITION();
    }
    CreateParser();
    CreatePrinter();
    CreateCharSets();
    CreateBlockSend();
    CreateKeyOutput();
    // Carries the cursor over. The call is virtual and may reach any part, so it waits until the
    // parts exist.
    GotoRowCol(current->CursorRow(), current->CursorColumn());
    // Must come before EMINIT_ApplyTerminalSettings, which works on the current emulator, and
    // before the window attaches.
    g_pCurrentEmulator = this;
    // Mode words of its own start without the user's local modes (echo, CR
    // LF, bell); shared words already carry them.
    if (!(shareFlags & SHARE_MODES)) EMINIT_ApplyTerminalSettings(nullptr);
    m_bound = 1;
    if (m_pWnd) m_pWnd->AttachEmulator();
    m_initialised = 1;
    return 1;
}

void CEmulator::CopyCurrentScreen(CEmulator* from) {
    if (from && from->m_pPage && from->m_pPage->m_pRing) Ring()->CopyFrom(*from->Ring());
}

void CEmulator::SetBlankCell(CScreenCell* cell) {
    if (!cell) return;
    m_pBlank = cell;
    Ring()->SetBlankCell(cell);
}

void CEmulator::CreateKeyOutput() { m_pKeyOutput = new CKeyOutput(this); }

void CEmulator::CreatePrinter() { m_pPrinter = TNPRINT_CreateTermPrinter(this); }

void CEmulator::CreateCharSets() {
    m_pCharSets = new CCharSets(this);
    // Reset runs after the member is set, so code it reaches can find the sets through CharSets().
    m_pCharSets->Reset();
}

void CEmulator::CreateBlockSend() { m_pBlockSend = new CBlockSend(this); }

void CEmulator::CreateSoftFont() {
    DeleteSoftFont();
    m_pSoftFont = TNFONT_CreateSoftFont(this);
}

void CEmulator::DeleteSoftFont() {
    delete m_pSoftFont;
    m_pSoftFont = nullptr;
}

void CEmulator::SetDefaultColors(bool foreground, bool background) {
    COLORREF fg = 0, bg = 0;
    TNCOLORS_GetNormalColors(&fg, &bg);
    int f = TNCOLORS_FindStandardColor(fg);
    int b = TNCOLORS_FindStandardColor(bg);
    BYTE* c = m_pRendition->color;
    auto setLow = [&](int v0, int v1, int v2) {
        c[0] = static_cast<BYTE>((c[0] & 0xF0) | (v0 & 0xF));
        c[1] = static_cast<BYTE>((c[1] & 0xF0) | (v1 & 0xF));
        c[2] = static_cast<BYTE>((c[2] & 0xF0) | (v2 & 0xF));
    };
    auto setHigh = [&](int v0, int v1, int v2) {
        c[0] = static_cast<BYTE>((c[0] & 0x0F) | ((v0 & 0xF) << 4));
        c[1] = static_cast<BYTE>((c[1] & 0x0F) | ((v1 & 0xF) << 4));
        c[2] = static_cast<BYTE>((c[2] & 0x0F) | ((v2 & 0xF) << 4));
    };
    // If either colour has no standard index, both fall back to 7 on 0. The low half of each byte
    // takes the foreground and the high half the background, with the middle byte reversed:
    // foreground 7 on background 1 gives 0x17, 0x71, 0x17.
    if (f < 0 || b < 0) {
        if (foreground) setLow(7, 0, 7);
        if (background) setHigh(0, 7, 0);
        return;
    }
    if (foreground) setLow(f, b, f);
    if (background) setHigh(b, f, b);
}

void CEmulator::PrintScreen() {
    if (m_pPrinter) m_pPrinter->PrintScreenCommand(0);
}

void CEmulator::PrintAllPages() {
    if (m_pPrinter) m_pPrinter->PrintAllPages();
}

void CEmulator::PrintCursorLine() {
    if (!m_pPrinter) return;
    int kind = PRINTJOB_LINES;
    if (!m_pPrinter->BeginJob(0, &kind)) return;
    WORD one = 1;
    m_pPrinter->PrintLine(-1, -1, 0, -1, 0, 1, &one, 0, 1);
    m_pPrinter->EndJobOrDelayClose(PRINTJOB_LINES);
}

// On a 24-row page a bottom of 24 answers TRUE and 23 FALSE, so bottom is taken as one past the
// last zero-based row.
BOOL CEmulator::RegionReachesBottom() { return Region()->bottom >= m_pPage->m_rows; }

int CEmulator::GetRegionRight() { return InsideRegion() ? Region()->right : 0; }

BOOL CEmulator::IsNewLineMode() {
    return (Modes(1) & LMODE_CR_LF_TRANSMIT) || (Modes(0) & MODE_LNM) ? TRUE : FALSE;
}

// Block mode counts as local echo even when the user's echo option is off.
BOOL CEmulator::IsLocalEcho() { return (Modes(1) & LMODE_LOCAL_ECHO) || (Modes(0) & MODE_BLOCK) ? TRUE : FALSE; }

BOOL CEmulator::IsBlockMode() { return (Modes(0) & MODE_BLOCK) ? TRUE : FALSE; }

int CEmulator::GetSendMode(int local, int, char*, int*) {
    // The order sets the priority: with both mode bits on, local-only wins and the answer is 0.
    // The caller's local argument matters only when neither is set.
    if (Modes(1) & LMODE_LOCAL_ONLY) return 0;
    if (Modes(1) & LMODE_SEND_NO_ECHO) return 2;
    return local ? 0 : 1;
}

void CEmulator::ApplyRowsSetting() {
    const int rows = EMU_GetIntSetting(EMUSET_SCREEN_ROWS);
    static constexpr int kRows[] = {24, 25, 36, 48, 72, 144};
    // Only listed sizes are accepted: 36 gives one page of 36 rows, all shown, while 30 leaves the
    // screen as it is. The parser is reset in either case.
    if (rows != m_rows && std::find(std::begin(kRows), std::end(kRows), rows) != std::end(kRows))
        SetRowsAndPages(rows, 1, rows);
    if (m_pParser) m_pParser->Reset();
}
