# The SNA layer's pumps: PIUs/s inbound and outbound, PIU trace off and on,
# over the 802.2 stand-in and over the coax link with the simulated adapter.
tv_benchmark(snalink SOURCES ${CMAKE_SOURCE_DIR}/transports/snalink/bench/snalink_bench.cpp
  ${CMAKE_SOURCE_DIR}/transports/snalink/tests/caller.cpp
  LIBS tvsnacore tvllc tvhwaccess tvplatform)
target_include_directories(bench_snalink PRIVATE ${CMAKE_SOURCE_DIR}/transports/snalink/include)
add_dependencies(bench_snalink tvsnalink tvdftlink tvcore32 tvtoolbox)
