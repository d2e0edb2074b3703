// The stack core's version list: one "file name<TAB>version<CR><LF>" line per
// module of the stack. This stand-in has no stack, so it lists itself.
#include <platform/types.h>

TV_EXTERN_C TVAPI_EXPORT const char* versionString(void) { return "TVIPCORE.DLL\t1.0\r\n"; }
