tv_fuzz_target(cmdline SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/cmdline.cpp LIBS tvplatform)
target_include_directories(fuzz_cmdline PRIVATE ${CMAKE_SOURCE_DIR}/platform)
