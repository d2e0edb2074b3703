# Text in every character set drawn into a printer DC's PDF document.
tv_fuzz_target(print_text SOURCES ${CMAKE_SOURCE_DIR}/platform/print/fuzz/print_fuzz.cpp LIBS tvplatform)
