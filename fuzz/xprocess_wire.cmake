# What another process writes to this process's endpoint for windows:
# requests and WM_COPYDATA up to the largest the wire takes.
tv_fuzz_target(xprocess_wire SOURCES ${CMAKE_SOURCE_DIR}/platform/user/fuzz/wire_fuzz.cpp LIBS tvplatform)
