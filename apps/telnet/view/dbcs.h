// The double-byte state of the program beyond what the emulations ask
// (core/neighbours/dbcs.h): start-up and release, the language, the JIS
// escapes and the input-method entry points.
#pragma once

#include "core/neighbours/dbcs.h"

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
