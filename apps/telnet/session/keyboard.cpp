// Key messages to key codes, looked up in the keyboard map; what the map
// answers is sent, run as a script or carried out as a menu command.
#include "keyboard.h"

#include "keyboard_internal.h"
#include "keymaps.h"
#include "ptrsdefs.h"
#include "tnkbcmd.h"
#include "tnsession.h"

#include "core/emulator.h"
#include "core/emumodes.h"
#include "core/keyoutput.h"
#include "core/neighbours/dbcs.h"
#include "core/neighbours/keyboard.h"

#include <platform/win32.h>

#include <cstring>

namespace {

// Scan codes of the modifier and lock keys; 0 for a key the set lacks.
struct ScanSet {
    // The fields that may be 0 (rightShift, numLock, scrollLock) are tested for that before they
    // are compared, so a message with scan code 0 matches no missing key.
    UINT control, leftShift, rightShift, alt, capsLock, numLock, scrollLock;
    bool pc98;
};
constexpr ScanSet kStandardSet{0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46, false};
constexpr ScanSet kPc98Set{0x74, 0x70, 0, 0x73, 0x71, 0, 0, true};

constexpr UINT kF4Scan = 0x3E;
constexpr int kPrintScreenKey = 0x64;
constexpr UINT kCommandRunScript = 312;

// Modifiers as tracked from key messages; KeyCode turns them into the bits a map entry is looked
// up by.
struct KeyboardState {
    bool leftShift = false, rightShift = false;
    bool leftControl = false, rightControl = false;
    bool leftAlt = false, rightAlt = false;
    bool numLock = false, capsLock = false, scrollLock = false;
    // The map's answer to the last key press. WM_CHAR returns it instead of looking the character
    // up, so a key the map took is not handled a second time as text.
    int consumed = 0;
    // Consulted only while ImeMode() holds; otherwise kStandardSet applies.
    const ScanSet* imeSet = &kStandardSet;
};

KeyboardState gKeys;
// One record shared by every lookup: the caller fills in the key or macro, the KM_ calls answer in
// kind, termKey and definition, and the send functions read those. The next lookup replaces the
// answer.
KMMAP gMap;
char gDefinition[KM_DEFINITION_SIZE];
char gPendingScript[KEYBOARD_PENDING_SCRIPT_SIZE];

bool Toggled(int vk) { return (GetKeyState(vk) & 1) != 0; }
// Asks for the key's state now, not its state as of the message being handled.
bool Held(int vk) { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

bool Connected() { return TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED) != 0; }

HWND MainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s ? s->mainWindow : nullptr;
}

// Far-East input: a double-byte system in Japanese, Korean or Chinese.
bool ImeMode() {
    const DBCSSTATE* d = DBCS_GetState();
    if (!d || !d->enabled) return false;
    return d->language == DBCSLANG_JAPANESE || d->language == DBCSLANG_KOREAN ||
           d->language == DBCSLANG_CHINESE_SIMPLIFIED || d->language == DBCSLANG_CHINESE_TRADITIONAL;
}

void ReadLocks() {
    gKeys.numLock = Toggled(VK_NUMLOCK);
    gKeys.capsLock = Toggled(VK_CAPITAL);
    gKeys.scrollLock = Toggled(VK_SCROLL);
}

// The locks are toggles, not held keys, so they are read afresh from the system where the others
// are cleared.
void ResetModifiers() {
    gKeys.leftShift = gKeys.rightShift = false;
    gKeys.leftControl = gKeys.rightControl = false;
    gKeys.leftAlt = gKeys.rightAlt = false;
    ReadLocks();
    TVSTATUS_SetNumLock(gKeys.numLock ? 1 : 0);
    TVSTATUS_SetCapsLock(gKeys.capsLock ? 1 : 0);
}

bool ApplicationKeypad() {
    return g_pCurrentEmulator && (g_pCurrentEmulator->Modes(0) & MODE_DECKPAM) != 0;
}

