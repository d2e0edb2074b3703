// A library that the common library's tests load: a language resource
// library or a module with a version block.
#include <platform/types.h>

TV_EXTERN_C TVAPI_EXPORT int Core32SampleLibrary(void) { return SAMPLE_LIBRARY_ID; }
