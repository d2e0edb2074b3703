tv_fuzz_target(scrambled_string SOURCES ${CMAKE_SOURCE_DIR}/libs/core32/fuzz/scrambled_string.cpp LIBS tvcore32)
