# The printer's profile list over random configuration files, and the
# connection pages' checks (host address, exchange id, port, names) over random text.
tv_fuzz_target(hostprint_profiles SOURCES ${CMAKE_SOURCE_DIR}/apps/hostprint/fuzz/profiles_fuzz.cpp LIBS tvhostprint tvplatform)
tv_resources(fuzz_hostprint_profiles ${CMAKE_SOURCE_DIR}/apps/hostprint/hostprint.rc)
