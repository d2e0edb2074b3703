# The graphics engine's ReGIS interpreter and Tektronix drawing.
tv_fuzz_target(tvgraphics_regis SOURCES ${CMAKE_SOURCE_DIR}/standins/tvgraphics/fuzz/regis_fuzz.cpp LIBS tvgraphics)
