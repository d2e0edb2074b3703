# Resources compiled into a module (see docs/modules.md).
#
# tv_resources(TARGET script.rc [INCLUDES folder ...] [DEFINES NAME[=VALUE] ...])
# compiles the script with tvrc into a C++ source that is built into TARGET
# and declares the resources to the loader, so that FindResource, LoadString,
# GetFileVersionInfo ... find them through the module's handle.

add_subdirectory(${CMAKE_SOURCE_DIR}/platform/kernel/rc ${CMAKE_BINARY_DIR}/tvrc)

# tv_program_start(TARGET): the entry routines of the libraries a program
# links run when the program starts, before main, as on Windows. (A program
# with a resource script gets this from its resources already; without it
# they run at the first module call.)
add_library(tvprogramstart OBJECT ${CMAKE_SOURCE_DIR}/platform/kernel/start/program_start.cpp)
tv_warnings(tvprogramstart)
target_include_directories(tvprogramstart PRIVATE ${CMAKE_SOURCE_DIR}/platform)
target_link_libraries(tvprogramstart PUBLIC tvplatform)

function(tv_program_start target)
  target_link_libraries(${target} PRIVATE tvprogramstart)
endfunction()

function(tv_resources target script)
  cmake_parse_arguments(ARG "" "" "INCLUDES;DEFINES" ${ARGN})
  get_filename_component(abs ${script} ABSOLUTE)
  get_filename_component(stem ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp)
  set(flags)
  foreach(dir ${ARG_INCLUDES})
    get_filename_component(absdir ${dir} ABSOLUTE)
    list(APPEND flags -I ${absdir})
  endforeach()
  foreach(def ${ARG_DEFINES})
    list(APPEND flags -D ${def})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND tvrc ${flags} -o ${out} --depfile ${out}.d ${abs}
    DEPENDS tvrc ${abs}
    DEPFILE ${out}.d
    COMMENT "Compiling resources ${script}"
    VERBATIM)
  # The target may live in another folder than this call (a test folder
  # adding resources to its floor's test program): a target of this folder
  # makes the source, the other builds it.
  add_custom_target(${target}_${stem}_rc DEPENDS ${out})
  add_dependencies(${target} ${target}_${stem}_rc)
  target_sources(${target} PRIVATE ${out})
  set_property(TARGET ${target} APPEND PROPERTY TV_RESOURCE_SCRIPTS ${abs})
endfunction()
