// The settings store of the session layer, addressed by setting id.
#pragma once

#include <platform/types.h>

// Setting ids the emulations read or write.
constexpr int EMUSET_ALL = 0;
constexpr int EMUSET_OPTIONS = 5;
constexpr int EMUSET_EMULATION = 6;
constexpr int EMUSET_SCREEN_ROWS = 9;
constexpr int EMUSET_FONT = 13;
constexpr int EMUSET_ATTR_SPACE = 19;
constexpr int EMUSET_HISTORY_SIZE = 31;
constexpr int EMUSET_HISTORY_DIR = 32;
constexpr int EMUSET_BACKSPACE_MODE = 39;
constexpr int EMUSET_KEYPAD_MODE = 40;
constexpr int EMUSET_CURSOR_MODE = 41;
constexpr int EMUSET_ANSI_BLACK_BG = 44;
constexpr int EMUSET_TOP_STATUS_LINE = 47;
constexpr int EMUSET_BOT_STATUS_LINE = 48;
constexpr int EMUSET_ANSWERBACK = 54;
constexpr int EMUSET_VT_WITH_COLORS = 58;
constexpr int EMUSET_USE_8BIT_KEYBOARD = 67;
constexpr int EMUSET_COUNTRY_ALIAS = 68;
constexpr int EMUSET_FULL_8BIT = 69;
constexpr int EMUSET_IGNORE_KEYBOARD_LOCK = 72;
constexpr int EMUSET_HOST_ENCODING = 73;
constexpr int EMUSET_JIS_SENDING = 74;
constexpr int EMUSET_TEK_CHAR_SIZE = 201;
constexpr int EMUSET_BLINKING_CURSOR = 209;

// Size of the text settings' buffers the emulations read into.
constexpr int EMUSET_COUNTRY_ALIAS_SIZE = 8;
constexpr int EMUSET_ANSWERBACK_SIZE = 256;
constexpr int EMUSET_FONT_SIZE = 128;
constexpr int EMUSET_HISTORY_DIR_SIZE = 260;

// Option bits of TNOPT_FLAGS.
constexpr DWORD TNOPT_SOUND = 0x1;
constexpr DWORD TNOPT_ECHO = 0x2;
constexpr DWORD TNOPT_CRLF_RECEIVE = 0x4;
constexpr DWORD TNOPT_CRLF_TRANSMIT = 0x8;
constexpr DWORD TNOPT_132_COLUMNS = 0x10;
constexpr DWORD TNOPT_NRC = 0x20;
constexpr DWORD TNOPT_LINE_WRAP = 0x300;

// Copies the setting's current value into dst: an int for the numeric
// settings, a zero-terminated text for the text settings. Settings read on
// the per-character path are in-memory reads.
void PORTING_GetSetting(int id, void* dst);
// Stores the value; marks the configuration modified when it changed.
void PORTING_SetSetting(int id, const void* src);

// A whole settings block of the session layer.
struct TNSETTINGSBLOCK;
// The option word (TNOPT_FLAGS) of a settings block, or of a copy of the
// current settings when none is given.
DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK* block);

BOOL PREFERIO_TestOption(DWORD bits);
void PREFERIO_SetOption(DWORD bits);
void PREFERIO_ClearOption(DWORD bits);
void PREFERIO_ReadOptionBits();
DWORD PREFERIO_GetEmulationMask(int emulationType);
void PREFERIO_LoadAppString(UINT id, char* buffer, int size);

// Reads a numeric setting.
inline int EMU_GetIntSetting(int id) {
    int value = 0;
    PORTING_GetSetting(id, &value);
    return value;
}

// The system's language abbreviation (at most three letters, for example
// "ENU"), from which the default national set is taken when no country
// alias is configured.
void PORTING_GetLanguageAbbrev(char* buffer, int size);
