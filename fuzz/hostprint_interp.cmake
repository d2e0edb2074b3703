# The printer's SCS and 3270 interpreters over random data, pieces, settings and double-byte tables.
tv_fuzz_target(hostprint_interp SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/interp_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/apps/hostprint/interpret.cpp ${CMAKE_SOURCE_DIR}/apps/hostprint/codepage.cpp
    ${CMAKE_SOURCE_DIR}/apps/hostprint/tests/recordformat.cpp ${CMAKE_SOURCE_DIR}/apps/hostprint/tests/interp_globals.cpp
    LIBS tvds3270 tvebcdic tvkeymap tvkeycfg tvfileio tvplatform tvsessnames_headers)
target_include_directories(fuzz_hostprint_interp PRIVATE ${CMAKE_SOURCE_DIR}/apps/hostprint/tests ${CMAKE_SOURCE_DIR}/apps/hostprint)
tv_resources(fuzz_hostprint_interp ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
