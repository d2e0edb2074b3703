# The printer's operator panel fed random updates, states, lengths, atom texts and commands.
tv_fuzz_target(hostprint_panel SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/panel_fuzz.cpp LIBS tvhostprint tvplatform)
target_include_directories(fuzz_hostprint_panel PRIVATE ${CMAKE_SOURCE_DIR}/platform)
tv_resources(fuzz_hostprint_panel ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
