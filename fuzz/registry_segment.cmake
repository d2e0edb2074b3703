# The registry of named objects over whatever another process of the user
# leaves in its segment. The segment's layout is the floor's own.
tv_fuzz_target(registry_segment SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/registry_segment_fuzz.cpp
  LIBS tvplatform)
target_include_directories(fuzz_registry_segment PRIVATE ${CMAKE_SOURCE_DIR}/platform)