// A character carries no modifier bits, since Shift and the like have already shaped it. For a
// scan code bit 7 is cleared, so 0x9D becomes 0x1D. Num Lock is left out in application keypad
// mode, so there the keypad finds the same entry whether the lock is on or off.
DWORD KeyCode(int key, int extended, int isCharacter) {
    if (isCharacter) return (static_cast<DWORD>(key) & 0xFFFF) | KMKEY_CHAR;
    DWORD code = (static_cast<DWORD>(key) & 0xFF7F) | (extended ? KMKEY_EXTENDED : 0);
    if (gKeys.leftShift) code |= KMKEY_LSHIFT;
    if (gKeys.rightShift) code |= KMKEY_RSHIFT;
    if (gKeys.leftControl) code |= KMKEY_LCTRL;
    if (gKeys.rightControl) code |= KMKEY_RCTRL;
    if (gKeys.leftAlt) code |= KMKEY_LALT;
    if (gKeys.rightAlt) code |= KMKEY_RALT;
    if (gKeys.numLock && !ApplicationKeypad()) code |= KMKEY_NUMLOCK;
    if (gKeys.capsLock) code |= KMKEY_CAPSLOCK;
    return code;
}

// The command message has no room for the name, so it waits in gPendingScript. A second script
// posted before the first message is handled replaces that name, and a name too long for the
// buffer is cut.
void PostScript(HWND window, const char* name) {
    lstrcpynA(gPendingScript, name, sizeof gPendingScript);
    PostMessageA(window, WM_COMMAND, kCommandRunScript, 0);
}

// Runs a command the map names; false when the table does not know it.
bool RunCommand() {
    const int command = KMCMD_GetCmdFromID(&gMap, gMap.definition);
    if (command == 0) return false;
    TNKBCMD_Execute(MainWindow(), command);
    return true;
}

// A lock key the map consumed leaves the system's toggle as it was before
// the key: the toggle has already flipped when the key press arrives.
void PutBackToggle(int vk, bool before) {
    // Only the low bit, the toggle, is changed: 0x81 with before false becomes 0x80, still held
    // down but off. SetKeyboardState acts on this thread's key table, the one Toggled reads.
    BYTE keys[256];
    if (!GetKeyboardState(keys)) return;
    const BYTE wanted = static_cast<BYTE>((keys[vk] & ~1) | (before ? 1 : 0));
    if (keys[vk] == wanted) return;
    keys[vk] = wanted;
    SetKeyboardState(keys);
    switch (vk) {
    case VK_NUMLOCK: gKeys.numLock = before; break;
    case VK_CAPITAL: gKeys.capsLock = before; break;
    default: gKeys.scrollLock = before; break;
    }
    TVSTATUS_SetNumLock(gKeys.numLock ? 1 : 0);
    TVSTATUS_SetCapsLock(gKeys.capsLock ? 1 : 0);
}

// Keys that reach the map while the input method is open.
bool PassesOpenIme(WPARAM vk) {
    // Letters (65 to 90) and digits (48 to 57) are left out and so stay with the input method;
    // editing, navigation, modifier, keypad, function and lock keys pass.
    return vk == 8 || vk == 9 || vk == 12 || vk == 13 || (vk >= 16 && vk <= 20) || vk == 27 ||
           (vk >= 32 && vk <= 47) || (vk >= 91 && vk <= 93) || (vk >= 96 && vk <= 135) || vk == 144 ||
           vk == 145;
}

