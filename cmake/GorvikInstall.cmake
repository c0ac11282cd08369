# The installation layout that gorvik-host runs from, in the build tree: the executable at its
# root, plug-ins in "Plugins", companion libraries in "System", resources in "System/Resources",
# libraries in "Library", help in "Help". Any CMakeLists may include this file to place its
# plug-in or companion library.
include_guard(GLOBAL)

set(GORVIK_INSTALL_ROOT ${CMAKE_BINARY_DIR}/gorvik CACHE INTERNAL "Installation root of gorvik-host")
foreach(folder Plugins System System/Resources Library Help)
  file(MAKE_DIRECTORY ${GORVIK_INSTALL_ROOT}/${folder})
endforeach()

# `cmake --install` lays out the same tree under the prefix. It is relocatable: every binary finds
# the platform's shared libraries (in "Library") through a run path relative to itself, and
# gorvik-host takes the folder it lies in as its installation root.
set(GORVIK_LIBRARY_RUNPATH "$ORIGIN/../Library")
# The install builds what it lays out first (the target gorvik_installation, as scripts/run does):
# a build of only some targets, such as the host and the plug-in, would leave a partial tree.
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target gorvik_installation
                  RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR \"The installation's files could not be built: cmake --build ${CMAKE_BINARY_DIR} --target gorvik_installation failed\")
  endif()")
install(DIRECTORY ${GORVIK_INSTALL_ROOT}/Help ${GORVIK_INSTALL_ROOT}/Library DESTINATION .)
install(DIRECTORY ${GORVIK_INSTALL_ROOT}/System/Resources DESTINATION System)

# gorvik_install_plugin(<target> [DESCRIPTION <file>] [FOLDER <folder>]): builds a plug-in into the
# plug-in folder (or FOLDER, outside the installation: not installed), with its server description
# (document kinds) beside it.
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
  if(P_FOLDER STREQUAL "${GORVIK_INSTALL_ROOT}/Plugins")
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "${GORVIK_LIBRARY_RUNPATH}")
    install(TARGETS ${target} LIBRARY DESTINATION Plugins)
    set_property(GLOBAL APPEND PROPERTY GORVIK_INSTALLED_TARGETS ${target})
    if(P_DESCRIPTION)
      install(FILES ${P_FOLDER}/${name}.server DESTINATION Plugins)
    endif()
  endif()
endfunction()

# gorvik_install_companion(<target>): builds a companion library into the "System" folder.
function(gorvik_install_companion target)
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${GORVIK_INSTALL_ROOT}/System
                        INSTALL_RPATH "${GORVIK_LIBRARY_RUNPATH}")
  install(TARGETS ${target} LIBRARY DESTINATION System)
  set_property(GLOBAL APPEND PROPERTY GORVIK_INSTALLED_TARGETS ${target})
endfunction()

# gorvik_add_installation_target(<target>...): the target gorvik_installation, which builds every
# plug-in and companion library placed above and the given targets: the whole installation layout.
function(gorvik_add_installation_target)
  get_property(installed GLOBAL PROPERTY GORVIK_INSTALLED_TARGETS)
  add_custom_target(gorvik_installation)
  add_dependencies(gorvik_installation ${installed} ${ARGN})
endfunction()
