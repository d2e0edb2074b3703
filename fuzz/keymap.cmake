# Key-map files and macro texts through the keyboard-map library.
tv_fuzz_target(keymap_file SOURCES ${CMAKE_SOURCE_DIR}/standins/tvkeymap/fuzz/keymap_fuzz.cpp LIBS tvkeymap)
target_include_directories(fuzz_keymap_file PRIVATE ${CMAKE_SOURCE_DIR}/standins/tvkeymap)
tv_fuzz_target(keymap_macro SOURCES ${CMAKE_SOURCE_DIR}/standins/tvkeymap/fuzz/macro_fuzz.cpp LIBS tvkeymap)
