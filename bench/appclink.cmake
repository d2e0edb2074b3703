# A 5250 session over APPC against the scripted partner: MB/s from the host,
# receive to hand-off latency, idle session CPU.
tv_benchmark(appclink SOURCES ${CMAKE_SOURCE_DIR}/transports/appclink/bench/appclink_bench.cpp
             LIBS tvappclink tvds5250 appchost tvplatform)
add_dependencies(bench_appclink e32appc)
