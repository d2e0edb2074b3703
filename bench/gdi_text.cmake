tv_benchmark(gdi_text SOURCES ${CMAKE_SOURCE_DIR}/platform/gdi/bench/gdi_text.cpp LIBS tvplatform)
