# Registering and unregistering 10 setup scripts of 100 STORE actions each
# (the registry store rewrites its hive file for every change).
tv_benchmark(setupreg SOURCES ${CMAKE_SOURCE_DIR}/setup/setupreg/bench/setupreg_bench.cpp LIBS tvplatform)
target_include_directories(bench_setupreg PRIVATE ${CMAKE_SOURCE_DIR}/platform/com/include)
target_compile_definitions(bench_setupreg PRIVATE TVSETUPREG_FILE="$<TARGET_FILE:tvsetupreg>")
add_dependencies(bench_setupreg tvsetupreg)
tv_program_start(bench_setupreg)
