tv_fuzz_target(toolbox_text SOURCES ${CMAKE_SOURCE_DIR}/libs/toolbox/fuzz/toolbox_text.cpp LIBS tvtoolbox tvplatform)
