// The whole Windows-shaped API of the platform layer.
#pragma once

#include <platform/types.h>
#include <platform/errors.h>
#include <platform/kernel.h>
#if __has_include(<platform/user.h>)
#include <platform/user.h>
#endif
#if __has_include(<platform/gdi.h>)
#include <platform/gdi.h>
#endif
#if __has_include(<platform/winsock.h>)
#include <platform/winsock.h>
#endif
#if __has_include(<platform/comm.h>)
#include <platform/comm.h>
#endif
#if __has_include(<platform/dde.h>)
#include <platform/dde.h>
#endif
#if __has_include(<platform/commctrl.h>)
#include <platform/commctrl.h>
#endif
#if __has_include(<platform/commdlg.h>)
#include <platform/commdlg.h>
#endif
#if __has_include(<platform/print.h>)
#include <platform/print.h>
#endif
#if __has_include(<platform/shellicon.h>)
#include <platform/shellicon.h>
#endif
