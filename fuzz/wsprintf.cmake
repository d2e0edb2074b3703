tv_fuzz_target(wsprintf SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/wsprintf.cpp LIBS tvplatform)
