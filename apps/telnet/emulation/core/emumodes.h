// An emulator's mode words and rendition state; both may be shared by two
// emulators during an emulation switch.
#pragma once

#include "screencell.h"

// Word 0: terminal modes.
constexpr DWORD MODE_DECCKM = 0x1;
constexpr DWORD MODE_DECANM = 0x2;
constexpr DWORD MODE_DECCOLM = 0x4;
constexpr DWORD MODE_DECSCLM = 0x8;
constexpr DWORD MODE_DECSCNM = 0x10;
constexpr DWORD MODE_DECOM = 0x20;
constexpr DWORD MODE_DECAWM = 0x40;
constexpr DWORD MODE_DECARM = 0x80;
constexpr DWORD MODE_INTERLACE = 0x100;
constexpr DWORD MODE_DECPFF = 0x200;
constexpr DWORD MODE_DECPEX = 0x400;
constexpr DWORD MODE_DECTCEM = 0x800;
constexpr DWORD MODE_DECKPAM = 0x1000;
constexpr DWORD MODE_DECNRCM = 0x2000;
constexpr DWORD MODE_BLOCK = 0x4000;
constexpr DWORD MODE_COLOR = 0x8000;
constexpr DWORD MODE_KAM = 0x10000;
constexpr DWORD MODE_IRM = 0x20000;
constexpr DWORD MODE_SRM = 0x40000;
constexpr DWORD MODE_LNM = 0x80000;
constexpr DWORD MODE_ERM = 0x100000;
constexpr DWORD MODE_DECBKM = 0x400000;
constexpr DWORD MODE_DBCS_HOST = 0x4000000;

// Word 1: local modes.
constexpr DWORD LMODE_BELL_OFF = 0x1;
constexpr DWORD LMODE_CR_LF_RECEIVE = 0x2;
constexpr DWORD LMODE_CR_LF_TRANSMIT = 0x4;
constexpr DWORD LMODE_LOCAL_ECHO = 0x8;
constexpr DWORD LMODE_SEND_NO_ECHO = 0x10;
constexpr DWORD LMODE_LINES_TO_HISTORY = 0x20;
constexpr DWORD LMODE_LOCAL_ONLY = 0x40;
constexpr DWORD LMODE_IGNORE_KEYLOCK = 0x80;
constexpr DWORD LMODE_PENDING_WRAP = 0x100;

struct EMUMODES {
    DWORD word[3] = {0, 0, 0};
};
static_assert(sizeof(EMUMODES) == 12);

struct RENDITION {
    CScreenCell current{};
    CScreenCell second{};
    BYTE color[3] = {0, 0, 0};  // current, reversed, default: foreground low nibble
};
