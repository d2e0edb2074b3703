tv_fuzz_target(scrambled_string SOURCES ${CMAKE_SOURCE_DIR}/fuzz/scrambled_string.cpp LIBS tvcore32)
