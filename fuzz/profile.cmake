tv_fuzz_target(profile SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/profile_fuzz.cpp LIBS tvplatform)
target_include_directories(fuzz_profile PRIVATE ${CMAKE_SOURCE_DIR}/platform)
