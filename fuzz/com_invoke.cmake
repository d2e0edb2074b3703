# IDispatch::Invoke over a dispatch map with any DISPPARAMS: argument
# blocks come from callers we do not control (scripts, containers).
tv_fuzz_target(com_invoke SOURCES ${CMAKE_SOURCE_DIR}/platform/com/fuzz/invoke_fuzz.cpp LIBS tvcom)
