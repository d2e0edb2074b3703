# The printer's panel: SCS records a second from the test host through 1034, DSGetUpdate and the response.
tv_benchmark(hostprint_scs SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/scs_bench.cpp LIBS tvhostprint tvplatform)
target_include_directories(bench_hostprint_scs PRIVATE ${CMAKE_SOURCE_DIR}/standins/hosteng/testing)
# The test host's process helper keeps its log when a test failed, which it asks gtest.
target_link_libraries(bench_hostprint_scs PRIVATE GTest::gtest)
target_compile_definitions(bench_hostprint_scs PRIVATE TNHOST="${CMAKE_SOURCE_DIR}/tools/tnhost")
tv_resources(bench_hostprint_scs ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
