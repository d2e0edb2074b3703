# Random page buffers of the printer program drawn into a print file.
tv_fuzz_target(hostprint_render SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/render_fuzz.cpp
               LIBS tvhostprint tvplatform)
