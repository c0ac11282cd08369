# Include roots by layer. Every layer is a target whose headers are reached through a root of its own
# in the build tree, holding one link per include prefix to the layer's folder:
#
#   gorvik_include_root(<target> <PUBLIC|INTERFACE> <prefix> <folder> [<prefix> <folder> ...])
#
# makes #include "<prefix>/<file>" find <folder>/<file> for the target and for whatever links it,
# and for nothing else. A layer that includes a header of a layer it does not link fails to compile.
include_guard(GLOBAL)

function(gorvik_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "gorvik_include_root(${target}): give pairs of prefix and folder")
  endif()
  # Links of an earlier configuration go first: a prefix given up must not resolve in a build
  # folder that had it.
  file(GLOB_RECURSE earlier LIST_DIRECTORIES true ${root}/*)
  foreach(entry ${earlier})
    if(IS_SYMLINK ${entry})
      file(REMOVE ${entry})
    endif()
  endforeach()
  while(pairs)
    list(POP_FRONT pairs prefix folder)
    get_filename_component(folder ${folder} ABSOLUTE)
    if(NOT IS_DIRECTORY ${folder})
      message(FATAL_ERROR "gorvik_include_root(${target}): ${folder} is not a folder")
    endif()
    get_filename_component(parent ${root}/${prefix} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${folder} ${root}/${prefix} SYMBOLIC)
  endwhile()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The standard library headers that nearly every unit of the layers includes, precompiled once for
# all of them: parsing them again took about a sixth of each unit's build time. Only the standard
# library's headers: no layer's own header is forced into every unit, so a layer still reaches only
# the headers of the layers it links.
add_library(gorvik_layer_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/LayerPch.cpp)
target_precompile_headers(gorvik_layer_pch PRIVATE
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <deque> <filesystem> <fstream> <functional>
  <map> <memory> <mutex> <optional> <sstream> <string> <string_view> <unordered_map> <vector>)

#   gorvik_layer_pch(<target> ...)
#
# makes the targets' units use the shared header. They must be compiled as it is (position-
# independent, the build's optimisation, no options of their own that define macros), or the
# compiler skips it with a warning.
function(gorvik_layer_pch)
  foreach(target ${ARGN})
    target_precompile_headers(${target} REUSE_FROM gorvik_layer_pch)
  endforeach()
endfunction()
