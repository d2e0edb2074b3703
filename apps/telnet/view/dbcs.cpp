// The double-byte state of the view. On a system whose code page is not
// double-byte the language is -1 and nothing converts.
#include "core/neighbours/dbcs.h"

#include <platform/locale.h>
#include <platform/user.h>

#include <cstring>

namespace {
DBCSSTATE& State() {
    static DBCSSTATE state = [] {
        DBCSSTATE s{};
        s.enabled = GetSystemMetrics(SM_DBCSENABLED) != 0;
        s.language = s.enabled ? 0 : -1;
        s.hostShift = 1;
        s.sendShift = 1;
        return s;
    }();
    return state;
}
}  // namespace

const DBCSSTATE* DBCS_GetState() { return &State(); }
int DBCS_GetHostShiftState() { return State().hostShift; }
void DBCS_SetHostShiftState(int state) { State().hostShift = state; }
int DBCS_GetSendShiftState() { return State().sendShift; }
void DBCS_SetSendShiftState(int state) { State().sendShift = state; }
BOOL DBCS_ConvertChar(BYTE b) { return State().enabled && IsDBCSLeadByte(b) ? TRUE : FALSE; }
BOOL DBCS_IsLeadByte(BYTE b) { return State().enabled && IsDBCSLeadByte(b) ? TRUE : FALSE; }
void DBCS_ConvertString(const char* in, char* out, int) { std::strcpy(out, in); }
