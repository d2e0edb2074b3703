tv_fuzz_target(foundation_traits SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/foundation_traits.cpp LIBS tvfoundation tvframework tvplatform)
