# The Telnet program's configuration file read as settings, profiles and
# lines; telnet_settings_write also writes the settings back and reads them
# again. The harness's clock (see the source) must be the one the platform
# library calls, so the binaries export it. The settings code reaches the
# emulator factory through the session layer, so the emulations link too,
# with the session tests' doubles of their neighbours for the terminal
# window.
foreach(name telnet_settings telnet_settings_write)
  tv_fuzz_target(${name}
    SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/fuzz/telnet_settings_fuzz.cpp
            ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/emulation_neighbours.cpp
            ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/loopbackhost.cpp
    LIBS "$<LINK_GROUP:RESCAN,tvtnsession,tvemulation>")
  target_link_options(fuzz_${name} PRIVATE -Wl,--export-dynamic-symbol=clock_gettime)
endforeach()
target_compile_definitions(fuzz_telnet_settings_write PRIVATE TV_FUZZ_WRITE_BACK)
