# The ASCII terminal base's operations with fuzzer-chosen arguments over
# fuzzer-placed protected, field-attribute and locked cells.
tv_fuzz_target(asciibase
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/fuzz/asciibase_fuzz.cpp
  LIBS tvemulation_doubles)
