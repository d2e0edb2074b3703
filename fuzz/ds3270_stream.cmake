# The 3270 engine's data stream over any host records and keys.
tv_fuzz_target(ds3270_stream SOURCES ${CMAKE_SOURCE_DIR}/standins/tv3270eng/fuzz/ds3270_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/standins/tv3270eng/ds3270.cpp LIBS tvebcdic)
target_include_directories(fuzz_ds3270_stream PRIVATE ${CMAKE_SOURCE_DIR}/standins/tv3270eng ${CMAKE_SOURCE_DIR}/standins/hosteng
                           ${CMAKE_SOURCE_DIR}/standins/hosteng/testing)
