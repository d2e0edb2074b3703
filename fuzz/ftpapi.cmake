# The FTP library's readers of what a peer sends: client replies fed in
# random chunks, PASV and PORT numbers, the server's command-line reader with
# its command words, and the text conversion both ways.
foreach(target ftpapi_replies ftpapi_numbers ftpapi_commands ftpapi_text)
  tv_fuzz_target(${target} SOURCES ${CMAKE_SOURCE_DIR}/libs/ftpapi/fuzz/${target}.cpp LIBS tvftpapi tvplatform)
  target_include_directories(fuzz_${target} PRIVATE ${CMAKE_SOURCE_DIR}/libs/ftpapi)
endforeach()
