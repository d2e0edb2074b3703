tv_fuzz_target(toolbox_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/toolbox_text.cpp LIBS tvtoolbox tvplatform)
