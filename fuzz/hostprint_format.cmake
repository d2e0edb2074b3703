# The printer program's page formatter under random calls and limits.
tv_fuzz_target(hostprint_format SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/format_fuzz.cpp
               LIBS tvhostprint tvplatform)