// Updates the tracked modifiers first, then looks the key up with them. Nonzero means the map took
// the key; 0 leaves it to the caller.
int KeyDown(HWND window, int caretX, int caretY, UINT message, WPARAM vk, UINT s, bool e) {
    const bool ime = ImeMode();
    const ScanSet& set = ime ? *gKeys.imeSet : kStandardSet;
    if (ime && KEYBOARD_ImeIsOpen(window, caretX, caretY) && !PassesOpenIme(vk)) return 0;
    // The lock states as they were before this key, for a lock key the map takes.
    const bool numBefore = gKeys.numLock, capsBefore = gKeys.capsLock, scrollBefore = gKeys.scrollLock;
    if (s == set.control) {
        // Without an input method, Control pressed while Alt is down is neither tracked nor looked
        // up.
        if (!ime && Held(VK_MENU)) return 0;
        (e ? gKeys.rightControl : gKeys.leftControl) = true;
    } else if (s == set.alt) {
        if (e) {
            // A desktop AltGr comes as left Control, then right Alt.
            gKeys.rightAlt = true;
            // Otherwise the next key would be looked up with both KMKEY_LCTRL and KMKEY_RALT.
            gKeys.leftControl = false;
        } else {
            gKeys.leftAlt = true;
        }
    } else if (s == set.leftShift) {
        gKeys.leftShift = true;
    } else if (set.rightShift && s == set.rightShift) {
        gKeys.rightShift = true;
    } else if (s == set.capsLock) {
        // Execute 0 asks whether the map knows the key without sending or running anything; the
        // lookup at the end of the function does that.
        if (!KEYBOARD_QueryKey(window, static_cast<int>(s), e, 0, 0)) gKeys.capsLock = Toggled(VK_CAPITAL);
    } else if (set.numLock && s == set.numLock && e) {
        // Pause shares scan code 0x45 but comes without the extended bit, hence the test of e.
        if (!KEYBOARD_QueryKey(window, static_cast<int>(s), e, 0, 0)) gKeys.numLock = Toggled(VK_NUMLOCK);
    } else if (set.scrollLock && s == set.scrollLock) {
        if (!KEYBOARD_QueryKey(window, static_cast<int>(s), e, 0, 0)) gKeys.scrollLock = Toggled(VK_SCROLL);
    } else if (s == kF4Scan && (GetKeyState(VK_MENU) & 0x8000)) {
        const int result = KEYBOARD_QueryKey(window, static_cast<int>(s), e, 1, 0);
        gKeys.consumed = result;
        // The view never closes itself: a mapped Alt+F4 without a session
        // closes the main window the view belongs to. An unmapped one goes
        // to the default processing, which closes that window itself; a
        // second close request would ask the user twice.
        if (result != 0 && !Connected()) PostMessageA(GetAncestor(window, GA_ROOT), WM_CLOSE, 0, 0);
        return result;
    }
    if (vk == VK_TAB && message == WM_SYSKEYDOWN) {
        // Alt+Tab moves to another window, which then gets Alt's release; left set, Alt would
        // stick here.
        gKeys.leftAlt = gKeys.rightAlt = false;
        return 0;
    }
    const int result = KEYBOARD_QueryKey(window, static_cast<int>(s), e, 1, 0);
    gKeys.consumed = result;
    if (result != 0) {
        // Must follow the lookup: a match ends in ResetModifiers, which reads the already flipped
        // toggle back into gKeys.
        if (vk == VK_NUMLOCK) PutBackToggle(VK_NUMLOCK, numBefore);
        if (vk == VK_CAPITAL) PutBackToggle(VK_CAPITAL, capsBefore);
        if (vk == VK_SCROLL) PutBackToggle(VK_SCROLL, scrollBefore);
    }
    return result;
}

int KeyUp(HWND window, UINT message, WPARAM vk, UINT s, bool e) {
    const bool ime = ImeMode();
    const ScanSet& set = ime ? *gKeys.imeSet : kStandardSet;
    // A press the map took may bring no WM_CHAR; its mark must not swallow a later character.
    if (ime && message == WM_KEYUP) gKeys.consumed = 0;
    if (s == set.control) {
        (e ? gKeys.rightControl : gKeys.leftControl) = false;
    } else if (s == 1 && vk == VK_SNAPSHOT) {
        // Print Screen only ever arrives as a release.
        return KEYBOARD_QueryKey(window, kPrintScreenKey, 0, 1, 0);
    } else if (s == set.alt) {
        (e ? gKeys.rightAlt : gKeys.leftAlt) = false;
    } else if (set.pc98 && s == set.leftShift) {
        // This set has a single Shift code, so its release settles the matter without asking for
        // the key's state.
        gKeys.leftShift = false;
    } else if (s == set.leftShift || (set.rightShift && s == set.rightShift)) {
        // Either release checks both keys, so a Shift whose own release never arrived is cleared
        // as well, while one still held stays set.
        if (!Held(VK_LSHIFT)) gKeys.leftShift = false;
        if (!Held(VK_RSHIFT)) gKeys.rightShift = false;
    }
    return 0;
}

}  // namespace

KMMAP* KEYBOARD_MapRecord() { return &gMap; }

char* KEYBOARD_PendingScript() { return gPendingScript; }

void KEYBOARD_UsePc98ScanCodes(int on) { gKeys.imeSet = on ? &kPc98Set : &kStandardSet; }

