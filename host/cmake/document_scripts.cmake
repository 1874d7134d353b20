# The command channel's document scripts are plain .js files in
# src/app/document_scripts/. This file compiles them into the core as a
# generated C++ source, regenerated whenever one of them changes.
#
# Included from host/CMakeLists.txt it sets up the generation; run with
# `cmake -P` it is the generator itself, writing OUTPUT from SCRIPTS.

set(VELMORA_DOCUMENT_SCRIPT_NAMES transport post metadata init)

if(CMAKE_SCRIPT_MODE_FILE)
  set(text "// Generated from the document scripts by document_scripts.cmake; do not edit.\n")
  string(APPEND text "#include \"app/document_script_sources.hpp\"\n\nnamespace velmora::app {\n")
  string(APPEND text "namespace {\n\n")
  set(names "")
  foreach(script IN LISTS SCRIPTS)
    get_filename_component(name "${script}" NAME_WE)
    file(READ "${script}" hex HEX)
    # Every byte as a \x escape, 32 to a line; an escape followed by another
    # escape can never swallow the next character.
    string(LENGTH "${hex}" hex_length)
    set(lines "")
    set(offset 0)
    while(offset LESS hex_length)
      string(SUBSTRING "${hex}" ${offset} 64 chunk)
      string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" chunk "${chunk}")
      string(APPEND lines "\n    \"${chunk}\"")
      math(EXPR offset "${offset} + 64")
    endwhile()
    if(lines STREQUAL "")
      set(lines "\n    \"\"")
    endif()
    string(APPEND text "constexpr char ${name}_js[] =${lines};\n\n")
    list(APPEND names "${name}")
  endforeach()
  string(APPEND text "}  // namespace\n\n")
  string(APPEND text "std::array<std::string_view, 4> document_script_sources() {\n  return {")
  set(separator "")
  foreach(name IN LISTS names)
    string(APPEND text "${separator}std::string_view(${name}_js, sizeof ${name}_js - 1)")
    set(separator ",\n          ")
  endforeach()
  string(APPEND text "};\n}\n\n}  // namespace velmora::app\n")
  file(WRITE "${OUTPUT}" "${text}")
  return()
endif()

set(velmora_document_scripts_dir ${CMAKE_CURRENT_SOURCE_DIR}/src/app/document_scripts)
# Globbed so that the build notices when the files appear or go away.
file(GLOB velmora_present_document_scripts CONFIGURE_DEPENDS ${velmora_document_scripts_dir}/*.js)
set(velmora_document_scripts "")
set(velmora_missing_document_scripts "")
foreach(name IN LISTS VELMORA_DOCUMENT_SCRIPT_NAMES)
  set(script ${velmora_document_scripts_dir}/${name}.js)
  list(APPEND velmora_document_scripts ${script})
  if(NOT script IN_LIST velmora_present_document_scripts)
    list(APPEND velmora_missing_document_scripts ${name}.js)
  endif()
endforeach()

if(velmora_missing_document_scripts)
  message(WARNING "Document scripts missing from ${velmora_document_scripts_dir}: "
                  "${velmora_missing_document_scripts}; the command channel cannot be linked.")
else()
  set(velmora_document_scripts_source ${CMAKE_CURRENT_BINARY_DIR}/generated/document_script_sources.cpp)
  add_custom_command(
    OUTPUT ${velmora_document_scripts_source}
    COMMAND ${CMAKE_COMMAND} "-DSCRIPTS=${velmora_document_scripts}"
            -DOUTPUT=${velmora_document_scripts_source} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${velmora_document_scripts} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Embedding the document scripts"
    VERBATIM)
  target_sources(velmora_app PRIVATE ${velmora_document_scripts_source})
endif()
