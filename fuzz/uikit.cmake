# The readers of tvuikit (libs/uikit/fuzz): menu item records, tool-bar
# button records, button images from .bmp files and the links menu's
# stored place.
foreach(name menu_record button_record bmpfile zephlo_path)
  tv_fuzz_target(uikit_${name} SOURCES ${CMAKE_SOURCE_DIR}/libs/uikit/fuzz/${name}_fuzz.cpp LIBS tvuikit)
endforeach()
