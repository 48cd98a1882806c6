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
#
# DISTINCT_NAMES (with MIN_FILL 1): sources of one folder that define the
# same file-scope name (a constant, a helper, a type, a macro, read from
# the declarations that start a line) go to different batches, and a source
# with a using-directive at file scope is compiled alone. A clash the scan
# misses shows as a redefinition when the unit compiles.
function(unity_units target size min_fill)
  cmake_parse_arguments(U "DISTINCT_NAMES" "" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(unit_dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${target})
  file(MAKE_DIRECTORY ${unit_dir})
  set(units)
  set(members)
  set(folder "")
  set(index 0)
  set(open 0)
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
    set(names)
    set(alone FALSE)
    if(U_DISTINCT_NAMES)
      _unity_file_scope_names(${source} names alone)
    endif()
    # The batch that takes the source: the first open one with room and no
    # shared name, else a new one (the open ones are written first when the
    # source starts another folder).
    set(continues FALSE)
    if(open GREATER 0 AND NOT alone)
      if(dir STREQUAL folder OR _ub_count_${open} LESS min_fill)
        set(continues TRUE)
      endif()
    endif()
    set(chosen 0)
    if(continues)
      foreach(b RANGE 1 ${open})
        if(_ub_alone_${b} OR NOT _ub_count_${b} LESS size)
          continue()
        endif()
        set(clash FALSE)
        foreach(name ${names})
          if(name IN_LIST _ub_names_${b})
            set(clash TRUE)
            break()
          endif()
        endforeach()
        if(NOT clash)
          set(chosen ${b})
          break()
        endif()
      endforeach()
    endif()
    if(chosen EQUAL 0)
      if(NOT continues)
        _unity_units_flush()
      endif()
      math(EXPR open "${open} + 1")
      set(chosen ${open})
      set(_ub_content_${chosen} "")
      set(_ub_names_${chosen})
      set(_ub_count_${chosen} 0)
      set(_ub_alone_${chosen} ${alone})
    endif()
    file(RELATIVE_PATH included ${unit_dir} ${source})
    string(APPEND _ub_content_${chosen} "#include \"${included}\"\n")
    list(APPEND _ub_names_${chosen} ${names})
    math(EXPR _ub_count_${chosen} "${_ub_count_${chosen}} + 1")
    list(APPEND members ${source})
    set(folder ${dir})
    # Without distinct names a full batch closes at once, as before.
    if(NOT U_DISTINCT_NAMES AND _ub_count_${chosen} EQUAL size)
      _unity_units_flush()
    endif()
  endforeach()
  _unity_units_flush()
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

# Writes the open batches, in order, as the next units (a file left as it
# was when its text is unchanged, so nothing recompiles).
macro(_unity_units_flush)
  if(open GREATER 0)
    foreach(b RANGE 1 ${open})
      math(EXPR index "${index} + 1")
      set(unit ${unit_dir}/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "/* written by the build: ${target}, batch ${index} */\n${_ub_content_${b}}")
      list(APPEND units ${unit})
    endforeach()
  endif()
  set(open 0)
endmacro()

# The names a source declares at file scope, read from the lines that start
# with a declaration (constants, variables, functions that are not members,
# types, aliases, macros); ALONE is set for a source with a using-directive.
function(_unity_file_scope_names source out_names out_alone)
  # Marks stand for the characters a list would split or group on.
  file(READ ${source} text)
  string(REPLACE "\\" "<B>" text "${text}")
  string(REPLACE ";" "<S>" text "${text}")
  string(REPLACE "[" "<L>" text "${text}")
  string(REPLACE "]" "<R>" text "${text}")
  string(REGEX MATCHALL "(^|\n)[A-Za-z_#][^\n]*" lines "${text}")
  set(names)
  set(alone FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^template <[^>]*> (.+)$")
      set(line "${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "^using namespace ")
      set(alone TRUE)
    elseif(line MATCHES "^#define ([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^using ([A-Za-z_][A-Za-z0-9_]*) *=")
      list(APPEND names ${CMAKE_MATCH_1})
    elseif(line MATCHES "^(struct|class|union|enum class|enum) ([A-Za-z_][A-Za-z0-9_]*)")
      set(type_name ${CMAKE_MATCH_2})
      if(NOT line MATCHES "<S>$")
        list(APPEND names ${type_name})
      endif()
    elseif(line MATCHES "^(#|namespace|using|template|return|extern|typedef|public|private|protected|case|default)")
    else()
      # The declarator's head: up to the first '=', '{', '(' or '['; a
      # qualified last name is a member or another namespace's entity.
      string(REGEX REPLACE "(=|\\{|\\(|<L>).*$" "" head "${line}")
      if(NOT head MATCHES "(::|operator)[ ~A-Za-z0-9_]*$" AND head MATCHES "([A-Za-z_][A-Za-z0-9_]*) *$")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endif()
  endforeach()
  if(names)
    list(REMOVE_DUPLICATES names)
  endif()
  set(${out_names} ${names} PARENT_SCOPE)
  set(${out_alone} ${alone} PARENT_SCOPE)
endfunction()
