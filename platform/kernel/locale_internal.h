// What the locale functions share inside the floor.
#pragma once

#include <platform/types.h>
#include <platform/locale.h>

#include "kernel/locale_data.h"

#include <string>

namespace platform::kernel {

// The user and system locale as the environment sets them.
TV_INTERNAL LCID UserLocale();
TV_INTERNAL LCID SystemLocale();

// The data of a locale id (the default ids resolved), or null.
TV_INTERNAL const LocaleData* ResolveLocale(LCID lcid);

// One item of locale information as GetLocaleInfo gives it, the user's
// overrides included unless LOCALE_NOUSEROVERRIDE is in `type`.
TV_INTERNAL bool LocaleString(LCID lcid, LCTYPE type, std::string& out);

// A code page number with CP_ACP, CP_OEMCP, CP_MACCP and CP_THREAD_ACP
// resolved.
TV_INTERNAL UINT ResolveCodePage(UINT codePage);

}  // namespace platform::kernel
