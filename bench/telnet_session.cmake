# A 50 MB cat on telnetd through the Telnet program's session layer into
# the screen model, next to the connection library alone.
tv_benchmark(telnet_session
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/bench/session_throughput_bench.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/emulation_neighbours.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests/loopbackhost.cpp
          ${CMAKE_SOURCE_DIR}/libs/connapi/tests/peer/peers.cpp
  LIBS "$<LINK_GROUP:RESCAN,tvtnsession,tvemulation>" tvconnapi)
target_include_directories(bench_telnet_session PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi/tests
                           ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR}/apps/telnet/session/tests)
tv_program_start(bench_telnet_session)
add_dependencies(bench_telnet_session tvconnapi)