// Key 0 leaves nothing but the modifier bits, from which the locks are then removed.
DWORD KEYBOARD_ModifierBits() { return KeyCode(0, 0, 0) & ~(KMKEY_NUMLOCK | KMKEY_CAPSLOCK); }

int KEYBOARD_TranslateKey(HWND window, int caretX, int caretY, UINT message, WPARAM wParam, LPARAM lParam,
                          int) {
    // Bits 16 to 23 hold the scan code and bit 24 the extended flag: 0x011D0001 gives 0x1D and
    // true, the right Control key.
    const UINT s = static_cast<UINT>((lParam >> 16) & 0xFF);
    const bool e = ((lParam >> 24) & 1) != 0;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return KeyDown(window, caretX, caretY, message, wParam, s, e);
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return KeyUp(window, message, wParam, s, e);
    case WM_CHAR: {
        // A character from 0x80 up may come from the input method rather than from the press that
        // set the mark, so it gets its own lookup.
        if (ImeMode() && wParam >= 0x80) gKeys.consumed = 0;
        const int result =
            gKeys.consumed == 0 ? KEYBOARD_QueryKey(window, static_cast<int>(wParam), 0, 1, 1) : gKeys.consumed;
        // One press holds back one character at most.
        gKeys.consumed = 0;
        return result;
    }
    case WM_SYSCHAR:
        // The window's default processing still runs: the system menu and
        // the menus' mnemonics.
        if (Connected()) {
            KEYBOARD_QueryKey(window, static_cast<int>(s), 0, 0, 0);
            // Alt+Space opens the system menu, which may take Alt's release.
            if (wParam == ' ') gKeys.leftAlt = gKeys.rightAlt = false;
        }
        return 0;
    case WM_SYSCOMMAND:
        gKeys.leftAlt = gKeys.rightAlt = false;
        return 0;
    default:
        return 0;
    }
}

void KEYBOARD_KillFocus(HWND) {
    // Releases after the focus is lost go to another window, so anything still marked as held
    // would stick.
    gKeys.leftShift = gKeys.rightShift = false;
    gKeys.leftControl = gKeys.rightControl = false;
    gKeys.leftAlt = gKeys.rightAlt = false;
    gKeys.consumed = 0;
    ReadLocks();
}

int KEYBOARD_QueryKey(HWND window, int key, int extended, int execute, int isCharacter) {
    gMap.group = KMGROUP_KEYPAD;
    // Group and slot must be chosen before the lookup: slot 1 for the application keypad or no
    // emulator, slot 0 for the numeric one.
    gMap.slot = (!g_pCurrentEmulator || ApplicationKeypad()) ? 1 : 0;
    KM_ChangeGroupSlot(&gMap);
    if (const TNSESSION* s = TN_GetSession(); s && s->recording && gRecorder.REC_KbLock)
        gRecorder.REC_KbLock(s->recorder, 1);
    gMap.keyCode = KeyCode(key, extended, isCharacter);
    if (!KM_QryMapTermKey(&gMap)) return 0;
    if (execute) {
        switch (gMap.kind) {
        case KMKIND_SCRIPT:
            PostScript(MainWindow(), gMap.definition);
            break;
        case KMKIND_COMMAND:
            // A command the table does not know counts as unmapped, and the tracked modifiers
            // stay.
            if (!RunCommand()) return 0;
            break;
        default:
            // Without a connection nothing is sent, yet the key still counts as taken.
            if (Connected()) KEYBOARD_SendKeyRecord();
            break;
        }
    }
    (void)window;
    // Reached on every match, even with execute 0, so a caller that needs the earlier lock states
    // must save them first, as KeyDown does.
    ResetModifiers();
    return 1;
}

// Sends the answer of the last lookup, so it must directly follow a successful one. The record
// points into gMap's definition buffer and does not copy it.
void KEYBOARD_SendKeyRecord() {
    if (!g_pCurrentEmulator) return;
    const TVKEYRECORD key{gMap.termKey, gMap.definitionLength, gMap.definition};
    if (g_pCurrentEmulator->m_pKeyOutput) g_pCurrentEmulator->m_pKeyOutput->SendKeyRecord(&key);
    else KEYBOARD_SendKeyText(key.text, key.length, 0, 0);
}

