# A 50 MB Zmodem receive over telnetd on loopback beside sz and rz on a socket pair.
tv_benchmark(asciixfer SOURCES ${CMAKE_SOURCE_DIR}/libs/asciixfer/bench/transfer_bench.cpp
  ${CMAKE_SOURCE_DIR}/libs/asciixfer/bench/direct.cpp
  ${CMAKE_SOURCE_DIR}/libs/connapi/tests/peer/peers.cpp
  LIBS tvasciixfer tvxferproto tvconnapi tvplatform)
target_include_directories(bench_asciixfer PRIVATE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/libs/connapi/tests)
tv_program_start(bench_asciixfer)
