# The printer's SCS and 3270 interpreters over random data, pieces, settings and double-byte tables,
# through the program's formatter, the pages taken where they would go to the printer.
tv_fuzz_target(hostprint_interp SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/interp_fuzz.cpp LIBS tvhostprint tvplatform)
target_include_directories(fuzz_hostprint_interp PRIVATE ${CMAKE_SOURCE_DIR}/apps/hostprint/tests)
tv_resources(fuzz_hostprint_interp ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
