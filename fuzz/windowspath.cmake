tv_fuzz_target(windowspath SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/windowspath.cpp LIBS tvplatform)
target_include_directories(fuzz_windowspath PRIVATE ${CMAKE_SOURCE_DIR}/platform)
