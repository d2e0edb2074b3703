# Host output through the VT100 emulation and, in the same run, through
# libvterm (Debian libvterm-dev), with the ratio of the two.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VTERM IMPORTED_TARGET vterm)
if(VTERM_FOUND)
  add_executable(bench_vtemulation ${CMAKE_SOURCE_DIR}/apps/telnet/emulation/bench/vtemulation_bench.cpp)
  tv_warnings(bench_vtemulation)
  target_link_libraries(bench_vtemulation PRIVATE tvemulation_doubles PkgConfig::VTERM)
else()
  message(STATUS "libvterm not found: bench_vtemulation is not built (tools/setup installs libvterm-dev)")
endif()
