# tvipc's agent window over whatever another process sends it.
tv_fuzz_target(tvipc_envelope SOURCES ${CMAKE_SOURCE_DIR}/standins/tvipc/fuzz/envelope_fuzz.cpp LIBS tvipc tvplatform)
target_include_directories(fuzz_tvipc_envelope PRIVATE ${CMAKE_SOURCE_DIR}/standins/tvipc)
