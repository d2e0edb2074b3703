# The coax data link over the simulated adapter: units/s to Do_Int, event to
# hand-off latency, idle poll CPU.
tv_benchmark(dftlink SOURCES ${CMAKE_SOURCE_DIR}/transports/dftlink/bench/dftlink_bench.cpp)
tv_dftlink_harness(bench_dftlink)
