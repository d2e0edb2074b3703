// The double-byte state of the program beyond what the emulations ask
// (core/neighbours/dbcs.h): start-up and release, the language, the JIS
// escapes and the input-method entry points.
#pragma once

#include "core/neighbours/dbcs.h"

#include <platform/gdi.h>
#include <platform/types.h>

DBCSSTATE* DBCS_Init();
void DBCS_Release(DBCSSTATE* state);
int DBCS_GetLanguageCode();
void TN_LoadImm();
// Kind 0 kanji-in of the configured JIS variant, 1 ASCII-in, 2 katakana-in;
// 1 when `out` (at least 8 bytes) got a sequence.
int DBCS_GetJisEscape(int kind, char* out);
// True on a double-byte system whose language is Japanese, Korean or Chinese.
bool DBCS_IsLanguageSystem();

// The input-method entry points, null while not bound.
struct DBCSIMM {
    void* getContext;
    void* releaseContext;
    void* getOpenStatus;
    void* setOpenStatus;
    void* setCompositionFont;
    void* setCompositionWindow;
    void* enableIme;
    HMODULE imm32;
    HMODULE winnls32;
};
const DBCSIMM& DBCS_Imm();

// What the input-method library's entry points take.
using HIMC = HANDLE;
struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
constexpr DWORD CFS_POINT = 0x0002;
using IMMGETCONTEXTPROC = HIMC (*)(HWND);
using IMMRELEASECONTEXTPROC = BOOL (*)(HWND, HIMC);
using IMMGETOPENSTATUSPROC = BOOL (*)(HIMC);
using IMMSETCOMPOSITIONFONTPROC = BOOL (*)(HIMC, LOGFONTA*);
using IMMSETCOMPOSITIONWINDOWPROC = BOOL (*)(HIMC, COMPOSITIONFORM*);
using IMMENABLEIMEPROC = BOOL (*)(HWND, BOOL);

// The fonts' input-method call (the view's and the keyboard's are in
// core/neighbours/dbcs.h), with the window's input context; it does nothing
// (false) while an entry point it needs is not bound or the window has no
// context.
// Makes `font` the window's composition font.
bool DBCS_ImeSetCompositionFont(HWND window, const LOGFONTA* font);
// Binds the entry points given instead of the libraries' (tests: an input
// method of their own); null unbinds. The library handles stay null.
void DBCS_BindImm(const DBCSIMM* entries);
