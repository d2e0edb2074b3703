# The printer's profile list filled from a file with 500 connection profiles.
tv_benchmark(hostprint_profiles SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/profiles_bench.cpp LIBS tvhostprint tvplatform)
tv_resources(bench_hostprint_profiles ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
tv_program_start(bench_hostprint_profiles)
