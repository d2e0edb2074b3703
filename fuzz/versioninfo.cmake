# Resource sections and version information read from files that may be
# anything (GetFileVersionInfo on a file that is not loaded).
tv_fuzz_target(versioninfo SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/versioninfo.cpp LIBS tvplatform)
target_include_directories(fuzz_versioninfo PRIVATE ${CMAKE_SOURCE_DIR}/platform)
