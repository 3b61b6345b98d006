# One place for the flags every target of ours gets.
add_library(bm_flags INTERFACE)
target_compile_options(bm_flags INTERFACE -Wall -Wextra -Wpedantic -ffp-contract=off)
if(BM_WERROR)
  target_compile_options(bm_flags INTERFACE -Werror)
endif()
if(BM_BUILD_FUZZ)
  # Everything the fuzz targets link is instrumented for coverage and checked by the sanitizers.
  target_compile_options(bm_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(bm_flags INTERFACE -fsanitize=address,undefined)
endif()
if(BM_SANITIZE)
  target_compile_options(bm_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(bm_flags INTERFACE -fsanitize=address,undefined)
endif()

# Adds a library made of every source in the calling folder.
function(bm_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  bm_library(${name} "${_sources}" ${ARG_DEPS})
endfunction()

# Adds a game folder's sources to bm_game. A source in the folder that its list leaves out stops
# the configure, rather than failing later as a missing symbol.
function(bm_game_sources)
  file(GLOB _present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(_source IN LISTS _present)
    if(NOT _source IN_LIST ARGN)
      file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
      message(FATAL_ERROR "${_folder}/${_source} is not listed in ${_folder}/CMakeLists.txt")
    endif()
  endforeach()
  target_sources(bm_game PRIVATE ${ARGN})
endfunction()

# A static library of the given sources (an interface library while a folder is still empty).
function(bm_library name sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC bm_flags ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE bm_flags ${ARGN})
  endif()
endfunction()
# GCC 12 at -O3 reports overlapping copies inside std::string's own inlined code (a known false
# positive of -Wrestrict, GCC bug 105329); that check is off for those compilers.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(bm_flags INTERFACE -Wno-restrict)
endif()
if(EMSCRIPTEN)
  # CLI11's and toml++'s errors are exceptions; without this the module aborts on the first.
  target_compile_options(bm_flags INTERFACE -fexceptions)
  target_link_options(bm_flags INTERFACE -fexceptions)
endif()
