// Configuring a pad: a temporary pad in configuration mode, the dialog run
// on it, and the result copied back to the host's pad.
#include "keypad_internal.h"

namespace tvkeypad {

// Lends the host pad's settings to a temporary pad, runs the dialog there and brings them back
// only when the dialog returns 1. The three exports differ only in the instance and macro help id
// they hand to Configure, which calls CopyBPtoBP once in each direction. Lists are copied entry by
// entry, so destroying one pad leaves the other's entries intact. The two records must be
// different ones, since the target's lists are emptied before the source's are read.
void CopyBPtoBP(BPstruct* from, BPstruct* to) {
    PadState& f = State(from);
    PadState& t = State(to);
    lstrcpynA(to->profile, from->profile, sizeof to->profile);
    lstrcpynA(to->padClass, from->padClass, sizeof to->padClass);
    lstrcpynA(to->mainSection, from->mainSection, sizeof to->mainSection);
    lstrcpynA(to->descrSection, from->descrSection, sizeof to->descrSection);
    lstrcpynA(to->posSection, from->posSection, sizeof to->posSection);
    lstrcpynA(to->suffix, from->suffix, sizeof to->suffix);
    lstrcpynA(to->helpFile, from->helpFile, sizeof to->helpFile);
    to->macroValue = from->macroValue;
    to->helpContext = from->helpContext;
    to->keyMap = from->keyMap;
    t.rows = f.rows;
    t.columns = f.columns;
    t.textLimit = f.textLimit;
    t.entryCount = f.entryCount;
    t.descrSelRow = f.descrSelRow;
    t.curDescrSel = f.curDescrSel;
    t.firstVisible = f.firstVisible;
    t.showFlag = f.showFlag;
    t.preselect = f.preselect;
    t.preselectName = f.preselectName;
    t.currentName = f.currentName;
    // A target with its aliases loaded keeps them, as the temporary pad does after BPInitTables
    // with a key map. ListDup appends, so copying again would double them.
    if (!t.aliasLoaded) {
        t.aliasLoaded = f.aliasLoaded;
        ListDup(f.alias.first, &t.alias, to);
    }
    // Emptied first because ListDup appends: 3 old entries and 5 new ones would make 8.
    delete_list(&t.descr);
    delete_list(&t.pos);
    ListDup(f.descr.first, &t.descr, to);
    ListDup(f.pos.first, &t.pos, to);
}

}  // namespace tvkeypad

namespace {

using namespace tvkeypad;

int Configure(HINSTANCE instance, HWND parent, HWND hPad, LPCSTR helpFile, WORD value, DWORD helpContext,
              DWORD macroHelpId) {
    BPstruct* host = RecordOf(hPad);
    if (!host) return 0;
    lstrcpynA(host->helpFile, helpFile ? helpFile : "", sizeof host->helpFile);
    host->macroValue = value;
    host->helpContext = helpContext;
    HWND tempPad = BPCreateButtonPadWithMacroHelpId(parent, macroHelpId, 1);
    BPstruct* temp = RecordOf(tempPad);
    if (!temp) return 0;
    if (instance) temp->hostInstance = instance;
    // Sets rows to 1, so it has to come before CopyBPtoBP, which puts the host's row count in.
    BPInitTables(tempPad, host->keyMap);
    PadState& h = State(host);
    h.configMode = 1;
    CopyBPtoBP(host, temp);
    INT_PTR result = RunConfigurator(temp);
    if (result != 1) {
        h.configMode = 0;
        h.preselect = 0;
        BPDestroyButtonPad(tempPad);
        return 0;
    }
    bool wasShown = host->shown != 0;
    if (wasShown) ShowPad(host, 0);
    DeleteAllLists(host);
    // The configured values and lists come back; the host keeps its own
    // aliases and mode.
    int aliasLoaded = h.aliasLoaded;
    CopyBPtoBP(temp, host);
    h.aliasLoaded = aliasLoaded || h.aliasLoaded;
    // Counted from the list just copied, replacing the counter that came over from the temporary
    // pad.
    h.entryCount = h.descr.count;
    h.rows = State(temp).rows;
    // Frees the temporary record and its state, so everything read from temp has to come before
    // this.
    BPDestroyButtonPad(tempPad);
    h.configMode = 0;
    h.preselect = 0;
    if (wasShown) {
        h.followY = 0;
        ShowPad(host, 1);
        h.followY = 1;
    }
    return 1;
}

}  // namespace

int BPConfigure(HWND hParent, HWND hPad, LPCSTR lpszHelpFile, WORD wValue, DWORD dwHelpContext) {
    return Configure(nullptr, hParent, hPad, lpszHelpFile, wValue, dwHelpContext, 0);
}

int BPConfigureWithMacroHelpId(HWND hParent, HWND hPad, LPCSTR lpszHelpFile, WORD wValue, DWORD dwHelpContext,
                               DWORD dwMacroHelpId) {
    return Configure(nullptr, hParent, hPad, lpszHelpFile, wValue, dwHelpContext, dwMacroHelpId);
}

int BPConfigureWithInstance(HINSTANCE hInstance, HWND hParent, HWND hPad, LPCSTR lpszHelpFile, WORD wValue,
                            DWORD dwHelpContext, DWORD dwMacroHelpId) {
    return Configure(hInstance, hParent, hPad, lpszHelpFile, wValue, dwHelpContext, dwMacroHelpId);
}
