# The compound-file reader: a saved list box (or any compound file) is a
# file anyone may have changed.
tv_fuzz_target(com_storage SOURCES ${CMAKE_SOURCE_DIR}/platform/com/fuzz/storage_fuzz.cpp LIBS tvcom)
