# Received bytes per second through the connection library, next to a plain
# socket read loop.
tv_benchmark(connapi
  SOURCES ${CMAKE_SOURCE_DIR}/libs/connapi/bench/throughput_bench.cpp ${CMAKE_SOURCE_DIR}/libs/connapi/bench/sender.cpp
  LIBS tvconnapi tvplatform)
target_include_directories(bench_connapi PRIVATE ${CMAKE_SOURCE_DIR}/platform)
# Loaded at run time by the library (its stack-window check and SOCKS).
add_dependencies(bench_connapi tvcore32 tvsocks)
