# Scripts drive the 3270 control by name with values of their own choosing:
# random Invoke calls on every member of the control and its sub-objects,
# and the version marks of fetched configuration files.
tv_fuzz_target(hostctl_invoke SOURCES ${CMAKE_SOURCE_DIR}/controls/hostctl/fuzz/hostctl_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/controls/hostctl/cfgversion.cpp LIBS tvcomtesting tvcom)
target_include_directories(fuzz_hostctl_invoke PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
add_dependencies(fuzz_hostctl_invoke tvhostctl tv3270eng)
