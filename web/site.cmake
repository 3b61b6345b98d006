# The web site in build/web/site/: the module (brindlemoor.js and .wasm), a data file with the fonts
# cut down to the characters the game draws, the page and its files with their content's hash in
# their names, a .gz beside each, and the bundled feeds. web/make_site.mjs puts it together.
set(BM_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(BM_BUILT_DIR ${PROJECT_BINARY_DIR}/site-parts)
set(BM_FONT_DIR /usr/share/fonts/truetype/dejavu CACHE PATH "Where fonts-dejavu-core put the fonts")
set(BM_WEB_ICONS_DIR "" CACHE PATH "The site's icons as the desktop build's bm_make_icons --web drew them")
foreach(_font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  if(NOT EXISTS ${BM_FONT_DIR}/${_font})
    message(FATAL_ERROR "web build: ${BM_FONT_DIR}/${_font} is missing (run scripts/setup)")
  endif()
endforeach()
# Debian's fonttools lives beside Debian's python, whichever python3 comes first on the path.
find_program(BM_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
find_program(BM_NODE node REQUIRED)

add_executable(brindlemoor ${CMAKE_CURRENT_SOURCE_DIR}/web_main.cpp)
target_link_libraries(brindlemoor PRIVATE bm_app bm_web)
set_target_properties(brindlemoor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BM_BUILT_DIR} SUFFIX ".js")
# The page fetches the wasm and the fonts itself, all at once, and hands them to the module.
target_link_options(brindlemoor PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sFORCE_FILESYSTEM=1
  -sFETCH_SUPPORT_INDEXEDDB=0
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','FS','addRunDependency','removeRunDependency','UTF8ToString','stringToUTF8','lengthBytesUTF8']")

set(_glyphs ${PROJECT_SOURCE_DIR}/web/glyphs.txt)
set(_subset ${PROJECT_SOURCE_DIR}/web/subset_font.py)
set(_fonts)
foreach(_font DejaVuSans.ttf DejaVuSans-Bold.ttf)
  add_custom_command(OUTPUT ${BM_BUILT_DIR}/${_font}
    COMMAND ${BM_FONT_PYTHON} ${_subset} ${_glyphs} ${BM_FONT_DIR}/${_font} ${BM_BUILT_DIR}/${_font}
    DEPENDS ${_glyphs} ${_subset} ${BM_FONT_DIR}/${_font}
    COMMENT "Keeping the characters the game draws of ${_font}" VERBATIM)
  list(APPEND _fonts ${BM_BUILT_DIR}/${_font})
endforeach()

set(_icons)
foreach(_icon icon-192.png icon-512.png icon-maskable-512.png apple-touch-icon.png screenshot-run.png)
  if(NOT EXISTS ${BM_WEB_ICONS_DIR}/${_icon})
    message(FATAL_ERROR "web build: ${BM_WEB_ICONS_DIR}/${_icon} is missing (scripts/web draws it)")
  endif()
  add_custom_command(OUTPUT ${BM_BUILT_DIR}/${_icon}
    COMMAND ${CMAKE_COMMAND} -E copy ${BM_WEB_ICONS_DIR}/${_icon} ${BM_BUILT_DIR}/${_icon}
    DEPENDS ${BM_WEB_ICONS_DIR}/${_icon} VERBATIM)
  list(APPEND _icons ${BM_BUILT_DIR}/${_icon})
endforeach()

file(GLOB _page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/page/*)
set(_make_site ${PROJECT_SOURCE_DIR}/web/make_site.mjs)
file(GLOB_RECURSE _feed_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/feeds/*.json)
add_custom_command(OUTPUT ${BM_SITE_DIR}/index.html ${BM_SITE_DIR}/sw.js
  COMMAND ${BM_NODE} ${_make_site} ${PROJECT_SOURCE_DIR}/web/page ${BM_BUILT_DIR} ${BM_SITE_DIR} ${PROJECT_SOURCE_DIR}/feeds
  DEPENDS ${_make_site} ${_page_files} ${_fonts} ${_icons} ${_feed_files} brindlemoor
  COMMENT "Putting the site together" VERBATIM)

# The feeds the site serves itself.
set(_feeds)
foreach(_file ${_feed_files})
  file(RELATIVE_PATH _rel ${PROJECT_SOURCE_DIR} ${_file})
  add_custom_command(OUTPUT ${BM_SITE_DIR}/${_rel} COMMAND ${CMAKE_COMMAND} -E copy ${_file} ${BM_SITE_DIR}/${_rel}
    DEPENDS ${_file} VERBATIM)
  list(APPEND _feeds ${BM_SITE_DIR}/${_rel})
endforeach()
add_custom_target(site ALL DEPENDS ${BM_SITE_DIR}/index.html ${_feeds})
