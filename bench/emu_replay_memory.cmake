# emu-replay's speed and peak memory over a 50 MB scrolling stream.
tv_benchmark(emu_replay_memory
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/bench/emu_replay_memory_bench.cpp)
add_dependencies(bench_emu_replay_memory emu-replay)
