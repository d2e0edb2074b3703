# The session-name service over sections any process of the user may have
# written, then every call.
tv_fuzz_target(sessnames_sections SOURCES ${CMAKE_SOURCE_DIR}/libs/sessnames/fuzz/sections_fuzz.cpp
  LIBS tvsessnames tvplatform)
target_include_directories(fuzz_sessnames_sections PRIVATE ${CMAKE_SOURCE_DIR}/libs/sessnames)
