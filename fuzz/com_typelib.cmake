# The type-library loader: a module's TYPELIB resource is read from its
# file, which anyone may have changed.
tv_fuzz_target(com_typelib SOURCES ${CMAKE_SOURCE_DIR}/platform/com/fuzz/typelib_fuzz.cpp LIBS tvcom)
