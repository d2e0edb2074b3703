// Base definitions of the application framework.
#pragma once

#include <platform/win32.h>

// The framework's classes are exported whole from tvframework, and classes
// of the suite's class libraries are exported the same way.
#define AFX_EXPORT TVAPI_EXPORT
#define AFX_EXT_CLASS TVAPI_EXPORT
#define AFXAPI
#define AFX_CDECL
#define AFX_INLINE inline

// An iteration position in a list or map: opaque to callers, a node inside.
struct __POSITION {};
typedef __POSITION* POSITION;

#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

// Whether a caller's pointer may be used. The floor cannot probe memory
// safely, so a pointer is taken as valid unless it is null (or, for a block,
// the block is empty and so needs no memory at all).
inline BOOL AfxIsValidAddress(const void* lp, UINT_PTR nBytes, BOOL bReadWrite = TRUE) {
    (void)bReadWrite;
    return lp != nullptr || nBytes == 0;
}
inline BOOL AfxIsValidString(LPCSTR lpsz, int nLength = -1) {
    (void)nLength;
    return lpsz != nullptr;
}

#ifndef ASSERT
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#ifndef ASSERT_VALID
#define ASSERT_VALID(p) ((void)0)
#endif
#ifndef TRACE
#define TRACE(...) ((void)0)
#endif
#ifndef TRACE0
#define TRACE0(s) ((void)0)
#endif
#ifndef UNUSED_ALWAYS
#define UNUSED_ALWAYS(x) ((void)(x))
#endif
