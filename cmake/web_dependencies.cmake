# The browser build's dependencies: Debian's header-only packages, seen through a folder of links
# made here, because -I/usr/include would put the host's C library in front of Emscripten's.
# The targets carry the names the desktop build gets from find_package, so src/ links the same way.
set(BM_WEB_INCLUDE_DIR ${PROJECT_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${BM_WEB_INCLUDE_DIR})
set(BM_SYSTEM_INCLUDE_DIR /usr/include CACHE PATH "Where the Debian header-only packages are installed")
foreach(_dir glm nlohmann toml++ CLI spdlog fmt stb)
  if(NOT EXISTS ${BM_SYSTEM_INCLUDE_DIR}/${_dir})
    message(FATAL_ERROR "web build: ${BM_SYSTEM_INCLUDE_DIR}/${_dir} is missing (run scripts/setup)")
  endif()
  file(CREATE_LINK ${BM_SYSTEM_INCLUDE_DIR}/${_dir} ${BM_WEB_INCLUDE_DIR}/${_dir} SYMBOLIC)
endforeach()

function(bm_web_header_target name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE ${BM_WEB_INCLUDE_DIR})
  if(ARGN)
    target_compile_definitions(${name} INTERFACE ${ARGN})
  endif()
endfunction()
bm_web_header_target(glm::glm)
bm_web_header_target(nlohmann_json::nlohmann_json)
# Debian's spdlog is built against an outside fmt; header-only here.
bm_web_header_target(spdlog::spdlog SPDLOG_COMPILED_LIB FMT_HEADER_ONLY)
bm_web_header_target(PkgConfig::TOMLPP)
bm_web_header_target(CLI11::CLI11)
# stb_truetype for the texts, as the desktop build finds it.
set(STB_INCLUDE_DIR ${BM_WEB_INCLUDE_DIR}/stb)
# One thread in the page: no pthreads (they would need cross-origin isolation headers).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
# Emscripten's linker runs node scripts that need Debian's node modules (acorn), which this node
# does not search by itself.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
