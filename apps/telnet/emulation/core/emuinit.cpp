/*
 * Builds the terminal emulators from a table of makers indexed by emulation type and runs the life
 * of the one in g_pCurrentEmulator. An emulator is first made, which leaves it without a screen or
 * modes, then created against the terminal window and given the user's options, and then
 * activated. A switch works differently: the new emulator initialises itself from the current one
 * and may take over its pages, modes and rendition before the old one is deleted. The remaining
 * functions are thin operations on the current emulator that do nothing, or answer a default, when
 * there is none.
 */
#include "emuinit.h"

#include <cstring>

#include "charsets.h"
#include "emulator.h"
#include "history.h"
#include "neighbours/display.h"
#include "neighbours/graphics.h"
#include "neighbours/printer.h"
#include "neighbours/session.h"
#include "neighbours/settings.h"
#include "ascii/tviemulator.h"
#include "ascii/wyseemulator.h"
#include "vt/ansiemulator.h"
#include "vt/vt220emulator.h"
#include "vt/vt340emulator.h"
#include "vt/vt420emulator.h"
#include "vt/vt52emulator.h"
#include "vt/vtemulator.h"

namespace {

// The table needs plain functions of one signature, since a constructor's address cannot be taken.
CEmulator* MakeAnsiEmulator() { return new CAnsiEmulator(); }
CEmulator* MakeAnsiBbsEmulator() { return new CAnsiBbsEmulator(); }
CEmulator* MakeAnsiScoEmulator() { return new CAnsiScoEmulator(); }
CEmulator* MakeAt386Emulator() { return new CAt386Emulator(); }
CEmulator* MakeVtEmulator() { return new CVTEmulator(); }
CEmulator* MakeVT220Emulator() { return new CVT220Emulator(); }
CEmulator* MakeVT320Emulator() { return new CVT320Emulator(); }
CEmulator* MakeVT340Emulator() { return new CVT340Emulator(); }
CEmulator* MakeVT420Emulator() { return new CVT420Emulator(); }
CEmulator* MakeVT52Emulator() { return new CVT52Emulator(); }
CEmulator* MakeTvi950Emulator() { return new CTvi950Emulator(); }
CEmulator* MakeTvi955Emulator() { return new CTvi955Emulator(); }
CEmulator* MakeWyse50Emulator() { return new CWyse50Emulator(); }
CEmulator* MakeWyse60Emulator() { return new CWyse60Emulator(); }

// One maker per type, in the order of the emulation setting; the VT100 and
// TTY emulations are the same class.
EMULATORMAKER g_makers[EMU_TYPE_COUNT] = {
    MakeAnsiEmulator,  MakeAnsiBbsEmulator, MakeAnsiScoEmulator, MakeAt386Emulator,  MakeVtEmulator,     MakeVT220Emulator, MakeVT320Emulator, MakeVT340Emulator,
    MakeVT420Emulator, MakeVT52Emulator,    MakeTvi950Emulator,  MakeTvi955Emulator, MakeWyse50Emulator, MakeWyse60Emulator, MakeVtEmulator,
};

// Only the low byte of the setting is the type: 0x105 gives 5, the VT220.
int CurrentType() { return EMU_GetIntSetting(EMUSET_EMULATION) & 0xFF; }

}  // namespace

EMULATORMAKER EMINIT_GetEmulatorMaker(int type) {
    return (type >= 0 && type < EMU_TYPE_COUNT) ? g_makers[type] : nullptr;
}

EMULATORMAKER EMINIT_SetEmulatorMaker(int type, EMULATORMAKER maker) {
    if (type < 0 || type >= EMU_TYPE_COUNT) return nullptr;
    EMULATORMAKER previous = g_makers[type];
    // Storing a null maker withdraws the type: EMINIT_CreateEmulator then answers none, and
    // EMINIT_SwitchEmulation returns before it touches the current emulator.
    g_makers[type] = maker;
    return previous;
}

namespace {
// Every operation on the current emulator works on the terminal itself, not
// on a status line the host is writing into.
void ReturnOutput() {
    if (g_pCurrentEmulator) g_pCurrentEmulator->ReturnOutput();
}
}  // namespace

CEmulator* EMINIT_CreateEmulator(CEmulator** destination, int type) {
    EMULATORMAKER maker = EMINIT_GetEmulatorMaker(type & 0xFF);
    if (!maker) return nullptr;
    CEmulator* made = maker();
    if (destination)
        *destination = made;
    else
        g_pCurrentEmulator = made;
    return made;
}

