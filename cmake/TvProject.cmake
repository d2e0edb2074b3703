# Shared build rules of the suite.

# Sanitizers in Debug: tests run there, so memory faults and undefined
# behaviour fail a test instead of passing quietly. Fuzz builds bring their own.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT TV_FUZZ)
  set(TV_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${TV_SANITIZE_FLAGS})
  add_link_options(${TV_SANITIZE_FLAGS})
  # A program built without the sanitizers (Python, a plain C host) loads
  # the suite's sanitized libraries only with this runtime loaded first.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE TV_SANITIZER_RUNTIME
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

# Fuzz builds stop at the first undefined behaviour too: a report that only
# scrolls past in a log finds nothing.
if(TV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  # tools/fuzz --coverage: counters for the report of what each target reaches.
  if(TV_FUZZ_COVERAGE)
    add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
    add_link_options(-fprofile-instr-generate)
  endif()
endif()

# Every shared library of the suite may be loaded late by any program (dlopen
# from a script or a plugin host), where glibc has only a small surplus of
# static TLS: no library keeps initial-exec thread-local data, so all of it
# uses the general-dynamic model (-fPIC's default). tv_tls_descriptors()
# gives a library whose thread-local data sits on a hot path the descriptor
# dialect, where an access is one short call once the block exists.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mtls-dialect=gnu2 TV_HAVE_TLS_DESCRIPTORS)
function(tv_tls_descriptors target)
  if(TV_HAVE_TLS_DESCRIPTORS)
    target_compile_options(${target} PRIVATE -mtls-dialect=gnu2)
  endif()
endfunction()

find_program(CCACHE_PROGRAM ccache)
# ccache's direct mode would reuse an object built while a header tested by
# __has_include was missing; the preprocessor mode sees the difference.
# Paths are hashed relative to the checkout, so a second clone or work tree
# (CI's fresh clone among them) reuses what the first one compiled.
if(CCACHE_PROGRAM)
  set(TV_CCACHE_ENV CCACHE_NODIRECT=1 CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=1)
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${TV_CCACHE_ENV} ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${TV_CCACHE_ENV} ${CCACHE_PROGRAM})
endif()

# Warnings as errors on the project's own code.
# GCC 12 reports impossible overlaps inside std::string at -O3 (its
# -Wrestrict false positive), so that one warning stays off there.
function(tv_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # The framework's classes hide their base's Create on purpose, in the shape
  # its callers are written against.
  target_compile_options(${target} PRIVATE -Wno-overloaded-virtual)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# tv_loadable(NAME): a shared library of the suite, which any program may
# load (tests/libraryload checks every one).
function(tv_loadable name)
  set_property(GLOBAL APPEND PROPERTY TV_SHARED_LIBRARIES ${name})
endfunction()

# tv_library(NAME SHARED|STATIC SOURCES ... [LIBS ...])
# A library of the suite. Shared libraries get the file name the loaders
# expect (libNAME.so) and export only what is marked for export.
function(tv_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${ARG_SOURCES})
  tv_warnings(${name})
  # Libraries the tests build as samples and doubles (sources under a
  # tests folder) are not the suite's.
  set(fixture OFF)
  foreach(source ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_SOURCES})
    if(source MATCHES "(^|/)tests(/|$)")
      set(fixture ON)
    endif()
  endforeach()
  if(kind STREQUAL "SHARED" AND NOT fixture)
    tv_loadable(${name})
  endif()
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# tv_program(NAME SOURCES ... [LIBS ...])
function(tv_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tv_warnings(${name})
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  if(ARG_LIBS)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  endif()
  # The libraries a program links start before main, as on Windows.
  tv_program_start(${name})
endfunction()

# tv_gtest(NAME SOURCES ... [LIBS ...])
# One test executable per library or program. Each test runs in its own
# process inside a fresh sandbox (drives, registry, runtime folder), so tests
# never touch the developer's own settings and never see each other.
# Without TV_TESTS the executable is still declared (folders add sources,
# definitions and dependencies to it) but is left out of the default target.
function(tv_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TV_TESTS)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tvtestmain ${ARG_LIBS} GTest::gmock GTest::gtest)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  tv_warnings(${name})
  target_link_libraries(${name} PRIVATE tvtestmain ${ARG_LIBS} GTest::gmock GTest::gtest)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${TV_OUTPUT_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/TvResources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/TvVersion.cmake)
