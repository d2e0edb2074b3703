# The shared directory of top-level windows over whatever another process of
# the user leaves in it.
tv_fuzz_target(window_directory SOURCES ${CMAKE_SOURCE_DIR}/platform/user/fuzz/window_directory_fuzz.cpp
  LIBS tvplatform)
