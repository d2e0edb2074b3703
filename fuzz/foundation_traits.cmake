tv_fuzz_target(foundation_traits SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/fuzz/foundation_traits.cpp LIBS tvfoundation tvframework tvplatform)
