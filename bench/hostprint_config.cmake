# The printer's configuration file with 200 connection profiles: load, save,
# and the conversion of an old file's 200 "Hosts" names.
tv_benchmark(hostprint_config SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/hostprint_config.cpp LIBS tvhostprint tvplatform)
tv_resources(bench_hostprint_config ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
tv_program_start(bench_hostprint_config)
target_include_directories(bench_hostprint_config PRIVATE ${CMAKE_SOURCE_DIR}/apps/hostprint/bench)
