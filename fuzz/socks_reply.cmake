# The SOCKS stand-in's handshake over any proxy answer, from a loopback proxy
# on the C library's own sockets.
tv_fuzz_target(socks_reply SOURCES ${CMAKE_SOURCE_DIR}/standins/tvsocks/fuzz/socks_reply.cpp LIBS tvsocks tvplatform tvnettestpeer)
