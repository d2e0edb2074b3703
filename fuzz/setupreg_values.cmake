# The value forms and macro expansion of tvsetupreg's setup scripts: the
# scripts come with whatever installer ships them.
tv_fuzz_target(setupreg_values SOURCES ${CMAKE_SOURCE_DIR}/setup/setupreg/fuzz/setupreg_values.cpp LIBS tvsetupreg_values)
