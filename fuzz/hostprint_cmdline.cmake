# The 3270 printer program's command line and its application to the
# connection block.
tv_fuzz_target(hostprint_cmdline SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/hostprint_cmdline.cpp LIBS tvhostprint tvplatform)
tv_resources(fuzz_hostprint_cmdline ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
