# Resources built into a module: named files become RT_RCDATA resources (the bytes as they are) or
# RT_BITMAP resources (a .bmp file without its 14-byte file header), which FindResource finds by the
# module's handle once the module is loaded.
#
#   gorvik_embed_resources(<target>
#       [RCDATA <name> <file> ...]     each file under the given resource name (a file may be the
#                                      output of a custom command of the same folder)
#       [BITMAP <name> <file> ...]
#       [DIRECTORY <folder> ...])      every file of the folder: *.bmp as RT_BITMAP, the rest as
#                                      RT_RCDATA, named by the file name without extension in upper case
#
# The files are read when the target is built, so a changed file rebuilds it. Resources given to a
# static library go into every module the library is linked into.
#
# Run as a script (cmake -P) with GORVIK_RESOURCE_MANIFEST and GORVIK_RESOURCE_OUTPUT set, this file
# writes the source that holds the resources.

set(GORVIK_RESOURCES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(_gorvik_resource_name_check name)
  if(NOT name MATCHES "^[A-Za-z0-9_.#-]+$")
    message(FATAL_ERROR "gorvik_embed_resources: resource name \"${name}\" may hold only letters, digits, '_', '.', '#' and '-'")
  endif()
endfunction()

function(gorvik_embed_resources target)
  set(entries "")
  set(files "")
  set(mode "")
  set(pending_name "")
  foreach(arg IN LISTS ARGN)
    if(arg STREQUAL "RCDATA" OR arg STREQUAL "BITMAP" OR arg STREQUAL "DIRECTORY")
      if(NOT pending_name STREQUAL "")
        message(FATAL_ERROR "gorvik_embed_resources: resource ${pending_name} has no file")
      endif()
      set(mode ${arg})
      continue()
    endif()
    if(mode STREQUAL "")
      message(FATAL_ERROR "gorvik_embed_resources: ${arg} comes before RCDATA, BITMAP or DIRECTORY")
    endif()
    if(mode STREQUAL "DIRECTORY")
      get_filename_component(folder ${arg} ABSOLUTE)
      file(GLOB found LIST_DIRECTORIES false CONFIGURE_DEPENDS ${folder}/*)
      list(SORT found)
      foreach(path IN LISTS found)
        get_filename_component(stem ${path} NAME_WLE)
        get_filename_component(extension ${path} LAST_EXT)
        string(TOUPPER "${stem}" name)
        string(TOLOWER "${extension}" extension)
        _gorvik_resource_name_check("${name}")
        if(extension STREQUAL ".bmp")
          list(APPEND entries "2|${name}|${path}")
        else()
          list(APPEND entries "10|${name}|${path}")
        endif()
        list(APPEND files ${path})
      endforeach()
    elseif(pending_name STREQUAL "")
      _gorvik_resource_name_check("${arg}")
      set(pending_name ${arg})
    else()
      get_filename_component(path ${arg} ABSOLUTE)
      # A file that a custom command of this folder makes exists only once the build runs.
      get_source_file_property(generated ${path} GENERATED)
      if(NOT EXISTS ${path} AND NOT generated)
        message(FATAL_ERROR "gorvik_embed_resources: ${path} does not exist")
      endif()
      if(mode STREQUAL "BITMAP")
        list(APPEND entries "2|${pending_name}|${path}")
      else()
        list(APPEND entries "10|${pending_name}|${path}")
      endif()
      list(APPEND files ${path})
      set(pending_name "")
    endif()
  endforeach()
  if(NOT pending_name STREQUAL "")
    message(FATAL_ERROR "gorvik_embed_resources: resource ${pending_name} has no file")
  endif()

  string(MAKE_C_IDENTIFIER ${target} id)
  set(manifest ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.manifest)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  string(REPLACE ";" "\n" manifest_text "${entries}")
  file(CONFIGURE OUTPUT ${manifest} CONTENT "${id}\n${manifest_text}\n" @ONLY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGORVIK_RESOURCE_MANIFEST=${manifest} -DGORVIK_RESOURCE_OUTPUT=${output}
            -P ${GORVIK_RESOURCES_SCRIPT}
    DEPENDS ${files} ${manifest} ${GORVIK_RESOURCES_SCRIPT}
    COMMENT "Resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Nothing refers to the resources by name: make every module linking the library take them.
    target_link_options(${target} INTERFACE "LINKER:--undefined=gorvik_resources_anchor_${id}")
  endif()
endfunction()

# ---- Script mode: write the source -------------------------------------------------------------

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED GORVIK_RESOURCE_OUTPUT)
  file(STRINGS ${GORVIK_RESOURCE_MANIFEST} lines)
  list(POP_FRONT lines id)
  set(data "")
  set(table "")
  set(index 0)
  foreach(line IN LISTS lines)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 type)
    list(GET fields 1 name)
    list(GET fields 2 path)
    file(READ ${path} hex HEX)
    if(type STREQUAL "2")
      string(SUBSTRING "${hex}" 0 4 magic)
      string(LENGTH "${hex}" length)
      if(NOT magic STREQUAL "424d" OR length LESS 28)
        message(FATAL_ERROR "${path}: not a bitmap file")
      endif()
      string(SUBSTRING "${hex}" 28 -1 hex)
    endif()
    string(LENGTH "${hex}" length)
    math(EXPR size "${length} / 2")
    if(size EQUAL 0)
      set(bytes "0")
    else()
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    endif()
    string(APPEND data "const unsigned char kData${index}[] = {${bytes}};\n")
    string(APPEND table "    {${type}, \"${name}\", kData${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  if(index EQUAL 0)
    set(table "    {0, \"\", nullptr, 0},\n")
  endif()
  set(source "// Generated by cmake/GorvikResources.cmake: the resources built into this module.\n")
  string(APPEND source "#include \"os/resources/Resources.h\"\n\nnamespace {\n\n${data}\n")
  string(APPEND source "const os::TResourceEntry kEntries[] = {\n${table}};\n\n")
  string(APPEND source "const os::TResourceTable kTable{kEntries, ${index}};\n")
  # Registered before the module's other start-up code, which may already read its resources.
  string(APPEND source "const os::TImageResources kRegistration __attribute__((init_priority(101)))(kTable);\n\n")
  string(APPEND source "} // namespace\n\n")
  string(APPEND source "extern \"C\" const int gorvik_resources_anchor_${id} = 1;\n")
  file(WRITE ${GORVIK_RESOURCE_OUTPUT} "${source}")
endif()
