/*
 * Keeps one table of the menu commands a key mapping may name, registers it with the keymap
 * library, and runs a command when the library reports its number. TNKBCMD_Execute asks the
 * window's update handlers at that moment instead of reading the table's flag.
 * TNKBCMD_EnableMenuItem changes that flag together with the menu item, so the shared table
 * follows the menu.
 */
#include "tnkbcmd.h"

#include "keyboard.h"

#include <framework/afxwin.h>
#include <platform/win32.h>

#include <iterator>

namespace {

KMCMDENTRY gEntries[] = {
    {250, 8115, 1}, {251, 8100, 1}, {202, 8101, 1}, {203, 8102, 1}, {207, 8103, 1}, {209, 8107, 1},
    {210, 8108, 1}, {205, 8109, 1}, {206, 8110, 1}, {220, 8105, 1}, {221, 8106, 0}, {291, 8111, 1},
    {292, 8112, 1}, {211, 8113, 1}, {212, 8114, 1}, {800, 8116, 1}, {801, 8117, 1},
};
KMCMDTABLE gTable{static_cast<DWORD>(std::size(gEntries)), gEntries};

// Records what the update handlers decided; checking does nothing.
class CKeyCmdUI : public CCmdUI {
public:
    void Enable(BOOL on) override {
        m_enabled = on;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCSTR) override {}

    BOOL m_enabled = FALSE;
};

KMCMDENTRY* Find(UINT command) {
    for (KMCMDENTRY& e : gEntries)
        if (e.command == command) return &e;
    return nullptr;
}

}  // namespace

int TNKBCMD_DefineTable(HWND window) {
    return KMCMD_DefineCmdTable(window, KEYBOARD_MapRecord(), &gTable, TNKBCMD_OFFSET);
}

void TNKBCMD_Release(HWND window) { KCMD_Release(window, KEYBOARD_MapRecord()); }

void TNKBCMD_EnableMenuItem(HMENU menu, UINT command, UINT flags) {
    if (menu) EnableMenuItem(menu, command, flags);
    KMCMDENTRY* e = Find(command);
    if (!e) return;
    // MF_ENABLED is 0, so one further bit in `flags`, such as MF_GRAYED, clears the entry's bit 0.
    if (flags == MF_ENABLED) e->flags |= 1;
    else e->flags &= ~1u;
}

int TNKBCMD_Execute(HWND window, int number) {
    const KMCMDENTRY* e = nullptr;
    // The offset is added for the comparison: 9250 finds the entry of command 250.
    for (const KMCMDENTRY& entry : gEntries)
        if (static_cast<int>(entry.command) + TNKBCMD_OFFSET == number) e = &entry;
    if (!e) return TNKBCMD_UNKNOWN;
    CKeyCmdUI ui;
    ui.m_nID = e->command;
    // Without a CWnd for the handle no handler is asked, m_enabled stays FALSE and the call ends
    // in the beep.
    if (CWnd* target = window ? CWnd::FromHandlePermanent(window) : nullptr) ui.DoUpdate(target, FALSE);
    if (ui.m_enabled == 1) {
        SendMessageA(window, WM_COMMAND, e->command, 0);
        return static_cast<int>(e->command);
    }
    MessageBeep(0xFFFFFFFF);
    return TNKBCMD_DISABLED;
}

KMCMDTABLE* TNKBCMD_Table() { return &gTable; }
