// Configuring a pad: a temporary pad in configuration mode, the dialog run
// on it, and the result copied back to the host's pad.
#include "keypad_internal.h"

namespace tvkeypad {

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
    if (!t.aliasLoaded) {
        t.aliasLoaded = f.aliasLoaded;
        ListDup(f.alias.first, &t.alias, to);
    }
    delete_list(&t.descr);
    delete_list(&t.pos);
    ListDup(f.descr.first, &t.descr, to);
    ListDup(f.pos.first, &t.pos, to);
}

}  // namespace tvkeypad
