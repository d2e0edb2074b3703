# The VT100/TTY emulation's run path against its per-character path: the
# same host bytes byte by byte and in blocks must give the same screen.
tv_fuzz_target(vtruns
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/fuzz/runpath_fuzz.cpp
  LIBS tvemulation_doubles)
