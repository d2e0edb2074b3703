# The 3270 engine: host records per second into the screen, and full
# repaints of a 27 x 132 emulation window.
tv_benchmark(hostengine SOURCES ${CMAKE_SOURCE_DIR}/standins/tv3270eng/bench/screen_bench.cpp
             ${CMAKE_SOURCE_DIR}/standins/tv3270eng/ds3270.cpp LIBS hosteng)
target_include_directories(bench_hostengine PRIVATE ${CMAKE_SOURCE_DIR}/standins/tv3270eng)
# The libraries it links start before main, as in a program.
tv_program_start(bench_hostengine)
