tv_benchmark(gdi_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/gdi_text.cpp LIBS tvplatform)
