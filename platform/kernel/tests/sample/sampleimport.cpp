// A library that imports a function nobody exports: it cannot be loaded.
#include <platform/types.h>

extern "C" int TvSampleNobodyExportsThis();

extern "C" TVAPI_EXPORT int SampleImportCaller() { return TvSampleNobodyExportsThis(); }
