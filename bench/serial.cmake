# Serial ports on a pseudo-terminal: throughput, and the CPU an idle open port costs.
tv_benchmark(serial SOURCES ${CMAKE_SOURCE_DIR}/platform/comm/bench/serial_bench.cpp LIBS tvplatform)
