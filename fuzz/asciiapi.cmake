# The terminal API library: transfer mode texts, transfer blocks from any
# process, and its shared tables holding anything before the calls run.
tv_fuzz_target(asciiapi_mode SOURCES ${CMAKE_SOURCE_DIR}/libs/asciiapi/fuzz/mode_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/libs/asciiapi/transfer_mode.cpp LIBS tvasciiapi tvplatform)
target_include_directories(fuzz_asciiapi_mode PRIVATE ${CMAKE_SOURCE_DIR}/libs/asciiapi)
tv_fuzz_target(asciiapi_fillstruct SOURCES ${CMAKE_SOURCE_DIR}/libs/asciiapi/fuzz/fillstruct_fuzz.cpp
  LIBS tvasciiapi tvplatform)
tv_fuzz_target(asciiapi_section SOURCES ${CMAKE_SOURCE_DIR}/libs/asciiapi/fuzz/section_fuzz.cpp
  LIBS tvasciiapi tvtoolbox tvplatform)