// Parses the text set by KEYBOARD_SetMacroText. Returns 0 if it does not parse or names an unknown
// command; text without a connection is dropped but still returns 1.
int KEYBOARD_ExecuteMacro(HWND window) {
    if (!KM_ParseMacro(&gMap)) return 0;
    switch (gMap.kind) {
    case KMKIND_SCRIPT:
        PostScript(window, gMap.definition);
        return 1;
    case KMKIND_COMMAND:
        return RunCommand() ? 1 : 0;
    default:
        break;
    }
    if (!Connected()) return 1;
    if (const TNSESSION* s = TN_GetSession(); s && s->recording && gRecorder.REC_WriteBPKey)
        gRecorder.REC_WriteBPKey(s->recorder, gMap.definition, gMap.definitionLength);
    KEYBOARD_SendToEmulator(window, gMap.definition, gMap.definitionLength);
    return 1;
}

void KEYBOARD_SetMacroText(const char* text) {
    // Only the pointer is kept, so the text must outlive the KEYBOARD_ExecuteMacro call that
    // parses it.
    gMap.macro = const_cast<char*>(text);
    gMap.macroSize = 0;
}

void* KEYBOARD_MacroQuery() { return &gMap; }

void KEYBOARD_RunSoftKey(int key) {
    if (!KM_GetFKeyMap(&gMap, key) || !Connected()) return;
    KEYBOARD_SendKeyRecord();
}

int KEYBOARD_SendToEmulator(HWND, const char* text, int length) {
    if (!g_pCurrentEmulator || !text || length <= 0) return 0;
    if (g_pCurrentEmulator->m_pKeyOutput) {
        g_pCurrentEmulator->m_pKeyOutput->SendKeyText(reinterpret_cast<const BYTE*>(text), length, nullptr, 0, 0);
    } else {
        KEYBOARD_SendKeyText(text, length, 0, 0);
    }
    // The length is returned even when KEYBOARD_SendKeyText drops the text during a transfer.
    return length;
}

void KEYBOARD_SendKeyText(const char* text, int length, int a, int b) {
    // The transfer test comes first, so typed text cannot mix with the transfer's data; the user
    // hears a beep instead.
    if (TN_SessionFlags(nullptr, TNSF_TEST, TNS_TRANSFER)) {
        MessageBeep(0xFFFFFFFF);
        return;
    }
    if (TN_SessionFlags(nullptr, TNSF_TEST, TNS_NVTMODE)) {
        KEYBOARD_NvtLineInput(text, length);
        return;
    }
    if (g_pCurrentEmulator) g_pCurrentEmulator->SendText(text, length, a, b);
}

void KEYBOARD_Init(HWND window) {
    KEYBOARD_KillFocus(window);
    // A session started again without its end keeps no map of the last one.
    if (gMap.library) KM_Release(&gMap);
    // Clearing wipes the library handle, so the release above must come first, and the definition
    // buffer must be set again before KM_Init.
    std::memset(&gMap, 0, sizeof gMap);
    gMap.definition = gDefinition;
    gMap.definitionSize = sizeof gDefinition;
    gMap.tag = 0x70;
    gMap.keyboardKind = KEYBOARD_KIND_VT;
    gMap.marker = 0xFF;
    KEYMAPS_ResetLoaded();
    KM_Init(&gMap);
    KEYBOARD_ReadCountryCode(&gMap);
    INL_Init(&gMap);
    KEYMAPS_ResetConfigWindow();
    TNKBCMD_DefineTable(window);
    const DBCSSTATE* d = DBCS_GetState();
    // A PC-98 keyboard on a double-byte Windows 95: keyboard type 7 with
    // 0x0D in the subtype's high byte.
    const bool pc98 = d && d->enabled && GetVersion() >= 0x80000000u && GetKeyboardType(0) == 7 &&
                      ((GetKeyboardType(1) >> 8) & 0xFF) == 0x0D;
    // GetVersion has its top bit set on the Windows 95 family. The choice is made at each start,
    // so none carries over from an earlier session.
    KEYBOARD_UsePc98ScanCodes(pc98 ? 1 : 0);
}

void KEYBOARD_Release(HWND window) {
    // Taken down in the reverse of the order KEYBOARD_Init set them up.
    TNKBCMD_Release(window);
    INL_Release(&gMap);
}
