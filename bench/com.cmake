# Property-get and four-argument method round trips through IDispatch::Invoke
# beside the direct C++ calls.
tv_benchmark(com_invoke SOURCES ${CMAKE_SOURCE_DIR}/platform/com/bench/invoke_bench.cpp LIBS tvcom)
tv_program_start(bench_com_invoke)
