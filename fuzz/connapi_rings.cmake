# The connection library's receive rings and Telnet machine as the data path
# drives them, with a reader taking odd amounts across ring wrap-around.
tv_fuzz_target(connapi_rings SOURCES ${CMAKE_SOURCE_DIR}/libs/connapi/fuzz/connapi_rings.cpp LIBS tvconnapi tvplatform)
target_include_directories(fuzz_connapi_rings PRIVATE ${CMAKE_SOURCE_DIR}/libs/connapi)
