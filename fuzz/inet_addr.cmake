# The dotted-address parser of the sockets floor: host fields come from users
# and configuration files.
tv_fuzz_target(inet_addr SOURCES ${CMAKE_CURRENT_LIST_DIR}/inet_addr.cpp LIBS tvplatform)
