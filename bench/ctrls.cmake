# A thousand two-column rows into the multi-column list box, and a re-sort.
tv_benchmark(ctrls_listbox SOURCES ${CMAKE_SOURCE_DIR}/libs/ctrls/bench/listbox_bench.cpp LIBS tvctrls tvplatform)
tv_program_start(bench_ctrls_listbox)
