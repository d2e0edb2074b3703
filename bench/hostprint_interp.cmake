# The printer's SCS interpreters and page bytes into a page sink that drops each page (MB/s).
tv_benchmark(hostprint_interp SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/interp_bench.cpp
             ${CMAKE_SOURCE_DIR}/apps/hostprint/interpret.cpp ${CMAKE_SOURCE_DIR}/apps/hostprint/codepage.cpp
    ${CMAKE_SOURCE_DIR}/apps/hostprint/tests/recordformat.cpp ${CMAKE_SOURCE_DIR}/apps/hostprint/tests/interp_globals.cpp
    LIBS tvds3270 tvebcdic tvkeymap tvkeycfg tvfileio tvplatform tvsessnames_headers)
target_include_directories(bench_hostprint_interp PRIVATE ${CMAKE_SOURCE_DIR}/apps/hostprint/tests ${CMAKE_SOURCE_DIR}/apps/hostprint)
tv_resources(bench_hostprint_interp ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
