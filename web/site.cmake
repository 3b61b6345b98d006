# The web site: the module (brindlemoor.js, .wasm, and .data with the fonts), the page and its
# files, and the bundled feeds, all in build/web/site/.
set(BM_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(BM_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where fonts-dejavu-core put the fonts")
foreach(_font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${BM_FONT_DIR}/${_font})
    message(FATAL_ERROR "web build: ${BM_FONT_DIR}/${_font} is missing (run scripts/setup)")
  endif()
endforeach()

add_executable(brindlemoor ${CMAKE_CURRENT_SOURCE_DIR}/web_main.cpp)
target_link_libraries(brindlemoor PRIVATE bm_app bm_web)
set_target_properties(brindlemoor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BM_SITE_DIR} SUFFIX ".js")
target_link_options(brindlemoor PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sFORCE_FILESYSTEM=1
  -sFETCH_SUPPORT_INDEXEDDB=0
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','addRunDependency','removeRunDependency','UTF8ToString','stringToUTF8','lengthBytesUTF8']"
  # The fonts where the text renderer looks for them on Debian.
  "SHELL:--preload-file ${BM_FONT_DIR}/DejaVuSans.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  "SHELL:--preload-file ${BM_FONT_DIR}/DejaVuSans-Bold.ttf@/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")

# The page's own files and the feeds the site serves itself.
file(GLOB _page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page/*)
file(GLOB_RECURSE _feed_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/feeds/*.json)
set(_site_outputs)
foreach(_file ${_page_files})
  get_filename_component(_name ${_file} NAME)
  add_custom_command(OUTPUT ${BM_SITE_DIR}/${_name} COMMAND ${CMAKE_COMMAND} -E copy ${_file} ${BM_SITE_DIR}/${_name}
    DEPENDS ${_file} VERBATIM)
  list(APPEND _site_outputs ${BM_SITE_DIR}/${_name})
endforeach()
foreach(_file ${_feed_files})
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
  add_custom_command(OUTPUT ${BM_SITE_DIR}/${_rel} COMMAND ${CMAKE_COMMAND} -E copy ${_file} ${BM_SITE_DIR}/${_rel}
    DEPENDS ${_file} VERBATIM)
  list(APPEND _site_outputs ${BM_SITE_DIR}/${_rel})
endforeach()
add_custom_target(site ALL DEPENDS ${_site_outputs} brindlemoor)
