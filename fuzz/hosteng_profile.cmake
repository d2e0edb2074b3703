# The terminal engines' session profile and command line.
tv_fuzz_target(hosteng_profile SOURCES ${CMAKE_SOURCE_DIR}/standins/hosteng/fuzz/profile_fuzz.cpp
  LIBS tv3270eng hosteng tvplatform)
