# RETR and STOR of 256 MB through the FTP library against vsftpd, beside a
# plain socket copy; ratio and CPU time printed.
tv_benchmark(ftpapi
  SOURCES ${CMAKE_SOURCE_DIR}/libs/ftpapi/bench/transfer_bench.cpp ${CMAKE_SOURCE_DIR}/libs/ftpapi/bench/host.cpp
  LIBS tvftpapi tvplatform)
target_include_directories(bench_ftpapi PRIVATE ${CMAKE_SOURCE_DIR}/platform)
tv_program_start(bench_ftpapi)
