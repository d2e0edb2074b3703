tv_fuzz_target(netdb_line SOURCES ${CMAKE_SOURCE_DIR}/libs/core32/fuzz/netdb_line.cpp LIBS tvcore32)
target_include_directories(fuzz_netdb_line PRIVATE ${CMAKE_SOURCE_DIR}/libs/core32)
