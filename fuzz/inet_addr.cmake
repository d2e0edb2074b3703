# The dotted-address parser of the sockets floor: host fields come from users
# and configuration files.
tv_fuzz_target(inet_addr SOURCES ${CMAKE_SOURCE_DIR}/platform/net/fuzz/inet_addr.cpp LIBS tvplatform)
