// The current emulator as the session layer uses it.
#include "tnemulator.h"

#include "core/emuinit.h"
#include "core/emulator.h"
#include "core/neighbours/display.h"
#include "core/neighbours/printer.h"

#include <algorithm>
#include <cstring>

bool TNEMU_Exists() { return g_pCurrentEmulator != nullptr; }

void TNEMU_ParseHostChar(BYTE b, int flag) {
    if (g_pCurrentEmulator) g_pCurrentEmulator->ParseHostChar(b, flag);
}

// A whole block goes to the emulator at once, so that runs of text take its
// fast path; the flush ends the block.
void TNEMU_FeedChunk(const BYTE* data, int count) {
    if (!g_pCurrentEmulator) return;
    if (count > 0) g_pCurrentEmulator->ParseHostData(data, count, 1);
    if (g_pCurrentEmulator) g_pCurrentEmulator->ParseHostChar(255, 0);
}

void TNEMU_PostDisplayOp(int code) {
    if (g_pCurrentEmulator) g_pCurrentEmulator->PostDisplayOp(code);
}

int TNEMU_CursorRow() { return g_pCurrentEmulator ? g_pCurrentEmulator->CursorRow() : -1; }

int TNEMU_RowText(int row, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    CEmulator* e = g_pCurrentEmulator;
    if (!e || !e->Page() || !e->Ring()) return 0;
    const int rows = e->Page()->m_rows;
    if (rows <= 0) return 0;
    int n = row == 0 ? e->CursorRow() : row;
    if (n >= rows) n = rows - 1;
    n %= rows;
    if (n < 0) n += rows;
    const CScreenRow* r = e->Ring()->RowAt(n);
    if (!r) return 0;
    // The row's text plus CR LF and the terminator must fit.
    const int width = std::min(e->m_columns, size - 3);
    if (width <= 0) return 0;
    return r->GetText(buffer, 0, width, true);
}

void TNEMU_EndPrintJob() {
    if (!g_pCurrentEmulator || !g_pCurrentEmulator->Printer()) return;
    int kind = 0;
    g_pCurrentEmulator->Printer()->EndJob(0, &kind, TRUE);
}

void TNEMU_StopAutoPrint() {
    if (!g_pCurrentEmulator) return;
    g_pCurrentEmulator->SetAutoPrint(0);
    g_pCurrentEmulator->SetPrinterController(0);
}

int TNEMU_PrinterBusy() {
    if (!g_pCurrentEmulator || !g_pCurrentEmulator->Printer()) return 0;
    // Only a line being printed holds received data back: an open job
    // (printer controller, auto print) must go on taking it.
    return g_pCurrentEmulator->Printer()->IsBusy() ? 1 : 0;
}

int TNEMU_PrinterJobKind() {
    if (!g_pCurrentEmulator || !g_pCurrentEmulator->Printer()) return -1;
    return g_pCurrentEmulator->Printer()->GetJobKind();
}

std::string TNEMU_ScreenText() {
    CEmulator* e = g_pCurrentEmulator;
    if (!e || !e->Page() || !e->Ring()) return {};
    std::string text;
    for (int row = 0; row < e->Page()->m_rows; ++row) {
        const CScreenRow* r = e->Ring()->RowAt(row);
        char line[1024] = "";
        const int n = r ? r->GetText(line, 0, std::min(e->m_columns, 1000), false) : 0;
        std::string s(line, static_cast<size_t>(std::max(n, 0)));
        while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
        text += s;
        text += '\n';
    }
    return text;
}

void TNEMU_Recreate() {
    EMINIT_RecreateEmulator();
    if (g_pCurrentEmulator) return;
    // An emulation this program does not build yet runs on the VT100
    // emulator, so a connected session always shows what the host sends.
    if (!EMINIT_CreateEmulator(nullptr, EMU_VT100)) return;
    EMINIT_InitCurrentEmulator();
    g_pCurrentEmulator->Activate();
    if (CDisplayWindow* wnd = TN_GetTerminalWindow()) wnd->AttachEmulator();
    g_pCurrentEmulator->RefreshAll();
}

void TNEMU_ResetForLine() {
    if (!g_pCurrentEmulator) return;
    EMINIT_ApplyTerminalSettings(nullptr);
    EMINIT_SoftReset();
}

void TNEMU_ClearScreen() {
    if (!g_pCurrentEmulator) return;
    g_pCurrentEmulator->EraseInDisplay(2, 0x2 | 0x4);
    g_pCurrentEmulator->SetCursorPos(0, 0);
}
