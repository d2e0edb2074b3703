// Names of the PC keys (by scan code) and of the terminal keys that maps,
// macros and host definitions use.
#pragma once

#include <platform/types.h>

#include <string_view>

namespace tvkeymap {

// PC keys: scan code plus 0x80 for an extended key. Print Screen is the key
// number 100 that the program asks for on its release.
struct PcKeyName {
    const char* name;
    WORD code;
};
inline constexpr PcKeyName kPcKeys[] = {
    {"Esc", 0x01}, {"1", 0x02}, {"2", 0x03}, {"3", 0x04}, {"4", 0x05}, {"5", 0x06}, {"6", 0x07}, {"7", 0x08},
    {"8", 0x09}, {"9", 0x0A}, {"0", 0x0B}, {"Minus", 0x0C}, {"Equals", 0x0D}, {"Backspace", 0x0E},
    {"Tab", 0x0F}, {"Q", 0x10}, {"W", 0x11}, {"E", 0x12}, {"R", 0x13}, {"T", 0x14}, {"Y", 0x15},
    {"U", 0x16}, {"I", 0x17}, {"O", 0x18}, {"P", 0x19}, {"LBracket", 0x1A}, {"RBracket", 0x1B},
    {"Enter", 0x1C}, {"A", 0x1E}, {"S", 0x1F}, {"D", 0x20}, {"F", 0x21}, {"G", 0x22}, {"H", 0x23},
    {"J", 0x24}, {"K", 0x25}, {"L", 0x26}, {"Semicolon", 0x27}, {"Quote", 0x28}, {"Grave", 0x29},
    {"Backslash", 0x2B}, {"Z", 0x2C}, {"X", 0x2D}, {"C", 0x2E}, {"V", 0x2F}, {"B", 0x30}, {"N", 0x31},
    {"M", 0x32}, {"Comma", 0x33}, {"Period", 0x34}, {"Slash", 0x35}, {"KpStar", 0x37}, {"Space", 0x39},
    {"CapsLock", 0x3A}, {"F1", 0x3B}, {"F2", 0x3C}, {"F3", 0x3D}, {"F4", 0x3E}, {"F5", 0x3F},
    {"F6", 0x40}, {"F7", 0x41}, {"F8", 0x42}, {"F9", 0x43}, {"F10", 0x44}, {"Pause", 0x45},
    {"ScrollLock", 0x46}, {"Kp7", 0x47}, {"Kp8", 0x48}, {"Kp9", 0x49}, {"KpMinus", 0x4A}, {"Kp4", 0x4B},
    {"Kp5", 0x4C}, {"Kp6", 0x4D}, {"KpPlus", 0x4E}, {"Kp1", 0x4F}, {"Kp2", 0x50}, {"Kp3", 0x51},
    {"Kp0", 0x52}, {"KpDot", 0x53}, {"F11", 0x57}, {"F12", 0x58}, {"PrtSc", 0x64},
    {"KpEnter", 0x9C}, {"KpSlash", 0xB5}, {"NumLock", 0xC5}, {"Home", 0xC7}, {"Up", 0xC8},
    {"PgUp", 0xC9}, {"Left", 0xCB}, {"Right", 0xCD}, {"End", 0xCF}, {"Down", 0xD0}, {"PgDn", 0xD1},
    {"Ins", 0xD2}, {"Del", 0xD3}, {"Apps", 0xDD},
};

// Terminal keys: the keys of the emulated terminal that host definitions
// and macros name. Keypad minus and comma keep the numbers the emulations'
// compose input knows them by.
enum TermKey : WORD {
    TK_NONE = 0,
    TK_F1 = 1,  // F1..F20 are 1..20
    TK_F20 = 20,
    TK_FIND = 21,  // editing keys 1..6 are 21..26
    TK_INSERT = 22,
    TK_REMOVE = 23,
    TK_SELECT = 24,
    TK_PREV = 25,
    TK_NEXT = 26,
    TK_UP = 31,
    TK_DOWN = 32,
    TK_RIGHT = 33,
    TK_LEFT = 34,
    TK_PF1 = 41,  // PF1..PF4 are 41..44
    TK_KP0 = 170,  // keypad 0..9 are 170..179
    TK_KPDOT = 180,
    TK_KPMINUS = 181,
    TK_KPCOMMA = 182,
    TK_KPENTER = 183,
    TK_RETURN = 190,
    TK_BACKSPACE = 191,
    TK_TAB = 192,
    TK_ESCAPE = 193,
    // The Wyse terminals' own editing keys (a host may program them): the
    // shifted keys, Home, Del and the page and print keys, 200 on.
    TK_WYSE_FIRST = 200,
};

struct TermKeyName {
    const char* name;
    WORD key;
};
inline constexpr TermKeyName kTermKeys[] = {
    {"F1", 1},         {"F2", 2},          {"F3", 3},         {"F4", 4},          {"F5", 5},
    {"F6", 6},         {"F7", 7},          {"F8", 8},         {"F9", 9},          {"F10", 10},
    {"F11", 11},       {"F12", 12},        {"F13", 13},       {"F14", 14},        {"F15", 15},
    {"F16", 16},       {"F17", 17},        {"F18", 18},       {"F19", 19},        {"F20", 20},
    {"Find", 21},      {"Insert", 22},     {"Remove", 23},    {"Select", 24},     {"Prev", 25},
    {"Next", 26},      {"Up", 31},         {"Down", 32},      {"Right", 33},      {"Left", 34},
    {"PF1", 41},       {"PF2", 42},        {"PF3", 43},       {"PF4", 44},        {"Kp0", 170},
    {"Kp1", 171},      {"Kp2", 172},       {"Kp3", 173},      {"Kp4", 174},       {"Kp5", 175},
    {"Kp6", 176},      {"Kp7", 177},       {"Kp8", 178},      {"Kp9", 179},       {"KpDot", 180},
    {"KpMinus", 181},  {"KpComma", 182},   {"KpEnter", 183},  {"Return", 190},    {"Backspace", 191},
    {"Tab", 192},      {"Escape", 193},    {"Enter", 190},    {"ShEscape", 200},  {"BackTab", 201},
    {"ShBackSpace", 202}, {"ShEnter", 203}, {"Home", 204},     {"ShHome", 205},    {"ShUp", 206},
    {"ShDown", 207},   {"ShLeft", 208},    {"ShRight", 209},  {"ShKpEnter", 210}, {"Del", 211},
    {"ShDel", 212},    {"PageNext", 213},  {"PagePrev", 214}, {"Print", 215},     {"Send", 216},
    {"Replace", 217},
};

// Control characters by name, for macros ("<CR>").
struct ControlName {
    const char* name;
    BYTE code;
};
inline constexpr ControlName kControls[] = {
    {"NUL", 0x00}, {"SOH", 0x01}, {"STX", 0x02}, {"ETX", 0x03}, {"EOT", 0x04}, {"ENQ", 0x05},
    {"ACK", 0x06}, {"BEL", 0x07}, {"BS", 0x08},  {"TAB", 0x09}, {"HT", 0x09},  {"LF", 0x0A},
    {"VT", 0x0B},  {"FF", 0x0C},  {"CR", 0x0D},  {"SO", 0x0E},  {"SI", 0x0F},  {"DLE", 0x10},
    {"DC1", 0x11}, {"XON", 0x11}, {"DC2", 0x12}, {"DC3", 0x13}, {"XOFF", 0x13}, {"DC4", 0x14},
    {"NAK", 0x15}, {"SYN", 0x16}, {"ETB", 0x17}, {"CAN", 0x18}, {"EM", 0x19},  {"SUB", 0x1A},
    {"ESC", 0x1B}, {"FS", 0x1C},  {"GS", 0x1D},  {"RS", 0x1E},  {"US", 0x1F},  {"SP", 0x20},
    {"DEL", 0x7F}, {"CSI", 0x9B}, {"SS3", 0x8F},
};

bool EqualsNoCase(std::string_view a, std::string_view b);
int FindPcKey(std::string_view name);    // the code, -1 when unknown
int FindTermKey(std::string_view name);  // the key, -1 when unknown
int FindControl(std::string_view name);  // the byte, -1 when unknown
const char* NameOfTermKey(WORD key);     // null when the key has no name

}  // namespace tvkeymap
