# Arbitrary host bytes through the parser base and the root emulator, on
# pages of the sizes the emulations use.
tv_fuzz_target(emulation
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/fuzz/emulation_fuzz.cpp
  LIBS tvemulation_doubles)
