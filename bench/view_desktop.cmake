# The telnet program's window beside xterm on a private Xvfb, against the
# same loopback telnetd: output speed, start-up, memory
# (apps/telnet/view/bench/desktop_bench.cpp).
find_package(X11 REQUIRED)
add_executable(bench_view_desktop ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/desktop_bench.cpp
                                  ${CMAKE_SOURCE_DIR}/libs/connapi/tests/peer/peers.cpp)
tv_warnings(bench_view_desktop)
target_include_directories(bench_view_desktop PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi/tests/peer
                           ${CMAKE_SOURCE_DIR}/platform/testing/include ${CMAKE_SOURCE_DIR}/bench/include)
target_compile_definitions(bench_view_desktop PRIVATE TN_TELNET_PROGRAM="$<TARGET_FILE:telnet>")
target_link_libraries(bench_view_desktop PRIVATE X11::X11)
add_dependencies(bench_view_desktop telnet)
