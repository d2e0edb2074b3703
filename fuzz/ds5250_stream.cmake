# The 5250 engine's data stream over any host records and keys.
tv_fuzz_target(ds5250_stream SOURCES ${CMAKE_SOURCE_DIR}/standins/tv5250eng/fuzz/ds5250_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/standins/tv5250eng/ds5250.cpp LIBS tvebcdic)
target_include_directories(fuzz_ds5250_stream PRIVATE ${CMAKE_SOURCE_DIR}/standins/tv5250eng ${CMAKE_SOURCE_DIR}/standins/hosteng
                           ${CMAKE_SOURCE_DIR}/standins/hosteng/testing)
