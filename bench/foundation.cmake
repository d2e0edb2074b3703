# A thousand traits: Create, the manager's write-back and the cache to the file.
tv_benchmark(foundation_traits SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/bench/traits_bench.cpp LIBS tvfoundation tvframework tvplatform)
tv_program_start(bench_foundation_traits)
