// What the emulations call of the session layer (their neighbours'
// session.h and settings.h), carried out by the settings store, the send
// path, the capture, the trace and the recorder binding. This file sees only
// the emulations' declarations; the session layer's own are reached through
// the few functions declared below.
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

#include <platform/locale.h>
#include <platform/strings.h>

#include <tvtoolbox.h>

#include <cstring>

// The settings store and session record, as their own headers declare them.
void PORTING_GetSetting(UINT id, void* destination);
void PORTING_SetSetting(UINT id, const void* source);
DWORD TNLINK_SessionState();
HWND TNLINK_MainWindow();
DWORD TNLINK_OptionWord(const void* snapshot);
int TNLINK_RecorderActive(DWORD* handle);
void TNLINK_RecorderAdd(DWORD handle, const BYTE* bytes, int count);

namespace {
constexpr int kFontSetting = 13;
}  // namespace

void PORTING_GetSetting(int id, void* dst) {
    if (!dst) return;
    if (id == kFontSetting) {
        // The store keeps the font as its description; the emulations read
        // its text form.
        LOGFONTA font{};
        PORTING_GetSetting(static_cast<UINT>(id), &font);
        char text[EMUSET_FONT_SIZE] = "";
        TVPREF_LogFont2Str(text, &font);
        std::memcpy(dst, text, sizeof text);
        return;
    }
    PORTING_GetSetting(static_cast<UINT>(id), dst);
}

void PORTING_SetSetting(int id, const void* src) {
    if (id == kFontSetting || !src) return;
    PORTING_SetSetting(static_cast<UINT>(id), src);
}

DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK* block) { return TNLINK_OptionWord(block); }

void PORTING_GetLanguageAbbrev(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buffer, size) <= 0) lstrcpynA(buffer, "ENU", size);
}

HWND TN_GetMainWindow() { return TNLINK_MainWindow(); }

BOOL TN_SessionFlags(HWND, int mode, DWORD bits) {
    if (mode != 2) return FALSE;
    return (TNLINK_SessionState() & bits) == bits ? TRUE : FALSE;
}

BOOL TN_IsRecorderActive() {
    DWORD handle = 0;
    return TNLINK_RecorderActive(&handle) ? TRUE : FALSE;
}

HANDLE TN_GetRecorderHandle() {
    DWORD handle = 0;
    TNLINK_RecorderActive(&handle);
    return reinterpret_cast<HANDLE>(static_cast<DWORD_PTR>(handle));
}

void REC_Add2Buffer(HANDLE recorder, const BYTE* bytes, int count) {
    TNLINK_RecorderAdd(static_cast<DWORD>(reinterpret_cast<DWORD_PTR>(recorder)), bytes, count);
}
