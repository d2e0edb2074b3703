# Host text through the parser base and the root emulator.
tv_benchmark(emulation
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/bench/emulation_bench.cpp
  LIBS tvemulation_doubles)
