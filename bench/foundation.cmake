# A thousand traits: Create, the manager's write-back and the cache to the file.
tv_benchmark(foundation_traits SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/bench/traits_bench.cpp LIBS tvfoundation tvframework tvplatform)
tv_program_start(bench_foundation_traits)
# The tree of 10,000 items and the connection windows' throughput and queue.
tv_benchmark(foundation_widgets
  SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/bench/widgets_bench.cpp ${CMAKE_SOURCE_DIR}/libs/foundation/tests/socatpeer.cpp
  LIBS tvfoundation tvframework tvconnapi tvplatform)
target_include_directories(bench_foundation_widgets PRIVATE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/libs/foundation/tests)
tv_program_start(bench_foundation_widgets)
# The multi-column list box: sorting 10,000 rows, a paint, Save and Load.
tv_benchmark(foundation_listbox SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/bench/listbox_bench.cpp
  LIBS tvfoundation tvframework tvplatform)
tv_program_start(bench_foundation_listbox)
