// The double-byte state of the view.
#pragma once

#include <platform/types.h>

constexpr int DBCSLANG_JAPANESE = 13;
constexpr int DBCSLANG_KOREAN = 18;
constexpr int DBCSLANG_CHINESE_SIMPLIFIED = 19;
constexpr int DBCSLANG_CHINESE_TRADITIONAL = 20;

struct DBCSSTATE {
    int language;      // DBCSLANG_*, 0 other, -1 when the system is not double-byte enabled
    int enabled;       // double-byte enabled
    int hostShift;     // receive side: 0 kanji, 1 ASCII, 2 katakana, 3 JIS Roman
    int sendShift;     // send side: 0 kanji, 1 ASCII, 2 katakana
};

// The one double-byte state record.
const DBCSSTATE* DBCS_GetState();
// Unloads the input-method libraries and the conversion object; the next
// use of the state starts it again.
void DBCS_Release(DBCSSTATE* state);
int DBCS_GetHostShiftState();
void DBCS_SetHostShiftState(int state);
int DBCS_GetSendShiftState();
void DBCS_SetSendShiftState(int state);
// Non-zero when the byte begins a double-byte character of the host encoding.
BOOL DBCS_IsHostLeadByte(BYTE b);
// One double-byte code (lead byte high) from the PC's Shift-JIS to the host
// encoding; 0 when the host code set has no equivalent. The code as it is
// when the conversion library is not there.
WORD DBCS_ConvertChar(WORD code);
// True when the byte is a lead byte of the system's double-byte code page.
BOOL DBCS_IsLeadByte(BYTE b);
// Converts a whole string between the host's code set and the PC's
// (direction 1 received, 0 sent), writing at most `capacity` bytes with the
// terminator; 0, or -1 when the destination was too small.
int DBCS_ConvertString(const char* in, char* out, int capacity, int direction);

// The input method of a window, through the entry points the double-byte
// start-up bound (DBCS_Init); each does nothing (false) while an entry point
// it needs is not bound or the window has no input context.
// Enables or disables the window's input method.
bool DBCS_ImeEnable(HWND window, int enable);
// True when the window's input method is open.
bool DBCS_ImeIsOpen(HWND window);
// Places the window's composition window at `point` (client pixels).
bool DBCS_ImeSetCompositionWindow(HWND window, POINT point);

// A Japanese double-byte system.
inline bool DBCS_IsJapaneseSystem() {
    const DBCSSTATE* s = DBCS_GetState();
    return s && s->enabled && s->language == DBCSLANG_JAPANESE;
}
