tv_fuzz_target(telnet_receive SOURCES ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/telnet_receive.cpp LIBS tvconnapi tvplatform)
target_include_directories(fuzz_telnet_receive PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi)
