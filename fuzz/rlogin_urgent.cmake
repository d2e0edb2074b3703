# What an rlogin server sends: plain bytes with urgent bytes among them (the
# window-size request), through the connection library as the Telnet
# program's rlogin connection takes them.
tv_fuzz_target(rlogin_urgent SOURCES ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/rlogin_urgent.cpp ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/connapi_read_peer.cpp LIBS tvconnapi tvplatform)
