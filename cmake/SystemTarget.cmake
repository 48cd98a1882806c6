# The system's own code: no exceptions, no RTTI, warnings on. Allocation
# failures are null results, so the compiler may not assume new never fails.
function(system_code target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fcheck-new -Wall -Wextra)
endfunction()

# The standard headers most sources include. Under clang, parsing them is
# about half the compile time of a library source, so there the targets of
# many sources parse them once, as a precompiled header (included first in
# every source of the target; a source still includes what it uses). GCC
# loads a precompiled header of these whole into every source, which costs
# about as much as it saves: it is off there by default.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(pch_default ON)
else()
  set(pch_default OFF)
endif()
option(GAME_PRECOMPILED_HEADERS "Precompile the common standard headers of the large targets" ${pch_default})
set(GAME_COMMON_HEADERS <algorithm> <array> <atomic> <bit> <cfloat> <cmath> <cstddef> <cstdint> <cstdio>
    <cstdlib> <cstring> <memory> <mutex> <new> <string> <type_traits> <utility> <vector>)

# precompiled_headers(target [extra headers...])
function(precompiled_headers target)
  if(GAME_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${GAME_COMMON_HEADERS} ${ARGN})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      # Without the headers' times in it, a header compiled once stays valid
      # after a fresh configure rewrites the header list, or when the
      # compiler cache hands it back.
      target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
  endif()
endfunction()

# An include folder in the build tree that holds only the given folders and
# files of BASE (default: the source root), under the paths the code
# includes them by ("Engine/GEEngineMgr.h"): a layer sees its own headers
# and those of the layers it links, never the headers of a layer above it.
# Sets <name>_ROOT.
function(include_root name)
  cmake_parse_arguments(R "" "BASE" "ENTRIES" ${ARGN})
  if(NOT R_BASE)
    set(R_BASE ${CMAKE_SOURCE_DIR})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  foreach(entry ${R_ENTRIES})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${R_BASE}/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  set(${name}_ROOT ${root} PARENT_SCOPE)
endfunction()

# A layer library made of every source below the given folders (EXCLUDE:
# folders and files left to another target), seeing the headers of HEADERS and of the
# layers it LINKS. A layer without a source is a mistake in the build.
#
# Every layer also gets <name>_linkcheck, an executable that links the whole
# archive against the layers below only: a call into a higher layer fails
# there, where a plain static link would pick it up later or never.
function(layer_library name)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;LINKS;HEADERS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(dir ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${dir}(/|$)")
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "layer ${name}: no source below ${L_DIRS}")
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  if(L_HEADERS)
    include_root(${name} ENTRIES ${L_HEADERS})
    target_include_directories(${name} PUBLIC ${${name}_ROOT})
  endif()
  system_code(${name})
  precompiled_headers(${name})

  add_executable(${name}_linkcheck ${CMAKE_SOURCE_DIR}/cmake/linkcheck.cpp)
  target_link_libraries(${name}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>" ${L_LINKS})
endfunction()

# The game code whole, with every layer below it: the game's classes make
# themselves known to the engine from static constructors, which a plain
# static link would leave out.
function(whole_game_target name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,gamelogic>" pthread)
endfunction()

# Unity build of a target: its sources compiled in batches of at most SIZE,
# in units the build writes itself. A unit includes its sources by paths
# relative to the unit, so two checkouts of the tree write identical units
# and the compiler cache serves one from the other (CMake's own unity units
# include absolute paths, which no other checkout shares). A batch closes
# at a folder change once it holds MIN_FILL sources, so a new source moves
# the batches of its own run of folders only; MIN_FILL 1 keeps folders
# apart, and then file-scope names need only differ among the sources of a
# folder. Generated sources are compiled apart.
function(unity_units target size min_fill)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unit_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${unit_dir})
  set(units)
  set(members)
  set(content "")
  set(folder "")
  set(count 0)
  set(index 0)
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_source_file_property(generated ${source} GENERATED)
    if(generated)
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${source})
      set(source ${source_dir}/${source})
    endif()
    get_filename_component(dir ${source} DIRECTORY)
    if(count GREATER 0 AND (count EQUAL size OR (NOT dir STREQUAL folder AND NOT count LESS min_fill)))
      _unity_unit_write()
    endif()
    file(RELATIVE_PATH included ${unit_dir} ${source})
    string(APPEND content "#include \"${included}\"\n")
    list(APPEND members ${source})
    math(EXPR count "${count} + 1")
    set(folder ${dir})
  endforeach()
  if(count GREATER 0)
    _unity_unit_write()
  endif()
  # Units of an earlier configure that no longer exist would only confuse.
  file(GLOB written ${unit_dir}/*.cpp)
  foreach(old ${written})
    if(NOT old IN_LIST units)
      file(REMOVE ${old})
    endif()
  endforeach()
  if(members)
    set_source_files_properties(${members} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  target_sources(${target} PRIVATE ${units})
endfunction()

# Writes the batch gathered so far as the next unit (a file left as it was
# when its text is unchanged, so nothing recompiles) and starts a new batch.
macro(_unity_unit_write)
  math(EXPR index "${index} + 1")
  set(unit ${unit_dir}/${target}_${index}.cpp)
  file(CONFIGURE OUTPUT ${unit} CONTENT "/* written by the build: ${target}, batch ${index} */\n${content}")
  list(APPEND units ${unit})
  set(content "")
  set(count 0)
endmacro()
