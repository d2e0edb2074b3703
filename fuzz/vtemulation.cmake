# Arbitrary host bytes, typed keys and user-defined-key strings through the
# VT100/TTY, VT220, VT320, VT340, VT420 and VT52 emulations and the ANSI family (full
# 8-bit both ways, an active host-writable status line, control strings).
tv_fuzz_target(vtemulation
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/fuzz/vtemulation_fuzz.cpp
  LIBS tvemulation_doubles)
