# The printer program's drawn pages: ms and PDF bytes per page, a 100-page job through cups-pdf.
tv_benchmark(hostprint_output SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/bench/output_bench.cpp
             ${CMAKE_SOURCE_DIR}/platform/testing/cupsd.cpp LIBS tvhostprint tvplatform)
target_include_directories(bench_hostprint_output PRIVATE ${CMAKE_SOURCE_DIR}/platform/testing/include)
