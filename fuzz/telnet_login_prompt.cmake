# Host chunks against the Telnet program's auto-login prompt matcher.
tv_fuzz_target(telnet_login_prompt
  SOURCES ${CMAKE_SOURCE_DIR}/apps/telnet/session/fuzz/login_prompt_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/apps/telnet/session/tnprompt.cpp
  LIBS tvplatform)
target_include_directories(fuzz_telnet_login_prompt PRIVATE ${CMAKE_SOURCE_DIR}/apps/telnet/session)
