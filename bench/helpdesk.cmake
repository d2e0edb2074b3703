# Saving and loading a 50-page support-wizard definition through the
# registry store and an ini file.
tv_benchmark(helpdesk_store SOURCES ${CMAKE_SOURCE_DIR}/libs/helpdesk/bench/helpdesk_store_bench.cpp
             LIBS tvhelpdesk tvframework)
tv_program_start(bench_helpdesk_store)
# Starting a wizard: the machine's fifteen facts, a slow name service, and
# the processor time of an installer wait.
tv_benchmark(helpdesk_start SOURCES ${CMAKE_SOURCE_DIR}/libs/helpdesk/bench/helpdesk_start_bench.cpp
             LIBS tvhelpdesk tvframework)
tv_program_start(bench_helpdesk_start)
