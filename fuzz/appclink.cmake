# A 5250 session over a router whose every answer comes from the input. The
# target lives beside its router (the link loads "E32APPC.DLL" from its
# program's folder first); bin/fuzz_appclink is a link to it, so tools/fuzz
# finds it with the others.
tv_fuzz_target(appclink SOURCES ${CMAKE_SOURCE_DIR}/transports/appclink/fuzz/appclink_fuzz.cpp)
tv_appclink_double_harness(fuzz_appclink appclink_fuzz)
add_custom_command(TARGET fuzz_appclink POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E create_symlink appclink_fuzz/fuzz_appclink ${TV_OUTPUT_DIR}/fuzz_appclink)
