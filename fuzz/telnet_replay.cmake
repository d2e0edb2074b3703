# Replay files, and trace dumps replayed, against the Telnet program's log
# replay line parser.
tv_fuzz_target(telnet_replay
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/fuzz/replay_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tnreplay_lines.cpp
  LIBS tvplatform tvtoolbox)
target_include_directories(fuzz_telnet_replay PRIVATE ${CMAKE_SOURCE_DIR}/apps/telnet/session)
