# BMP files and packed DIBs (files, resources, the clipboard), and icon
# images built from resources.
tv_fuzz_target(bmp SOURCES ${CMAKE_SOURCE_DIR}/platform/gdi/fuzz/bmp_fuzz.cpp LIBS tvplatform)
target_include_directories(fuzz_bmp PRIVATE ${CMAKE_SOURCE_DIR}/platform)
