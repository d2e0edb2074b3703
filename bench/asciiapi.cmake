# 4 KiB received chunks through the terminal API's delivery to waits and a tap.
tv_benchmark(asciiapi SOURCES ${CMAKE_SOURCE_DIR}/libs/asciiapi/bench/incoming_bench.cpp
  LIBS tvasciiapi tvipc tvtoolbox tvplatform)
tv_program_start(bench_asciiapi)
