# The button pad's profile sections: any file loads, shows and saves stably.
tv_fuzz_target(keypad_profile SOURCES ${CMAKE_SOURCE_DIR}/libs/keypad/fuzz/profile_fuzz.cpp LIBS tvkeypad tvplatform)
target_include_directories(fuzz_keypad_profile PRIVATE ${CMAKE_SOURCE_DIR}/libs/keypad)
