# The system's own code: no exceptions, no RTTI, warnings on. Allocation
# failures are null results, so the compiler may not assume new never fails.
function(system_code target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fcheck-new -Wall -Wextra)
endfunction()

# A layer library made of every source below the given folders.
function(layer_library name)
  cmake_parse_arguments(L "" "" "DIRS;LINKS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX ".*/host_main\\.cpp$")
  if(NOT sources)
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${L_LINKS})
  system_code(${name})
endfunction()

# Every layer in one link group: the layers call each other through
# registries and hooks, so the static archives are rescanned.
function(all_layers_target name)
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE
    "$<LINK_GROUP:RESCAN,gamelogic,soundengine,engine,baseutils,platform>" pthread)
endfunction()
