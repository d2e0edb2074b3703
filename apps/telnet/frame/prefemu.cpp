/*
 * Passes the settings dialogs' requests on to the current emulator. Without one, the queries
 * return false or 0 and the guarded calls do nothing, but PREFEMU_ApplyTerminalSettings goes
 * through regardless.
 */
#include "prefemu.h"

#include "core/emuinit.h"
#include "core/emulator.h"

bool PREFEMU_Exists() { return g_pCurrentEmulator != nullptr; }
DWORD PREFEMU_Modes() { return g_pCurrentEmulator ? g_pCurrentEmulator->Modes(0) : 0; }
void PREFEMU_SetModes(DWORD bits, bool on) {
    if (!g_pCurrentEmulator) return;
    // Must stay a reference: the assignment below then changes the emulator's own mode word and
    // keeps its other bits.
    DWORD& word = g_pCurrentEmulator->Modes(0);
    word = on ? (word | bits) : (word & ~bits);
}
int PREFEMU_Rows() { return g_pCurrentEmulator ? g_pCurrentEmulator->m_rows : 0; }
void PREFEMU_SwitchEmulation(int type) {
    if (g_pCurrentEmulator) EMINIT_SwitchEmulation(type);
}
void PREFEMU_SetAutoWrap(int on) {
    if (g_pCurrentEmulator) EMINIT_SetAutoWrap(on);
}
void PREFEMU_SetColumnMode(int on, int reset) {
    if (g_pCurrentEmulator) EMINIT_SetColumnMode(on, reset);
}
void PREFEMU_ApplyTerminalSettings() { EMINIT_ApplyTerminalSettings(nullptr); }
void PREFEMU_ApplyRowsSetting() {
    if (g_pCurrentEmulator) g_pCurrentEmulator->ApplyRowsSetting();
}
void PREFEMU_SetStatusLineDisplay() {
    if (g_pCurrentEmulator) g_pCurrentEmulator->SetStatusLineDisplay();
}
