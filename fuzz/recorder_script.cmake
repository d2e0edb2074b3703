# Recorder script files run by the script host, and recordings run back.
tv_fuzz_target(recorder_script SOURCES ${CMAKE_SOURCE_DIR}/standins/tvrecorder/fuzz/script_fuzz.cpp
  LIBS tvrecorder tvplatform)
