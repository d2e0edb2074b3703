# Arbitrary host bytes, typed keys and user-defined-key strings through the
# VT100/TTY emulation.
tv_fuzz_target(vtemulation
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/fuzz/vtemulation_fuzz.cpp
  LIBS tvemulation_doubles)
