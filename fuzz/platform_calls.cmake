# Calls of the floor that lay outside input into a caller's buffer (code
# pages, date and time pictures, profile sections, INETD.CFG, network
# database entries), at every buffer size. The entry layouts are the floor's
# own and not exported, so their source is built in.
tv_fuzz_target(platform_calls
  SOURCES ${CMAKE_SOURCE_DIR}/platform/kernel/fuzz/platform_calls.cpp ${CMAKE_SOURCE_DIR}/platform/net/entries.cpp
  LIBS tvplatform tvcore32)
target_include_directories(fuzz_platform_calls PRIVATE ${CMAKE_SOURCE_DIR}/platform)
