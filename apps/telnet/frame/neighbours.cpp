// What the emulations call of the rest of the program that no module of it
// answers yet, in the emulations' own forms: the settings calls lead to the
// session layer's, the trace and recorder are quiet (the printers are in
// printer*.cpp). Every definition is weak, so the session layer's own take
// their place as they arrive.
#include "core/neighbours/graphics.h"
#include "core/neighbours/printer.h"
#include "core/neighbours/session.h"
#include "core/neighbours/settings.h"

#include "tnsession.h"

#include <platform/strings.h>
#include <platform/gdi.h>
#include <platform/locale.h>
#include <platform/user.h>

#include <cstring>

#define TV_WEAK __attribute__((weak))

// The session layer's forms (its settings header is the session's own).
TV_INTERNAL void PORTING_GetSetting(UINT id, void* destination);
TV_INTERNAL void PORTING_SetSetting(UINT id, const void* source);
TV_INTERNAL DWORD PORTING_GetInt(UINT id);
TV_INTERNAL int TN_SendToHost(HWND window, const BYTE* data, int length);

namespace {


}  // namespace

TV_WEAK void PORTING_GetSetting(int id, void* dst) { PORTING_GetSetting(static_cast<UINT>(id), dst); }
TV_WEAK void PORTING_SetSetting(int id, const void* src) { PORTING_SetSetting(static_cast<UINT>(id), src); }
// The user's language, as the session layer's own answers it: a Japanese
// system gets its Japanese dialogs.
TV_WEAK void PORTING_GetLanguageAbbrev(char* buffer, int size) {
    if (!buffer || size <= 0) return;
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, buffer, size) <= 0) lstrcpynA(buffer, "ENU", size);
}
TV_WEAK void PREFERIO_ReadOptionBits() {}
TV_WEAK DWORD PREFERIO_GetOptionWord(const TNSETTINGSBLOCK*) { return PORTING_GetInt(5); }

TV_WEAK HWND TN_GetMainWindow() {
    const TNSESSION* s = TN_GetSession();
    return s != nullptr ? s->mainWindow : nullptr;
}
TV_WEAK BOOL TN_SessionFlags(HWND wnd, int mode, DWORD bits) {
    return static_cast<BOOL>(TN_SessionFlags(wnd, static_cast<UINT>(mode), bits));
}
TV_WEAK void TN_SendText(const char* text, int length) {
    if (text == nullptr || !TN_SessionFlags(nullptr, TNSF_TEST, TNS_CONNECTED)) return;
    TN_SendToHost(TN_GetMainWindow(), reinterpret_cast<const BYTE*>(text),
                  length != 0 ? length : static_cast<int>(std::strlen(text)));
}
TV_WEAK void TN_SendAnswerback() {}
TV_WEAK void TNOTHERS_SessionLog(HWND, int, int, const char*, int) {}
TV_WEAK void TNDEBUG_Trace(const char*, ...) {}
TV_WEAK void TNDEBUG_TraceKeyboard(const char*, int) {}
TV_WEAK BOOL TN_IsRecorderActive() { return FALSE; }
TV_WEAK HANDLE TN_GetRecorderHandle() { return nullptr; }
TV_WEAK void REC_Add2Buffer(HANDLE, const BYTE*, int) {}

// The VT340's graphics side until the view draws for it: no sixel image
// state (images are collected and not drawn), the view's palette and
// the plain beep.
TV_WEAK int SIXEL_BeginImage(TVREGCONTEXT*) { return 0; }
TV_WEAK int SIXEL_ParseParameters(TVREGCONTEXT*, const char*) { return 1; }
TV_WEAK int SIXEL_DrawData(TVREGCONTEXT*) { return 1; }
TV_WEAK int SIXEL_IsAbortRequested(TVREGCONTEXT*) { return 0; }
TV_WEAK void SIXEL_FreeImage(TVREGCONTEXT* context) { context->sixelImage = nullptr; }
TV_WEAK void TNCOLORS_DeleteGraphicsPalette(HPALETTE palette) {
    if (palette) DeleteObject(palette);
}
TV_WEAK void TN_SimpleBeep() { MessageBeep(MB_OK); }
