# The page and the window icon, compiled into the executable as the static
# library velmora_assets: npm builds web/ into dist/ (beside host/), then the
# embed_assets tool compresses every file of dist/ with Brotli into a
# generated source. The page's bundle names carry content hashes, so the
# steps meet at a stamp file (the list of dist/'s files) rather than at
# dist/'s file names.
#
# Run with `cmake -P` it writes that stamp: OUTPUT gets the sorted list of
# files under DIST.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
  list(SORT files)
  list(JOIN files "\n" text)
  file(WRITE "${OUTPUT}" "${text}\n")
  return()
endif()

set(VELMORA_PAGE_DIST "" CACHE PATH
    "A page already built elsewhere to embed instead of building web/ with npm")

set(velmora_web_dir ${PROJECT_SOURCE_DIR}/web)
set(velmora_generated_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(velmora_page_stamp ${velmora_generated_dir}/page_files.txt)
set(velmora_window_icon ${CMAKE_CURRENT_SOURCE_DIR}/icons/32x32.rgba)
file(MAKE_DIRECTORY ${velmora_generated_dir})

# The build tool runs on the build machine.
add_executable(embed_assets tools/embed_assets.cpp)
target_link_libraries(embed_assets PRIVATE PkgConfig::BROTLI)
target_compile_options(embed_assets PRIVATE ${VELMORA_WARNINGS})

if(VELMORA_PAGE_DIST)
  if(NOT EXISTS ${VELMORA_PAGE_DIST}/index.html)
    message(FATAL_ERROR "VELMORA_PAGE_DIST (${VELMORA_PAGE_DIST}) holds no index.html: give it "
                        "the directory that the page's build writes (dist/).")
  endif()
  set(velmora_dist_dir ${VELMORA_PAGE_DIST})
  file(GLOB_RECURSE velmora_page_inputs CONFIGURE_DEPENDS ${velmora_dist_dir}/*)
  set(velmora_page_command "")
  set(velmora_page_comment "Listing the page in ${velmora_dist_dir}")
else()
  set(velmora_dist_dir ${PROJECT_SOURCE_DIR}/dist)
  # Stop here rather than halfway through the build when the page cannot be
  # built: without npm's packages, or with a Node.js too old for them.
  find_program(VELMORA_NPM npm)
  set(velmora_missing_page_tools "")
  if(NOT VELMORA_NPM)
    list(APPEND velmora_missing_page_tools npm)
  endif()
  foreach(tool IN ITEMS tsc vite)
    if(NOT EXISTS ${velmora_web_dir}/node_modules/.bin/${tool})
      list(APPEND velmora_missing_page_tools web/node_modules/.bin/${tool})
    endif()
  endforeach()
  if(velmora_missing_page_tools)
    list(JOIN velmora_missing_page_tools ", " velmora_missing_page_tools)
    message(FATAL_ERROR "The page's build tools are missing (${velmora_missing_page_tools}): "
                        "run `npm ci` in web/ (scripts/setup.sh does it), or embed a page built "
                        "elsewhere with -DVELMORA_PAGE_DIST=<directory>.")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VELMORA_RERUN=cmake
                          bash ${PROJECT_SOURCE_DIR}/scripts/check_node.sh
    RESULT_VARIABLE velmora_node_status ERROR_VARIABLE velmora_node_problem)
  if(NOT velmora_node_status EQUAL 0)
    string(REPLACE "\n" " " velmora_node_problem "${velmora_node_problem}")
    message(FATAL_ERROR "${velmora_node_problem}"
                        "Or embed a page built elsewhere with -DVELMORA_PAGE_DIST=<directory>.")
  endif()
  # Every source of the page: the top-level files of web/ and everything
  # under its directories, except the installed packages and the tests,
  # which do not go into the build output.
  file(GLOB velmora_web_entries LIST_DIRECTORIES true ${velmora_web_dir}/*)
  set(velmora_page_inputs "")
  foreach(entry IN LISTS velmora_web_entries)
    get_filename_component(name ${entry} NAME)
    if(name MATCHES "^(node_modules|test|tests|coverage)$")
      continue()
    endif()
    if(IS_DIRECTORY ${entry})
      file(GLOB_RECURSE files CONFIGURE_DEPENDS ${entry}/*)
      list(APPEND velmora_page_inputs ${files})
    else()
      list(APPEND velmora_page_inputs ${entry})
    endif()
  endforeach()
  # Globbed again at every build, so that a new file in web/ or one of its
  # directories is noticed.
  file(GLOB velmora_web_top_level CONFIGURE_DEPENDS LIST_DIRECTORIES true ${velmora_web_dir}/*)
  set(velmora_page_command COMMAND ${VELMORA_NPM} run build)
  set(velmora_page_comment "Building the page with npm")
endif()

add_custom_command(
  OUTPUT ${velmora_page_stamp}
  ${velmora_page_command}
  COMMAND ${CMAKE_COMMAND} -DDIST=${velmora_dist_dir} -DOUTPUT=${velmora_page_stamp}
          -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${velmora_page_inputs} ${CMAKE_CURRENT_LIST_FILE}
  WORKING_DIRECTORY ${velmora_web_dir}
  COMMENT "${velmora_page_comment}"
  VERBATIM)

set(velmora_assets_source ${velmora_generated_dir}/embedded_assets.cpp)
add_custom_command(
  OUTPUT ${velmora_assets_source}
  COMMAND embed_assets ${velmora_dist_dir} ${velmora_window_icon} ${velmora_assets_source}
  DEPENDS embed_assets ${velmora_page_stamp} ${velmora_window_icon}
  COMMENT "Embedding the page and the window icon"
  VERBATIM)

add_library(velmora_assets STATIC ${velmora_assets_source})
target_link_libraries(velmora_assets PUBLIC velmora_app)
