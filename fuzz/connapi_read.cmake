# The connection library's read event on a real loopback connection: host
# bytes in chunks, the owner's reads of odd amounts, the host's close.
tv_fuzz_target(connapi_read SOURCES ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/connapi_read.cpp ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/connapi_read_peer.cpp LIBS tvconnapi tvplatform)
target_include_directories(fuzz_connapi_read PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi ${CMAKE_SOURCE_DIR}/platform)
