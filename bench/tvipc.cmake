# 7024-byte request blocks to a window of another process through tvipc,
# beside plain SendMessage across processes and within one.
tv_benchmark(tvipc SOURCES ${CMAKE_SOURCE_DIR}/standins/tvipc/bench/roundtrip_bench.cpp LIBS tvipc tvplatform)
