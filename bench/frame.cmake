# The telnet frame: a command-update pass and a quiet process's CPU.
tv_benchmark(frame
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/frame/bench/frame_bench.cpp
  LIBS tvtnframe)
target_compile_definitions(bench_frame PRIVATE TN_TELNET_PROGRAM="$<TARGET_FILE:telnet>")
add_dependencies(bench_frame telnet)
