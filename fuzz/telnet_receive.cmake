tv_fuzz_target(telnet_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/telnet_receive.cpp LIBS tvconnapi tvplatform)
target_include_directories(fuzz_telnet_receive PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi)
