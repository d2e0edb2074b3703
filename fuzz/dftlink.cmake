# Poll passes of the coax data link over random adapter events and frames.
tv_fuzz_target(dftlink SOURCES ${CMAKE_SOURCE_DIR}/transports/dftlink/fuzz/dftlink_fuzz.cpp)
tv_dftlink_harness(fuzz_dftlink)
