// The maps in force without a map file, one per terminal family, written in
// the ".kbd" format itself. Characters are not listed: a character the map
// does not name is sent as it is.
#include <tvkeymap.h>

#include "mapmodel.h"

namespace tvkeymap {

namespace {

// The numeric keypad of every family: digits while Num Lock is on, the
// editing and cursor keys while it is off.
constexpr const char kKeypadNumeric[] = R"(
Num+Kp0/16.0 = "0" term Kp0
Num+Kp1/16.0 = "1" term Kp1
Num+Kp2/16.0 = "2" term Kp2
Num+Kp3/16.0 = "3" term Kp3
Num+Kp4/16.0 = "4" term Kp4
Num+Kp5/16.0 = "5" term Kp5
Num+Kp6/16.0 = "6" term Kp6
Num+Kp7/16.0 = "7" term Kp7
Num+Kp8/16.0 = "8" term Kp8
Num+Kp9/16.0 = "9" term Kp9
Num+KpDot/16.0 = "." term KpDot
KpMinus/16.0 = "-" term KpMinus
KpStar/16.0 = "*"
KpSlash/16.0 = "/"
KpEnter/16.0 = "<CR>" term KpEnter
)";

// A VT220's keys: Backspace by group 8, cursor keys by group 32, keypad by
// group 16, F1-F4 as PF1-PF4, F6-F20 on F6-F12 and Shift+F1-F10; Ctrl+F1-F5
// carry the local function keys a host may program.
constexpr const char kVtMap[] = R"(
Backspace/8.0 = "<DEL>" term Backspace
Backspace/8.1 = "<BS>" term Backspace
Enter = "<CR>" term Return
Tab = "<TAB>" term Tab
Esc = "<ESC>" term Escape
Up/32.0 = "<ESC>[A" term Up
Up/32.1 = "<ESC>OA" term Up
Down/32.0 = "<ESC>[B" term Down
Down/32.1 = "<ESC>OB" term Down
Right/32.0 = "<ESC>[C" term Right
Right/32.1 = "<ESC>OC" term Right
Left/32.0 = "<ESC>[D" term Left
Left/32.1 = "<ESC>OD" term Left
Home = "<ESC>[1~" term Find
Ins = "<ESC>[2~" term Insert
Del = "<ESC>[3~" term Remove
End = "<ESC>[4~" term Select
PgUp = "<ESC>[5~" term Prev
PgDn = "<ESC>[6~" term Next
F1 = "<ESC>OP" term PF1
F2 = "<ESC>OQ" term PF2
F3 = "<ESC>OR" term PF3
F4 = "<ESC>OS" term PF4
Ctrl+F1 = "" term F1
Ctrl+F2 = "" term F2
Ctrl+F3 = "" term F3
Ctrl+F4 = "" term F4
Ctrl+F5 = "" term F5
F6 = "<ESC>[17~" term F6
F7 = "<ESC>[18~" term F7
F8 = "<ESC>[19~" term F8
F9 = "<ESC>[20~" term F9
F10 = "<ESC>[21~" term F10
F11 = "<ESC>[23~" term F11
F12 = "<ESC>[24~" term F12
Shift+F1 = "<ESC>[23~" term F11
Shift+F2 = "<ESC>[24~" term F12
Shift+F3 = "<ESC>[25~" term F13
Shift+F4 = "<ESC>[26~" term F14
Shift+F5 = "<ESC>[28~" term F15
Shift+F6 = "<ESC>[29~" term F16
Shift+F7 = "<ESC>[31~" term F17
Shift+F8 = "<ESC>[32~" term F18
Shift+F9 = "<ESC>[33~" term F19
Shift+F10 = "<ESC>[34~" term F20
Kp0/16.1 = "<ESC>Op" term Kp0
Kp1/16.1 = "<ESC>Oq" term Kp1
Kp2/16.1 = "<ESC>Or" term Kp2
Kp3/16.1 = "<ESC>Os" term Kp3
Kp4/16.1 = "<ESC>Ot" term Kp4
Kp5/16.1 = "<ESC>Ou" term Kp5
Kp6/16.1 = "<ESC>Ov" term Kp6
Kp7/16.1 = "<ESC>Ow" term Kp7
Kp8/16.1 = "<ESC>Ox" term Kp8
Kp9/16.1 = "<ESC>Oy" term Kp9
KpDot/16.1 = "<ESC>On" term KpDot
KpMinus/16.1 = "<ESC>Om" term KpMinus
KpPlus/16.1 = "<ESC>Ol" term KpComma
KpEnter/16.1 = "<ESC>OM" term KpEnter
KpPlus/16.0 = "," term KpComma
Kp8/16.0/32.0 = "<ESC>[A" term Up
Kp8/16.0/32.1 = "<ESC>OA" term Up
Kp2/16.0/32.0 = "<ESC>[B" term Down
Kp2/16.0/32.1 = "<ESC>OB" term Down
Kp6/16.0/32.0 = "<ESC>[C" term Right
Kp6/16.0/32.1 = "<ESC>OC" term Right
Kp4/16.0/32.0 = "<ESC>[D" term Left
Kp4/16.0/32.1 = "<ESC>OD" term Left
Kp7/16.0 = "<ESC>[1~" term Find
Kp0/16.0 = "<ESC>[2~" term Insert
KpDot/16.0 = "<ESC>[3~" term Remove
Kp1/16.0 = "<ESC>[4~" term Select
Kp9/16.0 = "<ESC>[5~" term Prev
Kp3/16.0 = "<ESC>[6~" term Next
)";

