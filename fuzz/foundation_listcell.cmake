# The list box's cell buffer: clipboard and drag data another program made.
tv_fuzz_target(foundation_listcell SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/foundation_listcell.cpp LIBS tvfoundation tvframework tvplatform)
