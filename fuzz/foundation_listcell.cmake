# The list box's cell buffer: clipboard and drag data another program made.
tv_fuzz_target(foundation_listcell SOURCES ${CMAKE_SOURCE_DIR}/libs/foundation/fuzz/foundation_listcell.cpp LIBS tvfoundation tvframework tvplatform)
