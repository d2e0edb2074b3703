# Support-wizard definitions come from installers' ini files and from the
# registry, which anyone can edit.
tv_fuzz_target(helpdesk_definition SOURCES ${CMAKE_SOURCE_DIR}/libs/helpdesk/fuzz/definition_fuzz.cpp
               LIBS tvhelpdesk tvframework)
tv_fuzz_target(helpdesk_list SOURCES ${CMAKE_SOURCE_DIR}/libs/helpdesk/fuzz/list_fuzz.cpp
               LIBS tvhelpdesk tvframework)
target_include_directories(fuzz_helpdesk_list PRIVATE ${CMAKE_SOURCE_DIR}/libs/helpdesk)
target_include_directories(fuzz_helpdesk_definition PRIVATE ${CMAKE_SOURCE_DIR}/libs/helpdesk)
# The machine's facts (/proc texts, dpkg-query's output) and the removal of
# secrets from the support report's copies of profile files.
tv_fuzz_target(helpdesk_hostinfo SOURCES ${CMAKE_SOURCE_DIR}/libs/helpdesk/fuzz/hostinfo_fuzz.cpp
               ${CMAKE_SOURCE_DIR}/libs/helpdesk/tests/redact.cpp LIBS tvhelpdesk tvframework)
target_include_directories(fuzz_helpdesk_hostinfo PRIVATE ${CMAKE_SOURCE_DIR}/libs/helpdesk)