// Success makes two emulators live at once: the new one, which Initialize has put in
// g_pCurrentEmulator, and this one, which the caller must delete. A failed CreateFromCurrent
// deletes the new object; if it was never initialised, its destructor frees no parts and posts
// nothing to the window.
CEmulator* CEmulator::MakeSwitched(int newType, int oldType) {
    CEmulator* previous = this;
    CEmulator* made = nullptr;
    if (!EMINIT_CreateEmulator(&made, newType)) return nullptr;
    const DWORD flags = made->GetSwitchFlags(oldType);
    if (!made->CreateFromCurrent(flags)) {
        delete made;
        return nullptr;
    }
    return previous;
}

void EMINIT_SwitchEmulation(int newType) {
    ReturnOutput();
    // The comparison is with the stored setting, so the caller must store the new type after this
    // call, not before; otherwise the function returns here without switching. MakeSwitched also
    // gets its old type from that setting.
    if (CurrentType() == (newType & 0xFF)) return;
    CEmulator* current = g_pCurrentEmulator;
    if (!current || !EMINIT_GetEmulatorMaker(newType & 0xFF)) return;
    // The old emulation gives back what it set up outside itself (the key
    // group, the font mode, the graphics palette) before the new one is
    // made, so that the new one's set-up is the one that stays.
    current->Deactivate();
    CEmulator* old = current->MakeSwitched(newType, CurrentType());
    if (!old) {
        current->Activate();
        return;
    }
    // The old emulator must not delete what the new one took over, so the new one's share flags
    // become its not-owned flags. Clearing m_bound keeps its destructor from posting the page to
    // the history and ending tall-page and graphics states in a window that now serves the new
    // emulator.
    old->m_notOwned = g_pCurrentEmulator->m_shareFlags;
    old->m_bound = 0;
    delete old;
    // Runs after the old destructor, which blanks status pane 2, so anything activation shows
    // there survives.
    g_pCurrentEmulator->Activate();
}

void EMINIT_NewEmulator(int flag) {
    ReturnOutput();
    if (g_pCurrentEmulator) {
        delete g_pCurrentEmulator;
        g_pCurrentEmulator = nullptr;
    }
    // The result is only constructed; EMINIT_InitCurrentEmulator must follow before it has a page
    // or modes. A non-zero flag forces ANSI whatever the setting says.
    EMINIT_CreateEmulator(nullptr, flag ? EMU_ANSI : CurrentType());
}

void EMINIT_InitCurrentEmulator() {
    ReturnOutput();
    if (!g_pCurrentEmulator) return;
    g_pCurrentEmulator->Create(TN_GetTerminalWindow());
    EMINIT_ApplyTerminalSettings(nullptr);
}

void EMINIT_RecreateEmulator() {
    ReturnOutput();
    if (g_pCurrentEmulator) EMINIT_DeleteEmulator();
    EMINIT_NewEmulator(0);
    if (!g_pCurrentEmulator) return;
    EMINIT_InitCurrentEmulator();
    g_pCurrentEmulator->Activate();
    if (CDisplayWindow* wnd = TN_GetTerminalWindow()) wnd->AttachEmulator();
    g_pCurrentEmulator->RefreshAll();
}

void EMINIT_DeleteEmulator() {
    ReturnOutput();
    CEmulator* e = g_pCurrentEmulator;
    if (e) {
        // Deactivation and the end of the print job need the emulator's parts, so both come before
        // the delete.
        e->Deactivate();
        if (e->Printer()) {
            int kind = 0;
            e->Printer()->EndJob(0, &kind, TRUE);
        }
        delete e;
    }
    g_pCurrentEmulator = nullptr;
    // Attaching comes after the pointer is cleared, so the window cannot pick up the deleted
    // emulator from it.
    if (CDisplayWindow* wnd = TN_GetTerminalWindow()) wnd->AttachEmulator();
}

void EMINIT_SoftReset() {
    ReturnOutput();
    if (g_pCurrentEmulator) g_pCurrentEmulator->SoftReset();
}

