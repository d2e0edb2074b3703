tv_fuzz_target(telnet_settings SOURCES ${CMAKE_SOURCE_DIR}/fuzz/telnet_settings_fuzz.cpp LIBS tvtnsession)
