# The TN3270/TN3270E/TN5250 client's negotiation and record framing over any host bytes.
tv_fuzz_target(tn_negotiation SOURCES ${CMAKE_SOURCE_DIR}/standins/tn3270e/fuzz/negotiation_fuzz.cpp LIBS tvtn3270e)
