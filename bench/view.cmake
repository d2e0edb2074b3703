# Host output through the VT100 emulation and the terminal view into pixels,
# repaints and the blink timer (apps/telnet/view/bench).
add_executable(bench_view ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/view_bench.cpp
                          ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/benchkeyboard.cpp)
tv_warnings(bench_view)
target_link_libraries(bench_view PRIVATE tvview tvemulation_neighbour_doubles)
add_dependencies(bench_view tvfonts tvdbl)

# Sixel bands drawn and scrolled; the CPU side of a 512 KB paste.
tv_benchmark(view_sixel_paste SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/sixel_paste_bench.cpp
             LIBS tvview tvemulation_neighbour_doubles)
# 2 MB of random host bytes through every emulation into the view, with and
# without insert mode: time and paints per KB of each.
tv_benchmark(view_random_bytes SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/random_bytes_bench.cpp
                                     ${CMAKE_SOURCE_DIR}/apps/telnet/view/bench/benchkeyboard.cpp
             LIBS tvview tvemulation_neighbour_doubles)
add_dependencies(bench_view_random_bytes tvfonts tvdbl)
