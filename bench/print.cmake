# Printer DCs: pages per second and PDF bytes per page (text, sixel bands).
tv_benchmark(print SOURCES ${CMAKE_SOURCE_DIR}/platform/print/bench/print_bench.cpp LIBS tvplatform)
