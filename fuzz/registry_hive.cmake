# The registry's hive file parser: the files are the user's and can be
# edited or damaged by anyone.
tv_fuzz_target(registry_hive SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/registry_hive.cpp LIBS tvplatform)
target_include_directories(fuzz_registry_hive PRIVATE ${CMAKE_SOURCE_DIR}/platform)
