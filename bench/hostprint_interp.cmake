# The printer's SCS interpreters and the program's formatter into a page sink that drops each page (MB/s).
tv_benchmark(hostprint_interp SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/interp_bench.cpp LIBS tvhostprint tvplatform)
target_include_directories(bench_hostprint_interp PRIVATE ${CMAKE_SOURCE_DIR}/apps/hostprint/tests)
tv_resources(bench_hostprint_interp ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
