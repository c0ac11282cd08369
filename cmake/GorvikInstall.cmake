# The installation layout that gorvik-host runs from, in the build tree: the executable at its
# root, plug-ins in "Plugins", companion libraries in "System", resources in "System/Resources",
# libraries in "Library", help in "Help". Any CMakeLists may include this file to place its
# plug-in or companion library.
include_guard(GLOBAL)

set(GORVIK_INSTALL_ROOT ${CMAKE_BINARY_DIR}/gorvik CACHE INTERNAL "Installation root of gorvik-host")
foreach(folder Plugins System System/Resources Library Help)
  file(MAKE_DIRECTORY ${GORVIK_INSTALL_ROOT}/${folder})
endforeach()

# gorvik_install_plugin(<target> [DESCRIPTION <file>] [FOLDER <folder>]): builds a plug-in into the
# plug-in folder (or FOLDER), with its server description (document kinds) beside it.
function(gorvik_install_plugin target)
  cmake_parse_arguments(P "" "DESCRIPTION;FOLDER" "" ${ARGN})
  if(NOT P_FOLDER)
    set(P_FOLDER ${GORVIK_INSTALL_ROOT}/Plugins)
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${P_FOLDER})
  if(P_DESCRIPTION)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
      set(name ${target})
    endif()
    configure_file(${P_DESCRIPTION} ${P_FOLDER}/${name}.server COPYONLY)
  endif()
endfunction()

# gorvik_install_companion(<target>): builds a companion library into the "System" folder.
function(gorvik_install_companion target)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${GORVIK_INSTALL_ROOT}/System)
endfunction()
