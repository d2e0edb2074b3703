# Cost per traced packet of the APPC link: formatting, the open-per-entry
# writer, a kept handle, and the trace off.
tv_benchmark(appctrace SOURCES ${CMAKE_SOURCE_DIR}/transports/appclink/bench/appctrace_bench.cpp
             LIBS tvappclink tvplatform)
