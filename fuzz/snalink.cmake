# Random units (lengths, pieces, TH, RH, RU) through the SNA layer's inbound processing.
tv_fuzz_target(snalink SOURCES ${CMAKE_SOURCE_DIR}/transports/snalink/fuzz/snalink_fuzz.cpp
  LIBS tvsnacore tvllc tvplatform)
target_include_directories(fuzz_snalink PRIVATE ${CMAKE_SOURCE_DIR}/transports/snalink/include)
add_dependencies(fuzz_snalink tvsnalink tvdftlink tvtoolbox tvcore32)
