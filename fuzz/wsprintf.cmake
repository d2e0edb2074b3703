tv_fuzz_target(wsprintf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wsprintf.cpp LIBS tvplatform)