constexpr const char kAnsiMap[] = R"(
Backspace/8.0 = "<DEL>" term Backspace
Backspace/8.1 = "<BS>" term Backspace
Enter = "<CR>" term Return
Tab = "<TAB>" term Tab
Esc = "<ESC>" term Escape
Up = "<ESC>[A" term Up
Down = "<ESC>[B" term Down
Right = "<ESC>[C" term Right
Left = "<ESC>[D" term Left
Home = "<ESC>[H" term Find
End = "<ESC>[F" term Select
PgUp = "<ESC>[I" term Prev
PgDn = "<ESC>[G" term Next
Ins = "<ESC>[L" term Insert
F1 = "<ESC>[M" term F1
F2 = "<ESC>[N" term F2
F3 = "<ESC>[O" term F3
F4 = "<ESC>[P" term F4
F5 = "<ESC>[Q" term F5
F6 = "<ESC>[R" term F6
F7 = "<ESC>[S" term F7
F8 = "<ESC>[T" term F8
F9 = "<ESC>[U" term F9
F10 = "<ESC>[V" term F10
F11 = "<ESC>[W" term F11
F12 = "<ESC>[X" term F12
KpPlus/16.0 = "+"
Kp8/16.0 = "<ESC>[A" term Up
Kp2/16.0 = "<ESC>[B" term Down
Kp6/16.0 = "<ESC>[C" term Right
Kp4/16.0 = "<ESC>[D" term Left
Kp7/16.0 = "<ESC>[H" term Find
Kp1/16.0 = "<ESC>[F" term Select
)";

// Wyse 50/60 and TeleVideo 950/955 differ in their Down key only; their
// function keys send SOH, a letter and CR (shifted: the lower-case letter).
#define TV_ASCII_FAMILY_KEYS                                     \
    "Backspace = \"<BS>\" term Backspace\n"                      \
    "Enter = \"<CR>\" term Return\n"                             \
    "Tab = \"<TAB>\" term Tab\n"                                 \
    "Esc = \"<ESC>\" term Escape\n"                              \
    "Up = \"<VT>\" term Up\n"                                    \
    "Left = \"<BS>\" term Left\n"                                \
    "Right = \"<FF>\" term Right\n"                              \
    "Home = \"<RS>\" term Find\n"                                \
    "F1 = \"<SOH>@<CR>\" term F1\n"                              \
    "F2 = \"<SOH>A<CR>\" term F2\n"                              \
    "F3 = \"<SOH>B<CR>\" term F3\n"                              \
    "F4 = \"<SOH>C<CR>\" term F4\n"                              \
    "F5 = \"<SOH>D<CR>\" term F5\n"                              \
    "F6 = \"<SOH>E<CR>\" term F6\n"                              \
    "F7 = \"<SOH>F<CR>\" term F7\n"                              \
    "F8 = \"<SOH>G<CR>\" term F8\n"                              \
    "F9 = \"<SOH>H<CR>\" term F9\n"                              \
    "F10 = \"<SOH>I<CR>\" term F10\n"                            \
    "F11 = \"<SOH>J<CR>\" term F11\n"                            \
    "F12 = \"<SOH>K<CR>\" term F12\n"                            \
    "Shift+F1 = \"<SOH>`<CR>\" term F17\n"                       \
    "Shift+F2 = \"<SOH>a<CR>\" term F18\n"                       \
    "Shift+F3 = \"<SOH>b<CR>\" term F19\n"                       \
    "Shift+F4 = \"<SOH>c<CR>\" term F20\n"

// The Wyse keys a host may program besides those: shifted Backspace, Tab
// and Enter, Del.
constexpr const char kWyseMap[] = TV_ASCII_FAMILY_KEYS "Down = \"<LF>\" term Down\n"
                                                       "Shift+Backspace = \"<BS>\" term ShBackSpace\n"
                                                       "Shift+Tab = \"<ESC>I\" term BackTab\n"
                                                       "Shift+Enter = \"<CR>\" term ShEnter\n"
                                                       "Del = \"<DEL>\" term Del\n";
constexpr const char kTviMap[] = TV_ASCII_FAMILY_KEYS "Down = \"<SYN>\" term Down\n";

KeyMap Make(const char* family) {
    KeyMap map = ParseMapText(family, nullptr);
    KeyMap keypad = ParseMapText(kKeypadNumeric, nullptr);
    // The keypad's digit rows go first: they are the ones that need Num Lock.
    keypad.rows.insert(keypad.rows.end(), map.rows.begin(), map.rows.end());
    return keypad;
}

}  // namespace

char FamilyOf(WORD kindLetter) {
    switch (kindLetter) {
    case 'i': return 't';
    case 'k': return 'w';
    case 'j': return 'a';
    default: return 'v';
    }
}

const KeyMap& BuiltInMap(WORD kindLetter) {
    static const KeyMap vt = Make(kVtMap);
    static const KeyMap ansi = Make(kAnsiMap);
    static const KeyMap wyse = Make(kWyseMap);
    static const KeyMap tvi = Make(kTviMap);
    switch (FamilyOf(kindLetter)) {
    case 't': return tvi;
    case 'w': return wyse;
    case 'a': return ansi;
    default: return vt;
    }
}

}  // namespace tvkeymap
