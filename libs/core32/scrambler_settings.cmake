# Reads the scrambler's settings file into compile definitions of TARGET.
# The values are a file format (stored values must read back in every
# installation) but no constant of the code: they come from the file named by
# TV_SCRAMBLER_SETTINGS.
set(TV_SCRAMBLER_SETTINGS ${CMAKE_CURRENT_LIST_DIR}/settings/scrambler.cfg
    CACHE FILEPATH "Settings file of the common library's scrambler")

function(tv_scrambler_settings target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TV_SCRAMBLER_SETTINGS})
  file(STRINGS ${TV_SCRAMBLER_SETTINGS} lines REGEX "^[a-z_]+ *=")
  foreach(line ${lines})
    string(REGEX MATCH "^([a-z_]+) *= *([^ ]+)" _ "${line}")
    set(value_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endforeach()
  foreach(name key hash_start multiplier modulus)
    if(NOT DEFINED value_${name})
      message(FATAL_ERROR "${TV_SCRAMBLER_SETTINGS}: '${name}' is missing")
    endif()
  endforeach()
  if(NOT value_key MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${TV_SCRAMBLER_SETTINGS}: the key must be 16 bytes in hex")
  endif()
  string(LENGTH "${value_key}" key_length)
  if(NOT key_length EQUAL 32)
    message(FATAL_ERROR "${TV_SCRAMBLER_SETTINGS}: the key must be 16 bytes in hex")
  endif()
  target_compile_definitions(${target} PRIVATE
    TV_SCRAMBLE_KEY_HEX="${value_key}"
    TV_SCRAMBLE_HASH_START=${value_hash_start}u
    TV_SCRAMBLE_MULTIPLIER=${value_multiplier}u
    TV_SCRAMBLE_MODULUS=${value_modulus}u)
endfunction()
