# Runs of terminal API requests, with any blocks, against the Telnet
# program's request handlers on the real session layer and a VT100
# emulator; the session tests' doubles of the emulations' neighbours stand
# in for the terminal window.
tv_fuzz_target(tnatapi
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/fuzz/tnatapi_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/emulation_neighbours.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/loopbackhost.cpp
  LIBS "$<LINK_GROUP:RESCAN,tvtnsession,tvemulation>")
