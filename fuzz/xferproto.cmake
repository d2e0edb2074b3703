# The transfer stand-in: the protocol programs' reports, an Xmodem sender's
# blocks and the names senders give their files.
file(GLOB TV_XFERPROTO_FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/standins/tvxferproto/*.cpp)
tv_fuzz_target(xferproto_readers SOURCES ${CMAKE_SOURCE_DIR}/standins/tvxferproto/fuzz/readers_fuzz.cpp
  ${TV_XFERPROTO_FUZZ_SOURCES} LIBS tvasciixfer tvconnapi tvplatform)
target_include_directories(fuzz_xferproto_readers PRIVATE ${CMAKE_SOURCE_DIR}/standins/tvxferproto
  ${CMAKE_SOURCE_DIR}/standins/tvxferproto/include ${CMAKE_SOURCE_DIR}/libs/asciixfer/include)

# A CompuServe B+ host: packets, acknowledgements, quoting and checks.
tv_fuzz_target(xferproto_bplus SOURCES ${CMAKE_SOURCE_DIR}/standins/tvxferproto/fuzz/bplus_fuzz.cpp
  LIBS tvxferproto tvasciixfer tvconnapi tvplatform)
target_include_directories(fuzz_xferproto_bplus PRIVATE ${CMAKE_SOURCE_DIR}/standins/tvxferproto/include
  ${CMAKE_SOURCE_DIR}/libs/asciixfer/include)
