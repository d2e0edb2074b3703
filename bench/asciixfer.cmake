# Zmodem, Ymodem and Xmodem-1K sends and receives of 8 MB over telnetd on loopback, each beside the same lrzsz pair joined by socat.
tv_benchmark(asciixfer SOURCES ${CMAKE_SOURCE_DIR}/libs/asciixfer/bench/transfer_bench.cpp
  ${CMAKE_SOURCE_DIR}/libs/asciixfer/bench/direct.cpp
  ${CMAKE_SOURCE_DIR}/libs/connapi/tests/peer/peers.cpp
  LIBS tvasciixfer tvxferproto tvconnapi tvplatform)
target_include_directories(bench_asciixfer PRIVATE ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/libs/connapi/tests)
tv_program_start(bench_asciixfer)
