# A 5250 session over a router whose every answer comes from the input.
tv_fuzz_target(appclink SOURCES ${CMAKE_SOURCE_DIR}/transports/appclink/fuzz/appclink_fuzz.cpp)
tv_appclink_double_harness(fuzz_appclink appclink_fuzz)
