# The Telnet program's configuration file read as settings, profiles and
# lines; telnet_settings_write also writes the settings back and reads them
# again. The harness's clock (see the source) must be the one the platform
# library calls, so the binaries export it.
foreach(name telnet_settings telnet_settings_write)
  tv_fuzz_target(${name} SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/fuzz/telnet_settings_fuzz.cpp LIBS tvtnsession)
  target_link_options(fuzz_${name} PRIVATE -Wl,--export-dynamic-symbol=clock_gettime)
endforeach()
target_compile_definitions(fuzz_telnet_settings_write PRIVATE TV_FUZZ_WRITE_BACK)