void EMINIT_ApplyTerminalSettings(const TNSETTINGSBLOCK* block) {
    ReturnOutput();
    const DWORD options = PREFERIO_GetOptionWord(block);
    CEmulator* e = g_pCurrentEmulator;
    // An emulator that has been made but not yet initialised has no mode words to write.
    if (!e || !e->m_pModes) return;
    auto put = [](DWORD& word, DWORD bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    DWORD& w0 = e->Modes(0);
    DWORD& w1 = e->Modes(1);
    put(w0, MODE_DECCOLM, options & TNOPT_132_COLUMNS);
    // Inverted: the option says sound on, the mode bit says bell off.
    put(w1, LMODE_BELL_OFF, !(options & TNOPT_SOUND));
    put(w1, LMODE_LOCAL_ECHO, options & TNOPT_ECHO);
    put(w1, LMODE_CR_LF_RECEIVE, options & TNOPT_CRLF_RECEIVE);
    put(w1, LMODE_CR_LF_TRANSMIT, options & TNOPT_CRLF_TRANSMIT);
    put(w0, MODE_DECNRCM, options & TNOPT_NRC);
    // Text the graphics engine draws follows the national set too.
    CDisplayWindow* wnd = TN_GetTerminalWindow();
    if (TVREGCONTEXT* context = wnd ? wnd->GetGraphicsContext() : nullptr;
        context && (context->flags & TVREGF_GRAPHICS_ACTIVE))
        TVREG_SetNrc(context, (w0 & MODE_DECNRCM) ? 1 : 0, e->CharSets() ? e->CharSets()->GetNationalSet() : -1);
    if (e->CharSets()) e->CharSets()->ResetNational();
}

void EMINIT_ApplyWindowSettings(const TNSETTINGSBLOCK*) {
    ReturnOutput();
    CDisplayWindow* wnd = TN_GetTerminalWindow();
    TNFONTRECORD font;
    std::memset(&font, 0, sizeof font);
    PORTING_GetSetting(EMUSET_FONT, font.text);
    // Keeps the setting's text terminated even if it fills the whole field.
    font.text[sizeof font.text - 1] = 0;
    TNFONT_SelectTerminalFont(TN_GetMainWindow(), &font);
    if (!wnd) return;
    wnd->SetCharSize(font.cellWidth, font.cellHeight);
    if (CHistoryBuffer* history = wnd->History()) {
        history->Reset();
        wnd->ResetScrollPositions();
    }
    wnd->SetCaretBlink(EMU_GetIntSetting(EMUSET_BLINKING_CURSOR));
}

void EMINIT_SetAutoWrap(int on) {
    ReturnOutput();
    CEmulator* e = g_pCurrentEmulator;
    if (!e) return;
    if (on)
        e->Modes(0) |= MODE_DECAWM;
    else
        e->Modes(0) &= ~MODE_DECAWM;
}

void EMINIT_SetColumnMode(int on, int reset) {
    ReturnOutput();
    CEmulator* e = g_pCurrentEmulator;
    if (!e) return;
    if (on)
        e->Modes(0) |= MODE_DECCOLM;
    else
        e->Modes(0) &= ~MODE_DECCOLM;
    if (reset) e->ResetScreen();
}

int EMINIT_SetAutoPrint(int on) {
    ReturnOutput();
    CEmulator* e = g_pCurrentEmulator;
    if (!e) return 0;
    e->SetAutoPrint(on);
    const int kind = e->Printer() ? e->Printer()->GetJobKind() : PRINTJOB_NONE;
    // Switching off succeeds whenever no auto-print job is left, so a running controller job also
    // answers 1. Without a printer the kind is PRINTJOB_NONE: asking for on answers 0, asking for
    // off answers 1.
    return on ? kind == PRINTJOB_AUTO : kind != PRINTJOB_AUTO;
}

int EMINIT_SetPrinterController(int on) {
    ReturnOutput();
    CEmulator* e = g_pCurrentEmulator;
    if (!e) return 0;
    e->SetPrinterController(on);
    const int kind = e->Printer() ? e->Printer()->GetJobKind() : PRINTJOB_NONE;
    return on ? kind == PRINTJOB_CONTROLLER : kind != PRINTJOB_CONTROLLER;
}

int EMINIT_GetColumns() {
    ReturnOutput();
    return g_pCurrentEmulator ? g_pCurrentEmulator->m_columns : 80;
}

int EMINIT_GetRows() {
    ReturnOutput();
    return g_pCurrentEmulator ? g_pCurrentEmulator->m_rows : 24;
}

void EMINIT_EraseDisplayCallback() {
    ReturnOutput();
    if (g_pCurrentEmulator) g_pCurrentEmulator->EraseInDisplay(2, ERASE_FULL);
}

void EMINIT_Nothing() {}
