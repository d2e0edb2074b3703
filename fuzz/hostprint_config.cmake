# The 3270 printer program's configuration file: load, save, load again.
tv_fuzz_target(hostprint_config SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/hostprint_config.cpp LIBS tvhostprint tvplatform)
tv_resources(fuzz_hostprint_config ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
