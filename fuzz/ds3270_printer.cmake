# The 3270 printer's data-stream library over any host bytes, with the
# program's side between updates.
tv_fuzz_target(ds3270_printer SOURCES ${CMAKE_SOURCE_DIR}/standins/tvds3270/fuzz/host_fuzz.cpp LIBS tvds3270 tvplatform)
