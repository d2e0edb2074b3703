# Random command lines through the node program's reading and its start-up.
tv_fuzz_target(dftnode_cmdline SOURCES ${CMAKE_SOURCE_DIR}/transports/dftnode/fuzz/cmdline_fuzz.cpp
  LIBS tvdftnode tvplatform)
tv_resources(fuzz_dftnode_cmdline ${CMAKE_SOURCE_DIR}/transports/dftnode/dftnode.rc)
