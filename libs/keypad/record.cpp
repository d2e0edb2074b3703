// The pad record, the library's start-up and the exports the host calls.
#include "keypad_internal.h"

#include "tvkeymap.h"
#include "tvtoolbox.h"

#include <platform/kernel.h>

#include <cstring>

namespace tvkeypad {

namespace {

// Carries a pad from creation to destruction and serves the host's calls on it. Create allocates
// the record and its state, then the window; from there on the host passes the window handle, and
// RecordOf turns it back into the record, or into null for a window that is not a pad. The record
// stays locked until ReleaseRecord frees it. The module handle and a fixed table of value pairs
// are shared by the whole library and set up when it is loaded.
HINSTANCE g_hModule = nullptr;

struct TableEntry {
    DWORD key;
    DWORD value;
};
TableEntry g_table[128];
int g_tableCount = 0;

BOOL WINAPI KeypadMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_hModule = instance;
        std::memset(g_table, 0, sizeof g_table);
        g_tableCount = 0;
        RegisterPadClass();  // a pad that cannot be made fails its create call
    } else if (reason == DLL_PROCESS_DETACH) {
        g_hModule = nullptr;
    }
    return TRUE;
}

// Table fields are 32 bits wide, so an instance handle is compared by its lower half.
DWORD Low32(const void* p) { return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(p)); }

BPstruct* NewRecord() {
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(BPstruct));
    if (!h) return nullptr;
    auto* bp = static_cast<BPstruct*>(::GlobalLock(h));
    if (!bp) {
        ::GlobalFree(h);
        return nullptr;
    }
    bp->self = h;
    // The record is raw zeroed memory, but PadState holds strings and vectors whose constructors
    // must run, hence new. InitDllVariables writes through this pointer, so it is set first.
    bp->state = new PadState;
    InitDllVariables(bp);
    return bp;
}

void ReleaseRecord(BPstruct* bp) {
    if (!bp) return;
    // Comes before the state is deleted: the lists live in it, and BPLIST has no destructor to
    // free their nodes.
    DeleteAllLists(bp);
    for (TableEntry& e : g_table)
        if (e.value != 0 && e.value == Low32(bp->hostInstance)) e = TableEntry{};
    delete bp->state;
    // Read out before the block is unlocked and freed, because bp points into that block.
    HGLOBAL h = bp->self;
    ::GlobalUnlock(h);
    ::GlobalFree(h);
}

HWND Create(HWND host, HINSTANCE instance, DWORD macroHelpId, int mode) {
    BPstruct* bp = NewRecord();
    if (!bp) return nullptr;
    bp->hostInstance = instance ? instance : reinterpret_cast<HINSTANCE>(::GetWindowLongPtrA(host, GWLP_HINSTANCE));
    bp->macroHelpId = macroHelpId;
    HWND pad = CreatePadWindow(bp, host, mode);
    // The caller gets no handle it could destroy later, so the record has to be released here.
    if (!pad) {
        ReleaseRecord(bp);
        return nullptr;
    }
    bp->padForHost = pad;
    return pad;
}

}  // namespace

HINSTANCE Module() { return g_hModule; }

PadState& State(BPstruct* bp) { return *bp->state; }

BPstruct* RecordOf(HWND pad) {
    if (!pad || !::IsWindow(pad)) return nullptr;
    char cls[64] = {};
    ::GetClassNameA(pad, cls, sizeof cls);
    // Checked before the extra word is read, since in a window of another class that word need not
    // be a record handle.
    if (lstrcmpiA(cls, "Button_Palette:CHILD") != 0) return nullptr;
    // The step through DWORD prevents sign extension: a stored 0x80001234 comes back as a negative
    // LONG and would widen to 0xFFFFFFFF80001234 on a 64-bit build.
    auto h = reinterpret_cast<HGLOBAL>(static_cast<UINT_PTR>(static_cast<DWORD>(::GetWindowLongA(pad, 0))));
    if (!h) return nullptr;
    // The block stays locked for the pad's life: its address does not move.
    auto* bp = static_cast<BPstruct*>(::GlobalLock(h));
    ::GlobalUnlock(h);
    return bp;
}

// Needs the state in place. BPGetConfiguration also uses it as a reset; profile, key map and lists
// are left alone, so the caller empties the lists it wants gone.
void InitDllVariables(BPstruct* bp) {
    ::LoadStringA(g_hModule, IDS_PAD_CLASS, bp->padClass, sizeof bp->padClass);
    bp->busy = 0;
    bp->shown = 0;
    bp->libraryInstance = g_hModule;
    lstrcpyA(bp->suffix, " ");
    PadState& s = State(bp);
    s.followY = 1;
    s.rows = 1;
    s.columns = 8;
    s.textLimit = kTextLimit;
    s.firstVisible = 1;
    s.entryCount = 0;
    s.showFlag = 0;
    s.changed = 0;
    s.configMode = 0;
    s.x = -1;
}

