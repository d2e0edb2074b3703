tv_fuzz_target(windowspath SOURCES ${CMAKE_CURRENT_LIST_DIR}/windowspath.cpp LIBS tvplatform)
target_include_directories(fuzz_windowspath PRIVATE ${CMAKE_SOURCE_DIR}/platform)
