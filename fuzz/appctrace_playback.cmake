# Random trace files through the APPC link's play back reader and its steps.
tv_fuzz_target(appctrace_playback SOURCES ${CMAKE_SOURCE_DIR}/transports/appclink/fuzz/playback_fuzz.cpp
  LIBS tvappclink tvplatform)
