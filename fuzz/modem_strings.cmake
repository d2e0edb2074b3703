# TVMODEM.INI strings read by the modem library, and modem answers matched
# against them as the dialler does.
tv_fuzz_target(modem_strings SOURCES ${CMAKE_SOURCE_DIR}/standins/tvmodem/fuzz/modem_strings_fuzz.cpp
  LIBS tvmodem tvtoolbox tvplatform)
