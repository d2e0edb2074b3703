// A dependency of the sample library: what it exports, the sample does not.
#include <platform/types.h>

extern "C" TVAPI_EXPORT int SampleDepOnly() { return 42; }
