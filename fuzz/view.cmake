# The terminal view's parsers of host strings: sixel images and soft fonts.
tv_fuzz_target(view_sixel
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/view/fuzz/sixel_fuzz.cpp ${CMAKE_SOURCE_DIR}/apps/telnet/view/sixel.cpp)
target_include_directories(fuzz_view_sixel PRIVATE ${CMAKE_SOURCE_DIR}/apps/telnet/view)
target_link_libraries(fuzz_view_sixel PRIVATE tvplatform)
tv_fuzz_target(view_decdld
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/view/fuzz/decdld_fuzz.cpp ${CMAKE_SOURCE_DIR}/apps/telnet/view/softfont.cpp
  LIBS "$<LINK_GROUP:RESCAN,tvemulation_doubles,tvemulation>")
target_include_directories(fuzz_view_decdld PRIVATE ${CMAKE_SOURCE_DIR}/apps/telnet/view)
