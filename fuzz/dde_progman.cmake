# Program Manager execute strings from any program, through the DDE calls.
tv_fuzz_target(dde_progman SOURCES ${CMAKE_SOURCE_DIR}/platform/dde/fuzz/progman_fuzz.cpp LIBS tvplatform)
