# The 3270 control's web update: a 1 MB configuration fetched from a web
# server on loopback (time, reads, peak memory).
tv_benchmark(hostctl_webupdate SOURCES ${CMAKE_SOURCE_DIR}/controls/hostctl/bench/webupdate_bench.cpp
             LIBS tvcomtesting tvcom)
target_compile_definitions(bench_hostctl_webupdate PRIVATE
  WEBPEER="${CMAKE_SOURCE_DIR}/controls/hostctl/tests/webpeer.py")
add_dependencies(bench_hostctl_webupdate tvhostctl)
tv_program_start(bench_hostctl_webupdate)
target_include_directories(bench_hostctl_webupdate PRIVATE ${CMAKE_SOURCE_DIR}/controls/hostctl/tests)
