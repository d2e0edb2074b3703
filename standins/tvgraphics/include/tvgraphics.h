// tvgraphics: the ReGIS and Tektronix graphics engine of the product family.
#pragma once

#include <platform/types.h>

#ifndef TVGRAPHICSAPI
#define TVGRAPHICSAPI TV_EXTERN_C TVAPI_EXPORT
#endif

// Removes the engine's splash window, when it shows one.
TVGRAPHICSAPI void WINAPI TVREG_DeleteSplash(void);