void LoadAliasList(BPstruct* bp) {
    PadState& s = State(bp);
    if (s.aliasLoaded || !bp->keyMap) return;
    delete_list(&s.alias);
    switch_to_list(&s.alias);
    std::vector<char> buffer(256, '\0');
    KMMAP* map = bp->keyMap;
    map->request = kAliasRequest;
    map->nameBuffer = buffer.data();
    // One less than the buffer, which leaves byte 255 for the terminator written in the loop.
    map->nameSize = 255;
    KM_InitAlias(map);
    while (KM_NextAlias(map)) {
        buffer[255] = '\0';
        // Selected again for each alias, because add_elem appends to whatever list is current at
        // that moment.
        switch_to_list(&s.alias);
        add_elem(buffer.data(), 0, bp);
    }
    KM_EndAlias(map);
    // The buffer ends with this function while the map lives on, so the map must not keep its
    // address.
    map->nameBuffer = nullptr;
    map->nameSize = 0;
    s.aliasLoaded = 1;
}

}  // namespace tvkeypad

using namespace tvkeypad;

TV_MODULE_ENTRY(tvkeypad::KeypadMain);

HWND BPCreateButtonPad(HWND hHost, int nMode) { return Create(hHost, nullptr, 0, nMode); }

HWND BPCreateButtonPadWithMacroHelpId(HWND hHost, DWORD dwMacroHelpId, int nMode) {
    return Create(hHost, nullptr, dwMacroHelpId, nMode);
}

int BPInitTables(HWND hPad, KMMAP* pMap) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp || !pMap) return 0;
    bp->keyMap = pMap;
    State(bp).rows = 1;
    LoadAliasList(bp);
    return 1;
}

// A null profile turns any operation into the reset, 2. nShow counts only there; operation 0 goes
// by showFlag as it stands after the load.
int BPGetConfiguration(HWND hPad, LPCSTR lpszProfile, LPCSTR lpszSuffix, int nOperation, int nShow) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp) return 0;
    if (lpszProfile) lstrcpynA(bp->profile, lpszProfile, sizeof bp->profile);
    else nOperation = 2;
    if (lpszSuffix && *lpszSuffix) lstrcpynA(bp->suffix, lpszSuffix, sizeof bp->suffix);
    PadState& s = State(bp);
    switch (nOperation) {
        case 0:
            BcPadConf_LoadConfig(bp);
            ShowPad(bp, 0);
            if (s.showFlag) ShowPad(bp, 1);
            break;
        case 1: BcPadConf_SaveConfig(bp); break;
        case 2:
            delete_list(&s.descr);
            delete_list(&s.pos);
            // Hidden before the reset, which sets shown to 0 whether or not the window is visible.
            ShowPad(bp, 0);
            InitDllVariables(bp);
            if (nShow) {
                s.showFlag = 1;
                ShowPad(bp, 1);
            }
            break;
        default: break;
    }
    return 1;
}

BPstruct* BPShowButtonPad(HWND hPad, int nShow) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp) return nullptr;
    ShowPad(bp, nShow);
    return bp;
}

void BPGetButtonPadSize(HWND hPad, int* pSize) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp || !pSize) return;
    PadState& s = State(bp);
    RECT parent{};
    ::GetClientRect(::GetParent(hPad), &parent);
    // A parent narrower than the pad needs is reported as width -1: 300 available against 400
    // needed gives -1. The height is still filled in, 44 for 2 rows.
    pSize[0] = parent.right - parent.left < s.neededWidth ? -1 : s.width;
    pSize[1] = s.rows * kButtonHeight;
}

int BPButtonPadIsFlag(HWND hPad, int nWhich) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp) return 0;
    switch (nWhich) {
        case 0: return static_cast<int>(bp->busy);
        case 1: return State(bp).changed;
        case 2: return State(bp).showFlag;
        default: return 0;
    }
}

void BPDestroyButtonPad(HWND hPad) {
    BPstruct* bp = RecordOf(hPad);
    if (!bp) return;
    // The window goes first: its extra word names the record, which has to outlive it.
    DestroyPadWindow(bp);
    ReleaseRecord(bp);
}

BPstruct* GetBPstructFromChild(HWND hWnd) { return RecordOf(hWnd); }

void BP_Version(void) {}

// Two zeros mark a free slot, so the pair (0, 0) leaves its slot free. With all 128 slots taken
// the result is 0.
int AddEntryToTable(DWORD dwKey, DWORD dwValue) {
    for (TableEntry& e : g_table)
        if (e.key == 0 && e.value == 0) {
            e = TableEntry{dwKey, dwValue};
            ++g_tableCount;
            return 1;
        }
    return 0;
}

// Searches by value and returns the key. The first slot wins when a value is stored twice, and 0
// means not found.
DWORD FindEntryInDllTable(DWORD dwValue) {
    for (const TableEntry& e : g_table)
        if (e.value == dwValue && (e.key != 0 || e.value != 0)) return e.key;
    return 0;
}
